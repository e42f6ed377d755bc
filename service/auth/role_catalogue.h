#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace xianyue::service {

// A role the service ships with; each user of the demo holds one.
struct BuiltInRole {
    QString code;
    QString name;
    QString description;
    QStringList permissions;
    QStringList menus;
};

// `admin`, `store_manager`, `staff`, `finance` and `planner`, with the codes of their job.
const QList<BuiltInRole>& builtInRoles();

}  // namespace xianyue::service
