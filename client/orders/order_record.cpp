/*
 * Reads the service's order, payment and refund records into the shape the client keeps.
 * normalizeOrder starts from a copy of the raw record, re-reads each list member through
 * objectList, writes paired names such as id and order_id or title and order_no with the same
 * value, then lets the put helpers derive status, type, amounts and collection status. Codes are
 * read through rawCode, which is what lets a record that is already normalised give the same codes
 * back.
 */
#include "client/orders/order_record.h"

#include "client/core/common/json_read.h"
#include "client/orders/order_amounts.h"
#include "client/orders/order_vocabularies.h"

#include <QRegularExpression>

#include <algorithm>

namespace xianyue::orders {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// The lists an order may carry; each may arrive as a JSON text.
constexpr QStringView kListMembers[] = {
    u"tourists", u"payments", u"items", u"selected_fee_packages", u"refunds", u"order_packages"};

// A normalised record keeps the service's code under `codeKey` (possibly empty) and a label under
// `key`; a record from the service has only the code under `key`.
QString rawCode(const QJsonObject& raw, const QString& codeKey, QStringView key) {
    // A present, non-null codeKey wins even when empty: a normalised order with status_code "" and
    // status "待确认" reads the code "", not the label as a code.
    if (raw.contains(codeKey) && !raw.value(codeKey).isNull())
        return json::toText(raw.value(codeKey)).value_or(QString()).trimmed();
    return json::firstText(raw, {key});
}

// Only cancelled and refunded read as danger and completed as success; pending, unknown codes and
// everything else are warn.
QString tone(QStringView filterCode) {
    if (filterCode == u"cancelled" || filterCode == u"refunded")
        return u"danger"_s;
    if (filterCode == u"completed")
        return u"success"_s;
    return u"warn"_s;
}

QString joinedSubtitle(const QString& customer, const QString& product) {
    QStringList parts;
    for (const QString& part : {customer, product}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(u" · "_s);
}

void putStatus(QJsonObject& order, const QJsonObject& raw) {
    const QString code = rawCode(raw, u"status_code"_s, u"status");
    // Where the vocabulary has no entry, an empty code shows 待确认 and filters as pending, and any
    // other code serves as its own label and filter code.
    const QString label = orderStatusLabel(code).value_or(code.isEmpty() ? u"待确认"_s : code);
    QString filterCode = orderStatusFilterCode(code).value_or(code);
    if (filterCode.isEmpty())
        filterCode = u"pending"_s;
    order.insert(u"status"_s, label);
    order.insert(u"order_status"_s, label);
    order.insert(u"status_code"_s, code);
    order.insert(u"status_filter_code"_s, filterCode);
    order.insert(u"tone"_s, tone(filterCode));
}

void putOrderType(QJsonObject& order, const QJsonObject& raw) {
    const QString code = rawCode(raw, u"order_type_code"_s, u"order_type");
    const auto known = knownOrderType(code, OrderTypeReading::List);
    // When knownOrderType does not recognise the code, the code stays its own label, or an empty
    // one takes the Confirmed label; either way the tab falls back to the Confirmed code.
    const QString label = known ? orderTypeLabel(*known)
                                : (code.isEmpty() ? orderTypeLabel(OrderType::Confirmed) : code);
    order.insert(u"order_type"_s, label);
    order.insert(u"order_type_code"_s, code);
    order.insert(u"tab"_s, orderTypeCode(known.value_or(OrderType::Confirmed)));
}

void putAmounts(QJsonObject& order, const QJsonObject& raw) {
    const core::Fen total = signedCents(json::firstNumber(raw, {u"total_amount", u"amount"}));
    const core::Fen paid = signedCents(json::firstNumber(raw, {u"paid_amount"}));
    order.insert(u"total_amount"_s, yuanNumber(total));
    order.insert(u"amount"_s, yuanNumber(total));
    order.insert(u"paid_amount"_s, yuanNumber(paid));
    // Remaining never goes below zero: a total of 1000 with 1200 paid gives 0. amount mirrors
    // total_amount so both keys stay in step.
    order.insert(u"remaining_amount"_s, yuanNumber(std::max<core::Fen>(0, total - paid)));
}

void putCollectionStatus(QJsonObject& order, const QJsonObject& raw) {
    const QString code = json::firstText(raw, {u"payment_status"});
    QString label = paymentStatusLabel(code).value_or(code);
    // When payment_status gives no label, the existing collection_status text is kept and only
    // then 未收款, so a normalised record keeps its label on a second pass.
    if (label.isEmpty())
        label = json::firstText(raw, {u"collection_status"}, u"未收款"_s);
    order.insert(u"payment_status"_s, code);
    order.insert(u"collection_status"_s, label);
}

QString dayMember(const QJsonObject& raw, std::initializer_list<QStringView> keys) {
    return dayPart(json::firstText(raw, keys));
}

}  // namespace

QJsonArray objectList(const QJsonValue& value) {
    QJsonArray objects;
    for (const QJsonValue element : json::toArray(value)) {
        // Object elements are kept and string elements are parsed as JSON; a text whose parse
        // yields an empty object is dropped while a real empty object is kept, and numbers, nulls
        // and arrays are dropped.
        if (element.isObject()) {
            objects.append(element);
        } else if (element.isString()) {
            const QJsonObject parsed = json::toObject(element);
            if (!parsed.isEmpty())
                objects.append(parsed);
        }
    }
    return objects;
}

QString dayPart(const QString& value) {
    // Only the leading digit pattern is checked, so any text starting with four, two and two
    // digits joined by hyphens is cut to ten characters; the parts are not validated as a day.
    static const QRegularExpression leadingDay(u"^\\d{4}-\\d{2}-\\d{2}"_s);
    return leadingDay.match(value).hasMatch() ? value.left(10) : value;
}

QJsonObject normalizeOrder(const QJsonObject& raw) {
    QJsonObject order = raw;
    for (QStringView member : kListMembers) {
        const QString key = member.toString();
        // Lists the raw record lacks stay absent, so the payload builders can tell a record
        // without tourists from one with none.
        if (raw.contains(key))
            order.insert(key, objectList(raw.value(key)));
    }

    const QString id = json::firstText(raw, {u"order_id", u"id"});
    const QString number = json::firstText(raw, {u"order_no", u"title"});
    const QString customer = json::firstText(raw, {u"customer_name", u"customer"});
    const QString product = json::firstText(raw, {u"product_name", u"route_name", u"routeName"});
    const QString store = json::firstText(raw, {u"store_name_snapshot", u"store_name"});
    order.insert(u"id"_s, id);
    order.insert(u"order_id"_s, id);
    order.insert(u"title"_s, number);
    order.insert(u"order_no"_s, number);
    order.insert(u"customer"_s, customer);
    order.insert(u"customer_name"_s, customer);
    order.insert(u"product_name"_s, product);
    order.insert(u"subtitle"_s, joinedSubtitle(customer, product));
    order.insert(u"store_name"_s, store);
    order.insert(u"store_name_snapshot"_s, store);

    putOrderType(order, raw);
    putAmounts(order, raw);
    order.insert(u"order_date"_s, dayMember(raw, {u"order_date"}));
    order.insert(u"departure_date"_s, dayMember(raw, {u"departure_date"}));
    putStatus(order, raw);
    putCollectionStatus(order, raw);
    order.insert(u"handler_name"_s, json::firstText(raw, {u"handler_name"}, u"未分配"_s));
    order.insert(u"handler_id"_s, json::firstText(raw, {u"handler_id"}));
    // Tags are always reset to an empty list, whatever the raw record held.
    order.insert(u"tags"_s, QJsonArray());
    return order;
}

QJsonObject normalizePaymentRow(const QJsonObject& raw, const QString& orderId) {
    QJsonObject row = raw;
    // Only confirmed and rejected have their own labels; any other review code, an empty one
    // included, shows 待财务确认.
    const QString code = rawCode(raw, u"review_status_code"_s, u"review_status");
    QString label = u"待财务确认"_s;
    if (code == u"confirmed")
        label = u"已确认"_s;
    else if (code == u"rejected")
        label = u"已驳回"_s;
    // The row reads the payment id before id, receipt_no before ticket_no, the day from
    // payment_date before created_at, and the order id from the record before the orderId passed
    // in.
    row.insert(u"payment_id"_s, json::firstText(raw, {u"payment_id", u"id"}));
    row.insert(u"order_id"_s, json::firstText(raw, {u"order_id"}, orderId));
    row.insert(u"amount"_s, yuanNumber(signedCents(json::firstNumber(raw, {u"amount"}))));
    row.insert(u"payment_method"_s, json::firstText(raw, {u"payment_method", u"method"}));
    row.insert(u"ticket_no"_s, json::firstText(raw, {u"receipt_no", u"ticket_no"}));
    row.insert(u"created_at"_s, dayMember(raw, {u"payment_date", u"created_at"}));
    row.insert(u"review_status"_s, label);
    row.insert(u"review_status_code"_s, code);
    return row;
}

QJsonObject normalizeRefundRow(const QJsonObject& raw, const QString& orderId) {
    QJsonObject row = raw;
    const QString code = rawCode(raw, u"status_code"_s, u"status");
    // completed, confirmed and paid all show as 已完成, rejected as 已驳回, and any other code as 待审批.
    QString label = u"待审批"_s;
    if (code == u"rejected")
        label = u"已驳回"_s;
    else if (code == u"completed" || code == u"confirmed" || code == u"paid")
        label = u"已完成"_s;
    row.insert(u"refund_id"_s, json::firstText(raw, {u"refund_id", u"id"}));
    row.insert(u"order_id"_s, json::firstText(raw, {u"order_id"}, orderId));
    row.insert(u"amount"_s, yuanNumber(signedCents(json::firstNumber(raw, {u"amount"}))));
    row.insert(u"reason"_s, json::firstText(raw, {u"reason"}));
    row.insert(u"ticket_no"_s, json::firstText(raw, {u"ticket_no"}));
    row.insert(u"created_at"_s, dayMember(raw, {u"refund_date", u"created_at"}));
    row.insert(u"status"_s, label);
    row.insert(u"status_code"_s, code);
    return row;
}

}  // namespace xianyue::orders
