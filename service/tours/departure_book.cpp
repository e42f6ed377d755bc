/*
 * Builds the views of one tour departure from its orders and from records tied to it: seat counts,
 * open orders, the capacity list, the roster, ground arrangements, the finance summary, and income
 * and cost details. `ordersOn` is the common source; it fetches the departure's orders through
 * `OrderRepository` and drops those with closed statuses. Amounts are yuan as doubles, rounded to
 * two decimals by `fen2`. Reading the roster also writes, because unseen tourists are inserted as
 * roster records. `departureWithSeats` throws not-found for an unknown departure, and
 * `financeSummary` and `costDetails` inherit that.
 */
#include "service/tours/departure_book.h"

#include "service/http/api_error.h"
#include "service/orders/order_list_filter.h"
#include "service/orders/order_repository.h"
#include "service/service_context.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QHash>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service::tours {
namespace {

// Only the first page of this many orders is requested, so any orders beyond it are not counted by
// `ordersOn`.
constexpr int kMaxOrdersOnDeparture = 5000;

// Numbers become text, so 12 gives "12". Strings are trimmed, and any other type gives empty text.
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

double number(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Numeric strings are parsed, so "12.5" gives 12.5. Unparsable or missing values give 0.
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

double fen2(double yuan) {
    // Rounds to the cent: 10.126 becomes 1012.6, then 1013, then 10.13.
    return std::round(yuan * 100) / 100;
}

bool isClosed(const QString& status) {
    static const QStringList closed{u"cancelled"_s, u"revoked"_s, u"refunding"_s,
                                    u"refunded"_s};
    // Orders with any of these statuses are left out by `ordersOn`, and so by every total built on
    // it.
    return closed.contains(status);
}

int seatsOf(const QJsonObject& order) {
    const int seats = int(number(order, u"seats"_s));
    // A positive `seats` field wins; otherwise the tourist count is used, so seats 0 with three
    // tourists counts 3.
    return seats > 0 ? seats : int(order.value(u"tourists"_s).toArray().size());
}

bool fullyPaid(const QJsonObject& order) {
    const double total = number(order, u"total_amount"_s);
    // A missing or zero total never counts as fully paid.
    return total > 0 && number(order, u"paid_amount"_s) >= total;
}

QString touristTypeLabel(const QString& type) {
    if (type == u"adult")
        return u"成人"_s;
    if (type == u"child")
        return u"儿童"_s;
    if (type == u"baby")
        return u"婴儿"_s;
    if (type == u"senior")
        return u"老人"_s;
    // Unknown types are passed through unchanged.
    return type;
}

QString genderLabel(const QString& gender) {
    // Anything other than "female" or "女", empty text included, is labelled "男".
    return gender == u"female" || gender == u"女" ? u"女"_s : u"男"_s;
}

// The settlement price of one seat: the product's, else 78 % of the departure's price.
double settlementPerSeat(ServiceContext& ctx, const QJsonObject& departure) {
    const std::optional<QJsonObject> product =
        ctx.records().find(productsCollection(), text(departure, u"product_id"_s));
    const double settlement = product ? number(*product, u"settlement_price"_s) : 0;
    // Example: with no positive product settlement price and an adult price of 1000, the per-seat
    // cost is 780.
    return settlement > 0 ? settlement : number(departure, u"adult_price"_s) * 0.78;
}

}  // namespace

QJsonObject withSeats(ServiceContext& ctx, QJsonObject departure) {
    const QString id = text(departure, u"departure_id"_s);
    const orders::DepartureSeats seats =
        orders::OrderRepository(ctx.database()).seatsByDeparture({id}).value(id);
    departure.insert(u"booked_seats"_s, seats.booked);
    // `current_count` repeats `booked_seats` under a second key.
    departure.insert(u"current_count"_s, seats.booked);
    departure.insert(u"pending_seats"_s, seats.pending);
    return departure;
}

QJsonObject departureWithSeats(ServiceContext& ctx, const QString& id) {
    const std::optional<QJsonObject> departure = ctx.records().find(departuresCollection(), id);
    if (!departure)
        throw ApiError::notFound(u"团期不存在或已被删除"_s);
    return withSeats(ctx, *departure);
}

QList<QJsonObject> ordersOn(ServiceContext& ctx, const QString& departureId) {
    orders::OrderListFilter filter;
    filter.departureId = departureId;
    const orders::OrderPage page = orders::OrderRepository(ctx.database())
                                       .list(orders::orderListCondition(filter), 1,
                                             kMaxOrdersOnDeparture);
    QList<QJsonObject> open;
    for (const QJsonObject& order : page.rows) {
        if (!isClosed(text(order, u"status"_s)))
            open.append(order);
    }
    return open;
}

QJsonArray capacityOrders(ServiceContext& ctx, const QString& departureId) {
    QJsonArray list;
    for (const QJsonObject& order : ordersOn(ctx, departureId)) {
        const QString orderId = text(order, u"order_id"_s);
        const std::optional<QJsonObject> decision =
            ctx.records().find(capacityCollection(), orderId);
        QJsonArray tourists;
        for (const QJsonValue entry : order.value(u"tourists"_s).toArray()) {
            const QJsonObject t = entry.toObject();
            tourists.append(QJsonObject{{u"name"_s, t.value(u"name"_s)},
                                        {u"display_tourist_type"_s,
                                         touristTypeLabel(text(t, u"tourist_type"_s))},
                                        {u"phone"_s, t.value(u"phone"_s)},
                                        {u"id_card"_s, t.value(u"id_card"_s)}});
        }
        const bool paid = fullyPaid(order);
        list.append(QJsonObject{
            {u"order_id"_s, orderId},
            {u"order_no"_s, order.value(u"order_no"_s)},
            {u"order_date"_s, order.value(u"order_date"_s)},
            {u"product_name"_s, order.value(u"product_name"_s)},
            {u"order_remark"_s, order.value(u"remark"_s)},
            {u"customer_name"_s, order.value(u"customer_name"_s)},
            {u"contact_person"_s, order.value(u"contact_person"_s)},
            {u"contact_phone"_s, order.value(u"contact_phone"_s)},
            {u"handler_name"_s, order.value(u"handler_name"_s)},
            {u"capacity_seats"_s, seatsOf(order)},
            {u"total_amount"_s, number(order, u"total_amount"_s)},
            {u"confirmed_payment_amount"_s, number(order, u"paid_amount"_s)},
            {u"is_fully_paid"_s, paid},
            {u"payment_status"_s, order.value(u"payment_status"_s)},
            {u"finance_payment_status"_s, paid ? u"confirmed"_s : u"deposit"_s},
            {u"capacity_status"_s,
             decision ? decision->value(u"capacity_status"_s) : QJsonValue(u"pending"_s)},
            {u"tourists"_s, tourists}});
    }
    return list;
}

QList<QJsonObject> roster(ServiceContext& ctx, const QString& departureId) {
    RecordQuery query;
    query.filters.append({u"departure_id"_s, departureId});
    query.sortField = u"created_at"_s;
    query.descending = false;
    // The large page size fetches every roster entry at once, oldest first.
    query.perPage = 100000;
    QList<QJsonObject> stored = ctx.records().list(rosterCollection(), query).rows;
    QSet<QString> known;
    for (const QJsonObject& entry : stored)
        known.insert(text(entry, u"id"_s));
    // Tourists of orders join the roster the first time it is read; from then on the roster
    // entry is what staff edit.
    for (const QJsonObject& order : ordersOn(ctx, departureId)) {
        for (const QJsonValue entry : order.value(u"tourists"_s).toArray()) {
            const QJsonObject t = entry.toObject();
            const QString touristId = text(t, u"tourist_id"_s);
            // Tourists without an id never join the roster, and a tourist listed on two orders
            // joins once.
            if (touristId.isEmpty() || known.contains(touristId))
                continue;
            known.insert(touristId);
            // `insert` keeps the given id, so the next read finds this tourist in `known` and does
            // not add them again.
            stored.append(ctx.records().insert(
                rosterCollection(),
                {{u"id"_s, touristId},
                 {u"departure_id"_s, departureId},
                 {u"name"_s, t.value(u"name"_s)},
                 {u"gender"_s, genderLabel(text(t, u"gender"_s))},
                 {u"id_card"_s, t.value(u"id_card"_s)},
                 {u"phone"_s, t.value(u"phone"_s)},
                 {u"tourist_type"_s, touristTypeLabel(text(t, u"tourist_type"_s))},
                 {u"order_no"_s, order.value(u"order_no"_s)},
                 {u"customer_name"_s, order.value(u"customer_name"_s)},
                 {u"handler_name"_s, order.value(u"handler_name"_s)},
                 {u"remark"_s, t.value(u"remark"_s)}}));
        }
    }
    QList<QJsonObject> visible;
    for (QJsonObject entry : stored) {
        // Deleted entries stay stored, which keeps their ids in `known` so they are not re-added
        // from orders. They are only hidden from the result.
        if (entry.value(u"deleted"_s).toBool())
            continue;
        // `roster_id` repeats `id` under a second key.
        entry.insert(u"roster_id"_s, entry.value(u"id"_s));
        visible.append(entry);
    }
    return visible;
}

QJsonArray arrangements(ServiceContext& ctx, const QString& departureId) {
    RecordQuery query;
    query.filters.append({u"departure_id"_s, departureId});
    query.sortField = u"created_at"_s;
    query.descending = false;
    // At most 1000 arrangements are read per departure.
    query.perPage = 1000;
    QJsonArray list;
    for (QJsonObject entry : ctx.records().list(arrangementsCollection(), query).rows) {
        entry.insert(u"arrangement_id"_s, entry.value(u"id"_s));
        list.append(entry);
    }
    return list;
}

QJsonObject financeSummary(ServiceContext& ctx, const QString& departureId) {
    // Fetching the departure first makes an unknown id throw before any totals are computed.
    const QJsonObject departure = departureWithSeats(ctx, departureId);
    double total = 0, coupons = 0, paid = 0;
    int seats = 0;
    for (const QJsonObject& order : ordersOn(ctx, departureId)) {
        total += number(order, u"total_amount"_s);
        coupons += number(order, u"coupon_discount"_s);
        paid += number(order, u"paid_amount"_s);
        seats += seatsOf(order);
    }
    const bool completed = text(departure, u"status"_s) == u"completed"_s;
    // Example: 10 seats at 780 each gives an estimated settlement of 7800.
    const double settlement = fen2(seats * settlementPerSeat(ctx, departure));
    // Settlement counts as actual cost only once the departure is completed.
    double extra = 0, actual = completed ? settlement : 0, outstanding = 0;
    for (const QJsonValue entry : arrangements(ctx, departureId)) {
        const QJsonObject a = entry.toObject();
        const double cost = number(a, u"total_cost"_s);
        // `payable_amount` is used when present, else `total_cost`: cost 500 with payable 450 adds
        // 500 to extra and 450 to actual or outstanding.
        const double payable = a.contains(u"payable_amount"_s) ? number(a, u"payable_amount"_s) : cost;
        extra += cost;
        // Paid arrangements go to actual cost, and confirmed but unpaid ones to outstanding. All
        // others appear only in the extra estimate.
        if (text(a, u"payable_status"_s) == u"paid"_s)
            actual += payable;
        else if (text(a, u"confirmation_status"_s) == u"confirmed"_s)
            outstanding += payable;
    }
    const QString accounting = text(departure, u"accounting_status"_s);
    QJsonObject summary{{u"departure_id"_s, departureId},
                        {u"product_name"_s, departure.value(u"product_name"_s)},
                        {u"departure_date"_s, departure.value(u"departure_date"_s)},
                        {u"return_date"_s, departure.value(u"return_date"_s)},
                        {u"status"_s, departure.value(u"status"_s)},
                        {u"accounting_status"_s, accounting.isEmpty() ? u"pending"_s : accounting},
                        {u"booked_seats"_s, departure.value(u"booked_seats"_s)},
                        {u"total_seats"_s, departure.value(u"total_seats"_s)},
                        {u"total_coupon_discount"_s, fen2(coupons)},
                        {u"total_order_amount"_s, fen2(total)},
                        {u"total_original_order_amount"_s, fen2(total + coupons)},
                        {u"total_paid_amount"_s, fen2(paid)},
                        {u"estimated_settlement_cost"_s, settlement},
                        {u"estimated_extra_cost"_s, fen2(extra)},
                        {u"estimated_cost"_s, fen2(settlement + extra)},
                        {u"actual_cost"_s, fen2(actual)},
                        {u"outstanding_payable_amount"_s, fen2(outstanding)}};
    if (accounting == u"settled"_s) {
        // Profit is paid minus actual cost: 10000 paid against 8300 actual gives 1700.
        summary.insert(u"settled_gross_profit"_s, fen2(paid - actual));
        // `settled_at` is built from the return date at 18:00 UTC+8.
        summary.insert(u"settled_at"_s, departure.value(u"return_date"_s).toString() +
                                            u"T18:00:00+08:00"_s);
        summary.insert(u"settled_by"_s, u"沈若溪"_s);
    }
    return summary;
}

QJsonArray incomeDetails(ServiceContext& ctx, const QString& departureId) {
    QJsonArray rows;
    for (const QJsonObject& order : ordersOn(ctx, departureId)) {
        const double total = number(order, u"total_amount"_s);
        const double paid = number(order, u"paid_amount"_s);
        const double coupon = number(order, u"coupon_discount"_s);
        // An order's paid amount counts as confirmed only when it is fully paid; otherwise all of
        // it is pending.
        const bool confirmed = fullyPaid(order);
        rows.append(QJsonObject{{u"order_id"_s, order.value(u"order_id"_s)},
                                {u"order_no"_s, order.value(u"order_no"_s)},
                                {u"customer_name"_s, order.value(u"customer_name"_s)},
                                {u"order_date"_s, order.value(u"order_date"_s)},
                                {u"status"_s, order.value(u"status"_s)},
                                {u"price_description"_s,
                                 u"%1 人"_s.arg(seatsOf(order))},
                                {u"original_amount"_s, fen2(total + coupon)},
                                {u"coupon_discount"_s, fen2(coupon)},
                                {u"total_amount"_s, fen2(total)},
                                {u"paid_amount"_s, fen2(paid)},
                                {u"confirmed_income"_s, confirmed ? fen2(paid) : 0.0},
                                {u"pending_income"_s, confirmed ? 0.0 : fen2(paid)},
                                {u"unpaid_amount"_s, fen2(std::max(0.0, total - paid))}});
    }
    return rows;
}

QJsonArray costDetails(ServiceContext& ctx, const QString& departureId) {
    // The summary is rebuilt to reuse its settlement figure, which also makes an unknown departure
    // throw here.
    const QJsonObject summary = financeSummary(ctx, departureId);
    const bool completed = text(summary, u"status"_s) == u"completed"_s;
    QJsonArray rows;
    const double settlement = number(summary, u"estimated_settlement_cost"_s);
    // The settlement row appears only when positive, so a departure with no seats has none.
    if (settlement > 0) {
        rows.append(QJsonObject{{u"cost_id"_s, departureId + u"-settlement"_s},
                                {u"cost_type"_s, u"order_settlement"_s},
                                {u"counterparty"_s, u"线路结算"_s},
                                {u"payable_amount"_s, settlement},
                                {u"confirmed_expense"_s, completed ? settlement : 0.0},
                                {u"remark"_s, u"按订单人数计提"_s}});
    }
    for (const QJsonValue entry : arrangements(ctx, departureId)) {
        const QJsonObject a = entry.toObject();
        // An arrangement with an agent id is a ground arrangement named by the agent. Without one
        // it is reported as insurance, named from its `items` object.
        const bool agent = !text(a, u"agent_id"_s).isEmpty();
        const double cost = number(a, u"total_cost"_s);
        const double payable = a.contains(u"payable_amount"_s) ? number(a, u"payable_amount"_s) : cost;
        const QJsonObject items = a.value(u"items"_s).toObject();
        rows.append(QJsonObject{
            {u"cost_id"_s, a.value(u"id"_s)},
            {u"cost_type"_s, agent ? u"ground_arrangement"_s : u"insurance"_s},
            {u"counterparty"_s, agent ? a.value(u"agent_name"_s) : items.value(u"name"_s)},
            {u"payable_amount"_s, fen2(payable)},
            {u"confirmed_expense"_s, text(a, u"payable_status"_s) == u"paid"_s ? fen2(payable) : 0.0},
            {u"remark"_s, agent ? a.value(u"remark"_s) : items.value(u"remark"_s)}});
    }
    return rows;
}

}  // namespace xianyue::service::tours
