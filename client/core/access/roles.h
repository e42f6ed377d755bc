#pragma once

#include "client/core/access/current_user.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace xianyue::core {

// A built-in role. The service may hand out other codes; those are custom roles.
struct RoleInfo {
    QString code;
    QString label;
    QString description;
};

// The built-in roles in their fixed order.
const QList<RoleInfo>& roleCatalogue();

// Role codes are compared trimmed and lower-cased ("Admin " is "admin").
QString normalizeRoleCode(QStringView code);
bool sameRoleCode(QStringView a, QStringView b);

// The built-in role for a code, or nullptr for a custom role.
const RoleInfo* findRole(QStringView code);

// Label shown for a role: the built-in label of its code, else the name the service gave
// (trimmed), else "自定义角色".
QString roleDisplayLabel(QStringView code, QStringView serviceName);

// Root users (the flag, or the admin role) pass every permission check.
bool isRootUser(const CurrentUser& user);

// The one workbench each user lands on.
QString homeRoute(const CurrentUser& user);

}  // namespace xianyue::core
