#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace xianyue::service {

struct PermissionEntry {
    QString code;
    QString label;
};

// A group of the catalogue: the role editor shows one block per group, and a group belongs
// to one menu path.
struct PermissionGroup {
    QString key;
    QString label;
    QString menu;
    QList<PermissionEntry> permissions;
};

struct MenuEntry {
    QString path;
    QString label;
};

// The permission catalogue and the menu paths, in display order.
const QList<PermissionGroup>& permissionGroups();
const QList<MenuEntry>& menuEntries();

QStringList allPermissionCodes();
QStringList allMenuPaths();
bool isKnownPermission(const QString& code);
// The codes of whole groups, in catalogue order.
QStringList permissionsOfGroups(const QStringList& groupKeys);
// The menu paths of every group in which `codes` hold at least one permission, in menu order;
// the workbench menu is always included.
QStringList menusForPermissions(const QStringList& codes);

}  // namespace xianyue::service
