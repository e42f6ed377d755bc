/*
 * Turns order, payment and refund JSON records into rows for their own SQLite tables, and creates
 * those tables. ensureOrderTables runs each create statement in list order, then
 * ensureOrderIndexes. For each table, a column-name list and a value function produce lists in the
 * same order, so a caller can pair them with insertStatement to bind one row or many. Text columns
 * pass through nonNull, so NOT NULL columns never receive NULL, while an empty idempotency key
 * becomes NULL. Amounts are stored as integer fen, and 0 is stored when fenOf yields no value.
 */
#include "service/orders/order_tables.h"

#include "service/orders/order_indexes.h"
#include "service/orders/order_money.h"
#include "service/orders/order_vocabulary.h"
#include "service/storage/database.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

// The order matters: each index follows its table, and orders comes before the tables whose
// foreign keys reference it. IF NOT EXISTS makes a repeat run do nothing, so a table that already
// exists keeps its old columns.
const QStringList kTables = {
    u"CREATE TABLE IF NOT EXISTS orders ("
    "order_id TEXT PRIMARY KEY,"
    "order_no TEXT NOT NULL UNIQUE,"
    "idempotency_key TEXT,"
    "status TEXT NOT NULL,"
    "status_filter_code TEXT NOT NULL,"
    "list_tab TEXT NOT NULL,"
    "payment_status TEXT NOT NULL,"
    "customer_name TEXT NOT NULL,"
    "product_id TEXT NOT NULL,"
    "product_name TEXT NOT NULL,"
    "departure_id TEXT NOT NULL,"
    "destination TEXT NOT NULL,"
    "store_id TEXT NOT NULL,"
    "store_name_snapshot TEXT NOT NULL,"
    "handler_name TEXT NOT NULL,"
    "activity_name TEXT NOT NULL,"
    "order_date TEXT NOT NULL,"
    "departure_date TEXT NOT NULL,"
    "seats INTEGER NOT NULL,"
    "total_fen INTEGER NOT NULL,"
    "paid_fen INTEGER NOT NULL)"_s,
    // The full records sit apart, so that counting, statistics and filters scan narrow rows.
    u"CREATE TABLE IF NOT EXISTS order_bodies ("
    "order_id TEXT PRIMARY KEY REFERENCES orders (order_id) ON DELETE CASCADE,"
    "body TEXT NOT NULL)"_s,
    // The list's order, and the same order within each select filter, come from an index.
    u"CREATE INDEX IF NOT EXISTS orders_newest ON orders (order_date DESC, order_no DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS orders_by_tab ON orders "
    "(list_tab, order_date DESC, order_no DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS orders_by_status ON orders "
    "(status_filter_code, order_date DESC, order_no DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS orders_by_store ON orders "
    "(store_id, order_date DESC, order_no DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS orders_by_departure ON orders (departure_id, status, seats)"_s,
    u"CREATE INDEX IF NOT EXISTS orders_by_departure_date ON orders (departure_date)"_s,
    u"CREATE INDEX IF NOT EXISTS orders_by_product_name ON orders (product_name, product_id)"_s,
    u"CREATE INDEX IF NOT EXISTS orders_by_handler ON orders (handler_name)"_s,
    u"CREATE UNIQUE INDEX IF NOT EXISTS orders_by_idempotency_key ON orders (idempotency_key) "
    "WHERE idempotency_key IS NOT NULL"_s,
    u"CREATE TABLE IF NOT EXISTS order_payments ("
    "payment_id TEXT PRIMARY KEY,"
    "order_id TEXT NOT NULL REFERENCES orders (order_id) ON DELETE CASCADE,"
    "idempotency_key TEXT,"
    "amount_fen INTEGER NOT NULL,"
    "review_status TEXT NOT NULL,"
    "body TEXT NOT NULL)"_s,
    u"CREATE INDEX IF NOT EXISTS order_payments_by_order ON order_payments (order_id)"_s,
    u"CREATE UNIQUE INDEX IF NOT EXISTS order_payments_by_idempotency_key ON order_payments "
    "(idempotency_key) WHERE idempotency_key IS NOT NULL"_s,
    u"CREATE TABLE IF NOT EXISTS order_refunds ("
    "refund_id TEXT PRIMARY KEY,"
    "order_id TEXT NOT NULL REFERENCES orders (order_id) ON DELETE CASCADE,"
    "idempotency_key TEXT,"
    "amount_fen INTEGER NOT NULL,"
    "status TEXT NOT NULL,"
    "body TEXT NOT NULL)"_s,
    u"CREATE INDEX IF NOT EXISTS order_refunds_by_order ON order_refunds (order_id)"_s,
    u"CREATE UNIQUE INDEX IF NOT EXISTS order_refunds_by_idempotency_key ON order_refunds "
    "(idempotency_key) WHERE idempotency_key IS NOT NULL"_s,
};

// Never a null text: SQLite would store NULL, which the NOT NULL columns refuse.
QString nonNull(const QString& value) {
    // A missing JSON key makes toString return a null QString, which binds as NULL; an empty but
    // non-null string is stored instead.
    return value.isNull() ? u""_s : value;
}

// Trimmed, for ids, codes and dates, where stray spaces would split index and filter matches;
// plain below keeps names and other display text exactly as written.
QString text(const QJsonObject& record, const QString& key) {
    return nonNull(record.value(key).toString().trimmed());
}

QString plain(const QJsonObject& record, const QString& key) {
    return nonNull(record.value(key).toString());
}

// An empty key is stored as NULL so that the unique index lets any number of rows go without.
QVariant optionalKey(const QJsonObject& record) {
    // Trimming means " abc" and "abc" count as the same key under the unique index.
    const QString key = text(record, u"idempotency_key"_s);
    // A QVariant of string type with no value binds as SQL NULL, and the partial unique indexes
    // skip rows whose key is NULL.
    return key.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(key);
}

QString compactJson(const QJsonObject& record) {
    // The whole record goes into body, including fields that have no column of their own.
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

qint64 fenValue(const QJsonObject& record, const QString& key) {
    // When fenOf yields nothing, the column gets 0, while body still holds the value as sent.
    return fenOf(record.value(key)).value_or(0);
}

}  // namespace

// The tables must exist before ensureOrderIndexes runs.
void ensureOrderTables(const Database& database) {
    for (const QString& statement : kTables) {
        database.run(statement);
    }
    ensureOrderIndexes(database);
}

QString datePart(const QString& text) {
    static const QRegularExpression leadingDate(u"^\\d{4}-\\d{2}-\\d{2}"_s);
    // Keeps the leading ten characters when the text opens with digits in a 4-2-2 hyphen pattern,
    // so a YYYY-MM-DDThh:mm timestamp becomes its day. Any other text comes back unchanged. The
    // pattern checks only digits, not whether the month or day is valid.
    return leadingDate.match(text).hasMatch() ? text.left(10) : text;
}

// Must name the same columns, in the same order, as orderColumnValues returns values and as the
// orders table defines. Adding a column means changing all three.
const QStringList& orderColumns() {
    static const QStringList columns = {u"order_id"_s,
                                        u"order_no"_s,
                                        u"idempotency_key"_s,
                                        u"status"_s,
                                        u"status_filter_code"_s,
                                        u"list_tab"_s,
                                        u"payment_status"_s,
                                        u"customer_name"_s,
                                        u"product_id"_s,
                                        u"product_name"_s,
                                        u"departure_id"_s,
                                        u"destination"_s,
                                        u"store_id"_s,
                                        u"store_name_snapshot"_s,
                                        u"handler_name"_s,
                                        u"activity_name"_s,
                                        u"order_date"_s,
                                        u"departure_date"_s,
                                        u"seats"_s,
                                        u"total_fen"_s,
                                        u"paid_fen"_s};
    return columns;
}

const QStringList& orderBodyColumns() {
    static const QStringList columns = {u"order_id"_s, u"body"_s};
    return columns;
}

// The key is the same trimmed order_id used for the orders row, so the cascade delete and joins
// line up.
QVariantList orderBodyValues(const QJsonObject& order) {
    return {text(order, u"order_id"_s), compactJson(order)};
}

QVariantList orderColumnValues(const QJsonObject& order) {
    // Lower-cased, so the status index holds one spelling. For example, " Paid " is stored as
    // "paid" with filter code "group_fee_paid".
    const QString status = text(order, u"status"_s).toLower();
    return {text(order, u"order_id"_s),
            text(order, u"order_no"_s),
            optionalKey(order),
            status,
            statusFilterCode(status),
            listTabOfOrderType(text(order, u"order_type"_s)),
            text(order, u"payment_status"_s),
            plain(order, u"customer_name"_s),
            text(order, u"product_id"_s),
            plain(order, u"product_name"_s),
            text(order, u"departure_id"_s),
            plain(order, u"destination"_s),
            text(order, u"store_id"_s),
            plain(order, u"store_name_snapshot"_s),
            plain(order, u"handler_name"_s),
            plain(order, u"activity_name"_s),
            nonNull(datePart(text(order, u"order_date"_s))),
            nonNull(datePart(text(order, u"departure_date"_s))),
            order.value(u"adult_count"_s).toInt() + order.value(u"child_count"_s).toInt(),
            fenValue(order, u"total_amount"_s),
            fenValue(order, u"paid_amount"_s)};
}

const QStringList& paymentColumns() {
    static const QStringList columns = {u"payment_id"_s, u"order_id"_s,      u"idempotency_key"_s,
                                        u"amount_fen"_s, u"review_status"_s, u"body"_s};
    return columns;
}

// Unlike an order's status, review_status is trimmed but not lower-cased.
QVariantList paymentColumnValues(const QJsonObject& payment) {
    return {
        text(payment, u"payment_id"_s), text(payment, u"order_id"_s),      optionalKey(payment),
        fenValue(payment, u"amount"_s), text(payment, u"review_status"_s), compactJson(payment)};
}

const QStringList& refundColumns() {
    static const QStringList columns = {u"refund_id"_s,  u"order_id"_s, u"idempotency_key"_s,
                                        u"amount_fen"_s, u"status"_s,   u"body"_s};
    return columns;
}

// The refund status is trimmed but kept in its original case, and the amount comes from "amount"
// in fen.
QVariantList refundColumnValues(const QJsonObject& refund) {
    return {text(refund, u"refund_id"_s),  text(refund, u"order_id"_s), optionalKey(refund),
            fenValue(refund, u"amount"_s), text(refund, u"status"_s),   compactJson(refund)};
}

// With 3 columns and 2 rows, this gives "INSERT INTO t (a, b, c) VALUES (?, ?, ?), (?, ?, ?)", and
// the caller binds columns × rows values row by row. Table and column names go into the text as
// given; only values are bound.
QString insertStatement(const QString& table, const QStringList& columns, int rows) {
    QStringList marks;
    marks.fill(u"?"_s, columns.size());
    const QString one = u"("_s + marks.join(u", "_s) + u")"_s;
    QStringList tuples;
    tuples.fill(one, rows);
    return u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES "_s +
           tuples.join(u", "_s);
}

}  // namespace xianyue::service::orders
