#pragma once

// The employee register: employee records (collection "employees", shared with the tours and
// payroll units, which read `name` and `status`), their departments, stores and roles, and the
// login accounts opened for them in the users table.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::service {

class Database;
class RecordStore;

namespace employees {

inline QString collection() {
    return QStringLiteral("employees");
}
inline QString departmentsCollection() {
    return QStringLiteral("departments");
}
inline QString salesTasksCollection() {
    return QStringLiteral("employee_sales_tasks");
}

// Employee status codes as stored: `active`, `probation`, `resigned`, `suspended`.
QString normalisedStatus(const QString& status);

struct EmployeeFilter {
    QString name;  // substring of name, phone or employee number
    QString departmentId;
    QString roleId;
    QString storeId;  // member of the store
    QString status;
    QString startDate;  // entry date range, inclusive
    QString endDate;
};

struct EmployeePage {
    QList<QJsonObject> rows;  // stored bodies
    qint64 total = 0;
};

// Names of the register's related records, looked up once per answer.
struct Lookups {
    QHash<QString, QString> departmentNames;
    QHash<QString, QString> storeNames;
    QHash<QString, QJsonObject> roles;  // by id
};

class EmployeeRegister {
public:
    EmployeeRegister(const Database& db, const RecordStore& records)
        : m_db(db), m_records(records) {}

    // Oldest first, so the enterprise's first accounts head the list. Values are always bound.
    EmployeePage list(const EmployeeFilter& filter, int page, int perPage) const;
    std::optional<QJsonObject> find(const QString& id) const;
    Lookups lookups() const;
    // The record as the client reads it: stored fields plus names, role code and account.
    QJsonObject present(const QJsonObject& stored, const Lookups& lookups) const;
    QString nextEmployeeNo() const;
    bool phoneTaken(const QString& phone, const QString& exceptId) const;

private:
    const Database& m_db;
    const RecordStore& m_records;
};

}  // namespace employees
}  // namespace xianyue::service
