#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace xianyue::ui {
class DataTable;
class DesktopPagination;
class PagedListController;
class TableRowsModel;
struct TableColumn;
struct TableRow;
}  // namespace xianyue::ui

namespace xianyue::goods {

// A small server-paged list inside a detail or a workspace: a heading, the table (or the empty
// text) and its own pager. The owner loads when the controller asks.
class GoodsSubList : public QWidget {
    Q_OBJECT

public:
    GoodsSubList(const QList<ui::TableColumn>& columns, const QString& emptyText,
                 const QList<int>& pageSizes, int pageSize, QWidget* parent = nullptr);

    QLabel* heading() const { return m_heading; }
    ui::DataTable* table() const { return m_table; }
    ui::TableRowsModel* model() const { return m_model; }
    ui::PagedListController* controller() const { return m_controller; }
    ui::DesktopPagination* pager() const { return m_pager; }
    QLabel* emptyLabel() const { return m_empty; }

    void setEmptyText(const QString& text);
    void showRows(QList<ui::TableRow> rows);

private:
    QLabel* m_heading = nullptr;
    QStackedWidget* m_stack = nullptr;
    ui::DataTable* m_table = nullptr;
    ui::TableRowsModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    ui::DesktopPagination* m_pager = nullptr;
    ui::PagedListController* m_controller = nullptr;
};

}  // namespace xianyue::goods
