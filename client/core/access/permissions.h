#pragma once

#include "client/core/access/current_user.h"

#include <QString>
#include <QStringList>

namespace xianyue::core {

// The codes a check consults: the user's own codes, or the fallback when the user record carries
// none (the main window passes the codes of the user's role record there).
QStringList effectivePermissionCodes(const CurrentUser& user, const QStringList& fallbackCodes);

// True for a root user, else when the effective codes contain `code` exactly.
bool hasPermission(const CurrentUser& user, const QString& code,
                   const QStringList& fallbackCodes = {});

// True when at least one of `codes` passes hasPermission().
bool hasAnyPermission(const CurrentUser& user, const QStringList& codes,
                      const QStringList& fallbackCodes = {});

}  // namespace xianyue::core
