#pragma once

#include <QString>
#include <QStringList>

namespace xianyue::core {

// The logged-in user as the session keeps and persists it. The empty user (all defaults) stands
// for "nobody": every text empty, not root, no codes.
struct CurrentUser {
    QString user_id;
    QString name;
    QString role;  // display label, see roleDisplayLabel()
    QString role_code;
    QString role_id;
    bool is_root = false;
    QString store;
    QString phone;
    QString avatar;
    QStringList permission_codes;
    QStringList menu_codes;

    bool operator==(const CurrentUser&) const = default;
};

}  // namespace xianyue::core
