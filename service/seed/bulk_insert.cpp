/*
 * Buffers rows for one table and writes them in batches. Each full batch reuses a statement built
 * once in the constructor. flush writes the leftover rows with a statement sized to them.
 */
#include "service/seed/bulk_insert.h"

#include "service/orders/order_tables.h"
#include "service/storage/database.h"

#include <stdexcept>

namespace xianyue::service {

BulkInsert::BulkInsert(const Database& database, QString table, QStringList columns,
                       int rowsPerStatement)
    : m_db(database),
      m_table(std::move(table)),
      m_columns(std::move(columns)),
      m_rowsPerStatement(rowsPerStatement),
      m_fullStatement(orders::insertStatement(m_table, m_columns, rowsPerStatement)) {}

void BulkInsert::add(const QVariantList& row) {
    if (row.size() != m_columns.size()) {
        // The row is checked before buffering, so a bad row never reaches the flat parameter list.
        throw std::logic_error("bulk insert: row does not match the columns");
    }
    m_pending.append(row);
    // With 8 rows of 5 columns, the eighth add runs the prebuilt statement with 40 values.
    if (++m_pendingRows == m_rowsPerStatement) {
        m_db.run(m_fullStatement, m_pending);
        m_pending.clear();
        m_pendingRows = 0;
    }
}

void BulkInsert::flush() {
    if (m_pendingRows > 0) {
        // For example, 3 leftover rows get a three-row statement. With nothing pending, flush does
        // nothing.
        m_db.run(orders::insertStatement(m_table, m_columns, m_pendingRows), m_pending);
        m_pending.clear();
        m_pendingRows = 0;
    }
}

}  // namespace xianyue::service
