#pragma once

#include "client/core/access/current_user.h"
#include "client/core/access/route_table.h"

#include <QString>
#include <QStringList>

namespace xianyue::core {

// What the guard knows about the window it runs in. The session restore (once per window) has
// already run; `authenticated` is its outcome.
struct NavigationContext {
    bool authenticated = false;
    CurrentUser user;
    // Codes used when the user record carries none: the main window passes the codes of the
    // user's role record, so the guard opens exactly what the menu offers.
    QStringList fallbackCodes;
    bool dialogWindow = false;
};

struct GuardDecision {
    enum class Action { Allow, Redirect };
    Action action = Action::Allow;
    QString redirectPath;  // Redirect only
    // Entering the order list waits for the order store's first load (a failure is only logged).
    bool loadOrdersFirst = false;

    bool operator==(const GuardDecision&) const = default;
};

// Where a user is sent when a route is refused or the login is done: the home workbench when the
// user may open it, else the first page (not a workbench) the user's menu offers, else the home
// workbench anyway (there is nothing else to show).
QString landingRoute(const CurrentUser& user, const QStringList& fallbackCodes = {});

// The guard run before every navigation, on a target already matched against the route table.
GuardDecision guardNavigation(const ResolvedRoute& target, const NavigationContext& context);

struct NavigationPlan {
    ResolvedRoute target;  // the route that ends up shown
    bool loadOrdersFirst = false;
};

// Resolves a location and applies the guard until it settles: the route to show.
NavigationPlan planNavigation(const RouteTable& table, const RouteLocation& location,
                              const NavigationContext& context);

}  // namespace xianyue::core
