/*
 * Builds the order operating report. operatingReport loads up to kMaxReportedOrders orders, drops
 * cancelled and revoked ones, and fetches each remaining order's detail and ledger totals.
 * reportLine turns these into one line of yuan texts, taking figures from the order's latest
 * settled row in order_settlements when there is one and from the order's own fields otherwise.
 * passes applies the query filters to the finished line. The lines that pass are sorted by date,
 * newest first, and paged in memory. Amounts stay in Fen until yuanOf formats them.
 */
#include "service/orders/operating_report_routes.h"

#include "service/collections/list_query.h"
#include "service/http/router.h"
#include "service/orders/order_list_filter.h"
#include "service/orders/order_money.h"
#include "service/orders/order_service.h"
#include "service/service_context.h"
#include "service/storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using orders::Fen;

// The demo agency's whole order book fits; a larger one would be paged in SQL.
constexpr int kMaxReportedOrders = 20'000;
constexpr Fen kCommissionPercent = 5;

// Missing or unreadable amounts count as zero, so a bad figure never stops a line from being
// built.
Fen fenAt(const QJsonObject& object, const QString& key) {
    return orders::fenOf(object.value(key)).value_or(0);
}

// Numbers are printed through QString::number so numeric ids still compare as text; other
// non-string values give an empty string.
QString textAt(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isDouble())
        return QString::number(value.toDouble());
    return value.toString().trimmed();
}

std::optional<QJsonObject> settledVersion(const Database& db, const QString& orderId) {
    // Takes the newest settled version by seq; earlier settled versions and rows in any other
    // status are ignored. A body that is not a JSON object parses to an empty object, so the order
    // still counts as settled, with every settled amount zero.
    QSqlQuery row = db.run(
        u"SELECT body FROM order_settlements WHERE order_id = ? AND status = 'settled' "
        u"ORDER BY seq DESC LIMIT 1"_s,
        {orderId});
    if (!row.next())
        return std::nullopt;
    return QJsonDocument::fromJson(row.value(0).toString().toUtf8()).object();
}

// The settled amounts of one line type.
Fen linesOf(const QJsonObject& settlement, const QString& type) {
    // Adds every line of the given type: two vehicle_cost lines of 300 and 200 fen give 500; lines
    // without a readable amount add nothing.
    Fen sum = 0;
    for (const QJsonValue line : settlement.value(u"lines"_s).toArray()) {
        if (line[u"line_type"_s].toString() == type)
            sum += orders::fenOf(line[u"amount"_s]).value_or(0);
    }
    return sum;
}

QJsonObject reportLine(const Database& db, const QJsonObject& order,
                       const orders::LedgerTotals& ledger) {
    const QString orderId = textAt(order, u"order_id"_s);
    const std::optional<QJsonObject> settled = settledVersion(db, orderId);
    // final chooses the source of every figure below: the settlement body when the order is
    // settled, otherwise the order and its ledger.
    const bool final = settled.has_value();
    const Fen income =
        final ? fenAt(*settled, u"gross_revenue"_s) : fenAt(order, u"total_amount"_s);
    const Fen coupon =
        final ? fenAt(*settled, u"coupon_cost"_s) : fenAt(order, u"coupon_discount"_s);
    const Fen vehicle =
        final ? linesOf(*settled, u"vehicle_cost"_s) : fenAt(order, u"vehicle_fee"_s);
    // Without a settlement, expense is cost_amount plus vehicle_fee and profit is income less
    // coupon, expense and refunds: 10000 fen income, 500 coupon, 6000 cost, 1000 vehicle and no
    // refunds give expense 7000 and profit 2500.
    const Fen expense =
        final ? fenAt(*settled, u"direct_cost_total"_s) : fenAt(order, u"cost_amount"_s) + vehicle;
    const Fen refunds = final ? fenAt(*settled, u"refund_amount"_s) : ledger.refunded;
    const Fen profit =
        final ? fenAt(*settled, u"net_profit"_s) : income - coupon - expense - refunds;
    const int people = order.value(u"tourists"_s).toArray().size();
    // The date is the first ten characters of order_date, or of created_at when that is empty; it
    // drives both the date filter and the sort.
    QString date = textAt(order, u"order_date"_s).left(10);
    if (date.isEmpty())
        date = textAt(order, u"created_at"_s).left(10);
    const QString handler = textAt(order, u"handler_name"_s);
    // group_fee_ticket_no wins; the deposit ticket number is used only when the group fee one is
    // empty.
    QString ticket = textAt(order, u"group_fee_ticket_no"_s);
    if (ticket.isEmpty())
        ticket = textAt(order, u"deposit_ticket_no"_s);
    // Commission is paid only on settled orders with positive profit, at kCommissionPercent in
    // whole fen: a profit of 2599 fen gives 2599 * 5 / 100 = 129 fen. The receipt status reads
    // confirmed only when no payment waits for review and some payment is confirmed.
    QJsonObject line{
        {u"order_id"_s, orderId},
        {u"order_no"_s, textAt(order, u"order_no"_s)},
        {u"date"_s, date},
        {u"route"_s, textAt(order, u"product_name"_s)},
        {u"people_count"_s,
         QString::number(people > 0 ? people : order.value(u"quantity"_s).toInt())},
        {u"sales"_s, handler},
        {u"income"_s, orders::yuanOf(income)},
        {u"coupon_cost"_s, orders::yuanOf(coupon)},
        {u"internal_ticket_no"_s, ticket},
        {u"actual_receiver"_s, textAt(order, u"creator_name"_s)},
        {u"expense"_s, orders::yuanOf(expense)},
        {u"insurance"_s, orders::yuanOf(final ? linesOf(*settled, u"insurance_cost"_s) : 0)},
        {u"system_date"_s, textAt(order, u"departure_date"_s).left(10)},
        {u"system_expense"_s, orders::yuanOf(final ? linesOf(*settled, u"system_cost"_s) : 0)},
        {u"insurance_expense"_s,
         orders::yuanOf(final ? linesOf(*settled, u"insurance_cost"_s) : 0)},
        {u"subsidy_expense"_s, orders::yuanOf(final ? linesOf(*settled, u"subsidy_cost"_s) : 0)},
        {u"vehicle_expense"_s, orders::yuanOf(vehicle)},
        {u"operation_expense"_s,
         orders::yuanOf(final ? linesOf(*settled, u"operation_cost"_s) : 0)},
        {u"other_expense"_s, orders::yuanOf(final ? linesOf(*settled, u"other_cost"_s) : 0)},
        {u"fee_expense"_s, orders::yuanOf(final ? linesOf(*settled, u"fee_cost"_s) : 0)},
        {u"profit"_s, orders::yuanOf(profit)},
        {u"enterprise"_s, textAt(order, u"store_name_snapshot"_s)},
        {u"commission"_s,
         orders::yuanOf(final && profit > 0 ? profit * kCommissionPercent / 100 : 0)},
        {u"operator"_s, handler},
        {u"receipt_status"_s,
         ledger.pendingReview <= 0 && ledger.confirmed > 0 ? u"财务已确认"_s : u"未最终核对"_s},
        {u"expense_status"_s, final ? u"已最终结算"_s : u"历史兼容口径"_s},
        {u"settlement_status"_s, final ? u"已最终结算"_s : u"未最终结算"_s},
        {u"is_final_settlement"_s, final},
        {u"store_id"_s, textAt(order, u"store_id"_s)},
    };
    // Columns the demo agency keeps no data for stay out of the line (the view shows "-").
    if (const QString system = textAt(order, u"booking_system"_s); !system.isEmpty())
        line.insert(u"system"_s, system);
    // A line without a supplier has no system_supplier key, so any supplier filter in passes drops
    // it.
    if (const QString supplier = textAt(order, u"supplier_name"_s); !supplier.isEmpty())
        line.insert(u"system_supplier"_s, supplier);
    return line;
}

bool contains(const QJsonObject& line, const QString& key, const QString& wanted) {
    // An empty filter matches everything; otherwise this is a case-insensitive substring test, and
    // a missing key reads as empty text, which no non-empty filter contains.
    return wanted.isEmpty() || line.value(key).toString().contains(wanted, Qt::CaseInsensitive);
}

bool equalsChoice(const QJsonObject& line, const QString& key, const QString& wanted) {
    // Status filters must match the status labels reportLine writes exactly; "all" and an empty
    // value match every line.
    return wanted.isEmpty() || wanted == u"all" || line.value(key).toString() == wanted;
}

bool passes(const QJsonObject& line, const ApiRequest& request) {
    const QString date = line.value(u"date"_s).toString();
    const QString start = request.queryValue(u"start_date"_s);
    const QString end = request.queryValue(u"end_date"_s);
    // start and end are compared untrimmed and as text against the yyyy-MM-dd date; both bounds
    // are inclusive.
    if ((!start.isEmpty() && date < start) || (!end.isEmpty() && date > end))
        return false;
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    if (!keyword.isEmpty() && !contains(line, u"order_no"_s, keyword) &&
        !contains(line, u"route"_s, keyword))
        return false;
    const QString store = request.queryValue(u"store_id"_s).trimmed();
    if (!store.isEmpty() && line.value(u"store_id"_s).toString() != store)
        return false;
    // Only the exact value "false" hides unsettled orders; a missing or any other value keeps
    // them.
    if (request.queryValue(u"include_unsettled"_s) == u"false" &&
        !line.value(u"is_final_settlement"_s).toBool())
        return false;
    return contains(line, u"sales"_s, request.queryValue(u"sales"_s).trimmed()) &&
           contains(line, u"operator"_s, request.queryValue(u"operator"_s).trimmed()) &&
           contains(line, u"system_supplier"_s, request.queryValue(u"supplier"_s).trimmed()) &&
           contains(line, u"enterprise"_s, request.queryValue(u"enterprise"_s).trimmed()) &&
           equalsChoice(line, u"receipt_status"_s, request.queryValue(u"receipt_status"_s)) &&
           equalsChoice(line, u"expense_status"_s, request.queryValue(u"expense_status"_s)) &&
           equalsChoice(line, u"settlement_status"_s, request.queryValue(u"settlement_status"_s));
}

ApiResponse operatingReport(ServiceContext& ctx, const ApiRequest& request) {
    const orders::OrderService service(ctx.database(), ctx.records(), ctx.users());
    const orders::OrderPage all =
        service.repository().list(orders::SqlCondition{}, 1, kMaxReportedOrders);
    QList<QJsonObject> lines;
    for (const QJsonObject& order : all.rows) {
        const QString status = order.value(u"status"_s).toString();
        if (status == u"cancelled" || status == u"revoked")
            continue;
        const QString id = order.value(u"order_id"_s).toString();
        // Detail and ledger totals are read for every order before filtering, so filters narrow
        // the answer but not the work done.
        const QJsonObject line =
            reportLine(ctx.database(), service.detail(id), service.ledger().totals(id));
        if (passes(line, request))
            lines.append(line);
    }
    // Newest date first; stable_sort keeps repository order among orders on the same day.
    std::stable_sort(lines.begin(), lines.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"date"_s).toString() > b.value(u"date"_s).toString();
    });
    const Paging paging = readPaging(request);
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = lines.size();
    const qsizetype first = qsizetype(paging.page - 1) * paging.perPage;
    for (qsizetype i = first; i < lines.size() && i < first + paging.perPage; ++i)
        slice.rows.append(lines.at(i));
    return ApiResponse::page(slice);
}

}  // namespace

void registerOperatingReportRoutes(ServiceContext& ctx) {
    ctx.router().add(
        HttpMethod::Get, u"statistics/order-operating-report"_s, bindEndpoint(ctx, operatingReport),
        {.access = Access::SignedIn, .anyPermission = {u"finance.order_settlement.view"_s}});
}

}  // namespace xianyue::service
