#pragma once

// Employee records as the service sends them, with the values the employee page derives from
// them, and the rules of the employee form and the "更多" menu.

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::enterprise {

struct Employee {
    QString id;
    QString employeeNo;
    QString name;
    QString gender;
    QString phone;
    QString email;
    QString birthday;
    QString idCard;
    QString avatar;
    QString departmentId;
    QString departmentName;
    QStringList storeIds;
    QStringList storeNames;  // as the service named them, in `storeIds` order
    QString primaryStoreId;
    QString primaryStoreName;
    QString roleId;
    QString roleCode;
    QString roleName;
    QString status;
    QString employeeStatus;
    QString entryDate;
    QString education;
    QString address;
    QString emergencyContact;
    QString emergencyPhone;
    QString userId;  // empty without a login account
    QString username;
    QString accountStatus;
    bool isRoot = false;
};

Employee readEmployee(const QJsonObject& object);

// `active`, `probation`, `resigned` or `suspended`.
QString employeeStatusCode(const Employee& employee);
QString employeeStatusLabel(const QString& code);
QString employeeStatusTone(const QString& code);
// `active`, `disabled` or `none`.
QString accountStatusCode(const Employee& employee);
QString accountStatusLabel(const QString& code);
QString accountStatusTone(const QString& code);
bool isAdministrator(const Employee& employee);
// `storeIds` plus the primary store, without duplicates or empty values.
QStringList storeMembership(const Employee& employee);
// The member stores' names joined with "、", else the primary store's name, else "-".
QString storeMembershipText(const Employee& employee, const QHash<QString, QString>& storeNames);
QString employeeRoleLabel(const Employee& employee);
QString genderLabel(const QString& gender);
// The first 10 characters, "-" when empty.
QString dayOrDash(const QString& text);
// Text or "-".
QString textOrDash(const QString& text);

// Stores and roles the forms offer.
bool isActiveStoreStatus(const QString& status);
bool isActiveRoleStatus(const QString& status);

// The identity number upper-cased, and the birthday and gender it fills where they are empty.
// Only a number of 17 digits and a final digit or X whose characters 7-14 are a real date not
// after `today` fills anything.
struct IdentityFill {
    QString idCard;
    QString birthday;
    QString gender;
};
IdentityFill fillFromIdentity(const QString& idCard, const QString& birthday, const QString& gender,
                              const QDate& today);

// An employee's place in the organisation, as the form edits it.
struct Organisation {
    QString departmentId;
    QStringList storeIds;
    QString primaryStoreId;
};
// The lines of the confirmation of an edit that changes the department, the stores or the
// primary store; empty when nothing of that changed.
QStringList organisationChangeLines(const Organisation& before, const Organisation& after,
                                    const QHash<QString, QString>& departmentNames,
                                    const QHash<QString, QString>& storeNames);
// The "保存影响范围" lines: what a new employee joins, what an edit changes, or the note that an
// edit keeps the organisation as it is.
QStringList saveScopeLines(const std::optional<Organisation>& before, const Organisation& after,
                           const QHash<QString, QString>& departmentNames,
                           const QHash<QString, QString>& storeNames);
// Removing the primary store from the chosen stores makes the first remaining store primary.
QString primaryStoreAfter(const QStringList& chosen, const QString& primary);

// What the signed-in user may do to employees.
struct EmployeeRights {
    bool view = false;
    bool create = false;
    bool update = false;
    bool remove = false;
    bool importing = false;
    bool exporting = false;
    bool openAccount = false;  // account.create or account.create_store
    bool resetPassword = false;
    bool accountUpdate = false;
    bool assignStores = false;
    bool salesStatistics = false;
    bool salesTask = false;
    bool customers = false;
};

struct MoreMenuEntry {
    QString key;  // open-account, reset-password, disable-account, enable-account, set-admin,
                  // revoke-admin, delete
    QString label;
    bool enabled = true;
    bool dividerBefore = false;
};
// The "更多" menu of one employee: an account is opened only by those allowed to open accounts,
// and a password reset is offered only where an account exists.
QList<MoreMenuEntry> moreMenuEntries(const EmployeeRights& rights, const Employee& employee);

// Whether an employee lacks the ID card number or the phone ("待完善档案").
bool needsProfileCompletion(const Employee& employee);

}  // namespace xianyue::enterprise
