/*
 * Checks a client's order body member by member and copies only accepted, tidied values into a new
 * object. Each reader records problems in the shared FieldErrors and moves on, so one call gathers
 * every error instead of stopping at the first. A rejected member is left out of the result.
 * writableOrderFields runs the readers in a fixed order (texts, amounts, counts, lists, then
 * need_vehicle); withTouristIds and withTouristCounts work on the tidied tourists afterwards.
 */
#include "service/orders/order_record.h"

#include "service/http/api_error.h"
#include "service/orders/order_money.h"
#include "service/orders/order_vocabulary.h"

#include <QHash>
#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

// Member name to the label that prefixes its error message; built once on first use. QHash
// iteration order is arbitrary, so errors from this table are added in no fixed order.
const QHash<QString, QString>& textFields() {
    static const QHash<QString, QString> fields = {
        {u"customer_id"_s, u"客户"_s},
        {u"intent_customer_id"_s, u"意向客户"_s},
        {u"customer_name"_s, u"客户姓名"_s},
        {u"customer_id_card"_s, u"客户证件号"_s},
        {u"contact_person"_s, u"联系人"_s},
        {u"contact_phone"_s, u"联系电话"_s},
        {u"store_id"_s, u"门店"_s},
        {u"store_name_snapshot"_s, u"门店名称"_s},
        {u"activity_id"_s, u"活动"_s},
        {u"activity_name"_s, u"活动名称"_s},
        {u"product_id"_s, u"线路"_s},
        {u"product_name"_s, u"线路名称"_s},
        {u"destination"_s, u"目的地"_s},
        {u"departure_id"_s, u"团期"_s},
        {u"departure_date"_s, u"出发日期"_s},
        {u"return_date"_s, u"返回日期"_s},
        {u"order_date"_s, u"下单日期"_s},
        {u"order_type"_s, u"订单类型"_s},
        {u"handler_id"_s, u"经办人"_s},
        {u"handler_name"_s, u"经办人姓名"_s},
        {u"status"_s, u"订单状态"_s},
        {u"payment_method"_s, u"支付方式"_s},
        {u"deposit_ticket_no"_s, u"定金票号"_s},
        {u"group_fee_ticket_no"_s, u"团款票号"_s},
        {u"coupon_code"_s, u"优惠券码"_s},
        {u"remark"_s, u"备注"_s},
        {u"internal_remark"_s, u"内部备注"_s},
    };
    return fields;
}

// Amounts go through fenOf and are stored back as yuan numbers rounded to fen.
const QHash<QString, QString>& amountFields() {
    static const QHash<QString, QString> fields = {{u"total_amount"_s, u"订单金额"_s},
                                                   {u"cost_amount"_s, u"结算金额"_s},
                                                   {u"deposit_amount"_s, u"定金"_s},
                                                   {u"vehicle_fee"_s, u"车费"_s},
                                                   {u"coupon_discount"_s, u"优惠金额"_s}};
    return fields;
}

// Head counts, accepted only as whole JSON numbers from 0 to 10000.
const QHash<QString, QString>& countFields() {
    static const QHash<QString, QString> fields = {{u"adult_count"_s, u"成人数"_s},
                                                   {u"child_count"_s, u"儿童数"_s},
                                                   {u"baby_count"_s, u"婴儿数"_s}};
    return fields;
}

// Only these tourist members are kept, and only when they are strings; any other member or a
// non-string value is dropped without an error.
const QStringList kTouristTexts = {u"tourist_id"_s,
                                   u"name"_s,
                                   u"gender"_s,
                                   u"relation"_s,
                                   u"tourist_type"_s,
                                   u"tourist_price_option_id"_s,
                                   u"tourist_price_label"_s,
                                   u"id_card"_s,
                                   u"passport"_s,
                                   u"phone"_s,
                                   u"remark"_s};

// Lists kept exactly as sent once every element is an object; the elements' own members are not
// checked.
const QStringList kListFields = {u"items"_s, u"selected_fee_packages"_s};

// A JSON null counts the same as a missing member: it is skipped without error.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// Any non-string value, a number included, is an error; a whitespace-only string is kept as "".
void readTexts(const QJsonObject& body, QJsonObject& out, FieldErrors& errors) {
    for (auto it = textFields().constBegin(); it != textFields().constEnd(); ++it) {
        const QJsonValue value = body.value(it.key());
        if (isAbsent(value)) {
            continue;
        }
        if (!value.isString()) {
            errors.add(it.key(), it.value() + u"：格式不正确"_s);
            continue;
        }
        out.insert(it.key(), value.toString().trimmed());
    }
    // Status is lowercased before the check, so "Pending" is stored and checked as "pending".
    if (out.contains(u"status"_s)) {
        const QString status = out.value(u"status"_s).toString().toLower();
        if (!isKnownOrderStatus(status)) {
            errors.add(u"status"_s, u"订单状态：不支持该状态"_s);
        }
        out.insert(u"status"_s, status);
    }
}

// An empty or blank text counts as not sent; a negative or unparseable amount is an error. For
// example " 1280.5 " becomes 128050 fen and is stored as 1280.5.
void readAmounts(const QJsonObject& body, QJsonObject& out, FieldErrors& errors) {
    for (auto it = amountFields().constBegin(); it != amountFields().constEnd(); ++it) {
        const QJsonValue value = body.value(it.key());
        if (isAbsent(value) || (value.isString() && value.toString().trimmed().isEmpty())) {
            continue;
        }
        const std::optional<Fen> fen = fenOf(value);
        if (!fen || *fen < 0) {
            errors.add(it.key(), it.value() + u"：必须是不小于 0 的金额"_s);
            continue;
        }
        out.insert(it.key(), yuanOf(*fen));
    }
}

void readCounts(const QJsonObject& body, QJsonObject& out, FieldErrors& errors) {
    for (auto it = countFields().constBegin(); it != countFields().constEnd(); ++it) {
        const QJsonValue value = body.value(it.key());
        if (isAbsent(value)) {
            continue;
        }
        const double number = value.toDouble(-1);
        if (!value.isDouble() || number < 0 || number != double(qint64(number)) || number > 10000) {
            errors.add(it.key(), it.value() + u"：必须是不小于 0 的整数"_s);
            continue;
        }
        out.insert(it.key(), qint64(number));
    }
}

// Booleans as they are, numbers when non-zero, and texts "true", "1" or "是" after trimming and
// lowercasing; anything else, null, arrays and "yes" included, is false.
bool truthy(const QJsonValue& value) {
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isDouble()) {
        return value.toDouble() != 0;
    }
    const QString text = value.toString().trimmed().toLower();
    return text == u"true"_s || text == u"1"_s || text == u"是"_s;
}

// `position` is the zero-based index in the list; the message shows it one-based. A bad price is
// reported under "tourists" and left out of the tourist, while its other members are kept.
QJsonObject tidyTourist(const QJsonObject& tourist, int position, FieldErrors& errors) {
    QJsonObject out;
    for (const QString& key : kTouristTexts) {
        const QJsonValue value = tourist.value(key);
        if (value.isString()) {
            out.insert(key, value.toString().trimmed());
        }
    }
    const QJsonValue price = tourist.value(u"tourist_price"_s);
    if (!isAbsent(price) && !(price.isString() && price.toString().trimmed().isEmpty())) {
        const std::optional<Fen> fen = fenOf(price);
        if (!fen || *fen < 0) {
            errors.add(u"tourists"_s,
                       u"第 %1 位游客：价格必须是不小于 0 的金额"_s.arg(position + 1));
        } else {
            out.insert(u"tourist_price"_s, yuanOf(*fen));
        }
    }
    return out;
}

// The first non-object tourist stops the loop with one error, and the tourists before it are still
// stored. A tourists value that is not an array yields an empty array plus an error.
void readLists(const QJsonObject& body, QJsonObject& out, FieldErrors& errors) {
    const QJsonValue tourists = body.value(u"tourists"_s);
    if (!isAbsent(tourists)) {
        QJsonArray tidy;
        const QJsonArray list = tourists.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list[i].isObject()) {
                errors.add(u"tourists"_s, u"游客：格式不正确"_s);
                break;
            }
            tidy.append(tidyTourist(list[i].toObject(), int(i), errors));
        }
        if (!tourists.isArray()) {
            errors.add(u"tourists"_s, u"游客：格式不正确"_s);
        }
        out.insert(u"tourists"_s, tidy);
    }
    for (const QString& key : kListFields) {
        const QJsonValue value = body.value(key);
        if (isAbsent(value)) {
            continue;
        }
        // An empty array passes, since `objects` starts true and no element clears it; one
        // non-object element rejects the whole member.
        bool objects = value.isArray();
        for (const QJsonValue& element : value.toArray()) {
            objects = objects && element.isObject();
        }
        if (!objects) {
            errors.add(key, key + u"：格式不正确"_s);
            continue;
        }
        out.insert(key, value);
    }
}

}  // namespace

// need_vehicle is tested with contains, so unlike the other members an explicit null is read, and
// truthy turns it into false.
QJsonObject writableOrderFields(const QJsonObject& body, FieldErrors& errors) {
    QJsonObject out;
    readTexts(body, out, errors);
    readAmounts(body, out, errors);
    readCounts(body, out, errors);
    readLists(body, out, errors);
    if (body.contains(u"need_vehicle"_s)) {
        out.insert(u"need_vehicle"_s, truthy(body.value(u"need_vehicle"_s)));
    }
    return out;
}

// A sent id survives only if `previous` has it and no earlier tourist in this list used it. For
// example, if two tourists both send "a" and `previous` has "a", the first keeps "a" and the
// second gets a new UUID. A non-object entry becomes an object holding just a new id.
QJsonArray withTouristIds(const QJsonArray& tourists, const QJsonArray& previous) {
    QSet<QString> known;
    for (const QJsonValue& tourist : previous) {
        known.insert(tourist.toObject().value(u"tourist_id"_s).toString());
    }
    QSet<QString> used;
    QJsonArray out;
    for (const QJsonValue& value : tourists) {
        QJsonObject tourist = value.toObject();
        const QString id = tourist.value(u"tourist_id"_s).toString();
        if (id.isEmpty() || !known.contains(id) || used.contains(id)) {
            tourist.insert(u"tourist_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        }
        used.insert(tourist.value(u"tourist_id"_s).toString());
        out.append(tourist);
    }
    return out;
}

// Any tourist_type other than "child" or "baby", a missing one included, counts as an adult. An
// empty or missing list leaves the order's existing counts untouched.
QJsonObject withTouristCounts(QJsonObject order) {
    const QJsonArray tourists = order.value(u"tourists"_s).toArray();
    if (tourists.isEmpty()) {
        return order;
    }
    qint64 adults = 0;
    qint64 children = 0;
    qint64 babies = 0;
    for (const QJsonValue& tourist : tourists) {
        const QString type = tourist.toObject().value(u"tourist_type"_s).toString();
        if (type == u"child"_s) {
            ++children;
        } else if (type == u"baby"_s) {
            ++babies;
        } else {
            ++adults;
        }
    }
    order.insert(u"adult_count"_s, adults);
    order.insert(u"child_count"_s, children);
    order.insert(u"baby_count"_s, babies);
    return order;
}

}  // namespace xianyue::service::orders
