#pragma once

#include "client/workbench/workbench_loader.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace xianyue::core {
class Router;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::ui {
class DataTable;
class SearchBox;
class TableRowsModel;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::workbench {

class AdminWorkbenchDashboard;
class EmployeeScheduleCalendar;
class MetricCardButton;

// The landing page of one workbench type: its header with search and primary action, the
// store, range and status choices, the metric cards (or the administrator's dashboard, or the
// employee's calendar), the table and schedule, and the side column with quick actions, to-dos
// and reminders. Every link opens its page pre-filtered through the router; a page that does
// not exist in this build is shown disabled with the not-yet text.
class WorkbenchView : public QWidget {
    Q_OBJECT

public:
    WorkbenchView(core::WindowContext& context, core::Router* router, WorkbenchType type,
                  QWidget* parent = nullptr);
    ~WorkbenchView() override;

    WorkbenchType type() const { return m_type; }
    bool isLoaded() const { return m_loaded; }
    const WorkbenchData& data() const { return m_data; }
    WorkbenchRequest currentRequest() const;
    LinkContext linkContext() const;

    QComboBox* storeSelect() const { return m_store; }
    ui::ValueTabs* rangeTabs() const { return m_rangeTabs; }
    ui::ValueTabs* statusTabs() const { return m_statusTabs; }
    ui::SearchBox* searchBox() const { return m_search; }
    QPushButton* primaryButton() const { return m_primary; }
    QList<QPushButton*> quickActionButtons() const { return m_quickActions; }
    QList<MetricCardButton*> metricCards() const { return m_cards; }
    QLabel* metricLineLabel() const { return m_metricLine; }
    ui::DataTable* table() const { return m_table; }
    QLabel* tableLineLabel() const { return m_tableLine; }
    AdminWorkbenchDashboard* dashboard() const { return m_dashboard; }
    EmployeeScheduleCalendar* calendar() const { return m_calendar; }
    QList<QCheckBox*> todoBoxes() const;
    QStringList reminderTitles() const;
    QStringList scheduleTitles() const;

    // Opens a quick action or the primary button's page by its label ("导出流水" exports).
    void triggerAction(const QString& label);
    void openLink(LinkTarget target, const QString& status = {});
    QCoro::Task<void> exportFlow();
    // Loads again with the current choices.
    void reload();

Q_SIGNALS:
    // A load finished (the newest one), or failed.
    void loaded(bool success);
    void todoUpdated(bool success);
    void exported(bool success, const QString& message);
    // A link left the page for `address`.
    void navigated(const QString& address);

private:
    QWidget* buildHeader();
    QWidget* buildChoices();
    QWidget* buildMetrics();
    QWidget* buildTable();
    QWidget* buildSchedule();
    QWidget* buildSide();
    QCoro::Task<void> loadStores();
    QCoro::Task<void> load();
    QCoro::Task<void> toggleTodo(QString id, bool completed);
    void showData();
    void showCards();
    void showTable();
    void showSchedule();
    void showTodos();
    void showReminders();
    void navigate(const QString& path, const QString& label, const QString& address);
    bool pageIsBuilt(const QString& path) const;
    void markUnavailable(QPushButton* button, const QString& label, const QString& path);

    core::WindowContext& m_context;
    core::Router* m_router;
    WorkbenchType m_type;
    const WorkbenchConfig& m_config;

    StoreChoices m_stores;
    bool m_storesLoaded = false;
    RangeKind m_range = RangeKind::Today;
    DayRange m_adminRange;
    QString m_status = QStringLiteral("all");
    QString m_keyword;
    WorkbenchData m_data;
    bool m_loaded = false;
    quint64 m_loadTicket = 0;
    QSet<QString> m_todoInFlight;

    ui::SearchBox* m_search = nullptr;
    QPushButton* m_primary = nullptr;
    QComboBox* m_store = nullptr;
    ui::ValueTabs* m_rangeTabs = nullptr;
    ui::ValueTabs* m_statusTabs = nullptr;
    QLabel* m_metricLine = nullptr;
    QList<MetricCardButton*> m_cards;
    ui::DataTable* m_table = nullptr;
    ui::TableRowsModel* m_tableModel = nullptr;
    QLabel* m_tableLine = nullptr;
    QList<BoardRow> m_shownRows;
    QWidget* m_scheduleList = nullptr;
    QVBoxLayout* m_scheduleLayout = nullptr;
    AdminWorkbenchDashboard* m_dashboard = nullptr;
    EmployeeScheduleCalendar* m_calendar = nullptr;
    QList<QPushButton*> m_quickActions;
    QLabel* m_todoCount = nullptr;
    QWidget* m_todoList = nullptr;
    QVBoxLayout* m_todoLayout = nullptr;
    QWidget* m_reminderList = nullptr;
    QVBoxLayout* m_reminderLayout = nullptr;
};

}  // namespace xianyue::workbench
