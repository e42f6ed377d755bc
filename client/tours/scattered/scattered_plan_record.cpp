/*
 * Turns a service order record into a ScatteredPlan and supplies the labels and tones the views
 * show for plans, orders, finance confirmation, genders and tourist types. The readers trim text,
 * cut dates to ten characters, turn missing or non-finite counts into 0, and convert money given
 * in yuan into fen, with 0 when the conversion fails. Each label function maps known codes,
 * compared trimmed and lower-cased, to Chinese text. Text that already contains Han characters
 * passes through unchanged, and anything else falls back to a fixed label.
 */
#include "client/tours/scattered/scattered_plan_record.h"

#include "client/core/common/json_read.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::tours::scattered {
namespace {

namespace json = core::json;

QString text(const QJsonObject& record, QStringView key) {
    return json::firstText(record, {key}).trimmed();
}

// Keeps the first ten characters, which is the date part of an ISO date or date-time.
QString day(const QJsonObject& record, QStringView key) {
    return text(record, key).left(10);
}

// A missing key reads as 0, and NaN or infinity becomes 0 before the int cast. Finite values
// truncate toward zero, so 2.9 becomes 2.
int count(const QJsonObject& record, QStringView key) {
    const double value = json::firstNumber(record, {key}).value_or(0);
    return std::isfinite(value) ? int(value) : 0;
}

// A missing amount counts as 0 yuan. A value fenFromYuan cannot convert also gives 0, so a bad
// amount never fails the read.
core::Fen fen(const QJsonObject& record, QStringView key) {
    return core::fenFromYuan(json::firstNumber(record, {key}).value_or(0)).value_or(0);
}

// The pattern is static, so it is built once and reused by every label fallback.
bool hasChinese(const QString& text) {
    static const QRegularExpression han(u"\\p{Han}"_s);
    return han.match(text).hasMatch();
}

}  // namespace

// Sums in double and rounds once at the end. For example, items of 1050 fen × 2 and 300 fen × 0
// give 2100 + 300 = 2400 fen, because a quantity of 0 counts as 1.
core::Fen ScatteredPlan::orderCostPrice() const {
    double sum = 0;
    for (const PlanItem& item : items)
        sum += double(item.costPrice) * (item.quantity > 0 ? item.quantity : 1);
    return core::Fen(std::llround(sum));
}

ScatteredPlan readScatteredPlan(const QJsonObject& record) {
    ScatteredPlan plan;
    plan.raw = record;
    plan.orderId = text(record, u"order_id");
    plan.orderNo = text(record, u"order_no");
    // The store-name snapshot is preferred over the current store name.
    plan.storeName = json::firstText(record, {u"store_name_snapshot", u"store_name"}).trimmed();
    plan.customerName = text(record, u"customer_name");
    plan.contactPhone = text(record, u"contact_phone");
    plan.contactPerson = text(record, u"contact_person");
    plan.productName = text(record, u"product_name");
    plan.destination = text(record, u"destination");
    plan.remark = text(record, u"remark");
    plan.departureDate = day(record, u"departure_date");
    plan.returnDate = day(record, u"return_date");
    plan.orderDate = day(record, u"order_date");
    // Kept untrimmed and uncut; detailTime shapes it only when it is shown.
    plan.createdAt = json::firstText(record, {u"created_at"});
    plan.adultCount = count(record, u"adult_count");
    plan.childCount = count(record, u"child_count");
    plan.babyCount = count(record, u"baby_count");
    plan.totalAmount = fen(record, u"total_amount");
    plan.costAmount = fen(record, u"cost_amount");
    plan.confirmedPaymentAmount = fen(record, u"confirmed_payment_amount");
    plan.status = text(record, u"status");
    plan.financePaymentStatus = text(record, u"finance_payment_status");
    plan.isFullyPaid = json::isSet(record.value(u"is_fully_paid"_s));
    for (const QJsonValue& value : json::toArray(record.value(u"items"_s))) {
        const QJsonObject item = value.toObject();
        plan.items.append(
            {fen(item, u"cost_price"), json::firstNumber(item, {u"quantity"}).value_or(0)});
    }
    // The comparison is case-insensitive. Any value other than confirmed or rejected, including an
    // empty one, becomes pending.
    const QString status = text(record, u"scattered_plan_status").toLower();
    plan.planStatus = status == u"confirmed" || status == u"rejected" ? status : u"pending"_s;
    if (plan.planStatus == u"confirmed") {
        plan.decisionBy = text(record, u"scattered_plan_confirmed_by_name");
        plan.decisionAt = text(record, u"scattered_plan_confirmed_at");
        plan.decisionRemark = text(record, u"scattered_plan_confirm_remark");
    } else {
        plan.decisionBy = text(record, u"scattered_plan_rejected_by_name");
        plan.decisionAt = text(record, u"scattered_plan_rejected_at");
        plan.decisionRemark = text(record, u"scattered_plan_reject_remark");
    }
    plan.travelDays = count(record, u"travel_days");
    for (const QJsonValue& value : json::toArray(record.value(u"tourists"_s))) {
        const QJsonObject item = value.toObject();
        Tourist tourist;
        tourist.touristId = text(item, u"tourist_id");
        // Tourist fields accept either key, and the first key listed wins when both are present.
        tourist.name = json::firstText(item, {u"name", u"tourist_name"}).trimmed();
        tourist.gender = text(item, u"gender");
        tourist.type = json::firstText(item, {u"type", u"tourist_type"}).trimmed();
        tourist.phone = json::firstText(item, {u"phone", u"contact_phone"}).trimmed();
        tourist.idCard = json::firstText(item, {u"id_card", u"id_card_number"}).trimmed();
        tourist.passport = json::firstText(item, {u"passport", u"passport_no"}).trimmed();
        tourist.remark = text(item, u"remark");
        plan.tourists.append(tourist);
    }
    return plan;
}

QString planStatusLabel(const QString& status) {
    if (status == u"confirmed")
        return u"已确认"_s;
    if (status == u"rejected")
        return u"已驳回"_s;
    return u"待确认"_s;
}

QString planStatusTone(const QString& status) {
    if (status == u"confirmed")
        return u"success"_s;
    if (status == u"rejected")
        return u"danger"_s;
    return u"warn"_s;
}

// A blank status gives 未填写. Lookup uses the trimmed, lower-cased code, and several codes share a
// label, for example pending and processing. An unknown code is shown as given only if it already
// contains Han characters; otherwise it shows 未知状态.
QString orderStatusLabel(const QString& status) {
    static const QHash<QString, QString> labels{
        {u"deposit_paid"_s, u"已付定金"_s}, {u"group_fee_paid"_s, u"已付团费"_s},
        {u"paid"_s, u"已付款"_s},           {u"pending"_s, u"待处理"_s},
        {u"processing"_s, u"待处理"_s},     {u"confirmed"_s, u"已确认"_s},
        {u"shipped"_s, u"已发团"_s},        {u"completed"_s, u"已完成"_s},
        {u"refunding"_s, u"退款中"_s},      {u"cancelled"_s, u"已取消"_s},
        {u"revoked"_s, u"已取消"_s},        {u"refunded"_s, u"退单"_s}};
    if (status.trimmed().isEmpty())
        return u"未填写"_s;
    const QString key = status.trimmed().toLower();
    if (labels.contains(key))
        return labels.value(key);
    return hasChinese(status) ? status : u"未知状态"_s;
}

// isFullyPaid wins over financePaymentStatus. The status is only lower-cased, not trimmed, so
// surrounding spaces fall through to 未确认全款.
QString financeConfirmationLabel(const ScatteredPlan& plan) {
    if (plan.isFullyPaid)
        return u"已确认全款"_s;
    const QString status = plan.financePaymentStatus.toLower();
    if (status == u"paid" || status == u"confirmed")
        return u"已确认"_s;
    if (status == u"partial" || status == u"partially_paid" || status == u"partial_paid")
        return u"部分确认"_s;
    return u"未确认全款"_s;
}

// Only isFullyPaid gives success. The partial statuses give warn, and every other status, paid and
// confirmed included, gives danger.
QString financeConfirmationTone(const ScatteredPlan& plan) {
    if (plan.isFullyPaid)
        return u"success"_s;
    const QString status = plan.financePaymentStatus.toLower();
    if (status == u"partial" || status == u"partially_paid" || status == u"partial_paid")
        return u"warn"_s;
    return u"danger"_s;
}

// Accepts English words, single letters or the Chinese characters in any case. Anything else,
// including blank, gives 未填写.
QString genderLabel(const QString& gender) {
    const QString key = gender.trimmed().toLower();
    if (key == u"male" || key == u"男" || key == u"m")
        return u"男"_s;
    if (key == u"female" || key == u"女" || key == u"f")
        return u"女"_s;
    return u"未填写"_s;
}

// Blank gives 未填写. Known codes are matched after trimming and lower-casing, and unknown codes
// without Han characters give 其他.
QString touristTypeLabel(const QString& type) {
    static const QHash<QString, QString> labels{{u"adult"_s, u"成人"_s},
                                                {u"child"_s, u"儿童"_s},
                                                {u"child_no_bed"_s, u"儿童（不占床）"_s},
                                                {u"child_with_bed"_s, u"儿童（占床）"_s},
                                                {u"infant"_s, u"婴儿"_s},
                                                {u"baby"_s, u"婴儿"_s}};
    if (type.trimmed().isEmpty())
        return u"未填写"_s;
    const QString key = type.trimmed().toLower();
    if (labels.contains(key))
        return labels.value(key);
    return hasChinese(type) ? type : u"其他"_s;
}

QString planMoney(core::Fen fen) {
    return core::formatYuan(fen, core::Decimals::Two);
}

// For an ISO date-time, the first ten characters are the date, so the result is the date part. The
// replacement only shows when a "T" falls within those ten characters.
QString detailTime(const QString& text) {
    QString shown = text;
    shown.replace(u'T', u' ');
    return shown.left(10);
}

}  // namespace xianyue::tours::scattered
