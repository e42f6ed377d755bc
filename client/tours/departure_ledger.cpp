/*
 * Turns the service's finance reads for one departure into a DepartureLedger and the figures its
 * cards show, and maps the service's status and cost codes to display labels. ledgerJson packs the
 * three reads into one object, readLedger unpacks that object into typed rows with amounts in fen,
 * and ledgerFigures derives the card values from the result. Both ledgerJson and readLedger pass
 * the row lists through rowsOf, so a bare array and an array wrapped in an object are both
 * accepted. Unknown codes are shown as they stand, and an empty code shows "-".
 */
#include "client/tours/departure_ledger.h"

#include "client/core/common/json_read.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace xianyue::tours {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

QString text(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    return json::firstText(object, keys);
}

// Reads the first number json::firstNumber finds among the keys as yuan and converts it to fen; a
// missing value and a failed conversion both give 0, so a broken amount never stops the ledger
// from loading.
core::Fen fen(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    const std::optional<double> yuan = json::firstNumber(object, keys);
    return yuan ? core::fenFromYuan(*yuan).value_or(0) : 0;
}

// A list may come bare or wrapped in an object under "data", "items" or "rows", checked in that
// order; a wrapper with none of those keys gives an empty array.
QJsonArray rowsOf(const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonObject wrapper = value.toObject();
        return json::toArray(
            json::firstPresent(wrapper, {u"data", u"items", u"rows"}).value_or(QJsonValue()));
    }
    return json::toArray(value);
}

}  // namespace

// Builds the object readLedger expects, with the summary under "summary" and the rows under
// "income_details" and "cost_details".
QJsonObject ledgerJson(const QJsonValue& summary, const QJsonValue& income,
                       const QJsonValue& costs) {
    return {{u"summary"_s, json::toObject(summary)},
            {u"income_details"_s, rowsOf(income)},
            {u"cost_details"_s, rowsOf(costs)}};
}

// Missing fields are left empty or 0 rather than reported, so a partial reply still gives a
// ledger.
DepartureLedger readLedger(const QJsonObject& finance) {
    DepartureLedger ledger;
    const QJsonObject s = json::toObject(finance.value(u"summary"_s));
    LedgerSummary& summary = ledger.summary;
    summary.departureId = text(s, {u"departure_id"});
    summary.productName = text(s, {u"product_name"});
    // Only the first ten characters are kept, the day part of longer date-time texts.
    summary.departureDate = text(s, {u"departure_date"}).left(10);
    summary.returnDate = text(s, {u"return_date"}).left(10);
    summary.status = text(s, {u"status"});
    summary.accountingStatus = text(s, {u"accounting_status"});
    summary.bookedSeats = int(json::firstNumber(s, {u"booked_seats"}).value_or(0));
    summary.totalSeats = int(json::firstNumber(s, {u"total_seats"}).value_or(0));
    summary.totalCouponDiscount = fen(s, {u"total_coupon_discount"});
    summary.totalOrderAmount = fen(s, {u"total_order_amount"});
    summary.totalOriginalOrderAmount = fen(s, {u"total_original_order_amount"});
    summary.totalPaidAmount = fen(s, {u"total_paid_amount"});
    summary.estimatedSettlementCost = fen(s, {u"estimated_settlement_cost"});
    summary.estimatedExtraCost = fen(s, {u"estimated_extra_cost"});
    summary.estimatedCost = fen(s, {u"estimated_cost"});
    summary.actualCost = fen(s, {u"actual_cost"});
    summary.outstandingPayableAmount = fen(s, {u"outstanding_payable_amount"});
    summary.settledGrossProfit = fen(s, {u"settled_gross_profit"});
    summary.settledAt = text(s, {u"settled_at"});
    summary.settledBy = text(s, {u"settled_by"});

    for (const QJsonValue entry : rowsOf(finance.value(u"income_details"_s))) {
        const QJsonObject r = json::toObject(entry);
        // An income row's id falls back to "record_id" when "order_id" gives nothing.
        ledger.income.append({text(r, {u"order_id", u"record_id"}), text(r, {u"order_no"}),
                              text(r, {u"customer_name"}), text(r, {u"order_date"}).left(10),
                              text(r, {u"status"}), text(r, {u"price_description"}),
                              fen(r, {u"original_amount"}), fen(r, {u"coupon_discount"}),
                              fen(r, {u"total_amount"}), fen(r, {u"paid_amount"}),
                              fen(r, {u"confirmed_income"}), fen(r, {u"pending_income"}),
                              fen(r, {u"unpaid_amount"})});
    }
    for (const QJsonValue entry : rowsOf(finance.value(u"cost_details"_s))) {
        const QJsonObject r = json::toObject(entry);
        // A cost row's id falls back to "payable_bill_id".
        ledger.costs.append({text(r, {u"cost_id", u"payable_bill_id"}), text(r, {u"cost_type"}),
                             text(r, {u"counterparty"}), fen(r, {u"payable_amount"}),
                             fen(r, {u"confirmed_expense"}), text(r, {u"remark"})});
    }
    return ledger;
}

bool isSettled(const LedgerSummary& summary) {
    return summary.accountingStatus == u"settled";
}

// Copies the summary totals and derives the rest: unpaid and pending spend are clamped at 0, while
// expected profit and current balance keep their sign. For example, receivable 10000, paid 12000
// and estimated cost 11000 give unpaid 0 and an expected profit of -1000.
LedgerFigures ledgerFigures(const DepartureLedger& ledger) {
    const LedgerSummary& s = ledger.summary;
    LedgerFigures f;
    f.receivable = s.totalOrderAmount;
    f.couponDiscount = s.totalCouponDiscount;
    f.paid = s.totalPaidAmount;
    f.unpaid = std::max<core::Fen>(0, f.receivable - f.paid);
    f.settlementCost = s.estimatedSettlementCost;
    f.extraCost = s.estimatedExtraCost;
    f.estimatedCost = s.estimatedCost;
    f.actualCost = s.actualCost;
    f.pendingSpend = std::max<core::Fen>(0, f.estimatedCost - f.actualCost);
    f.outstandingPayable = s.outstandingPayableAmount;
    f.expectedProfit = f.receivable - f.estimatedCost;
    f.currentBalance = f.paid - f.actualCost;
    // settledProfit stays empty unless the accounting status is exactly "settled", so the card can
    // tell an unsettled ledger from a settled profit of 0.
    if (isSettled(s))
        f.settledProfit = s.settledGrossProfit;
    f.showsZeroBanner = ledger.income.isEmpty() && ledger.costs.isEmpty() && f.receivable == 0 &&
                        f.paid == 0 && f.estimatedCost == 0 && f.actualCost == 0;
    return f;
}

QString incomeStatusLabel(const QString& code) {
    static const QHash<QString, QString> labels{
        {u"finance_pending"_s, u"待确认收入"_s}, {u"finance_confirmed"_s, u"已确认收入"_s},
        {u"pending"_s, u"预留"_s},               {u"confirmed"_s, u"预留"_s},
        {u"processing"_s, u"预留"_s},            {u"deposit_paid"_s, u"已付定金"_s},
        {u"group_fee_paid"_s, u"已付全款"_s},    {u"paid"_s, u"已付全款"_s},
        {u"shipped"_s, u"已付全款"_s},           {u"completed"_s, u"已完成"_s},
        {u"cancelled"_s, u"退单"_s},             {u"revoked"_s, u"退单"_s},
        {u"refunding"_s, u"退单"_s},             {u"refunded"_s, u"退单"_s}};
    // Several service codes share one label; an unknown code is shown as it stands.
    return labels.value(code, code.isEmpty() ? u"-"_s : code);
}

QString costTypeLabel(const QString& code) {
    static const QHash<QString, QString> labels{
        {u"order_settlement"_s, u"订单结算价"_s},
        {u"vehicle"_s, u"车辆"_s},
        {u"departure_vehicle"_s, u"车辆"_s},
        {u"ground"_s, u"地接"_s},
        {u"ground_agent"_s, u"地接"_s},
        {u"ground_arrangement"_s, u"地接"_s},
        {u"hotel"_s, u"酒店"_s},
        {u"ticket"_s, u"门票"_s},
        {u"flight"_s, u"机票"_s},
        {u"train"_s, u"火车票"_s},
        {u"insurance"_s, u"保险"_s},
        {u"meal"_s, u"餐饮"_s},
        {u"coupon"_s, u"优惠券"_s},
        {u"reimbursement"_s, u"报销支出"_s},
        {u"approval_expense"_s, u"报销支出"_s},
        {u"manual_expense"_s, u"手工支出"_s},
        {u"manual"_s, u"其他额外支出"_s},
        {u"tour_fee"_s, u"团费结算"_s},
        {u"guide"_s, u"导游费用"_s},
        {u"other"_s, u"其他"_s}};
    return labels.value(code, code.isEmpty() ? u"-"_s : code);
}

QString ledgerStatusLabel(const QString& code) {
    if (code == u"in_progress" || code == u"departed")
        return u"进行中"_s;
    if (code == u"completed")
        return u"已完成"_s;
    if (code == u"cancelled")
        return u"已取消"_s;
    if (code == u"recruiting" || code == u"open" || code == u"confirmed")
        return u"招募中"_s;
    return code.isEmpty() ? u"-"_s : code;
}

// Every code other than "settled" and "accounted", including an empty one, reads "未报账".
QString ledgerAccountingLabel(const QString& code) {
    if (code == u"settled")
        return u"已审结"_s;
    if (code == u"accounted")
        return u"已报账"_s;
    return u"未报账"_s;
}

QString ledgerAccountingTone(const QString& code) {
    if (code == u"settled")
        return u"success"_s;
    if (code == u"accounted")
        return u"info"_s;
    return u"warn"_s;
}

QString formatLedgerMoney(core::Fen fen) {
    return core::formatYuan(fen, core::Decimals::UpToTwo);
}

// Takes a yuan amount; when the conversion to fen fails, "-" is shown in place of a number.
QString formatDepartureMoney(double yuan) {
    const std::optional<core::Fen> amount = core::fenFromYuan(yuan);
    return amount ? formatLedgerMoney(*amount) : u"-"_s;
}

}  // namespace xianyue::tours
