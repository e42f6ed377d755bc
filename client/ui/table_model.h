#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace xianyue::ui {

class DataTable;

// A column of a list: its key in the records, its heading, alignment and starting width.
struct TableColumn {
    QString key;
    QString title;
    Qt::Alignment align = Qt::AlignLeft;
    int width = 120;
    bool sortable = false;
};

// One cell, already formatted: the text, an optional muted second line, an optional tone that
// turns the cell into a tag.
struct TableCell {
    QString text;
    QString secondary;
    QString tone;
    bool strong = false;
};

struct TableRow {
    QString id;
    QList<TableCell> cells;  // one per column, in column order
    // The row actions this row offers; empty with offersAllActions means every action.
    QStringList actionKeys;
    bool offersAllActions = true;
    QStringList disabledActions;
    bool selectable = true;
};

// A list page's model: rows of cells formatted once when the page arrives, so data() only hands
// out what is there. Every change replaces the rows (one model reset per page).
class TableRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableRowsModel(QObject* parent = nullptr);

    void setColumns(QList<TableColumn> columns);
    const QList<TableColumn>& columns() const { return m_columns; }
    void setRows(QList<TableRow> rows);
    const QList<TableRow>& rows() const { return m_rows; }
    const TableRow& rowAt(int row) const { return m_rows.at(row); }
    int columnOf(const QString& key) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<TableColumn> m_columns;
    QList<TableRow> m_rows;
};

// Gives a table the columns' starting widths and sortable flags.
void applyColumnLayout(DataTable& table, const QList<TableColumn>& columns);

}  // namespace xianyue::ui
