#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::service {

struct UserAccount;
class RecordStore;

// What an account may do: from its role record, or everything for a root user.
struct Grants {
    QString roleCode;
    QString roleName;
    bool isRoot = false;
    QStringList permissions;
    QStringList menus;
};

Grants grantsOf(const UserAccount& account, const std::optional<QJsonObject>& role);

// The service's user object (login answer, users/current, profile answers).
QJsonObject userObject(const UserAccount& account, const RecordStore& records);

}  // namespace xianyue::service
