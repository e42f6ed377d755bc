/*
 * Creates the customer tables and indexes and turns customer, follow-up and relative JSON records
 * into row values for them. Each columns list and its values function give the same columns in the
 * same order, so a caller passes both, with insertStatement, to build and bind an insert. The
 * values trim texts, turn booleans into 0 or 1, money into whole fen and the tag and destination
 * arrays into bar lists. The customer body, follow-up and relative rows also carry the whole
 * record as compact JSON.
 */
#include "service/customers/customer_tables.h"

#include "service/storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service::customers {
namespace {

// ensureCustomerTables runs these in list order, and every table comes before the indexes built on
// it. Each statement uses IF NOT EXISTS, so running the list again on an existing database leaves
// it as it is.
const QStringList kStatements = {
    u"CREATE TABLE IF NOT EXISTS customers ("
    "customer_id TEXT PRIMARY KEY,"
    "customer_name TEXT NOT NULL,"
    "phone TEXT NOT NULL,"
    "id_card TEXT NOT NULL,"
    "owner_id TEXT NOT NULL,"
    "store_id TEXT NOT NULL,"
    "customer_type TEXT NOT NULL,"
    "category_id TEXT NOT NULL,"
    "is_premium INTEGER NOT NULL,"
    "is_in_pool INTEGER NOT NULL,"
    "total_spent_fen INTEGER NOT NULL,"
    "order_count INTEGER NOT NULL,"
    "birth_month INTEGER NOT NULL,"
    "last_follow_up_at TEXT NOT NULL,"
    "created_at TEXT NOT NULL,"
    "wanted_destination TEXT NOT NULL,"
    "visited_destinations TEXT NOT NULL,"
    "tag_ids TEXT NOT NULL)"_s,
    // The full records sit apart, so that counting, statistics and filters scan narrow rows.
    u"CREATE TABLE IF NOT EXISTS customer_bodies ("
    "customer_id TEXT PRIMARY KEY,"
    "body TEXT NOT NULL)"_s,
    // The list's order ("按最近跟进时间排序") with every filtered column: a page, a count or a
    // keyword search reads this index alone, in order, without visiting the table.
    u"CREATE INDEX IF NOT EXISTS customers_list ON customers "
    "(is_in_pool, last_follow_up_at DESC, created_at DESC, customer_id, is_premium, customer_name,"
    " phone, owner_id, store_id, customer_type, category_id, total_spent_fen, order_count,"
    " birth_month, wanted_destination, visited_destinations, tag_ids)"_s,
    u"CREATE INDEX IF NOT EXISTS customers_by_owner ON customers "
    "(owner_id, last_follow_up_at DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS customers_by_store ON customers "
    "(store_id, last_follow_up_at DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS customers_by_birth_month ON customers "
    "(is_in_pool, birth_month, last_follow_up_at)"_s,
    // The consumption statistics read only this index.
    u"CREATE INDEX IF NOT EXISTS customers_spending ON customers "
    "(is_in_pool, is_premium, order_count, total_spent_fen)"_s,
    u"CREATE INDEX IF NOT EXISTS customers_by_phone ON customers (phone)"_s,
    u"CREATE INDEX IF NOT EXISTS customers_by_id_card ON customers (id_card)"_s,
    u"CREATE INDEX IF NOT EXISTS customers_by_premium ON customers "
    "(is_premium, is_in_pool, last_follow_up_at DESC)"_s,
    u"CREATE TABLE IF NOT EXISTS customer_follow_ups ("
    "follow_up_id TEXT PRIMARY KEY,"
    "customer_id TEXT NOT NULL,"
    "created_at TEXT NOT NULL,"
    "body TEXT NOT NULL)"_s,
    u"CREATE INDEX IF NOT EXISTS customer_follow_ups_by_customer ON customer_follow_ups "
    "(customer_id, created_at DESC)"_s,
    u"CREATE TABLE IF NOT EXISTS customer_relatives ("
    "relative_id TEXT PRIMARY KEY,"
    "customer_id TEXT NOT NULL,"
    "body TEXT NOT NULL)"_s,
    u"CREATE INDEX IF NOT EXISTS customer_relatives_by_customer ON customer_relatives "
    "(customer_id)"_s,
};

// One-line UTF-8 JSON of the whole record, the value of every body column.
QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A text column's value: never a null string, which would be stored as NULL and then compare
// as unknown in the list's filters.
QString text(const QJsonObject& object, const QString& key) {
    // A missing or non-string member reads as a null string here, so it takes the empty branch
    // below; blanks are trimmed first, so "  " is stored as an empty text too.
    const QString value = object.value(key).toString().trimmed();
    return value.isEmpty() ? QStringLiteral("") : value;
}

// "|a|b|": a tag id matches as "|id|" without hitting a longer id that contains it.
QString barList(const QJsonArray& values) {
    // Starting with the bar, an empty array gives "|" and ["a", " b ", ""] gives "|a|b|": blank
    // and non-string items are dropped and the rest trimmed.
    QString joined = u"|"_s;
    for (const QJsonValue value : values) {
        const QString item = value.toString().trimmed();
        if (!item.isEmpty())
            joined += item + u'|';
    }
    return joined;
}

// Example: "1990-07-15" gives 7; "1990-7-15" passes the length and dash test, but "7-" does not
// parse, so it gives 0, as an empty birthday does.
int birthMonth(const QString& birthday) {
    // "YYYY-MM-DD"; anything else has no month.
    if (birthday.size() >= 7 && birthday.at(4) == u'-')
        return birthday.mid(5, 2).toInt();
    return 0;
}

}  // namespace

void ensureCustomerTables(const Database& database) {
    for (const QString& statement : kStatements)
        database.run(statement);
}

// Yuan times 100, rounded by std::llround: 0.125 yuan gives 12.5 and then 13 fen, and -0.125 gives
// -13. NaN and infinities give 0 instead of reaching the conversion.
qint64 fenOf(double yuan) {
    return std::isfinite(yuan) ? qint64(std::llround(yuan * 100)) : 0;
}

// Same order as the CREATE TABLE of customers and as customerColumnValues; a column added to one
// must be added at the same place in the others.
const QStringList& customerColumns() {
    static const QStringList columns = {u"customer_id"_s,
                                        u"customer_name"_s,
                                        u"phone"_s,
                                        u"id_card"_s,
                                        u"owner_id"_s,
                                        u"store_id"_s,
                                        u"customer_type"_s,
                                        u"category_id"_s,
                                        u"is_premium"_s,
                                        u"is_in_pool"_s,
                                        u"total_spent_fen"_s,
                                        u"order_count"_s,
                                        u"birth_month"_s,
                                        u"last_follow_up_at"_s,
                                        u"created_at"_s,
                                        u"wanted_destination"_s,
                                        u"visited_destinations"_s,
                                        u"tag_ids"_s};
    return columns;
}

const QStringList& customerBodyColumns() {
    static const QStringList columns = {u"customer_id"_s, u"body"_s};
    return columns;
}

// The id and the compact JSON of the whole record, including members that have no column.
QVariantList customerBodyValues(const QJsonObject& customer) {
    return {text(customer, u"customer_id"_s), compact(customer)};
}

// is_premium and is_in_pool become 1 only for a JSON true; total_spent is read as yuan and stored
// as fen, so 12.5 becomes 1250; order_count defaults to 0. The destination and tag members are
// read from custom_fields, not from the top level, and the two arrays become bar lists that
// filters match as "|id|".
QVariantList customerColumnValues(const QJsonObject& customer) {
    const QJsonObject custom = customer.value(u"custom_fields"_s).toObject();
    return {text(customer, u"customer_id"_s),
            text(customer, u"customer_name"_s),
            text(customer, u"phone"_s),
            text(customer, u"id_card"_s),
            text(customer, u"owner_id"_s),
            text(customer, u"store_id"_s),
            text(customer, u"customer_type"_s),
            text(customer, u"category_id"_s),
            customer.value(u"is_premium"_s).toBool() ? 1 : 0,
            customer.value(u"is_in_pool"_s).toBool() ? 1 : 0,
            fenOf(customer.value(u"total_spent"_s).toDouble()),
            customer.value(u"order_count"_s).toInt(),
            birthMonth(text(customer, u"birthday"_s)),
            text(customer, u"last_follow_up_at"_s),
            text(customer, u"created_at"_s),
            text(custom, u"wanted_destination"_s),
            barList(custom.value(u"visited_destinations"_s).toArray()),
            barList(custom.value(u"tag_ids"_s).toArray())};
}

const QStringList& followUpColumns() {
    static const QStringList columns = {u"follow_up_id"_s, u"customer_id"_s, u"created_at"_s,
                                        u"body"_s};
    return columns;
}

// The follow-up's id, customer and time as columns, for the index by customer and time, plus the
// whole record as body.
QVariantList followUpColumnValues(const QJsonObject& followUp) {
    return {text(followUp, u"follow_up_id"_s), text(followUp, u"customer_id"_s),
            text(followUp, u"created_at"_s), compact(followUp)};
}

const QStringList& relativeColumns() {
    static const QStringList columns = {u"relative_id"_s, u"customer_id"_s, u"body"_s};
    return columns;
}

// Same shape as followUpColumnValues, without a time column.
QVariantList relativeColumnValues(const QJsonObject& relative) {
    return {text(relative, u"relative_id"_s), text(relative, u"customer_id"_s), compact(relative)};
}

// Example: table t, columns a and b, rows 2 gives "INSERT INTO t (a, b) VALUES (?, ?), (?, ?)";
// the caller binds rows times the column count values, row after row.
QString insertStatement(const QString& table, const QStringList& columns, int rows) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(u"?"_s);
    const QString row = u"("_s + marks.join(u", "_s) + u")"_s;
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values.append(row);
    return u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES "_s +
           values.join(u", "_s);
}

}  // namespace xianyue::service::customers
