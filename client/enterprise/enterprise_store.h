#pragma once

#include "client/core/window/store_registry.h"
#include "client/enterprise/employee_record.h"
#include "client/enterprise/enterprise_info.h"
#include "client/enterprise/sales_task.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class ApiClient;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::enterprise {

// A choice of the employee forms and filters.
struct NamedOption {
    QString id;
    QString name;
    QString status;
};

struct EmployeeQuery {
    int page = 1;
    int perPage = 20;
    QString name;
    QString departmentId;
    QString roleId;
    QString storeId;
    QString status;  // empty: all
    QString startDate;
    QString endDate;
};

struct EmployeePage {
    QList<Employee> rows;
    qint64 total = 0;
};

struct OpenedAccount {
    QString username;
    QString password;  // shown once in the notice, never kept
    QString status;
};

struct ImportUpload {
    QString fileName;
    QByteArray content;
    QString defaultStoreId;
};

// The figures of one employee's sales over a range.
struct SalesFigures {
    double totalAmount = 0;
    qint64 orderCount = 0;
};

// The window's enterprise data (store id "enterprise"): the enterprise information, the
// employee, department, store and role rows its loaders fetch (until then the module
// catalogue's sample rows), and every call of the employee register.
class EnterpriseStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit EnterpriseStore(core::WindowContext& context);

    void reset() override;

    const QList<QJsonObject>& employees() const { return m_employees; }
    const QList<QJsonObject>& departments() const { return m_departments; }
    const QList<QJsonObject>& stores() const { return m_stores; }
    const QList<QJsonObject>& roles() const { return m_roles; }
    const EnterpriseInfo& info() const { return m_info; }
    bool infoLoaded() const { return m_infoLoaded; }

    // Each replaces its rows with the service's; the paged ones read every page up to `total`.
    QCoro::Task<void> loadEmployees();
    QCoro::Task<void> loadDepartments();
    QCoro::Task<void> loadRoles();
    QCoro::Task<void> loadStores();
    QCoro::Task<void> loadEnterpriseInfo();

    // --- the employee page's calls (they leave the rows above alone)
    QCoro::Task<EmployeePage> queryEmployees(EmployeeQuery query);
    QCoro::Task<qint64> countEmployees(QString status);
    QCoro::Task<QList<NamedOption>> storeOptions();
    // The department tree flattened, parents before their children.
    QCoro::Task<QList<NamedOption>> departmentOptions();
    QCoro::Task<QList<NamedOption>> roleOptions();
    QCoro::Task<QList<NamedOption>> productOptions();
    QCoro::Task<Employee> fetchEmployee(QString employeeId);
    // The create answer's opened account, when the service opened one.
    QCoro::Task<std::optional<OpenedAccount>> createEmployee(QJsonObject body);
    QCoro::Task<void> updateEmployee(QString employeeId, QJsonObject body);
    QCoro::Task<void> removeEmployee(QString employeeId);
    QCoro::Task<OpenedAccount> openAccount(QString employeeId);
    QCoro::Task<void> resetPassword(QString userId, QString newPassword);
    QCoro::Task<void> setAdministrator(QString employeeId, bool administrator);
    QCoro::Task<QByteArray> exportEmployees(EmployeeQuery filters);
    QCoro::Task<QJsonObject> previewImport(ImportUpload upload);
    QCoro::Task<QJsonObject> runImport(ImportUpload upload);

    QCoro::Task<QList<SalesTask>> salesTasks(QString employeeId);
    QCoro::Task<SalesFigures> salesFigures(QString employeeId, QString startDate, QString endDate,
                                           QString productId);
    QCoro::Task<void> saveSalesTask(QString employeeId, SalesTask task);
    QCoro::Task<void> removeSalesTask(QString employeeId, QString taskId);
    // Orders handled by the employee, and their statistics, over a range.
    QCoro::Task<QJsonObject> employeeOrders(QString employeeId, QString from, QString to, int page,
                                            int perPage);
    QCoro::Task<QJsonObject> orderStatistics(QString employeeId, QString from, QString to);
    // Customers owned by the user, with follow-up figures, over a last-follow-up range.
    QCoro::Task<QJsonObject> ownedCustomers(QString userId, QString from, QString to, int page,
                                            int perPage);
    QCoro::Task<QJsonObject> customerStatistics(QString userId, QString from, QString to);

Q_SIGNALS:
    void rowsChanged();
    void infoChanged();

private:
    QCoro::Task<QList<QJsonObject>> readAllPages(QString path);

    core::WindowContext& m_context;
    QList<QJsonObject> m_employees;
    QList<QJsonObject> m_departments;
    QList<QJsonObject> m_stores;
    QList<QJsonObject> m_roles;
    EnterpriseInfo m_info;
    bool m_infoLoaded = false;
};

// Query items of an employee list request (paging included when `paged`).
QList<std::pair<QString, QVariant>> employeeQueryItems(const EmployeeQuery& query, bool paged);

}  // namespace xianyue::enterprise
