/*
 * Turns an order record, as the order forms fill it or normalizeOrder leaves it, into the bodies
 * of the create and update requests. Both go through orderPayload, which feeds each member through
 * a PayloadWriter so that blank texts, ids that are no service UUID and absent numbers are left
 * out, while counts, flags, order type and status are always written. Only create mode adds the
 * idempotency key, a true auto_create_customer and the payment lines from orderPaymentLines;
 * update mode resolves the status against the stored order. Tourists and packages are sent only
 * when the record carries them.
 */
#include "client/orders/order_payload.h"

#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/orders/order_amounts.h"
#include "client/orders/order_record.h"
#include "client/orders/order_vocabularies.h"

namespace xianyue::orders {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Create and Update differ only in the key, auto_create_customer, payment lines, the top-level
// method, need_vehicle and how the status is chosen; every other member is built the same way.
enum class Mode { Create, Update };

// Builds one JSON object, leaving out empty texts and ids that are no service UUID.
class PayloadWriter {
public:
    // Trims before testing, so " 张 " is sent as "张" and a text of spaces is left out rather than
    // sent empty.
    void text(const QString& key, const QString& value) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            object_.insert(key, trimmed);
    }
    void text(const QString& key, const QJsonObject& source,
              std::initializer_list<QStringView> keys) {
        text(key, json::firstText(source, keys));
    }
    // An id that fails core::isServiceUuid, an empty one included, leaves the member absent
    // instead of sending an invalid reference.
    void id(const QString& key, const QJsonObject& source,
            std::initializer_list<QStringView> keys) {
        const QString value = json::firstText(source, keys);
        if (core::isServiceUuid(value))
            object_.insert(key, value);
    }
    // A yuan amount, exact to the fen; left out when absent or not a number.
    void amount(const QString& key, const QJsonObject& source,
                std::initializer_list<QStringView> keys) {
        if (const auto number = json::firstNumber(source, keys))
            object_.insert(key, yuanNumber(signedCents(number)));
    }
    void number(const QString& key, const QJsonObject& source,
                std::initializer_list<QStringView> keys) {
        if (const auto value = json::firstNumber(source, keys))
            object_.insert(key, *value);
    }
    // Writes unconditionally, so 0, false and empty arrays reach the service; counts, flags and
    // codes take this path.
    void value(const QString& key, const QJsonValue& value) { object_.insert(key, value); }
    bool has(const QString& key) const { return object_.contains(key); }
    QJsonObject take() { return std::move(object_); }

private:
    QJsonObject object_;
};

// True only for the texts true, 是 or 1 after trimming and lower-casing; any other text, an absent
// member included, sends false.
bool flagText(const QJsonValue& value) {
    const QString text = json::toText(value).value_or(QString()).trimmed().toLower();
    return text == u"true" || text == u"是" || text == u"1";
}

// Each package becomes one item, taking unit_price from price before unit_price and remark from
// content before remark; an entry with none of these still gives an empty item, so the item count
// follows the package count.
QJsonArray packageItems(const QJsonArray& packages) {
    QJsonArray items;
    for (const QJsonValue entry : packages) {
        const QJsonObject package = entry.toObject();
        PayloadWriter item;
        item.text(u"name"_s, package, {u"name"});
        item.number(u"quantity"_s, package, {u"quantity"});
        item.amount(u"unit_price"_s, package, {u"price", u"unit_price"});
        item.amount(u"amount"_s, package, {u"amount"});
        item.text(u"remark"_s, package, {u"content", u"remark"});
        items.append(item.take());
    }
    return items;
}

// The counts are derived from the tourist list, not read from the record: two adults and a baby
// give 2, 0 and 1. A tourist_type other than adult, child or baby is sent but counted nowhere.
void putTourists(PayloadWriter& payload, const QJsonObject& record) {
    // A record that does not carry its tourists (a list row) must not clear them on the service.
    if (!record.contains(u"tourists"_s))
        return;
    QJsonArray tourists;
    int adults = 0;
    int children = 0;
    int babies = 0;
    for (const QJsonValue entry : objectList(record.value(u"tourists"_s))) {
        const QJsonObject tourist = entry.toObject();
        const QString type = json::firstText(tourist, {u"tourist_type"});
        adults += type == u"adult";
        children += type == u"child";
        babies += type == u"baby";
        tourists.append(touristPayload(tourist));
    }
    payload.value(u"adult_count"_s, adults);
    payload.value(u"child_count"_s, children);
    payload.value(u"baby_count"_s, babies);
    payload.value(u"tourists"_s, tourists);
}

// A present status_code wins even when empty, as normalizeOrder always writes it; status is read
// only from a record that lacks the member.
QString storedStatusCode(const QJsonObject& stored) {
    if (stored.contains(u"status_code"_s))
        return json::toText(stored.value(u"status_code"_s)).value_or(QString()).trimmed();
    return json::firstText(stored, {u"status"});
}

// An explicit status_code wins. Otherwise a label that is empty or equals the stored status's
// label keeps the stored code: stored code C labelled L and a record saying L send C, not whatever
// orderStatusCodeToSend(L) gives. Any other label, or no stored order, is translated.
QString updateStatusCode(const QJsonObject& record, const std::optional<QJsonObject>& stored) {
    const QString code = json::firstText(record, {u"status_code"});
    if (!code.isEmpty())
        return code;
    const QString label = json::firstText(record, {u"order_status", u"status"});
    if (stored) {
        const QString storedCode = storedStatusCode(*stored);
        const QString storedLabel = orderStatusLabel(storedCode).value_or(storedCode);
        if (!storedCode.isEmpty() && (label.isEmpty() || label == storedLabel))
            return storedCode;
    }
    return orderStatusCodeToSend(label);
}

QJsonObject orderPayload(const QJsonObject& record, Mode mode,
                         const std::optional<QJsonObject>& stored) {
    PayloadWriter payload;
    if (mode == Mode::Create) {
        QString key = json::firstText(record, {u"idempotency_key"});
        if (key.isEmpty())
            key = core::makeIdempotencyKey(u"desktop-order:");
        payload.value(u"idempotency_key"_s, key);
    }
    const QString customerName = json::firstText(record, {u"customer_name", u"customer"});
    payload.id(u"customer_id"_s, record, {u"customer_id"});
    payload.id(u"intent_customer_id"_s, record, {u"intent_customer_id"});
    payload.text(u"customer_name"_s, customerName);
    payload.text(u"customer_id_card"_s, record, {u"customer_id_card"});
    // Checks what was written, so a customer_id that is no service UUID also counts as no customer
    // and asks the service to create one; updates always send false.
    payload.value(u"auto_create_customer"_s,
                  mode == Mode::Create && !payload.has(u"customer_id"_s));
    // Falls back to the customer name when the record names no contact person.
    payload.text(u"contact_person"_s, json::firstText(record, {u"contact_person"}, customerName));
    payload.text(u"contact_phone"_s, record, {u"contact_phone"});
    payload.id(u"store_id"_s, record, {u"store_id"});
    payload.text(u"store_name_snapshot"_s, record, {u"store_name_snapshot", u"store_name"});
    payload.id(u"activity_id"_s, record, {u"activity_id"});
    payload.id(u"product_id"_s, record, {u"product_id"});
    payload.text(u"product_name"_s, record, {u"product_name", u"routeName"});
    payload.text(u"destination"_s, record, {u"destination"});
    payload.id(u"departure_id"_s, record, {u"departure_id"});
    payload.amount(u"total_amount"_s, record, {u"total_amount", u"amount"});
    payload.amount(u"cost_amount"_s, record, {u"settlement_amount", u"cost_amount"});
    payload.amount(u"deposit_amount"_s, record, {u"deposit_amount"});

    // Updates never read or send payment lines; their paid_amount comes from the record alone.
    const QJsonArray lines = mode == Mode::Create ? orderPaymentLines(record) : QJsonArray();
    if (lines.isEmpty()) {
        payload.amount(u"paid_amount"_s, record, {u"paid_amount"});
    } else {
        // With lines, paid_amount is their sum rather than the record's value; the line amounts
        // are already whole fen, so 300 and 200.5 sum to 50050 fen, sent as 500.5.
        core::Fen sum = 0;
        for (const QJsonValue line : lines)
            sum += roundedCents(line.toObject().value(u"amount"_s).toDouble());
        payload.value(u"paid_amount"_s, yuanNumber(sum));
    }
    payload.text(u"deposit_ticket_no"_s, record, {u"deposit_ticket_no"});
    payload.text(u"group_fee_ticket_no"_s, record, {u"group_fee_ticket_no"});

    const QString recordMethod = paymentMethodToSend(json::firstText(record, {u"payment_method"}));
    // One line sends its normalised method; several lines send no top-level method; with no lines
    // the record's method is sent, except that an update whose record says mixed leaves the member
    // out.
    if (lines.size() == 1)
        payload.text(u"payment_method"_s,
                     lines.first().toObject().value(u"payment_method"_s).toString());
    else if (lines.isEmpty() && !(mode == Mode::Update && recordMethod == u"mixed"))
        payload.text(u"payment_method"_s, recordMethod);
    if (!lines.isEmpty())
        payload.value(u"payments"_s, lines);

    // Like the tourists: an update from a record that does not carry the flag (a list row) must
    // not clear it on the service.
    if (mode == Mode::Create || record.contains(u"need_vehicle"_s))
        payload.value(u"need_vehicle"_s, flagText(record.value(u"need_vehicle"_s)));
    payload.amount(u"vehicle_fee"_s, record, {u"vehicle_fee"});
    payload.text(u"coupon_code"_s, record, {u"coupon_code"});
    payload.amount(u"coupon_discount"_s, record, {u"coupon_discount"});
    payload.text(u"departure_date"_s, record, {u"departure_date"});
    payload.text(u"return_date"_s, record, {u"return_date"});
    payload.text(u"order_date"_s, record, {u"order_date"});
    // Order type and status are always written, whatever the record holds; on create the status
    // comes from status_code, then order_status, then status.
    payload.value(u"order_type"_s, orderTypeCodeToSend(json::firstText(
                                       record, {u"order_type_code", u"order_type"})));
    payload.id(u"handler_id"_s, record, {u"handler_id"});
    payload.value(u"status"_s, mode == Mode::Create
                                   ? orderStatusCodeToSend(json::firstText(
                                         record, {u"status_code", u"order_status", u"status"}))
                                   : updateStatusCode(record, stored));
    payload.text(u"remark"_s, record, {u"remark"});
    payload.text(u"internal_remark"_s, record, {u"internal_remark"});
    if (record.contains(u"order_packages"_s))
        payload.value(u"items"_s, packageItems(objectList(record.value(u"order_packages"_s))));
    putTourists(payload, record);
    return payload.take();
}

}  // namespace

// The amount is rounded to fen before the test, so the <= 0 check sees the rounded value; the
// method is normalised before its emptiness test, so a method that normalises to empty also drops
// the line.
QJsonArray orderPaymentLines(const QJsonObject& record) {
    QJsonArray lines;
    for (const QJsonValue entry : objectList(record.value(u"payments"_s))) {
        const QJsonObject source = entry.toObject();
        const core::Fen amount = roundedCents(json::firstNumber(source, {u"amount"}));
        const QString method =
            paymentMethodToSend(json::firstText(source, {u"payment_method", u"method"}));
        if (amount <= 0 || method.isEmpty())
            continue;
        PayloadWriter line;
        line.value(u"amount"_s, yuanNumber(amount));
        line.value(u"payment_method"_s, method);
        if (!isBalancePaymentMethod(method))
            line.id(u"receiving_account_id"_s, source, {u"receiving_account_id"});
        line.text(u"payment_date"_s, source, {u"payment_date"});
        line.text(u"payer_name"_s, source, {u"payer_name"});
        line.text(u"receipt_no"_s, source, {u"receipt_no"});
        line.text(u"remark"_s, source, {u"remark"});
        line.text(u"idempotency_key"_s, source, {u"idempotency_key"});
        lines.append(line.take());
    }
    return lines;
}

// Each listed text member is copied trimmed under its own key and left out when blank; the price
// goes through the fen-exact amount path.
QJsonObject touristPayload(const QJsonObject& tourist) {
    PayloadWriter payload;
    // The service keeps a tourist's identity (and what was refunded for them) across edits.
    payload.id(u"tourist_id"_s, tourist, {u"tourist_id"});
    for (const QString& key :
         {u"name"_s, u"gender"_s, u"relation"_s, u"tourist_type"_s, u"tourist_price_option_id"_s,
          u"tourist_price_label"_s, u"id_card"_s, u"passport"_s, u"phone"_s, u"remark"_s})
        payload.text(key, json::firstText(tourist, {key}));
    payload.amount(u"tourist_price"_s, tourist, {u"tourist_price"});
    return payload.take();
}

QJsonObject orderCreatePayload(const QJsonObject& record) {
    return orderPayload(record, Mode::Create, std::nullopt);
}

QJsonObject orderUpdatePayload(const QJsonObject& record,
                               const std::optional<QJsonObject>& stored) {
    return orderPayload(record, Mode::Update, stored);
}

}  // namespace xianyue::orders
