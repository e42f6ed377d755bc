#pragma once

#include "client/tours/departure_store.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class DataTable;
class DesktopPagination;
class TableRowsModel;
}  // namespace xianyue::ui

namespace xianyue::tours::views {

// The departures of one product ("{name}的团期"), opened from the product list: a paged table
// (5, 10, 20, 50 a page) with "刷新" and, when allowed, "创建团期". In a window the list and the
// creation go to the main window; in the main window straight to the store.
class ProductDeparturesView : public QWidget {
    Q_OBJECT

public:
    ProductDeparturesView(core::WindowContext& context, DepartureProductOption product,
                          QList<DepartureProductOption> productOptions,
                          QList<EmployeeOption> employeeOptions, bool canCreate,
                          QWidget* parent = nullptr);

    QCoro::Task<void> reload();
    void openCreate();
    ui::DataTable* table() const { return m_table; }
    ui::DesktopPagination* pagination() const { return m_pager; }
    QString summaryText() const;

private:
    void show(const QList<DepartureRecord>& departures, qint64 total);

    core::WindowContext& m_context;
    DepartureProductOption m_product;
    QList<DepartureProductOption> m_productOptions;
    QList<EmployeeOption> m_employeeOptions;
    bool m_canCreate;
    int m_page = 1;
    int m_pageSize = 10;
    quint64 m_sequence = 0;
    QLabel* m_summary;
    ui::DataTable* m_table;
    ui::TableRowsModel* m_model;
    ui::DesktopPagination* m_pager;
};

}  // namespace xianyue::tours::views
