#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace xianyue::core {

// A service menu path (the vocabulary of a user's menu_codes and of a role's menus). These are
// the service's paths, not route paths; only goods routes use the same text.
struct MenuCode {
    QString path;
    QString label;
};

struct PermissionInfo {
    QString code;
    QString label;
};

// One group of the permission catalogue, as the role editor shows it.
struct PermissionGroup {
    QString key;
    QString label;
    QString menu;  // the menu code the group belongs to
    QList<PermissionInfo> permissions;

    // The group's first code ending in ".view" (empty when it has none).
    QString viewPermission() const;
};

// The service's menu codes in their fixed order.
const QList<MenuCode>& menuCodes();

// The permission catalogue in its fixed order.
const QList<PermissionGroup>& permissionCatalogue();

const PermissionGroup* findPermissionGroup(QStringView key);

// Every permission code of the catalogue, in catalogue order.
QStringList allPermissionCodes();

// The label of a code within its group (empty for an unknown code).
QString permissionLabel(QStringView code);

}  // namespace xianyue::core
