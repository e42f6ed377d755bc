#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace xianyue::service {
class Database;
}

// Customers live in tables of their own: the customer list filters, sorts and counts over a
// hundred thousand rows, which needs real columns and indexes. The full record is kept as JSON in
// `customer_bodies`; the columns of `customers` are derived from it on every write, so the two
// never disagree.
// Follow-ups and relatives have their own tables, keyed by customer; removing a customer removes
// them too (the repository does it, so that bulk seeding may write them in any order).
namespace xianyue::service::customers {

void ensureCustomerTables(const Database& database);

// Column names and a record's values, in the same order (single writes and the seed's bulk
// insert).
const QStringList& customerColumns();
QVariantList customerColumnValues(const QJsonObject& customer);
const QStringList& customerBodyColumns();
QVariantList customerBodyValues(const QJsonObject& customer);
const QStringList& followUpColumns();
QVariantList followUpColumnValues(const QJsonObject& followUp);
const QStringList& relativeColumns();
QVariantList relativeColumnValues(const QJsonObject& relative);

// "INSERT INTO {table} (columns) VALUES (?, ...)" for `rows` rows.
QString insertStatement(const QString& table, const QStringList& columns, int rows = 1);

// Whole fen of a yuan number, halves away from zero.
qint64 fenOf(double yuan);

}  // namespace xianyue::service::customers
