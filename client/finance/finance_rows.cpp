/*
 * Turns the service's JSON for financial records, receivable plans, payable bills and invoice
 * applications into the common FinanceRow shape that the finance tables show, and supplies labels
 * and tones for its statuses. Each builder reads trimmed text through key fallbacks, folds the
 * service's status into a small set of display statuses, and picks a tone from that status.
 * reconciliationRow adds reconciliation fields to a row that is already built. rowToJson and
 * rowFromJson copy a row to and from a flat JSON object through one shared table of member
 * pointers, so both directions stay in step.
 */
#include "client/finance/finance_rows.h"

#include "client/core/common/json_read.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

using core::json::firstNumber;
using core::json::firstText;

// Text of the given keys as firstText reads it, trimmed so that a blank-only value counts as
// empty.
QString read(const QJsonObject& record, std::initializer_list<QStringView> keys) {
    return firstText(record, keys).trimmed();
}

// The first of the keys with a non-empty value.
QString firstFilled(const QJsonObject& record, std::initializer_list<QStringView> keys) {
    // Keys are tried one at a time, so a key that is present but blank falls through to the next
    // one.
    for (QStringView key : keys) {
        const QString value = read(record, {key});
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// A missing amount reads as 0.0.
double amountOf(const QJsonObject& record, QStringView key) {
    return firstNumber(record, {key}).value_or(0.0);
}

// A value containing 'T' is taken as a date-time and cut to its first ten characters, the
// YYYY-MM-DD part; any other value passes unchanged.
QString dayOf(const QString& value) {
    return value.contains(u'T') ? value.left(10) : value;
}

// Empty parts are skipped, so no separator is doubled or left at either end; if every part is
// empty, the result is an empty string.
QString joinFilled(const QStringList& parts, const QString& separator) {
    QStringList filled;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            filled.append(part);
    }
    return filled.join(separator);
}

}  // namespace

FinanceRow financeRecordRow(const QJsonObject& record) {
    FinanceRow row;
    row.kind = RowKind::FinancialRecord;
    row.id = firstFilled(record, {u"record_id", u"id"});
    row.businessID = read(record, {u"order_id"});
    row.orderNo = read(record, {u"order_no"});
    row.date = dayOf(firstFilled(record, {u"record_date", u"created_at"}));
    row.projectName = firstFilled(record, {u"project_name", u"product_name"});
    // The type check ignores case, and anything but expense, empty included, counts as income.
    const QString type = read(record, {u"type"}).toLower();
    row.type = type == u"expense"_s ? u"expense"_s : u"income"_s;
    // The title falls back from description to project name, then to order number, then to a fixed
    // label chosen by type.
    row.title = firstFilled(record, {u"description"});
    if (row.title.isEmpty())
        row.title = row.projectName;
    if (row.title.isEmpty())
        row.title = row.orderNo;
    if (row.title.isEmpty())
        row.title = row.type == u"expense"_s ? u"支出登记"_s : u"收入登记"_s;
    row.customerName = read(record, {u"customer_name"});
    row.subtitle = joinFilled({row.orderNo, row.customerName, row.projectName}, u" · "_s);
    row.amount = amountOf(record, u"amount");
    const QString status = read(record, {u"status"}).toLower();
    // An unknown or missing status is shown as pending, and rawStatus holds that same folded value
    // rather than the service's text.
    static const QStringList known = {u"pending"_s, u"confirmed"_s, u"rejected"_s, u"voided"_s};
    row.status = known.contains(status) ? status : u"pending"_s;
    row.rawStatus = row.status;
    // confirmed gives success, pending gives warn, and rejected and voided give danger.
    row.tone = row.status == u"confirmed"_s ? u"success"_s
               : row.status == u"pending"_s ? u"warn"_s
                                            : u"danger"_s;
    row.category = read(record, {u"category_name"});
    row.source = read(record, {u"source_service"});
    row.departureName = read(record, {u"departure_name"});
    row.departureDate = read(record, {u"departure_date"});
    row.counterpartyName = read(record, {u"counterparty"});
    row.storeName = read(record, {u"store_name_snapshot"});
    row.employeeName = read(record, {u"employee_name"});
    row.operatorName = firstFilled(record, {u"operator_name", u"creator_name"});
    // owner prefers the auditor while operatorName prefers the operator, so both fields can hold
    // the same name.
    row.owner = firstFilled(record, {u"auditor_name", u"operator_name"});
    row.ticketNo = read(record, {u"ticket_no"});
    row.paymentMethod = firstFilled(record, {u"payment_method_label", u"payment_method"});
    row.settlementAmount = amountOf(record, u"settlement_amount");
    row.optionalPackageSettlementAmount = amountOf(record, u"optional_package_settlement_amount");
    row.couponDiscount = amountOf(record, u"coupon_discount");
    row.remark = firstFilled(record, {u"audit_remark", u"remark"});
    return row;
}

// Plan rows reuse the record mapping, then treat the record date as the due date and work out a
// plan status from it.
FinanceRow receivablePlanRow(const QJsonObject& record, const QDate& today) {
    FinanceRow row = financeRecordRow(record);
    // Only when there is neither a description nor a project name is the fallback title replaced
    // by the order number, or a generic order word, followed by the plan label.
    if (read(record, {u"description"}).isEmpty() && row.projectName.isEmpty())
        row.title = (row.orderNo.isEmpty() ? u"订单"_s : row.orderNo) + u"回款计划"_s;
    row.dueDate = row.date;
    // Any status other than confirmed, rejected and voided included, becomes overdue or pending by
    // date.
    if (row.status == u"confirmed"_s) {
        row.tone = u"success"_s;
    } else {
        // Days compare as YYYY-MM-DD texts.
        const bool overdue = !row.date.isEmpty() && row.date < today.toString(Qt::ISODate);
        row.status = overdue ? u"overdue"_s : u"pending"_s;
        row.tone = overdue ? u"danger"_s : u"warn"_s;
    }
    return row;
}

// Unknown source types get the default label.
QString payableTitle(const QString& sourceType) {
    static const QHash<QString, QString> titles = {
        {u"departure_ground"_s, u"地接应付"_s},
        {u"departure_vehicle"_s, u"车辆应付"_s},
        {u"departure_cost_claim"_s, u"成本申报"_s},
        {u"goods_purchase"_s, u"商品采购入库"_s},
    };
    return titles.value(sourceType, u"手工录入"_s);
}

// Both cost categories and source types are looked up here, which is why several keys share a
// label; anything else gets the catch-all label.
QString payableCategoryLabel(const QString& category) {
    static const QHash<QString, QString> labels = {
        {u"tour_fee"_s, u"团费结算"_s},
        {u"departure_ground"_s, u"团费结算"_s},
        {u"guide"_s, u"导游费用"_s},
        {u"meal"_s, u"餐食费用"_s},
        {u"hotel"_s, u"住宿费用"_s},
        {u"vehicle"_s, u"车辆费用"_s},
        {u"departure_vehicle"_s, u"车辆费用"_s},
        {u"flight"_s, u"飞机票"_s},
        {u"high_speed_rail"_s, u"动车票"_s},
        {u"train"_s, u"火车票"_s},
        {u"ticket"_s, u"门票费用"_s},
        {u"insurance"_s, u"保险费用"_s},
        {u"ground_agent"_s, u"地接综合"_s},
    };
    return labels.value(category, u"其他额外支出"_s);
}

FinanceRow payableBillRow(const QJsonObject& bill) {
    FinanceRow row;
    row.kind = RowKind::PayableBill;
    row.id = firstFilled(bill, {u"bill_id", u"id"});
    row.sourceType = read(bill, {u"source_type"});
    row.title = payableTitle(row.sourceType);
    row.sourceID = read(bill, {u"source_id"});
    row.counterpartyType = read(bill, {u"counterparty_type"});
    row.departureID = read(bill, {u"departure_id"});
    row.orderID = read(bill, {u"order_id"});
    row.date = read(bill, {u"created_at"});
    row.subtitle = read(bill, {u"remark"});
    row.remark = row.subtitle;
    // The first non-zero of outstanding, confirmed and planned.
    for (QStringView key : {u"outstanding_amount", u"confirmed_amount", u"planned_amount"}) {
        // If all three amounts are zero or missing, the amount stays 0.
        row.amount = amountOf(bill, key);
        if (row.amount != 0)
            break;
    }
    // rawStatus keeps the service's text. status folds it to paid, review for pending_review, or
    // pending for every other value.
    row.rawStatus = read(bill, {u"status"});
    if (row.rawStatus == u"paid"_s) {
        row.status = u"paid"_s;
        row.tone = u"success"_s;
    } else if (row.rawStatus == u"pending_review"_s) {
        row.status = u"review"_s;
        row.tone = u"danger"_s;
    } else {
        row.status = u"pending"_s;
        row.tone = u"warn"_s;
    }
    // The cost category wins; a bill without one is labelled by its source type.
    row.category = payableCategoryLabel(firstFilled(bill, {u"cost_category", u"source_type"}));
    row.counterpartyName = read(bill, {u"counterparty_name"});
    row.storeName = read(bill, {u"store_name_snapshot"});
    row.submitterName = read(bill, {u"created_by"});
    row.departureName = firstFilled(bill, {u"departure_product_name", u"product_name"});
    // projectName mirrors the departure name, so columns shared with record rows show the product.
    row.projectName = row.departureName;
    row.departureDate = read(bill, {u"departure_date"});
    row.customerName = read(bill, {u"customer_name"});
    row.dueDate = read(bill, {u"due_date"});
    row.ticketNo = read(bill, {u"payment_reference"});
    row.paymentMethod = read(bill, {u"payment_method"});
    return row;
}

FinanceRow invoiceRow(const QJsonObject& application) {
    FinanceRow row;
    row.kind = RowKind::Invoice;
    row.id = firstFilled(application, {u"application_id", u"id"});
    row.date = dayOf(firstFilled(application, {u"issue_date", u"created_at"}));
    row.title = firstFilled(application, {u"application_no", u"title"});
    if (row.title.isEmpty())
        row.title = u"开票申请"_s;
    row.subtitle = read(application, {u"remark"});
    row.amount = amountOf(application, u"amount");
    row.rawStatus = read(application, {u"status"});
    // issued gives success; rejected and voided both become exception with danger; every other
    // value becomes pending with warn.
    if (row.rawStatus == u"issued"_s) {
        row.status = u"issued"_s;
        row.tone = u"success"_s;
    } else if (row.rawStatus == u"rejected"_s || row.rawStatus == u"voided"_s) {
        row.status = u"exception"_s;
        row.tone = u"danger"_s;
    } else {
        row.status = u"pending"_s;
        row.tone = u"warn"_s;
    }
    // customerName prefers the applicant and falls back to the header, while owner reads only the
    // applicant.
    row.customerName = firstFilled(application, {u"applicant_name", u"header_name"});
    row.invoiceType = firstFilled(application, {u"invoice_type", u"type"});
    // ticketNo shows the invoice number when there is one, and otherwise the tax number.
    row.ticketNo = firstFilled(application, {u"invoice_no", u"tax_no"});
    row.owner = read(application, {u"applicant_name"});
    row.orderNo = read(application, {u"order_no"});
    row.remark = firstFilled(application, {u"remark", u"approval_remark"});
    return row;
}

// Takes the row by value and returns the changed copy. Business and finance amounts both equal the
// row amount and diffAmount is zero, so no row built here is a mismatch.
FinanceRow reconciliationRow(FinanceRow row) {
    row.businessAmount = row.amount;
    row.financeAmount = row.amount;
    row.diffAmount = 0;
    // Bills have only two outcomes: paid is matched, and any other status is pending_finance.
    if (row.kind == RowKind::PayableBill) {
        const bool paid = row.status == u"paid"_s;
        row.reconciliationStatus = paid ? u"matched"_s : u"pending_finance"_s;
        row.businessStatus = paid ? u"已付款"_s : u"待付款"_s;
        row.financeStatus = paid ? u"已确认"_s : u"待确认"_s;
        return row;
    }
    // Rows from financeRecordRow carry only pending, confirmed, rejected or voided, so for them
    // the last branch of each chain below means voided.
    const QString& status = row.status;
    row.reconciliationStatus = status == u"confirmed"_s  ? u"matched"_s
                               : status == u"rejected"_s ? u"rejected"_s
                               : status == u"voided"_s   ? u"voided"_s
                                                         : u"pending_finance"_s;
    row.businessStatus = status == u"pending"_s     ? u"待财务确认"_s
                         : status == u"confirmed"_s ? u"已确认"_s
                         : status == u"rejected"_s  ? u"已驳回"_s
                                                    : u"已作废"_s;
    row.financeStatus = status == u"pending"_s     ? u"待确认"_s
                        : status == u"confirmed"_s ? u"已确认"_s
                        : status == u"rejected"_s  ? u"已驳回"_s
                                                   : u"已作废"_s;
    return row;
}

// An empty status shows a dash, and an unknown one shows its own text.
QString statusLabel(const QString& status) {
    static const QHash<QString, QString> labels = {
        {u"pending"_s, u"待确认"_s},    {u"confirmed"_s, u"已确认"_s},
        {u"rejected"_s, u"已驳回"_s},   {u"voided"_s, u"已作废"_s},
        {u"overdue"_s, u"已逾期"_s},    {u"review"_s, u"待复核"_s},
        {u"paid"_s, u"已付款"_s},       {u"matched"_s, u"已匹配"_s},
        {u"mismatch"_s, u"金额差异"_s}, {u"exception"_s, u"资料异常"_s},
        {u"issued"_s, u"已开票"_s},     {u"pending_finance"_s, u"待财务处理"_s},
    };
    if (status.isEmpty())
        return u"-"_s;
    return labels.value(status, status);
}

// Only income and expense have labels; any other type shows a dash.
QString recordTypeLabel(const QString& type) {
    if (type == u"income"_s)
        return u"收入"_s;
    if (type == u"expense"_s)
        return u"支出"_s;
    return u"-"_s;
}

// Unlike statusLabel, an unknown key shows a dash here.
QString reconciliationLabel(const QString& status) {
    static const QHash<QString, QString> labels = {
        {u"pending_finance"_s, u"待财务处理"_s},
        {u"matched"_s, u"已匹配"_s},
        {u"mismatch"_s, u"金额差异"_s},
        {u"rejected"_s, u"已驳回"_s},
        {u"voided"_s, u"已作废"_s},
    };
    return labels.value(status, u"-"_s);
}

// voided, and any status not named above, gives info.
QString reconciliationTone(const QString& status) {
    if (status == u"matched"_s)
        return u"success"_s;
    if (status == u"mismatch"_s || status == u"rejected"_s)
        return u"danger"_s;
    if (status == u"pending_finance"_s)
        return u"warn"_s;
    return u"info"_s;
}

namespace {

// Pairs a JSON key with a pointer to the FinanceRow member it fills, so one loop can serve every
// field.
struct TextMember {
    QStringView key;
    QString FinanceRow::*member;
};
struct AmountMember {
    QStringView key;
    double FinanceRow::*member;
};

// This one table drives both rowToJson and rowFromJson, so a text field left out of it is lost on
// a round trip. The key is the JSON member name, and the table is built once on first call.
const QList<TextMember>& textMembers() {
    static const QList<TextMember> members = {
        {u"id", &FinanceRow::id},
        {u"businessID", &FinanceRow::businessID},
        {u"orderID", &FinanceRow::orderID},
        {u"orderNo", &FinanceRow::orderNo},
        {u"date", &FinanceRow::date},
        {u"dueDate", &FinanceRow::dueDate},
        {u"title", &FinanceRow::title},
        {u"subtitle", &FinanceRow::subtitle},
        {u"projectName", &FinanceRow::projectName},
        {u"status", &FinanceRow::status},
        {u"rawStatus", &FinanceRow::rawStatus},
        {u"tone", &FinanceRow::tone},
        {u"type", &FinanceRow::type},
        {u"category", &FinanceRow::category},
        {u"source", &FinanceRow::source},
        {u"sourceType", &FinanceRow::sourceType},
        {u"sourceID", &FinanceRow::sourceID},
        {u"counterpartyType", &FinanceRow::counterpartyType},
        {u"departureID", &FinanceRow::departureID},
        {u"departureName", &FinanceRow::departureName},
        {u"departureDate", &FinanceRow::departureDate},
        {u"customerName", &FinanceRow::customerName},
        {u"counterpartyName", &FinanceRow::counterpartyName},
        {u"storeName", &FinanceRow::storeName},
        {u"employeeName", &FinanceRow::employeeName},
        {u"operatorName", &FinanceRow::operatorName},
        {u"submitterName", &FinanceRow::submitterName},
        {u"owner", &FinanceRow::owner},
        {u"ticketNo", &FinanceRow::ticketNo},
        {u"paymentMethod", &FinanceRow::paymentMethod},
        {u"invoiceType", &FinanceRow::invoiceType},
        {u"remark", &FinanceRow::remark},
        {u"reconciliationStatus", &FinanceRow::reconciliationStatus},
        {u"businessStatus", &FinanceRow::businessStatus},
        {u"financeStatus", &FinanceRow::financeStatus}};
    return members;
}

// The numeric counterpart of textMembers, used by the same two functions in the same way.
const QList<AmountMember>& amountMembers() {
    static const QList<AmountMember> members = {
        {u"amount", &FinanceRow::amount},
        {u"settlementAmount", &FinanceRow::settlementAmount},
        {u"optionalPackageSettlementAmount", &FinanceRow::optionalPackageSettlementAmount},
        {u"couponDiscount", &FinanceRow::couponDiscount},
        {u"businessAmount", &FinanceRow::businessAmount},
        {u"financeAmount", &FinanceRow::financeAmount},
        {u"diffAmount", &FinanceRow::diffAmount}};
    return members;
}

// Fixed numbers for each kind: FinancialRecord 0, PayableBill 1, Invoice 2. rowFromJson maps them
// back.
int kindNumber(RowKind kind) {
    return kind == RowKind::PayableBill ? 1 : kind == RowKind::Invoice ? 2 : 0;
}

}  // namespace

// Every listed member is written, empty strings and zeros included, so each object has the same
// set of keys.
QJsonObject rowToJson(const FinanceRow& row) {
    QJsonObject object;
    object.insert(u"kind"_s, kindNumber(row.kind));
    for (const TextMember& text : textMembers())
        object.insert(text.key.toString(), row.*text.member);
    for (const AmountMember& amount : amountMembers())
        object.insert(amount.key.toString(), row.*amount.member);
    return object;
}

// Missing keys give empty text and 0.0 through QJsonValue's conversions; a missing or unknown kind
// gives FinancialRecord.
FinanceRow rowFromJson(const QJsonObject& object) {
    FinanceRow row;
    const int kind = object.value(u"kind"_s).toInt();
    row.kind = kind == 1   ? RowKind::PayableBill
               : kind == 2 ? RowKind::Invoice
                           : RowKind::FinancialRecord;
    for (const TextMember& text : textMembers())
        row.*text.member = object.value(text.key).toString();
    for (const AmountMember& amount : amountMembers())
        row.*amount.member = object.value(amount.key).toDouble();
    return row;
}

}  // namespace xianyue::finance
