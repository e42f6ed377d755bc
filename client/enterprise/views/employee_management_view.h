#pragma once

#include "client/enterprise/employee_record.h"
#include "client/enterprise/enterprise_store.h"
#include "client/enterprise/views/employee_detail_panel.h"
#include "client/enterprise/views/employee_form.h"
#include "client/modules/dialogs/action_dialog_payload.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;

class QPushButton;

namespace xianyue::core {
class MainWindowRelays;
struct RelayCall;
class WindowContext;
}  // namespace xianyue::core
namespace xianyue::modules {
class ModuleActionSubmissions;
}
namespace xianyue::ui {
class ListPageFrame;
}

namespace xianyue::enterprise {

// The employee page: counters, filters and the paged list of employees, with the employee form
// (in an "action" window, in the page when no window can be made), the login accounts, the
// administrator role, deleting, exporting and importing. While shown in the main window it
// answers the employee windows over the module action relay.
class EmployeeManagementView : public QWidget {
    Q_OBJECT

public:
    explicit EmployeeManagementView(core::WindowContext& context, QWidget* parent = nullptr);
    ~EmployeeManagementView() override;

    ui::ListPageFrame* frame() const { return m_frame; }
    const QList<Employee>& employees() const { return m_rows; }
    const EmployeeRights& rights() const { return m_rights; }
    QLabel* deniedLabel() const { return m_denied; }
    QPushButton* headerButton(const QString& text) const { return m_headerButtons.value(text); }
    EmployeeQuery currentQuery() const;
    QMenu* moreMenu() const { return m_moreMenu; }

    // The main window's work for a window's action label (and the in-page forms').
    QCoro::Task<modules::ActionResult> runAction(QString label, QJsonObject values,
                                                 std::optional<QString> recordId);

    void openForm(const Employee* employee);
    void openMoreMenu(int row);
    void runMoreEntry(const QString& key, const Employee& employee);
    QCoro::Task<void> openAccount(Employee employee);
    void openPasswordReset(const Employee& employee);
    QCoro::Task<void> switchAccount(Employee employee);
    QCoro::Task<void> changeAdministrator(Employee employee);
    QCoro::Task<void> remove(Employee employee);
    QCoro::Task<void> exportList();
    void openImport();
    void openDetail(const Employee& employee);
    void reload();
    EmployeeDetailPanel* detailPanel() const { return m_detail; }

    // "查询员工明细": the employee's orders or customers page with its summary.
    QCoro::Task<modules::ActionResult> queryDetail(QJsonObject values, QString employeeId);
    // The task form's save, in the page or from its window.
    QCoro::Task<modules::ActionResult> saveTask(QJsonObject values, QString employeeId);
    QCoro::Task<modules::ActionResult> deleteTask(QString taskId, QString employeeId);
    // Opens the task form (publish when `task` is empty).
    bool openTaskForm(const Employee& employee, const std::optional<SalesTask>& task);
    QCoro::Task<void> confirmTaskDeletion(QString employeeId, SalesTask task);
    EnterpriseStore& storeRef() const { return m_store; }
    // The loaded product list's name of a product, else empty.
    QString productName(const QString& productId) const;
    // The detail's task actions: "发布销售任务", "编辑销售任务", "删除销售任务".
    QCoro::Task<void> runTaskAction(QString label, QString employeeId);

    // Names of the loaded option lists, for the list's cells and the forms.
    const EmployeeFormChoices& choices() const { return m_choices; }

Q_SIGNALS:
    // A page of employees is on screen.
    void rowsShown();

private:
    void buildFilters();
    void listenForImports();
    QCoro::Task<QJsonObject> answerImport(core::RelayCall call);
    QCoro::Task<void> fetchAndShowDetail(QString employeeId);
    QCoro::Task<modules::ActionResult> chooseTaskForEdit(QJsonObject values, QString employeeId);
    void applyOptionChoices();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    void showRows();
    void showFooter(qint64 total);
    void showAccountNotice(const OpenedAccount& account);
    QCoro::Task<modules::ActionResult> saveEmployee(QJsonObject values,
                                                    std::optional<QString> recordId);
    QCoro::Task<modules::ActionResult> resetPassword(QJsonObject values,
                                                     std::optional<QString> recordId);
    const Employee* findEmployee(const QString& id) const;

    core::WindowContext& m_context;
    EnterpriseStore& m_store;
    EmployeeRights m_rights;
    ui::ListPageFrame* m_frame = nullptr;
    QLabel* m_denied = nullptr;
    QLabel* m_error = nullptr;
    QHash<QString, QPushButton*> m_headerButtons;
    modules::ModuleActionSubmissions* m_submissions = nullptr;
    QList<Employee> m_rows;
    EmployeeFormChoices m_choices;  // departments (all), active stores and roles
    QList<NamedOption> m_allStores;
    QList<NamedOption> m_allRoles;
    QList<NamedOption> m_products;
    qint64 m_allTotal = 0;
    qint64 m_activeTotal = 0;
    int m_lastDetailTasks = 0;
    quint64 m_loads = 0;
    QPointer<QMenu> m_moreMenu;
    QPointer<EmployeeDetailPanel> m_detail;
    core::MainWindowRelays* m_relays = nullptr;
    bool m_saving = false;
};

}  // namespace xianyue::enterprise
