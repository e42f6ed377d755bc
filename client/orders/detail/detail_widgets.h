#pragma once

// The small building blocks the order detail and the settlement panel share: titled cards,
// label-over-value grids and read-only tables that show their rows without a scroll of their own.

#include "client/ui/table_model.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace xianyue::ui {
class DataTable;
}

namespace xianyue::orders::detail {

using LabelledValue = std::pair<QString, QString>;

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent);
// A white card with an optional title; its body layout is returned through `body`.
QFrame* sectionCard(const QString& title, QWidget* parent, QVBoxLayout** body);
// Labels over values, `columns` to a row; each value reads as itself with its label as its
// description.
QWidget* valueGrid(const QList<LabelledValue>& values, QWidget* parent, int columns = 3);

// A read-only table of formatted rows that grows with them (up to a handful) instead of
// scrolling inside the page.
class RowsTable : public QWidget {
    Q_OBJECT

public:
    RowsTable(const QString& accessibleName, QList<ui::TableColumn> columns,
              const QString& emptyText, QWidget* parent = nullptr);

    void setRows(QList<ui::TableRow> rows);
    ui::DataTable* table() const { return m_table; }
    ui::TableRowsModel* model() const { return m_model; }

private:
    ui::DataTable* m_table;
    ui::TableRowsModel* m_model;
};

// A row of plain cells with these texts.
ui::TableRow textRow(const QString& id, const QStringList& texts);

// The style sheet of the detail's cards and labels.
const QString& detailStyleSheet();

// A widget whose content is swapped whole when its data arrives: a margin-free column.
QWidget* contentHost(QWidget* parent);
// Replaces what a content host shows (nothing when content is null); the old content goes later,
// so a handler running inside it can finish.
void replaceContent(QWidget* host, QWidget* content);

}  // namespace xianyue::orders::detail
