/*
 * Computes workbench and dashboard figures with SQL over the orders, customers, order_refunds and
 * workbench_todos tables and over JSON bodies in the records table. Money is summed in integer
 * fen, with ledger amounts rounded to fen inside SQL, and converted to yuan only at output.
 * Filters are Conditions objects, lists of SQL fragments with their bound values, copied and
 * extended so one scope's base filter feeds several queries. Order figures leave out the closed
 * statuses in kClosed, and ledger figures read the financial_records collection.
 */
#include "service/statistics/statistics_figures.h"

#include "service/orders/business_day.h"
#include "service/statistics/todo_book.h"
#include "service/storage/database.h"

#include <QJsonArray>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service::statistics {
namespace {

// Orders that no longer count towards sales or open work.
const QString kClosed = u"('cancelled', 'revoked', 'refunded')"_s;
// A customer not followed up within this many days waits for a follow-up (the customer list's
// "待跟进" tab uses the same rule).
constexpr int kFollowUpDays = 30;
// The balance of an order falls due a week before departure.
constexpr int kBalanceDueDays = 7;
// Departures this close with fewer bookings than this share of their seats are at risk.
constexpr int kRiskHorizonDays = 14;
// A departure is at risk when seats × 100 < capacity × 30. With 40 seats, 11 bookings (1100 <
// 1200) are at risk and 12 are not.
constexpr int kRiskOccupancyPercent = 30;
// departuresOf looks at today through today plus seven days, both ends included.
constexpr int kDepartureWindowDays = 7;
// salesPerformance shows at most this many months and at least kMinimumTrendMonths.
constexpr int kTrendMonths = 14;
constexpr int kMinimumTrendMonths = 3;

// e.g. 123456 fen gives 1234.56.
double yuan(qint64 fen) {
    return double(fen) / 100.0;
}

// Returns a percentage with one decimal, e.g. 1 of 3 gives 333.3 rounded to 333, then 33.3. A zero
// or negative whole gives 0 instead of dividing.
double percent(double part, double whole) {
    if (whole <= 0)
        return 0;
    return std::round(part / whole * 1000.0) / 10.0;
}

QString day(const QDate& date) {
    return orders::dayText(date);
}

// A WHERE clause assembled from parts; values are always bound.
struct Conditions {
    QStringList parts;
    QVariantList values;

    // Values are appended in the same order as their fragments, so every ? lines up with its
    // value. Fragments with no placeholders pass no values, and returning *this allows chaining.
    Conditions& add(const QString& sql, const QVariantList& bound = {}) {
        parts.append(sql);
        values.append(bound);
        return *this;
    }
    // No parts gives an empty string, so callers can append the result to "FROM orders"
    // unconditionally.
    QString sql() const {
        return parts.isEmpty() ? QString() : u" WHERE "_s + parts.join(u" AND "_s);
    }
};

// Reads the first column of the first row, or 0 when the query returns no row.
qint64 integerOf(const Database& db, const QString& sql, const QVariantList& values) {
    QSqlQuery row = db.run(sql, values);
    return row.next() ? row.value(0).toLongLong() : 0;
}

// Orders of the scope's store, optionally of one handler.
Conditions orderConditions(const StatisticsScope& scope, bool ownOnly) {
    // An empty storeId means all stores; ownOnly matches orders by the handler's name, not by user
    // id.
    Conditions where;
    if (!scope.storeId.isEmpty())
        where.add(u"store_id = ?"_s, {scope.storeId});
    if (ownOnly)
        where.add(u"handler_name = ?"_s, {scope.userName});
    return where;
}

// Takes the conditions by value, so the caller's base filter stays unchanged. BETWEEN on day text
// includes both ends.
Conditions orderDates(Conditions where, const QString& from, const QString& to) {
    return where.add(u"order_date BETWEEN ? AND ?"_s, {from, to});
}

qint64 countOrders(const Database& db, const Conditions& where) {
    return integerOf(db, u"SELECT COUNT(*) FROM orders"_s + where.sql(), where.values);
}

// --- the finance ledger: records of the collection "financial_records"

const QString kLedger = u"collection = 'financial_records'"_s;
const QString kRecordDate = u"json_extract(body, '$.record_date')"_s;
const QString kRecordType = u"json_extract(body, '$.type')"_s;
const QString kRecordStatus = u"json_extract(body, '$.status')"_s;
// Amounts are scaled to fen and rounded before the integer cast, so 19.99 yuan sums as 1999 fen.
const QString kRecordFen = u"CAST(ROUND(json_extract(body, '$.amount') * 100) AS INTEGER)"_s;

// Callers fill this by position in the order type, status, from, to, employeeName.
struct LedgerFilter {
    QString type;    // income / expense
    QString status;  // confirmed / pending
    QString from;    // empty: no lower bound
    QString to;
    QString employeeName;
};

// Only a non-empty from adds a date bound, and from and to must be given together. The store is
// matched by the name snapshot stored on each record, not by store id.
Conditions ledgerConditions(const StatisticsScope& scope, const LedgerFilter& filter) {
    Conditions where;
    where.add(kLedger);
    if (!filter.from.isEmpty()) {
        // Record dates may carry a time after the day: the end bound is the next day.
        const QString next = day(QDate::fromString(filter.to, Qt::ISODate).addDays(1));
        where.add(kRecordDate + u" >= ? AND "_s + kRecordDate + u" < ?"_s, {filter.from, next});
    }
    where.add(kRecordType + u" = ?"_s, {filter.type});
    where.add(kRecordStatus + u" = ?"_s, {filter.status});
    if (!scope.storeName.isEmpty())
        where.add(u"json_extract(body, '$.store_name_snapshot') = ?"_s, {scope.storeName});
    if (!filter.employeeName.isEmpty())
        where.add(u"json_extract(body, '$.employee_name') = ?"_s, {filter.employeeName});
    return where;
}

// Sums the matching amounts in fen; COALESCE turns an empty match into 0.
qint64 ledgerFen(const Database& db, const StatisticsScope& scope, const LedgerFilter& filter) {
    const Conditions where = ledgerConditions(scope, filter);
    return integerOf(db,
                     u"SELECT COALESCE(SUM("_s + kRecordFen + u"), 0) FROM records"_s + where.sql(),
                     where.values);
}

// With no employee name given, income of every employee in the scope is summed.
qint64 confirmedIncomeFen(const Database& db, const StatisticsScope& scope, const QString& from,
                          const QString& to, const QString& employee = {}) {
    return ledgerFen(db, scope, {u"income"_s, u"confirmed"_s, from, to, employee});
}

// --- refunds, receivables, customers

qint64 pendingRefunds(const Database& db, const StatisticsScope& scope, bool ownOnly) {
    // Counts orders, not refunds: an order with two pending refunds counts once.
    Conditions where = orderConditions(scope, ownOnly);
    where.add(u"order_id IN (SELECT order_id FROM order_refunds WHERE status = 'pending')"_s);
    return countOrders(db, where);
}

// Selects open orders not yet fully paid whose balance is due, meaning departure within seven days
// or already past. Orders with no departure date are left out.
Conditions overdueReceivables(const StatisticsScope& scope, bool ownOnly) {
    Conditions where = orderConditions(scope, ownOnly);
    where.add(u"status NOT IN "_s + kClosed);
    where.add(u"paid_fen < total_fen"_s);
    where.add(u"departure_date <> '' AND departure_date <= ?"_s,
              {day(scope.today.addDays(kBalanceDueDays))});
    return where;
}

// A customer is waiting when still assigned (not in the pool) and last followed up more than 30
// days ago. A NULL last_follow_up_at never satisfies the < comparison.
Conditions customersWaitingForFollowUp(const StatisticsScope& scope, bool ownOnly) {
    Conditions where;
    where.add(u"is_in_pool = 0"_s);
    where.add(u"last_follow_up_at < ?"_s, {day(scope.today.addDays(-kFollowUpDays))});
    if (!scope.storeId.isEmpty())
        where.add(u"store_id = ?"_s, {scope.storeId});
    if (ownOnly)
        where.add(u"owner_id = ?"_s, {scope.userId});
    return where;
}

qint64 followUpCustomers(const Database& db, const StatisticsScope& scope, bool ownOnly) {
    const Conditions where = customersWaitingForFollowUp(scope, ownOnly);
    return integerOf(db, u"SELECT COUNT(*) FROM customers"_s + where.sql(), where.values);
}

// Always lists the signed-in user's own customers whatever the scope's range. These are the two
// longest waiting for follow-up, one with a birthday this month and one premium customer least
// recently followed up.
QJsonObject customerAlerts(const Database& db, const StatisticsScope& scope) {
    QJsonArray followUps;
    const Conditions waiting = customersWaitingForFollowUp(scope, true);
    QSqlQuery rows = db.run(u"SELECT customer_name, last_follow_up_at FROM customers"_s +
                                waiting.sql() + u" ORDER BY last_follow_up_at LIMIT 2"_s,
                            waiting.values);
    while (rows.next()) {
        // Only the day part is parsed; an unreadable date falls back to today as the next
        // follow-up date.
        const QDate last = QDate::fromString(rows.value(1).toString().left(10), Qt::ISODate);
        followUps.append(
            QJsonObject{{u"customer_name"_s, rows.value(0).toString()},
                        {u"next_follow_up_date"_s,
                         last.isValid() ? day(last.addDays(kFollowUpDays)) : day(scope.today)}});
    }
    QJsonArray birthdays;
    rows = db.run(
        u"SELECT c.customer_name, json_extract(b.body, '$.birthday') FROM customers c "
        "JOIN customer_bodies b ON b.customer_id = c.customer_id "
        "WHERE c.owner_id = ? AND c.is_in_pool = 0 AND c.birth_month = ? LIMIT 1"_s,
        {scope.userId, scope.today.month()});
    while (rows.next()) {
        birthdays.append(QJsonObject{{u"customer_name"_s, rows.value(0).toString()},
                                     {u"birthday"_s, rows.value(1).toString()}});
    }
    QJsonArray vipVisits;
    rows = db.run(
        u"SELECT c.customer_name, json_extract(b.body, '$.category_name') FROM customers c "
        "JOIN customer_bodies b ON b.customer_id = c.customer_id "
        "WHERE c.owner_id = ? AND c.is_in_pool = 0 AND c.is_premium = 1 "
        "ORDER BY c.last_follow_up_at LIMIT 1"_s,
        {scope.userId});
    while (rows.next()) {
        vipVisits.append(QJsonObject{{u"customer_name"_s, rows.value(0).toString()},
                                     {u"level"_s, rows.value(1).toString()}});
    }
    return {
        {u"follow_ups"_s, followUps}, {u"birthdays"_s, birthdays}, {u"vip_visits"_s, vipVisits}};
}

// --- departures

QJsonObject departuresOf(const Database& db, const QString& collection, const QDate& today) {
    // Over open departures (not cancelled or completed) in the coming week, returns their count,
    // earliest date and the seats of their open orders. The aggregate still yields a row when
    // nothing matches, with count 0 and an empty earliest date.
    QSqlQuery row = db.run(
        u"SELECT COUNT(*), MIN(json_extract(d.body, '$.departure_date')), "
        "COALESCE(SUM((SELECT COALESCE(SUM(o.seats), 0) FROM orders o "
        "  WHERE o.departure_id = d.id AND o.status NOT IN "_s +
            kClosed +
            u")), 0) "
            "FROM records d WHERE d.collection = ? "
            "AND json_extract(d.body, '$.departure_date') BETWEEN ? AND ? "
            "AND json_extract(d.body, '$.status') NOT IN ('cancelled', 'completed')"_s,
        {collection, day(today), day(today.addDays(kDepartureWindowDays))});
    QJsonObject result{{u"count"_s, 0}, {u"travellers"_s, 0}, {u"earliest_date"_s, QString()}};
    if (row.next()) {
        result[u"count"_s] = row.value(0).toLongLong();
        result[u"earliest_date"_s] = row.value(1).toString();
        result[u"travellers"_s] = row.value(2).toLongLong();
    }
    return result;
}

}  // namespace

// The first index covers the ledger expressions and is partial on kLedger, matching what
// ledgerConditions always adds. IF NOT EXISTS lets this run on every start.
void ensureStatisticsIndexes(const Database& db) {
    db.run(u"CREATE INDEX IF NOT EXISTS workbench_ledger ON records ("_s + kRecordDate + u", "_s +
           kRecordType + u", "_s + kRecordStatus + u") WHERE "_s + kLedger);
    db.run(
        u"CREATE INDEX IF NOT EXISTS workbench_orders_by_handler ON orders "
        "(handler_name, order_date)"_s);
    db.run(
        u"CREATE INDEX IF NOT EXISTS workbench_refunds_by_status ON order_refunds "
        "(status, order_id)"_s);
}

// Personal revenue is matched by employee name on ledger records, and personal orders by handler
// name. today, week and month are the ends of the revenue ranges, all ending today.
QJsonObject personalFigures(const Database& db, const StatisticsScope& scope) {
    const QString today = day(scope.today);
    const QString week = day(weekStart(scope.today));
    const QString month = day(monthStart(scope.today));
    const qint64 monthly = confirmedIncomeFen(db, scope, month, today, scope.userName);
    const qint64 target = monthlyTargetFen(db, scope.userId, {});
    const Conditions own = orderConditions(scope, true);

    Conditions finalPayment = own;
    finalPayment.add(u"status = 'deposit_paid'"_s);
    // Orders with only a deposit paid, and the outstanding total - paid summed over them.
    QSqlQuery balance =
        db.run(u"SELECT COUNT(*), COALESCE(SUM(total_fen - paid_fen), 0) FROM orders"_s +
                   finalPayment.sql(),
               finalPayment.values);
    balance.next();

    const qint64 todos =
        integerOf(db, u"SELECT COUNT(*) FROM workbench_todos WHERE user_id = ?"_s, {scope.userId});
    const qint64 done =
        integerOf(db, u"SELECT COUNT(*) FROM workbench_todos WHERE user_id = ? AND completed = 1"_s,
                  {scope.userId});

    return {
        {u"today_revenue"_s, yuan(confirmedIncomeFen(db, scope, today, today, scope.userName))},
        {u"weekly_revenue"_s, yuan(confirmedIncomeFen(db, scope, week, today, scope.userName))},
        {u"monthly_revenue"_s, yuan(monthly)},
        {u"monthly_target"_s, yuan(target)},
        {u"target_completion_rate"_s, percent(double(monthly), double(target))},
        {u"monthly_orders"_s, countOrders(db, orderDates(own, month, today))},
        {u"pending_confirm_orders"_s,
         countOrders(db, Conditions(own).add(u"status = 'pending'"_s))},
        {u"pending_ticket_orders"_s,
         countOrders(db, Conditions(own).add(u"status = 'group_fee_paid' AND departure_date >= ?"_s,
                                             {today}))},
        {u"pending_final_payment_orders"_s, balance.value(0).toLongLong()},
        {u"pending_final_payment_amount"_s, yuan(balance.value(1).toLongLong())},
        {u"pending_refunds"_s, pendingRefunds(db, scope, true)},
        {u"follow_up_customers"_s, followUpCustomers(db, scope, true)},
        {u"overdue_receivable_nodes"_s, countOrders(db, overdueReceivables(scope, true))},
        {u"task_completion_rate"_s, percent(double(done), double(todos))},
        {u"customer_alerts"_s, customerAlerts(db, scope)},
    };
}

// Repeats the alert figures of personalFigures without the revenue and order counts.
QJsonObject personalTasks(const Database& db, const StatisticsScope& scope) {
    return {
        {u"follow_up_customers"_s, followUpCustomers(db, scope, true)},
        {u"overdue_receivable_nodes"_s, countOrders(db, overdueReceivables(scope, true))},
        {u"pending_refunds"_s, pendingRefunds(db, scope, true)},
        {u"customer_alerts"_s, customerAlerts(db, scope)},
    };
}

// Uses the scope's date range for ledger sums and losses, but the coming fourteen days for risks.
// Gross profit subtracts settlement and coupons only, while combined expense adds both to the
// ledger expenses.
QJsonObject financeOverview(const Database& db, const StatisticsScope& scope) {
    const QString& from = scope.startDate;
    const QString& to = scope.endDate;
    const qint64 income = confirmedIncomeFen(db, scope, from, to);
    const qint64 expense = ledgerFen(db, scope, {u"expense"_s, u"confirmed"_s, from, to, {}});
    // Settlement cost and coupons count once per order, as in the ledger's own statistics.
    const Conditions confirmed =
        ledgerConditions(scope, {u"income"_s, u"confirmed"_s, from, to, {}});
    // Takes the MAX per order, so an order paid in several records that each carry its settlement
    // amount counts once. Records without an order_id are left out.
    QSqlQuery perOrder = db.run(
        u"SELECT COALESCE(SUM(settlement), 0), COALESCE(SUM(coupon), 0) FROM ("
        "SELECT json_extract(body, '$.order_id') AS order_key,"
        " MAX(CAST(ROUND(json_extract(body, '$.settlement_amount') * 100) AS INTEGER)) AS "
        "settlement,"
        " MAX(CAST(ROUND(json_extract(body, '$.coupon_discount') * 100) AS INTEGER)) AS coupon"
        " FROM records"_s +
            confirmed.sql() +
            u" AND COALESCE(json_extract(body, '$.order_id'), '') <> '' GROUP BY order_key)"_s,
        confirmed.values);
    perOrder.next();
    const qint64 settlement = perOrder.value(0).toLongLong();
    const qint64 coupon = perOrder.value(1).toLongLong();

    const QString closedOrders = u"o.status NOT IN "_s + kClosed;
    // A loss departure is one whose open orders' totals, in fen, come to less than its
    // arrangements' costs converted to fen. For example, 30000 yuan of orders against 38520 of
    // ground cost counts.
    const qint64 losses = integerOf(
        db,
        u"SELECT COUNT(*) FROM records d WHERE d.collection = 'tour_departures' "
        "AND json_extract(d.body, '$.departure_date') BETWEEN ? AND ? "
        "AND json_extract(d.body, '$.status') <> 'cancelled' "
        "AND (SELECT COALESCE(SUM(o.total_fen), 0) FROM orders o WHERE o.departure_id = d.id AND "_s +
            closedOrders +
            u") < (SELECT COALESCE(SUM(ROUND(json_extract(a.body, '$.total_cost') * 100)), 0) "
            "FROM records a WHERE a.collection = 'departure_arrangements' "
            "AND json_extract(a.body, '$.departure_id') = d.id)"_s,
        {from, to});
    // The last bound value is multiplied into the capacity side, giving seats × 100 < capacity ×
    // 30.
    const qint64 risks = integerOf(
        db,
        u"SELECT COUNT(*) FROM records d WHERE d.collection = 'tour_departures' "
        "AND json_extract(d.body, '$.departure_date') BETWEEN ? AND ? "
        "AND json_extract(d.body, '$.status') NOT IN ('cancelled', 'completed') "
        "AND (SELECT COALESCE(SUM(o.seats), 0) FROM orders o WHERE o.departure_id = d.id AND "_s +
            closedOrders + u") * 100 < json_extract(d.body, '$.max_capacity') * ?"_s,
        {day(scope.today), day(scope.today.addDays(kRiskHorizonDays)), kRiskOccupancyPercent});

    return {
        {u"confirmed_income"_s, yuan(income)},
        {u"confirmed_expense"_s, yuan(expense)},
        {u"combined_expense"_s, yuan(expense + settlement + coupon)},
        {u"settlement_cost"_s, yuan(settlement)},
        {u"coupon_cost"_s, yuan(coupon)},
        {u"gross_profit"_s, yuan(income - settlement - coupon)},
        {u"pending_receivable"_s,
         yuan(ledgerFen(db, scope, {u"income"_s, u"pending"_s, from, to, {}}))},
        {u"unpaid_amount"_s,
         yuan(ledgerFen(db, scope, {u"expense"_s, u"pending"_s, from, to, {}}))},
        {u"loss_departure_count"_s, losses},
        {u"risk_departure_count"_s, risks},
        {u"pending_refunds"_s, pendingRefunds(db, scope, false)},
    };
}

namespace {

// The order count includes closed orders, while amount and people exclude them. The paid figure
// comes from confirmed ledger income, not from the orders' paid_fen.
QJsonObject salesSummary(const Database& db, const StatisticsScope& scope) {
    const Conditions inRange =
        orderDates(orderConditions(scope, false), scope.startDate, scope.endDate);
    QSqlQuery row =
        db.run(u"SELECT COUNT(*), COALESCE(SUM(CASE WHEN status NOT IN "_s + kClosed +
                   u" THEN total_fen END), 0), COALESCE(SUM(CASE WHEN status NOT IN "_s + kClosed +
                   u" THEN seats END), 0) FROM orders"_s + inRange.sql(),
               inRange.values);
    row.next();
    return {
        {u"summary"_s, QJsonObject{
                           {u"total_order_count"_s, row.value(0).toLongLong()},
                           {u"total_amount"_s, yuan(row.value(1).toLongLong())},
                           {u"total_paid_amount"_s,
                            yuan(confirmedIncomeFen(db, scope, scope.startDate, scope.endDate))},
                           {u"total_people"_s, row.value(2).toLongLong()},
                       }}};
}

// New customers are counted by the day part of created_at within the range. Monthly revenue is
// always this month to date, whatever the range.
QJsonObject overview(const Database& db, const StatisticsScope& scope) {
    Conditions customers;
    customers.add(u"substr(created_at, 1, 10) BETWEEN ? AND ?"_s, {scope.startDate, scope.endDate});
    if (!scope.storeId.isEmpty())
        customers.add(u"store_id = ?"_s, {scope.storeId});
    return {
        {u"new_customers"_s,
         integerOf(db, u"SELECT COUNT(*) FROM customers"_s + customers.sql(), customers.values)},
        {u"monthly_revenue"_s,
         yuan(confirmedIncomeFen(db, scope, day(monthStart(scope.today)), day(scope.today)))},
        {u"monthly_target"_s, yuan(monthlyTargetFen(db, {}, scope.storeId))},
    };
}

// pending_items adds refunds, overdue receivables and approvals. Approvals are counted across all
// stores and are not limited to the scope.
QJsonObject operations(const Database& db, const StatisticsScope& scope) {
    const qint64 refunds = pendingRefunds(db, scope, false);
    const qint64 overdue = countOrders(db, overdueReceivables(scope, false));
    Conditions open = orderConditions(scope, false);
    // Outstanding balances of every open, not fully paid order in scope, whatever its departure
    // date.
    open.add(u"status NOT IN "_s + kClosed).add(u"paid_fen < total_fen"_s);
    const qint64 receivable =
        integerOf(db, u"SELECT COALESCE(SUM(total_fen - paid_fen), 0) FROM orders"_s + open.sql(),
                  open.values);
    const qint64 finalPayments = countOrders(
        db, Conditions(orderConditions(scope, false)).add(u"status = 'deposit_paid'"_s));
    const qint64 approvals =
        integerOf(db,
                  u"SELECT COUNT(*) FROM records WHERE collection = 'approval_requests' "
                  "AND json_extract(body, '$.status') = 'pending'"_s,
                  {});
    return {
        {u"pending_refunds"_s, refunds},
        {u"overdue_receivables"_s, overdue},
        {u"pending_receivable"_s, yuan(receivable)},
        {u"pending_final_payment_orders"_s, finalPayments},
        {u"pending_approvals"_s, approvals},
        {u"pending_items"_s, refunds + overdue + approvals},
        {u"team_departures"_s, departuresOf(db, u"tour_departures"_s, scope.today)},
        {u"scattered_departures"_s, departuresOf(db, u"scattered_tour_plans"_s, scope.today)},
    };
}

// The limit is bound after the filter values because its ? comes last in the SQL.
QJsonArray employeeRanking(const Database& db, const StatisticsScope& scope, int limit) {
    Conditions where = orderDates(orderConditions(scope, false), scope.startDate, scope.endDate);
    where.add(u"status NOT IN "_s + kClosed).add(u"handler_name <> ''"_s);
    QVariantList values = where.values;
    values.append(limit);
    QSqlQuery rows = db.run(
        u"SELECT handler_name, COUNT(*), SUM(total_fen), SUM(paid_fen), "
        "SUM(CASE WHEN paid_fen >= total_fen AND total_fen > 0 THEN 1 ELSE 0 END) FROM orders"_s +
            where.sql() +
            u" GROUP BY handler_name ORDER BY SUM(total_fen) DESC, handler_name LIMIT ?"_s,
        values);
    QJsonArray ranking;
    while (rows.next()) {
        const QString name = rows.value(0).toString();
        const qint64 count = rows.value(1).toLongLong();
        // Department and follow-ups are matched by the handler's name, against employee records
        // and users' real_name.
        QSqlQuery person = db.run(
            u"SELECT (SELECT json_extract(body, '$.department_name') FROM records "
            " WHERE collection = 'employees' AND json_extract(body, '$.name') = ? LIMIT 1),"
            " (SELECT COUNT(*) FROM customers c JOIN users u ON u.user_id = c.owner_id "
            "  WHERE u.real_name = ? AND c.is_in_pool = 0 "
            "  AND substr(c.last_follow_up_at, 1, 10) BETWEEN ? AND ?)"_s,
            {name, name, scope.startDate, scope.endDate});
        person.next();
        // The conversion rate is fully paid orders with a non-zero total over all open orders of
        // the person.
        ranking.append(QJsonObject{
            {u"employee_name"_s, name},
            {u"department_name"_s, person.value(0).toString()},
            {u"order_count"_s, count},
            {u"total_amount"_s, yuan(rows.value(2).toLongLong())},
            {u"paid_amount"_s, yuan(rows.value(3).toLongLong())},
            {u"follow_up_customers"_s, person.value(1).toLongLong()},
            {u"conversion_rate"_s, percent(rows.value(4).toDouble(), double(count))},
        });
    }
    return ranking;
}

// Monthly sales up to the range's last month: at least the last three months, at most fourteen.
QJsonObject salesPerformance(const Database& db, const StatisticsScope& scope) {
    const QDate endMonth = monthStart(QDate::fromString(scope.endDate, Qt::ISODate));
    QDate first = monthStart(QDate::fromString(scope.startDate, Qt::ISODate));
    // A range inside a single month is widened back to three months ending with it; a range of two
    // years is cut to the fourteen months ending with its last month.
    first = std::min(first, endMonth.addMonths(1 - kMinimumTrendMonths));
    first = std::max(first, endMonth.addMonths(1 - kTrendMonths));
    const QString from = day(first);
    // to is the last day of the end month, so the whole month is covered.
    const QString to = day(endMonth.addMonths(1).addDays(-1));

    QHash<QString, qint64> totals;
    Conditions orders = orderDates(orderConditions(scope, false), from, to);
    orders.add(u"status NOT IN "_s + kClosed);
    // substr(order_date, 1, 7) gives yyyy-MM, the same form as the period keys below.
    QSqlQuery rows = db.run(u"SELECT substr(order_date, 1, 7), SUM(total_fen) FROM orders"_s +
                                orders.sql() + u" GROUP BY 1"_s,
                            orders.values);
    while (rows.next())
        totals.insert(rows.value(0).toString(), rows.value(1).toLongLong());
    QHash<QString, qint64> paid;
    const Conditions ledger = ledgerConditions(scope, {u"income"_s, u"confirmed"_s, from, to, {}});
    rows = db.run(u"SELECT substr("_s + kRecordDate + u", 1, 7), SUM("_s + kRecordFen +
                      u") FROM records"_s + ledger.sql() + u" GROUP BY 1"_s,
                  ledger.values);
    while (rows.next())
        paid.insert(rows.value(0).toString(), rows.value(1).toLongLong());

    QJsonArray trend;
    // Months with no orders or income appear with 0, since QHash::value returns 0 for missing
    // keys.
    for (QDate month = first; month <= endMonth; month = month.addMonths(1)) {
        const QString period = month.toString(u"yyyy-MM"_s);
        trend.append(QJsonObject{{u"period"_s, period},
                                 {u"total_amount"_s, yuan(totals.value(period))},
                                 {u"paid_amount"_s, yuan(paid.value(period))}});
    }
    return {{u"trend"_s, trend}};
}

QJsonObject hotProducts(const Database& db, const StatisticsScope& scope) {
    Conditions where = orderDates(orderConditions(scope, false), scope.startDate, scope.endDate);
    where.add(u"status NOT IN "_s + kClosed);
    // The five products with the most open orders, ties ordered by name.
    QSqlQuery rows =
        db.run(u"SELECT product_name, COUNT(*) FROM orders"_s + where.sql() +
                   u" GROUP BY product_name ORDER BY COUNT(*) DESC, product_name LIMIT 5"_s,
               where.values);
    QJsonArray items;
    while (rows.next()) {
        items.append(QJsonObject{{u"product_name"_s, rows.value(0).toString()},
                                 {u"order_count"_s, rows.value(1).toLongLong()}});
    }
    return {{u"items"_s, items}};
}

}  // namespace

// limit affects only the length of the employee ranking.
QJsonObject dashboardSummary(const Database& db, const StatisticsScope& scope, int limit) {
    return {
        {u"sales_summary"_s, salesSummary(db, scope)},
        {u"overview"_s, overview(db, scope)},
        {u"operations"_s, operations(db, scope)},
        {u"employee_ranking"_s, employeeRanking(db, scope, limit)},
        {u"sales_performance"_s, salesPerformance(db, scope)},
        {u"hot_products"_s, hotProducts(db, scope)},
    };
}

}  // namespace xianyue::service::statistics
