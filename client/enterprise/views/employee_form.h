#pragma once

// The employee form ("添加员工" / "编辑员工") as a generic action form, shown in its own window or
// in the page, and the behaviour the employee page adds to it: the identity-number fill, the
// primary store that follows the chosen stores, the "保存影响范围" box and the confirmation of
// organisation changes, asked in the form's own window before anything is sent.

#include "client/enterprise/employee_record.h"
#include "client/enterprise/enterprise_store.h"
#include "client/modules/dialogs/action_dialog_payload.h"

#include <QJsonObject>
#include <QList>
#include <QStringView>

#include <optional>

namespace xianyue::enterprise {

inline constexpr QStringView kEmployeesPageKey = u"enterprise-employees";
inline constexpr QStringView kSaveEmployeeAction = u"保存员工";
inline constexpr QStringView kResetPasswordAction = u"重置员工密码";

struct EmployeeFormChoices {
    QList<NamedOption> departments;
    QList<NamedOption> stores;  // active stores
    QList<NamedOption> roles;   // active roles
};

struct EmployeeFormContext {
    std::optional<Employee> employee;  // absent when adding
    bool canAssignStores = true;       // store membership editable when editing
    bool canUpdateAccount = false;     // account fields for an employee with an account
};

modules::ActionDialogPayload employeeFormPayload(const EmployeeFormContext& context,
                                                 const EmployeeFormChoices& choices);
modules::ActionDialogPayload resetPasswordPayload(const Employee& employee);

// The body of POST/PUT employees from the form's values: texts trimmed, the identity number
// upper-cased with its fill, empty dates left out, the primary store among the stores, and the
// account fields only when `withAccount`.
QJsonObject employeeBody(const QJsonObject& values, bool withAccount, const QDate& today);
// The form's refusal before sending: "请选择性别" or the missing-fields text.
std::optional<QString> employeeFormRefusal(const QJsonObject& values);

// A picture data address scaled to at most `maxSide` pixels on its longer side (PNG); the
// address as it was when it is no picture or already small enough.
QString scaledAvatar(const QString& dataUrl, int maxSide = 256);

// Registers the form behaviour for the employee page's forms. Once, at start-up.
void registerEmployeeFormBehaviour();

}  // namespace xianyue::enterprise
