/*
 * Answers permission checks: root users pass everything, and others are matched exactly against
 * their own codes or, when they hold none, against the fallback list.
 */
#include "client/core/access/permissions.h"

#include "client/core/access/roles.h"

#include <algorithm>

namespace xianyue::core {

QStringList effectivePermissionCodes(const CurrentUser& user, const QStringList& fallbackCodes) {
    // Any non-empty own list ignores the fallback entirely.
    return user.permission_codes.isEmpty() ? fallbackCodes : user.permission_codes;
}

bool hasPermission(const CurrentUser& user, const QString& code, const QStringList& fallbackCodes) {
    if (isRootUser(user)) {
        return true;
    }
    return effectivePermissionCodes(user, fallbackCodes).contains(code);
}

bool hasAnyPermission(const CurrentUser& user, const QStringList& codes,
                      const QStringList& fallbackCodes) {
    // An empty `codes` list gives false, even for a root user.
    return std::any_of(codes.cbegin(), codes.cend(), [&](const QString& code) {
        return hasPermission(user, code, fallbackCodes);
    });
}

}  // namespace xianyue::core
