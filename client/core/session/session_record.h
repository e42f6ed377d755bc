#pragma once

// The current user as JSON, both ways, and the persisted session record that carries it between
// restarts and into dialog windows.

#include "client/core/access/current_user.h"

#include <QJsonObject>
#include <QString>

namespace xianyue::core {

class LocalStorage;

// Every field of the user under its own name, code lists as arrays.
QJsonObject currentUserToJson(const CurrentUser& user);

// The user as the session record stores it: missing texts become empty, missing code lists
// empty lists.
CurrentUser currentUserFromRecord(const QJsonObject& record);

// Writes {"v":1,"token":...,"user":{...}} under the session key.
void writePersistedSession(LocalStorage& storage, const QString& token, const CurrentUser& user);
void deletePersistedSession(LocalStorage& storage);

}  // namespace xianyue::core
