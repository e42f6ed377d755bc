/*
 * Keeps customers in two tables keyed by customer_id: customers holds the columns used for
 * searching and sorting, and customer_bodies holds the full JSON record. Follow-ups and relatives
 * live in their own tables with JSON bodies. Reads filter or page on customers and return the
 * parsed bodies. Writes fill both tables using the column lists and value builders from
 * customer_tables. Each write issues several separate statements through m_db.run, and none of
 * these methods opens a transaction of its own.
 */
#include "service/customers/customer_repository.h"

#include "service/customers/customer_tables.h"
#include "service/storage/database.h"

#include <QHash>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service::customers {
namespace {

// Ids per IN query in findInOrder, which keeps the number of bound values per statement bounded;
// 1200 ids run as queries of 500, 500 and 200.
constexpr int kLookupChunk = 500;

// Bodies are stored as JSON text. Text that does not parse to an object yields an empty
// QJsonObject.
QJsonObject parsed(const QVariant& body) {
    return QJsonDocument::fromJson(body.toString().toUtf8()).object();
}

QString marks(qsizetype count) {
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(u"?"_s);
    return list.join(u", "_s);
}

// Takes the query by value and parses column 0 of every row, in result order.
QJsonArray bodies(QSqlQuery rows) {
    QJsonArray list;
    while (rows.next())
        list.append(parsed(rows.value(0)));
    return list;
}

}  // namespace

std::optional<QJsonObject> CustomerRepository::find(const QString& customerId) const {
    QSqlQuery row =
        m_db.run(u"SELECT body FROM customer_bodies WHERE customer_id = ?"_s, {customerId});
    if (!row.next())
        return std::nullopt;
    return parsed(row.value(0));
}

// Fetches in chunks, then rebuilds the list in the caller's order. Ids without a record are
// skipped, and an id given twice yields its record twice.
QList<QJsonObject> CustomerRepository::findInOrder(const QStringList& customerIds) const {
    QHash<QString, QJsonObject> found;
    for (qsizetype start = 0; start < customerIds.size(); start += kLookupChunk) {
        const QStringList chunk = customerIds.mid(start, kLookupChunk);
        QVariantList values;
        for (const QString& id : chunk)
            values.append(id);
        QSqlQuery rows =
            m_db.run(u"SELECT customer_id, body FROM customer_bodies WHERE customer_id IN ("_s +
                         marks(chunk.size()) + u")"_s,
                     values);
        while (rows.next())
            found.insert(rows.value(0).toString(), parsed(rows.value(1)));
    }
    QList<QJsonObject> ordered;
    for (const QString& id : customerIds) {
        const auto it = found.constFind(id);
        if (it != found.constEnd())
            ordered.append(*it);
    }
    return ordered;
}

// A match on the identity card wins, and name and phone are consulted only when no card is given
// or none is found. The name and phone fallback needs both to be non-empty. With several matches,
// LIMIT 1 without ORDER BY returns whichever row the database yields first.
std::optional<QJsonObject> CustomerRepository::findMatch(const QString& idCard, const QString& name,
                                                         const QString& phone) const {
    if (!idCard.isEmpty()) {
        QSqlQuery row = m_db.run(
            u"SELECT b.body FROM customers c JOIN customer_bodies b"
            " ON b.customer_id = c.customer_id WHERE c.id_card = ? LIMIT 1"_s,
            {idCard});
        if (row.next())
            return parsed(row.value(0));
    }
    if (!name.isEmpty() && !phone.isEmpty()) {
        QSqlQuery row = m_db.run(
            u"SELECT b.body FROM customers c JOIN customer_bodies b ON b.customer_id ="
            " c.customer_id WHERE c.phone = ? AND c.customer_name = ? LIMIT 1"_s,
            {phone, name});
        if (row.next())
            return parsed(row.value(0));
    }
    return std::nullopt;
}

// page is 1-based. The offset is computed in 64 bits as (page - 1) * perPage, so page 3 at 20 per
// page skips 40. The total comes from a separate COUNT and is 0 if that query returns no row.
CustomerPage CustomerRepository::list(const SqlCondition& condition, int page, int perPage) const {
    CustomerPage result;
    QSqlQuery count =
        m_db.run(u"SELECT COUNT(*) FROM customers "_s + condition.sql, condition.values);
    result.total = count.next() ? count.value(0).toLongLong() : 0;
    QVariantList values = condition.values;
    // Limit and offset go after the condition's values because their ? marks come last in the
    // inner query.
    values << perPage << qint64(page - 1) * perPage;
    // The page is found on the narrow table; only its rows fetch their records.
    QSqlQuery rows = m_db.run(
        u"SELECT b.body FROM (SELECT customer_id, last_follow_up_at, created_at FROM customers "_s +
            condition.sql +
            u" ORDER BY last_follow_up_at DESC, created_at DESC, customer_id LIMIT ? OFFSET ?)"
            " AS page JOIN customer_bodies b ON b.customer_id = page.customer_id"
            " ORDER BY page.last_follow_up_at DESC, page.created_at DESC, page.customer_id"_s,
        values);
    // The outer ORDER BY repeats the inner one because the join does not keep the subquery's
    // order. customer_id breaks ties so pages stay stable and do not overlap.
    while (rows.next())
        result.rows.append(parsed(rows.value(0)));
    return result;
}

// In SQLite, order_count > 0 is 0 or 1, so its SUM counts customers with at least one order.
// COALESCE turns an empty match into 0 instead of NULL.
CustomerCounts CustomerRepository::counts(const SqlCondition& condition) const {
    QSqlQuery row = m_db.run(
        u"SELECT COUNT(*), COALESCE(SUM(order_count > 0), 0),"
        " COALESCE(SUM(total_spent_fen), 0) FROM customers "_s +
            condition.sql,
        condition.values);
    // An aggregate query without GROUP BY always returns one row, so the result of next() is not
    // checked.
    row.next();
    return {row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong()};
}

void CustomerRepository::insert(const QJsonObject& customer) const {
    m_db.run(insertStatement(u"customers"_s, customerColumns()), customerColumnValues(customer));
    m_db.run(insertStatement(u"customer_bodies"_s, customerBodyColumns()),
             customerBodyValues(customer));
}

// Takes customerColumns to begin with customer_id. Column 0 is left out of SET and its value moves
// to the end for the WHERE. Columns [customer_id, name, phone] give "SET name = ?, phone = ? WHERE
// customer_id = ?" with values [name, phone, id]. The body values arrive as (id, body) and are
// swapped the same way.
void CustomerRepository::replace(const QJsonObject& customer) const {
    QStringList assignments;
    const QStringList& columns = customerColumns();
    QVariantList values = customerColumnValues(customer);
    for (qsizetype i = 1; i < columns.size(); ++i)
        assignments.append(columns.at(i) + u" = ?"_s);
    const QVariant id = values.takeFirst();
    values.append(id);
    m_db.run(u"UPDATE customers SET "_s + assignments.join(u", "_s) + u" WHERE customer_id = ?"_s,
             values);
    const QVariantList body = customerBodyValues(customer);
    m_db.run(u"UPDATE customer_bodies SET body = ? WHERE customer_id = ?"_s,
             {body.at(1), body.at(0)});
}

// Follow-ups, relatives and the body are deleted before the customer row. The result reflects only
// the last delete, so an id that had only child rows or a body returns false.
bool CustomerRepository::remove(const QString& customerId) const {
    m_db.run(u"DELETE FROM customer_follow_ups WHERE customer_id = ?"_s, {customerId});
    m_db.run(u"DELETE FROM customer_relatives WHERE customer_id = ?"_s, {customerId});
    m_db.run(u"DELETE FROM customer_bodies WHERE customer_id = ?"_s, {customerId});
    QSqlQuery query = m_db.run(u"DELETE FROM customers WHERE customer_id = ?"_s, {customerId});
    return query.numRowsAffected() > 0;
}

// Newest follow-up first.
QJsonArray CustomerRepository::followUps(const QString& customerId) const {
    return bodies(
        m_db.run(u"SELECT body FROM customer_follow_ups WHERE customer_id = ?"
                 " ORDER BY created_at DESC"_s,
                 {customerId}));
}

void CustomerRepository::addFollowUp(const QJsonObject& followUp) const {
    m_db.run(insertStatement(u"customer_follow_ups"_s, followUpColumns()),
             followUpColumnValues(followUp));
}

// Re-points follow-ups and relatives to another customer, rewriting both the customer_id column
// and the customer_id inside each JSON body so the two agree. The source customer's own rows are
// left alone.
void CustomerRepository::moveChildren(const QString& fromCustomerId,
                                      const QString& toCustomerId) const {
    m_db.run(
        u"UPDATE customer_follow_ups SET customer_id = ?,"
        " body = json_set(body, '$.customer_id', ?) WHERE customer_id = ?"_s,
        {toCustomerId, toCustomerId, fromCustomerId});
    m_db.run(
        u"UPDATE customer_relatives SET customer_id = ?,"
        " body = json_set(body, '$.customer_id', ?) WHERE customer_id = ?"_s,
        {toCustomerId, toCustomerId, fromCustomerId});
}

// No ORDER BY here, so relatives come back in whatever order the database returns.
QJsonArray CustomerRepository::relatives(const QString& customerId) const {
    return bodies(
        m_db.run(u"SELECT body FROM customer_relatives WHERE customer_id = ?"_s, {customerId}));
}

}  // namespace xianyue::service::customers
