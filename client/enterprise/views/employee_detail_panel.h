#pragma once

#include "client/enterprise/employee_record.h"
#include "client/enterprise/sales_task.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace xianyue::enterprise {

class EmployeeDetailDataTable;
class EmployeeManagementView;

// The employee detail beside the list: the header with the tags, then the tabs "基础信息",
// "工作内容统计", "跟进统计" and "任务分配", each shown only with its permission.
class EmployeeDetailPanel : public QWidget {
    Q_OBJECT

public:
    EmployeeDetailPanel(EmployeeManagementView& page, Employee employee, EmployeeRights rights,
                        QHash<QString, QString> storeNames, QWidget* parent = nullptr);

    const Employee& employee() const { return m_employee; }
    const QList<SalesTask>& tasks() const { return m_tasks; }
    const QList<TaskProgress>& progress() const { return m_progress; }
    QTabWidget* tabs() const { return m_tabs; }
    EmployeeDetailDataTable* salesTable() const { return m_sales; }
    EmployeeDetailDataTable* followUpTable() const { return m_followUp; }
    QTableWidget* taskTable() const { return m_taskTable; }
    QLabel* taskError() const { return m_taskError; }
    QPushButton* publishButton() const { return m_publish; }

    // Loads the tasks and their progress; only the newest load is shown.
    QCoro::Task<void> loadTasks();

Q_SIGNALS:
    void tasksChanged(int count);

private:
    QWidget* buildHeader();
    QWidget* buildBasics();
    QWidget* buildTasks();
    void showTasks();

    QPointer<EmployeeManagementView> m_page;
    Employee m_employee;
    EmployeeRights m_rights;
    QHash<QString, QString> m_storeNames;
    QTabWidget* m_tabs = nullptr;
    EmployeeDetailDataTable* m_sales = nullptr;
    EmployeeDetailDataTable* m_followUp = nullptr;
    QTableWidget* m_taskTable = nullptr;
    QLabel* m_taskError = nullptr;
    QLabel* m_taskEmpty = nullptr;
    QPushButton* m_publish = nullptr;
    QList<SalesTask> m_tasks;
    QList<TaskProgress> m_progress;
    quint64 m_taskLoads = 0;
};

}  // namespace xianyue::enterprise
