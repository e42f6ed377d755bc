/*
 * Holds the built-in role catalogue and the rules that read a user's role code: codes are
 * normalized before each comparison, root status comes from the flag or the admin code, and the
 * home route follows from root status first.
 */
#include "client/core/access/roles.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {

const QList<RoleInfo>& roleCatalogue() {
    static const QList<RoleInfo> roles{
        {u"admin"_s, u"管理员"_s, u"拥有全部桌面端权限"_s},
        {u"store_manager"_s, u"店长"_s, u"管理所属门店的员工、客户与业务"_s},
        {u"staff"_s, u"员工"_s, u"处理日常客户、订单与办公业务"_s},
        {u"finance"_s, u"财务"_s, u"处理收支、对账与财务业务"_s},
        {u"planner"_s, u"计调"_s, u"处理线路、团期、资源与成本业务"_s},
    };
    return roles;
}

QString normalizeRoleCode(QStringView code) {
    // Trimmed before lower-casing; the catalogue codes are stored lower-case, so they compare
    // directly.
    return code.trimmed().toString().toLower();
}

bool sameRoleCode(QStringView a, QStringView b) {
    return normalizeRoleCode(a) == normalizeRoleCode(b);
}

const RoleInfo* findRole(QStringView code) {
    const QString normalized = normalizeRoleCode(code);
    for (const RoleInfo& role : roleCatalogue()) {
        if (role.code == normalized) {
            return &role;
        }
    }
    return nullptr;
}

QString roleDisplayLabel(QStringView code, QStringView serviceName) {
    if (const RoleInfo* role = findRole(code)) {
        return role->label;
    }
    const QStringView name = serviceName.trimmed();
    if (!name.isEmpty()) {
        return name.toString();
    }
    // Reached for a custom code whose service name is empty or only whitespace.
    return u"自定义角色"_s;
}

bool isRootUser(const CurrentUser& user) {
    return user.is_root || normalizeRoleCode(user.role_code) == u"admin";
}

QString homeRoute(const CurrentUser& user) {
    // Checked first, so a root user with a store_manager code still lands on the admin workbench;
    // unknown codes get the plain workbench.
    if (isRootUser(user)) {
        return u"/workbench/admin"_s;
    }
    const QString code = normalizeRoleCode(user.role_code);
    if (code == u"store_manager") {
        return u"/workbench/store"_s;
    }
    if (code == u"finance") {
        return u"/workbench/finance"_s;
    }
    return u"/workbench"_s;
}

}  // namespace xianyue::core
