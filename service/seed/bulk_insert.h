#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace xianyue::service {

class Database;

// Inserts many rows into one table with multi-row INSERT statements, so that seeding a
// hundred thousand records prepares far fewer statements than one per row. The batches stay
// small because the SQL driver looks up every bound parameter by position, which costs time
// in proportion to the parameters of the statement. Call flush() before the transaction
// commits.
class BulkInsert {
public:
    BulkInsert(const Database& database, QString table, QStringList columns,
               int rowsPerStatement = 8);

    void add(const QVariantList& row);
    void flush();

private:
    const Database& m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QString m_fullStatement;
    QVariantList m_pending;
    int m_pendingRows = 0;
};

}  // namespace xianyue::service
