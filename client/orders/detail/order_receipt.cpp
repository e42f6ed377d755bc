/*
 * Builds the text for each parameter of an order's payment receipt from the order record and its
 * enterprise record. Most values take the first non-empty field among a few candidate keys and
 * pass it through the shared detail formatters. Two values are worked out here: the outstanding
 * amount and the tourist count. A missing value shows as the formatters' placeholder, and an empty
 * print time shows as "-".
 */
#include "client/orders/detail/order_receipt.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/orders/detail/order_detail_format.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace json = core::json;

namespace {

// Reads a yuan amount and converts it to integer fen. A missing or non-numeric field counts as 0,
// and so does a failed conversion.
core::Fen fenOf(const QJsonObject& record, QStringView key) {
    return core::fenFromYuan(json::toNumber(record.value(key)).value_or(0)).value_or(0);
}

// Prefers the record's own remaining_amount whenever it holds any non-blank text. Otherwise the
// amount is derived as total minus paid, floored at zero. For example, total 1000 and paid 1200
// prints 0, not -200.
QString outstanding(const QJsonObject& order) {
    const QJsonValue remaining = order.value(u"remaining_amount"_s);
    if (json::toText(remaining).value_or(QString()).trimmed().isEmpty()) {
        const core::Fen open =
            std::max<core::Fen>(0, fenOf(order, u"total_amount") - fenOf(order, u"paid_amount"));
        return core::formatFullWidthYuan(open);
    }
    return shownMoney(remaining);
}

// The listed tourists win over the quantity field. For example, 3 tourist entries print "3 位" even
// when quantity says 5. With no tourists listed the quantity is used, and 0 if quantity is
// missing.
QString touristCount(const QJsonObject& order) {
    const qsizetype tourists = detailList(order, u"tourists").size();
    if (tourists > 0) {
        return u"%1 位"_s.arg(tourists);
    }
    return u"%1 位"_s.arg(json::toInteger(order.value(u"quantity"_s)).value_or(0));
}

}  // namespace

QHash<QString, QString> orderReceiptValues(const QJsonObject& order, const QJsonObject& enterprise,
                                           const QString& printedAt) {
    return {
        {u"enterprise_name"_s,
         json::firstText(enterprise, {u"name", u"enterprise_name", u"short_name"},
                         json::firstText(order, {u"store_name_snapshot"}, u"弦岳智能管理系统"_s))},
        {u"enterprise_phone"_s, shownText(enterprise, {u"contact_phone", u"phone"})},
        {u"enterprise_address"_s, shownText(enterprise, {u"address"})},
        {u"order_no"_s, shownText(order, {u"order_no"})},
        {u"order_status"_s,
         vocabularyLabel(Vocabulary::OrderStatus, json::firstText(order, {u"status"}))},
        {u"customer_name"_s, shownText(order, {u"customer_name", u"contact_person"})},
        {u"customer_phone"_s, shownText(order, {u"contact_phone"})},
        {u"product_name"_s, shownText(order, {u"product_name", u"route_name"})},
        {u"departure_date"_s, shownDate(json::firstText(order, {u"departure_date"}))},
        {u"tourist_count"_s, touristCount(order)},
        {u"sales_name"_s, shownText(order, {u"handler_name", u"sales_name", u"creator_name"})},
        {u"collection_status"_s,
         vocabularyLabel(Vocabulary::CollectionStatus,
                         json::firstText(order, {u"payment_status", u"collection_status"}))},
        {u"total_amount"_s, shownMoney(order.value(u"total_amount"_s))},
        {u"paid_amount"_s, shownMoney(order.value(u"paid_amount"_s))},
        {u"outstanding_amount"_s, outstanding(order)},
        {u"printed_at"_s, printedAt.isEmpty() ? u"-"_s : printedAt},
    };
}

}  // namespace xianyue::orders::detail
