#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QVariantList>

namespace xianyue::service {
class Database;
}

// Orders, their payments and their refunds live in tables of their own rather than in the
// generic record table: the order list filters, sorts and counts over a hundred thousand rows,
// which needs real columns and indexes. The full record is kept as JSON (`order_bodies` for
// orders, a `body` column for payments and refunds); the other columns are derived from it on
// every write, so the two never disagree.
namespace xianyue::service::orders {

// Creates the tables and indexes when missing. Safe to call on every start.
void ensureOrderTables(const Database& database);

// Column names and the row values of a record, in the same order; shared by single writes and
// the bulk insert of the demo seed.
const QStringList& orderColumns();
QVariantList orderColumnValues(const QJsonObject& order);
const QStringList& orderBodyColumns();
QVariantList orderBodyValues(const QJsonObject& order);
const QStringList& paymentColumns();
QVariantList paymentColumnValues(const QJsonObject& payment);
const QStringList& refundColumns();
QVariantList refundColumnValues(const QJsonObject& refund);

// "INSERT INTO {table} (columns) VALUES (?, ...)" for `rows` rows.
QString insertStatement(const QString& table, const QStringList& columns, int rows = 1);

// The first ten characters of a text that starts with a YYYY-MM-DD date, else the text.
QString datePart(const QString& text);

}  // namespace xianyue::service::orders
