#pragma once

#include "client/orders/report/operating_report_rules.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QCheckBox;
class QLabel;
class QPushButton;

namespace xianyue::core {
class Router;
class WindowContext;
struct RouteState;
}  // namespace xianyue::core

namespace xianyue::ui {
class DataTable;
class DateRangeInput;
class DesktopPagination;
class ListPageFrame;
class PagedListController;
class SelectInput;
class TextInput;
}  // namespace xianyue::ui

namespace xianyue::orders::report {

// "订单经营统计": one line per order with the income, the costs by category, the profit and the
// settlement state as the service worked them out. Ten filters, server paging, the workbench's
// date range and store from the address, and the CSV export of the page on screen. Its "操作"
// column is the order's operator, an ordinary column: only "结算状态" is pinned right.
class OrderOperatingReportView : public QWidget {
    Q_OBJECT

public:
    static constexpr QStringView kRouteName = u"finance-operating-report";
    static constexpr QStringView kFrameRouteName = u"frame-finance-operating-report";

    OrderOperatingReportView(core::WindowContext& context, core::Router* router,
                             const QMap<QString, QString>& routeQuery, QWidget* parent = nullptr);

    // The filters as the controls hold them.
    ReportFilters filters() const;
    void setFilters(const ReportFilters& filters);
    const QString& storeId() const { return m_storeId; }
    const QList<QJsonObject>& lines() const { return m_lines; }
    qint64 total() const { return m_total; }
    // "查询" and "重置".
    void search();
    void reset();
    // Applies the workbench context of an address and loads.
    void applyRouteQuery(const QMap<QString, QString>& routeQuery);
    QCoro::Task<void> exportPage();

    ui::DataTable* table() const;
    ui::DesktopPagination* pagination() const;
    ui::PagedListController* controller() const { return m_list; }
    QLabel* summaryLabel() const;
    QLabel* footerLabel() const { return m_footer; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* resetButton() const { return m_reset; }
    ui::TextInput* keywordInput() const { return m_keyword; }
    ui::SelectInput* settlementInput() const { return m_settlement; }
    QCheckBox* historyCheck() const { return m_history; }

Q_SIGNALS:
    // A page of lines is shown, or a load failed.
    void loaded(bool success);
    void exported(bool success, const QString& message);

private:
    QWidget* buildFilters();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    void showLines();
    void restartFromFirstPage();

    core::WindowContext& m_context;
    QString m_storeId;
    QList<QJsonObject> m_lines;
    qint64 m_total = 0;

    ui::ListPageFrame* m_frame = nullptr;
    ui::PagedListController* m_list = nullptr;
    ui::DateRangeInput* m_range = nullptr;
    ui::TextInput* m_keyword = nullptr;
    ui::TextInput* m_sales = nullptr;
    ui::TextInput* m_operator = nullptr;
    ui::TextInput* m_supplier = nullptr;
    ui::TextInput* m_enterprise = nullptr;
    ui::SelectInput* m_receipt = nullptr;
    ui::SelectInput* m_expense = nullptr;
    ui::SelectInput* m_settlement = nullptr;
    QCheckBox* m_history = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_footer = nullptr;
};

// Registers the report page. Once, at start-up.
void installOperatingReport();

}  // namespace xianyue::orders::report
