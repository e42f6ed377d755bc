/*
 * Serves pre-formatted rows to item views. setColumns and setRows each swap a whole list inside
 * one model reset, and data() reads the stored cells by row and column for Qt's display, tooltip
 * and alignment roles and the kit's table roles. Column alignment always comes with vertical
 * centring. applyColumnLayout copies each column's width and sortable flag into a DataTable by
 * position.
 */
#include "client/ui/table_model.h"

#include "client/ui/data_table.h"
#include "client/ui/table_roles.h"

namespace xianyue::ui {

TableRowsModel::TableRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableRowsModel::setColumns(QList<TableColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void TableRowsModel::setRows(QList<TableRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Linear search; returns the first column with that key, or -1.
int TableRowsModel::columnOf(const QString& key) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].key == key)
            return i;
    }
    return -1;
}

// A valid parent gets 0, keeping the model a flat table without child rows.
int TableRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TableRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableRowsModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes give no value. A row with fewer cells than columns gives empty text, no
    // secondary line and not strong for the missing cells.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return QVariant();
    const TableRow& row = m_rows[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        // The tooltip carries the full cell text, including where the delegate elides it.
        case Qt::ToolTipRole:
            return index.column() < row.cells.size() ? row.cells[index.column()].text : QString();
        case Qt::TextAlignmentRole:
            return int(m_columns[index.column()].align | Qt::AlignVCenter);
        case SecondaryTextRole:
            if (index.column() < row.cells.size() && !row.cells[index.column()].secondary.isEmpty())
                return row.cells[index.column()].secondary;
            return QVariant();
        case ToneRole:
            // An empty tone gives no value, because CellDelegate draws a tag whenever ToneRole is
            // valid.
            if (index.column() < row.cells.size() && !row.cells[index.column()].tone.isEmpty())
                return row.cells[index.column()].tone;
            return QVariant();
        case StrongTextRole:
            return index.column() < row.cells.size() && row.cells[index.column()].strong;
        case RowActionKeysRole:
            // offersAllActions gives no value, so every action shows. Otherwise actionKeys is
            // returned as is, and an empty list shows none.
            return row.offersAllActions ? QVariant() : QVariant(row.actionKeys);
        case RowActionDisabledKeysRole:
            return row.disabledActions.isEmpty() ? QVariant() : QVariant(row.disabledActions);
        case RowSelectableRole:
            return row.selectable;
        default:
            return QVariant();
    }
}

QVariant TableRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return int(m_columns[section].align | Qt::AlignVCenter);
    return QVariant();
}

// Entry i sets table column i; table columns beyond the list are left as they are.
void applyColumnLayout(DataTable& table, const QList<TableColumn>& columns) {
    for (int i = 0; i < columns.size(); ++i) {
        table.setBaseColumnWidth(i, columns[i].width);
        table.setColumnSortable(i, columns[i].sortable);
    }
}

}  // namespace xianyue::ui
