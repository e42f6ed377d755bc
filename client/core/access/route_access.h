#pragma once

#include "client/core/access/current_user.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace xianyue::core {

// Frame routes ("/frame/customers") show the same page as their main route, so look-ups strip a
// leading "/frame" segment first; an empty result means the workbench.
QString normalizeRoutePath(QStringView path);

// The permission code a route needs (empty text when it needs none).
QString routePermissionCode(QStringView path);

// Routes that open with any one of several codes (empty list for all others).
QStringList routeAnyOfCodes(QStringView path);

// Goods routes additionally need their path among the user's menu codes.
bool isGoodsRoute(QStringView path);

// The four workbench paths; each user may only see its own.
const QStringList& workbenchPaths();
bool isWorkbenchPath(QStringView path);

// Whether the user may open the route: its code, its any-of codes and the goods menu rule.
// Used alike for menu entries and by the route guard, so what the menu offers always opens.
bool canOpenRoute(const CurrentUser& user, QStringView path, const QStringList& fallbackCodes = {});

}  // namespace xianyue::core
