/*
 * Keeps each order in two tables joined by order_id: `orders` holds the columns filters and
 * sorting use, and `order_bodies` holds the full record as JSON text. Reads filter and page on
 * `orders` and join the bodies only for the rows they return. When a SqlCondition has wholeTab
 * set, count and statistics read `order_tallies` instead of the rows. Every value, codes and ids
 * included, is bound through "?" marks, and marks must be generated in the order they appear in
 * each statement. Writes touch `orders` first, then `order_bodies`.
 */
#include "service/orders/order_repository.h"

#include "service/orders/order_money.h"
#include "service/orders/order_tables.h"
#include "service/orders/order_vocabulary.h"
#include "service/storage/database.h"

#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

// Ids per IN list, which bounds the bound values per statement. For example, 1200 ids run as three
// queries of 500, 500 and 200.
constexpr int kLookupChunk = 500;

// Text that is not a JSON object, or is not valid JSON, yields an empty object.
QJsonObject parsed(const QVariant& body) {
    return QJsonDocument::fromJson(body.toString().toUtf8()).object();
}

// "?, ?, ?" and the values, for an IN list built from a fixed set of codes or ids.
QString marksFor(const QStringList& values, QVariantList& bound) {
    // Appends to `bound` as a side effect, so the call order across marksFor calls must match the
    // order of the marks in the final statement.
    QStringList marks;
    for (const QString& value : values) {
        marks.append(u"?"_s);
        bound.append(value);
    }
    return marks.join(u", "_s);
}

// The statistics answer from one row of the eight figures, in the order both queries give.
QJsonObject statisticsObject(const QSqlQuery& row) {
    // Columns 1, 6 and 7 are fen sums and are turned into yuan; the others are counts.
    return {{u"total_count"_s, row.value(0).toLongLong()},
            {u"total_amount"_s, yuanOf(row.value(1).toLongLong())},
            {u"pending_count"_s, row.value(2).toLongLong()},
            {u"confirmed_count"_s, row.value(3).toLongLong()},
            {u"completed_count"_s, row.value(4).toLongLong()},
            {u"cancelled_count"_s, row.value(5).toLongLong()},
            {u"unpaid_amount"_s, yuanOf(row.value(6).toLongLong())},
            {u"paid_amount"_s, yuanOf(row.value(7).toLongLong())}};
}

// The running tallies of one tab, or of every order for an empty tab: the same figures as the
// rows would give, without reading them.
QString talliesOf(const std::optional<QString>& wholeTab, QVariantList& values) {
    // Dereferences wholeTab, so callers must check that it is set first. The tab value is appended
    // after whatever is already bound, which matches the WHERE coming last in both statements.
    if (wholeTab->isEmpty()) {
        return u"order_tallies"_s;
    }
    values.append(*wholeTab);
    return u"order_tallies WHERE list_tab = ?"_s;
}

}  // namespace

// Gives "XY" plus yyMMdd, eight characters that every order number of that day starts with.
QString orderNoPrefix(const QDate& day) {
    // Two-digit year: the number stays short enough for the list's order-number column.
    return u"XY"_s + day.toString(u"yyMMdd"_s);
}

// Only the first matching row is read.
std::optional<QJsonObject> OrderRepository::findOne(const QString& column,
                                                    const QString& value) const {
    // `column` is one of the two names the callers below pass, never request text.
    QSqlQuery row = m_db.run(
        u"SELECT b.body FROM orders o JOIN order_bodies b"
        " ON b.order_id = o.order_id WHERE o."_s +
            column + u" = ?"_s,
        {value});
    if (!row.next()) {
        return std::nullopt;
    }
    return parsed(row.value(0));
}

std::optional<QJsonObject> OrderRepository::find(const QString& orderId) const {
    return findOne(u"order_id"_s, orderId);
}

// A blank key never matches, and the key is trimmed before lookup, so " k " finds the order stored
// under "k".
std::optional<QJsonObject> OrderRepository::findByIdempotencyKey(const QString& key) const {
    if (key.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return findOne(u"idempotency_key"_s, key.trimmed());
}

// Bodies are collected in a hash across chunks and then re-emitted in input order. An id given
// twice appears twice in the result.
QList<QJsonObject> OrderRepository::findInOrder(const QStringList& orderIds) const {
    QHash<QString, QJsonObject> found;
    for (qsizetype start = 0; start < orderIds.size(); start += kLookupChunk) {
        QVariantList values;
        const QString marks = marksFor(orderIds.mid(start, kLookupChunk), values);
        QSqlQuery rows = m_db.run(
            u"SELECT order_id, body FROM order_bodies WHERE order_id IN ("_s + marks + u")"_s,
            values);
        while (rows.next()) {
            found.insert(rows.value(0).toString(), parsed(rows.value(1)));
        }
    }
    QList<QJsonObject> ordered;
    for (const QString& id : orderIds) {
        const auto it = found.constFind(id);
        if (it != found.constEnd()) {
            ordered.append(*it);
        }
    }
    return ordered;
}

// For a whole tab, the order count is the sum of the tallies' `orders` column, and COALESCE makes
// it 0 when no tally rows exist. Otherwise it counts the filtered rows.
qint64 OrderRepository::count(const SqlCondition& condition) const {
    QSqlQuery count;
    if (condition.wholeTab) {
        QVariantList values;
        const QString tallies = talliesOf(condition.wholeTab, values);
        count = m_db.run(u"SELECT COALESCE(SUM(orders), 0) FROM "_s + tallies, values);
    } else {
        count = m_db.run(u"SELECT COUNT(*) FROM orders "_s + condition.sql, condition.values);
    }
    return count.next() ? count.value(0).toLongLong() : 0;
}

// `page` is 1-based, and the offset is computed in qint64, e.g. page 3 with perPage 20 gives LIMIT
// 20 OFFSET 40. The limit and offset are bound after the condition's values because their marks
// follow the WHERE. The outer ORDER BY repeats the sort because the join does not keep the inner
// order.
OrderPage OrderRepository::list(const SqlCondition& condition, int page, int perPage) const {
    OrderPage result;
    result.total = count(condition);

    QVariantList values = condition.values;
    values << perPage << qint64(page - 1) * perPage;
    // The page is found on the narrow table; only its rows fetch their records.
    QSqlQuery rows =
        m_db.run(u"SELECT b.body FROM (SELECT order_id, order_date, order_no FROM orders "_s +
                     condition.sql +
                     u" ORDER BY order_date DESC, order_no DESC LIMIT ? OFFSET ?) AS page"
                     " JOIN order_bodies b ON b.order_id = page.order_id"
                     " ORDER BY page.order_date DESC, page.order_no DESC"_s,
                 values);
    while (rows.next()) {
        result.rows.append(parsed(rows.value(0)));
    }
    return result;
}

// Bound values follow the statement: confirmed marks, cancelled marks, closed marks, then the
// condition's values. `status = 'pending'` sums as 0 or 1 per row. Unpaid counts nothing for
// closed orders (the cancelled group plus refunded), and otherwise total minus paid floored at
// zero. For example, 1000 fen total with 1200 paid owes 0.
QJsonObject OrderRepository::statistics(const SqlCondition& condition) const {
    if (condition.wholeTab) {
        return tallyStatistics(condition);
    }
    QVariantList values;
    const QString confirmed = marksFor(confirmedStatusGroup(), values);
    const QString cancelled = marksFor(cancelledStatusGroup(), values);
    QStringList closed = cancelledStatusGroup();
    closed.append(u"refunded"_s);
    const QString closedMarks = marksFor(closed, values);
    values.append(condition.values);
    QSqlQuery row = m_db.run(
        u"SELECT COUNT(*), COALESCE(SUM(total_fen), 0),"
        " COALESCE(SUM(status = 'pending'), 0),"
        " COALESCE(SUM(status IN ("_s +
            confirmed +
            u")), 0),"
            " COALESCE(SUM(status = 'completed'), 0),"
            " COALESCE(SUM(status IN ("_s +
            cancelled +
            u")), 0),"
            " COALESCE(SUM(CASE WHEN status IN ("_s +
            closedMarks +
            u") THEN 0 ELSE MAX(0, total_fen - paid_fen) END), 0),"
            " COALESCE(SUM(paid_fen), 0) FROM orders "_s +
            condition.sql,
        values);
    // An aggregate without GROUP BY returns one row even when no order matches.
    row.next();
    return statisticsObject(row);
}

// Same eight figures as statistics, but taken from per-status tally rows: counts are weighted by
// each tally's `orders`, and owed_fen stands in for the per-row unpaid difference. The tab value
// is bound last because its WHERE follows every CASE mark.
QJsonObject OrderRepository::tallyStatistics(const SqlCondition& condition) const {
    QVariantList values;
    const QString confirmed = marksFor(confirmedStatusGroup(), values);
    const QString cancelled = marksFor(cancelledStatusGroup(), values);
    QStringList closed = cancelledStatusGroup();
    closed.append(u"refunded"_s);
    const QString closedMarks = marksFor(closed, values);
    const QString tallies = talliesOf(condition.wholeTab, values);
    QSqlQuery row = m_db.run(
        u"SELECT COALESCE(SUM(orders), 0), COALESCE(SUM(total_fen), 0),"
        " COALESCE(SUM(CASE WHEN status = 'pending' THEN orders ELSE 0 END), 0),"
        " COALESCE(SUM(CASE WHEN status IN ("_s +
            confirmed +
            u") THEN orders ELSE 0 END), 0),"
            " COALESCE(SUM(CASE WHEN status = 'completed' THEN orders ELSE 0 END), 0),"
            " COALESCE(SUM(CASE WHEN status IN ("_s +
            cancelled +
            u") THEN orders ELSE 0 END), 0),"
            " COALESCE(SUM(CASE WHEN status IN ("_s +
            closedMarks +
            u") THEN 0 ELSE owed_fen END), 0),"
            " COALESCE(SUM(paid_fen), 0) FROM "_s +
            tallies,
        values);
    row.next();
    return statisticsObject(row);
}

// Only tally entries with at least one order and a non-empty name are offered.
QJsonObject OrderRepository::filterOptions() const {
    // One id per product name; orders without a product record (custom tours) only give
    // the name. The choice tallies answer this without reading the orders.
    QSqlQuery productRows = m_db.run(
        u"SELECT name, MAX(id) FROM order_choice_tallies WHERE kind = 'product' AND orders > 0"
        " AND name <> '' GROUP BY name ORDER BY name"_s);
    QJsonArray products;
    while (productRows.next()) {
        products.append(QJsonObject{{u"product_id"_s, productRows.value(1).toString()},
                                    {u"product_name"_s, productRows.value(0).toString()}});
    }
    QSqlQuery handlerRows = m_db.run(
        u"SELECT name FROM order_choice_tallies WHERE kind = 'handler' AND orders > 0"
        " AND name <> '' ORDER BY name"_s);
    QJsonArray handlers;
    while (handlerRows.next()) {
        handlers.append(handlerRows.value(0).toString());
    }
    return {{u"products"_s, products}, {u"handlers"_s, handlers}};
}

// Orders in the cancelled group, refunding or refunded are excluded entirely. Of the rest,
// pending, confirmed and processing count as pending seats, and every other status as booked. For
// example, a departure with a completed order of 3 seats and a confirmed order of 2 gives booked
// 3, pending 2. Departures with no counted order are absent from the hash.
QHash<QString, DepartureSeats> OrderRepository::seatsByDeparture(
    const QStringList& departureIds) const {
    static const QStringList pendingStatuses = {u"pending"_s, u"confirmed"_s, u"processing"_s};
    QHash<QString, DepartureSeats> seats;
    for (qsizetype start = 0; start < departureIds.size(); start += kLookupChunk) {
        // Bound values follow the order of the marks in the statement.
        QVariantList values;
        const QString bookedCase = marksFor(pendingStatuses, values);
        const QString pendingCase = marksFor(pendingStatuses, values);
        QStringList closed = cancelledStatusGroup();
        closed << u"refunding"_s << u"refunded"_s;
        const QString closedMarks = marksFor(closed, values);
        const QString ids = marksFor(departureIds.mid(start, kLookupChunk), values);
        QSqlQuery rows = m_db.run(
            u"SELECT departure_id, SUM(CASE WHEN status IN ("_s + bookedCase +
                u") THEN 0 ELSE seats END), SUM(CASE WHEN status IN ("_s + pendingCase +
                u") THEN seats ELSE 0 END) FROM orders WHERE status NOT IN ("_s + closedMarks +
                u") AND departure_id IN ("_s + ids + u") GROUP BY departure_id"_s,
            values);
        while (rows.next()) {
            seats.insert(rows.value(0).toString(), {rows.value(1).toInt(), rows.value(2).toInt()});
        }
    }
    return seats;
}

// Two separate statements: the `orders` row is written before its body.
void OrderRepository::insert(const QJsonObject& order) const {
    m_db.run(insertStatement(u"orders"_s, orderColumns()), orderColumnValues(order));
    m_db.run(insertStatement(u"order_bodies"_s, orderBodyColumns()), orderBodyValues(order));
}

// Every column in orderColumns is overwritten, and order_id is appended last for the WHERE. The
// body is taken as the second of orderBodyValues, so that list must keep the body in that
// position.
void OrderRepository::replace(const QJsonObject& order) const {
    const QStringList& columns = orderColumns();
    QStringList assignments;
    for (const QString& column : columns) {
        assignments.append(column + u" = ?"_s);
    }
    QVariantList values = orderColumnValues(order);
    values.append(order.value(u"order_id"_s).toString());
    m_db.run(u"UPDATE orders SET "_s + assignments.join(u", "_s) + u" WHERE order_id = ?"_s,
             values);
    m_db.run(u"UPDATE order_bodies SET body = ? WHERE order_id = ?"_s,
             {orderBodyValues(order).at(1), order.value(u"order_id"_s).toString()});
}

// True only when an `orders` row was deleted; an unknown id gives false.
bool OrderRepository::remove(const QString& orderId) const {
    return m_db.run(u"DELETE FROM orders WHERE order_id = ?"_s, {orderId}).numRowsAffected() > 0;
}

// The range from prefix to prefix + "~" picks exactly the numbers with this prefix, since '~'
// sorts after every digit. The suffix after the prefix plus one is the next number: prefix +
// "00042" gives prefix + "00043". The width of 5 is a minimum, so numbers past 99999 get six
// digits. With no order that day, numbering starts at 00001.
QString OrderRepository::nextOrderNo(const QDate& day) const {
    const QString prefix = orderNoPrefix(day);
    // Order numbers of one day share the prefix and sort by their number.
    QSqlQuery row =
        m_db.run(u"SELECT MAX(order_no) FROM orders WHERE order_no >= ? AND order_no < ?"_s,
                 {prefix, prefix + u"~"_s});
    int next = 1;
    if (row.next() && !row.value(0).isNull()) {
        next = row.value(0).toString().mid(prefix.size()).toInt() + 1;
    }
    return prefix + u"%1"_s.arg(next, 5, 10, QLatin1Char('0'));
}

}  // namespace xianyue::service::orders
