/*
 * Turns an employee object from the service into an Employee and derives the codes, labels, tones
 * and display texts the employee page shows. Status handling has two steps: a *Code function maps
 * raw service text, in Chinese or English, to one fixed code, and the matching *Label and *Tone
 * functions take only that code. The other functions hold the form's rules: filling birthday and
 * gender from an identity number, describing how an edit moves an employee between department and
 * stores, picking the next primary store, and building the per-employee menu from the user's
 * rights.
 */
#include "client/enterprise/employee_record.h"

#include "client/core/access/roles.h"
#include "client/core/common/json_read.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace json = core::json;

namespace {

// Strings come back trimmed and numbers as text through json::toText. A missing key, null, bool,
// array or object gives an empty string.
QString text(const QJsonObject& object, QStringView key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return json::toText(value).value_or(QString());
    return {};
}

// Every array entry yields one item, even a blank one, so store_names stays index-aligned with
// store_ids for the lookup in storeMembershipText.
QStringList texts(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue entry : json::toArray(value)) {
        const QString item =
            entry.isDouble() ? json::toText(entry).value_or(QString()) : entry.toString().trimmed();
        list.append(item);
    }
    return list;
}

// An empty id gives the caller's placeholder. An id missing from the map, or mapped to an empty
// name, is shown as the id itself.
QString nameOr(const QHash<QString, QString>& names, const QString& id, const QString& empty) {
    if (id.isEmpty())
        return empty;
    const QString name = names.value(id);
    return name.isEmpty() ? id : name;
}

QString storeNamesText(const QStringList& ids, const QHash<QString, QString>& storeNames) {
    QStringList names;
    for (const QString& id : ids)
        names.append(nameOr(storeNames, id, QString()));
    return names.join(u"、"_s);
}

}  // namespace

// Absent keys leave empty strings rather than failing. id and name accept several key spellings
// through json::firstText, and is_root counts only when json::toFlag reads a flag from it.
Employee readEmployee(const QJsonObject& o) {
    Employee e;
    e.id = json::firstText(o, {u"employee_id", u"id"});
    e.employeeNo = text(o, u"employee_no");
    e.name = json::firstText(o, {u"name", u"employee_name", u"real_name"});
    e.gender = text(o, u"gender");
    e.phone = text(o, u"phone");
    e.email = text(o, u"email");
    e.birthday = text(o, u"birthday");
    e.idCard = text(o, u"id_card");
    e.avatar = text(o, u"avatar");
    e.departmentId = text(o, u"department_id");
    e.departmentName = text(o, u"department_name");
    e.storeIds = texts(o.value(u"store_ids"));
    e.storeNames = texts(o.value(u"store_names"));
    e.primaryStoreId = text(o, u"primary_store_id");
    e.primaryStoreName = text(o, u"primary_store_name");
    e.roleId = text(o, u"role_id");
    e.roleCode = text(o, u"role_code");
    e.roleName = text(o, u"role_name");
    e.status = text(o, u"status");
    e.employeeStatus = text(o, u"employee_status");
    e.entryDate = text(o, u"entry_date");
    e.education = text(o, u"education");
    e.address = text(o, u"address");
    e.emergencyContact = text(o, u"emergency_contact");
    e.emergencyPhone = text(o, u"emergency_phone");
    e.userId = text(o, u"user_id");
    e.username = text(o, u"username");
    e.accountStatus = text(o, u"account_status");
    e.isRoot = json::toFlag(o.value(u"is_root")).value_or(false);
    return e;
}

// employee_status takes precedence, and status is used only when it is empty. Matching happens
// after lower-casing, and anything unrecognised, including empty, counts as active: employeeStatus
// "" with status "Leave" gives "leave", hence "resigned".
QString employeeStatusCode(const Employee& employee) {
    const QString raw =
        (employee.employeeStatus.isEmpty() ? employee.status : employee.employeeStatus).toLower();
    if (raw == u"试用期"_s || raw == u"probation"_s)
        return u"probation"_s;
    if (raw == u"离职"_s || raw == u"resigned"_s || raw == u"leave"_s)
        return u"resigned"_s;
    if (raw == u"停职"_s || raw == u"suspended"_s)
        return u"suspended"_s;
    return u"active"_s;
}

QString employeeStatusLabel(const QString& code) {
    if (code == u"probation"_s)
        return u"试用期"_s;
    if (code == u"resigned"_s)
        return u"离职"_s;
    if (code == u"suspended"_s)
        return u"停职"_s;
    return u"在职"_s;
}

// Resigned, suspended and any unknown code all share the neutral "info" tone.
QString employeeStatusTone(const QString& code) {
    if (code == u"active"_s)
        return u"success"_s;
    if (code == u"probation"_s)
        return u"warn"_s;
    return u"info"_s;
}

// Without a userId the answer is "none", whatever accountStatus says. With one, only the three
// listed values give "disabled", so an empty status counts as active.
QString accountStatusCode(const Employee& employee) {
    if (employee.userId.isEmpty())
        return u"none"_s;
    const QString status = employee.accountStatus.toLower();
    if (status == u"disabled"_s || status == u"inactive"_s || status == u"不可用"_s)
        return u"disabled"_s;
    return u"active"_s;
}

QString accountStatusLabel(const QString& code) {
    if (code == u"active"_s)
        return u"已激活"_s;
    if (code == u"disabled"_s)
        return u"不可用"_s;
    return u"未开通"_s;
}

QString accountStatusTone(const QString& code) {
    if (code == u"active"_s)
        return u"success"_s;
    if (code == u"disabled"_s)
        return u"danger"_s;
    return u"info"_s;
}

// A root employee counts as administrator even when its role code is not admin.
bool isAdministrator(const Employee& employee) {
    return core::sameRoleCode(employee.roleCode, u"admin") || employee.isRoot;
}

// Order follows storeIds, and the primary store is appended last only if it is not already listed:
// storeIds ["s2","s1"] with primary "s3" gives ["s2","s1","s3"], and with primary "s1" gives
// ["s2","s1"].
QStringList storeMembership(const Employee& employee) {
    QStringList ids;
    for (const QString& id : employee.storeIds + QStringList{employee.primaryStoreId}) {
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Each member id's name is looked up in turn in the caller's map, then in the employee's own
// storeNames at the same index as in storeIds, then, for the primary store, in primaryStoreName.
// Ids that none of these name are left out rather than shown raw.
QString storeMembershipText(const Employee& employee, const QHash<QString, QString>& storeNames) {
    QStringList names;
    const QStringList ids = storeMembership(employee);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QString name = storeNames.value(ids.at(i));
        if (name.isEmpty()) {
            const qsizetype at = employee.storeIds.indexOf(ids.at(i));
            name = at >= 0 ? employee.storeNames.value(at) : QString();
        }
        if (name.isEmpty() && ids.at(i) == employee.primaryStoreId)
            name = employee.primaryStoreName;
        if (!name.isEmpty())
            names.append(name);
    }
    if (!names.isEmpty())
        return names.join(u"、"_s);
    return employee.primaryStoreName.isEmpty() ? u"-"_s : employee.primaryStoreName;
}

QString employeeRoleLabel(const Employee& employee) {
    return core::roleDisplayLabel(employee.roleCode, employee.roleName);
}

QString genderLabel(const QString& gender) {
    if (gender == u"male"_s || gender == u"男"_s)
        return u"男"_s;
    if (gender == u"female"_s || gender == u"女"_s)
        return u"女"_s;
    return u"-"_s;
}

QString dayOrDash(const QString& text) {
    return text.isEmpty() ? u"-"_s : text.left(10);
}

// Whitespace-only text counts as empty, but non-empty text is returned untrimmed.
QString textOrDash(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

// Comparison is exact and case-sensitive after trimming, so an empty or unknown status counts as
// active.
bool isActiveStoreStatus(const QString& status) {
    static const QStringList inactive = {u"inactive"_s, u"停用"_s, u"merged"_s, u"已合并"_s};
    return !inactive.contains(status.trimmed());
}

bool isActiveRoleStatus(const QString& status) {
    static const QStringList inactive = {u"inactive"_s, u"禁用"_s};
    return !inactive.contains(status.trimmed());
}

// The number is trimmed and upper-cased before matching, so a lowercase final x still matches. A
// birthday or gender already given is never overwritten.
IdentityFill fillFromIdentity(const QString& idCard, const QString& birthday, const QString& gender,
                              const QDate& today) {
    IdentityFill fill{idCard.trimmed().toUpper(), birthday, gender};
    static const QRegularExpression pattern(u"^\\d{17}[\\dX]$"_s);
    if (!pattern.match(fill.idCard).hasMatch())
        return fill;
    const QDate born = QDate::fromString(fill.idCard.mid(6, 8), u"yyyyMMdd"_s);
    // A number whose date part is no real day, or lies ahead, fills nothing.
    if (!born.isValid() || born > today)
        return fill;
    if (fill.birthday.trimmed().isEmpty())
        fill.birthday = born.toString(Qt::ISODate);
    // The 17th character decides: an odd digit gives male, an even one female.
    if (fill.gender.trimmed().isEmpty())
        fill.gender = fill.idCard.at(16).digitValue() % 2 == 1 ? u"male"_s : u"female"_s;
    return fill;
}

// Lines come in a fixed order: department, stores joined, stores left, primary store. Empty ids
// are ignored in the store diff, and joined and left keep the order of after and before
// respectively. A missing id reads as "未设置" on the before side and as "未选择" on the after side.
QStringList organisationChangeLines(const Organisation& before, const Organisation& after,
                                    const QHash<QString, QString>& departmentNames,
                                    const QHash<QString, QString>& storeNames) {
    QStringList lines;
    if (before.departmentId != after.departmentId) {
        lines.append(
            u"部门归属：%1 -> %2"_s.arg(nameOr(departmentNames, before.departmentId, u"未设置"_s),
                                        nameOr(departmentNames, after.departmentId, u"未选择"_s)));
    }
    QStringList joined, left;
    for (const QString& id : after.storeIds) {
        if (!id.isEmpty() && !before.storeIds.contains(id))
            joined.append(id);
    }
    for (const QString& id : before.storeIds) {
        if (!id.isEmpty() && !after.storeIds.contains(id))
            left.append(id);
    }
    if (!joined.isEmpty())
        lines.append(u"加入门店："_s + storeNamesText(joined, storeNames));
    if (!left.isEmpty())
        lines.append(u"移出门店："_s + storeNamesText(left, storeNames));
    if (before.primaryStoreId != after.primaryStoreId) {
        lines.append(
            u"主门店：%1 -> %2"_s.arg(nameOr(storeNames, before.primaryStoreId, u"未设置"_s),
                                      nameOr(storeNames, after.primaryStoreId, u"未选择"_s)));
    }
    return lines;
}

// No previous organisation means a new employee, which always gets three lines. An edit that
// changes nothing of the organisation gets one note instead of an empty list.
QStringList saveScopeLines(const std::optional<Organisation>& before, const Organisation& after,
                           const QHash<QString, QString>& departmentNames,
                           const QHash<QString, QString>& storeNames) {
    if (!before) {
        const QString stores = storeNamesText(after.storeIds, storeNames);
        return {u"部门归属："_s + nameOr(departmentNames, after.departmentId, u"未选择"_s),
                u"门店成员关系："_s + (stores.isEmpty() ? u"未选择"_s : stores),
                u"主门店："_s + nameOr(storeNames, after.primaryStoreId, u"未选择"_s)};
    }
    const QStringList lines = organisationChangeLines(*before, after, departmentNames, storeNames);
    if (lines.isEmpty())
        return {u"本次仅保存基础资料、账号或角色信息，不调整部门归属和门店成员关系。"_s};
    return lines;
}

// A primary store still among the chosen stores is kept. Otherwise the first chosen store takes
// over, or none when nothing is chosen: chosen ["a","b"] with primary "c" gives "a".
QString primaryStoreAfter(const QStringList& chosen, const QString& primary) {
    if (chosen.contains(primary))
        return primary;
    return chosen.isEmpty() ? QString() : chosen.first();
}

// Entries are initialised in MoreMenuEntry member order: key, label, enabled, dividerBefore. At
// most one of open-account and reset-password appears. A root employee never gets enable or
// disable, and its admin and delete entries are listed but disabled. Only delete starts after a
// divider.
QList<MoreMenuEntry> moreMenuEntries(const EmployeeRights& rights, const Employee& employee) {
    QList<MoreMenuEntry> entries;
    const bool hasAccount = !employee.userId.isEmpty();
    if (!hasAccount && rights.openAccount)
        entries.append({u"open-account"_s, u"开通账号"_s});
    else if (hasAccount && rights.resetPassword)
        entries.append({u"reset-password"_s, u"重置密码"_s});
    if (hasAccount && !employee.isRoot && rights.accountUpdate) {
        if (accountStatusCode(employee) == u"disabled"_s)
            entries.append({u"enable-account"_s, u"启用账号"_s});
        else
            entries.append({u"disable-account"_s, u"停用账号"_s});
    }
    if (rights.accountUpdate) {
        if (isAdministrator(employee))
            entries.append({u"revoke-admin"_s, u"解除管理员"_s, !employee.isRoot});
        else
            entries.append({u"set-admin"_s, u"设置管理员"_s, !employee.isRoot});
    }
    if (rights.remove)
        entries.append({u"delete"_s, u"删除员工"_s, !employee.isRoot, true});
    return entries;
}

// Only exact emptiness is tested, since readEmployee already trimmed both values.
bool needsProfileCompletion(const Employee& employee) {
    return employee.idCard.isEmpty() || employee.phone.isEmpty();
}

}  // namespace xianyue::enterprise
