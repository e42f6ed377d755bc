/*
 * Derives what an account may do from its role record and builds the JSON user object returned by
 * login, users/current and the profile endpoints. userObject looks up the role, store and first
 * enterprise record, then calls grantsOf. The same permission and menu arrays appear both at the
 * top level and inside role_data.
 */
#include "service/auth/user_view.h"

#include "service/auth/permission_catalogue.h"
#include "service/auth/user_store.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Non-string entries are skipped, and a value that is not an array gives an empty list.
QStringList texts(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString()) {
            out.append(item.toString());
        }
    }
    return out;
}

}  // namespace

Grants grantsOf(const UserAccount& account, const std::optional<QJsonObject>& role) {
    Grants grants;
    if (role) {
        grants.roleCode = role->value(u"code"_s).toString();
        grants.roleName = role->value(u"name"_s).toString();
    }
    // Root comes either from the account flag or from a role code that reads "admin" after
    // trimming and lower-casing, so " Admin " counts.
    grants.isRoot = account.isRoot || grants.roleCode.trimmed().toLower() == u"admin"_s;
    if (grants.isRoot) {
        grants.permissions = allPermissionCodes();
        grants.menus = allMenuPaths();
    } else if (role && role->value(u"status"_s).toString() != u"inactive"_s) {
        grants.permissions = texts(role->value(u"permissions"_s));
        grants.menus = texts(role->value(u"menus"_s));
    }
    return grants;
}

QJsonObject userObject(const UserAccount& account, const RecordStore& records) {
    const std::optional<QJsonObject> role =
        account.roleId.isEmpty() ? std::nullopt
                                 : records.find(collection_names::roles(), account.roleId);
    const std::optional<QJsonObject> store =
        account.storeId.isEmpty() ? std::nullopt
                                  : records.find(collection_names::stores(), account.storeId);
    const QList<QJsonObject> enterprises = records.all(collection_names::enterprises());
    // value(0) gives an empty object when no enterprise exists, so both enterprise fields are
    // empty strings.
    const QJsonObject enterprise = enterprises.value(0);
    const Grants grants = grantsOf(account, role);
    const QJsonArray permissions = QJsonArray::fromStringList(grants.permissions);
    const QJsonArray menus = QJsonArray::fromStringList(grants.menus);

    // user_id and id both carry the user id, and real_name and employee_name both carry the real
    // name.
    return {
        {u"user_id"_s, account.userId},
        {u"id"_s, account.userId},
        {u"username"_s, account.username},
        {u"real_name"_s, account.realName},
        {u"employee_name"_s, account.realName},
        {u"employee_id"_s, account.employeeId},
        {u"phone"_s, account.phone},
        {u"avatar"_s, account.avatar},
        {u"status"_s, account.status},
        {u"role"_s, grants.roleCode},
        {u"role_id"_s, account.roleId},
        {u"role_name"_s, grants.roleName},
        {u"is_root"_s, grants.isRoot},
        {u"store_id"_s, account.storeId},
        {u"store_name"_s, store ? store->value(u"store_name"_s).toString() : QString()},
        {u"enterprise_id"_s, enterprise.value(u"id"_s).toString()},
        {u"enterprise_name"_s, enterprise.value(u"name"_s).toString()},
        {u"permissions"_s, permissions},
        {u"menus"_s, menus},
        {u"role_data"_s, QJsonObject{{u"role_id"_s, account.roleId},
                                     {u"code"_s, grants.roleCode},
                                     {u"name"_s, grants.roleName},
                                     {u"permissions"_s, permissions},
                                     {u"menus"_s, menus}}},
    };
}

}  // namespace xianyue::service
