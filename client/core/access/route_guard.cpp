#include "client/core/access/route_guard.h"

#include "client/core/access/navigation_menu.h"
#include "client/core/access/roles.h"
#include "client/core/access/route_access.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {
namespace {

// Guard redirects always end on an open page or an allowed fallback; the bound only protects
// against a route table that redirects in a circle.
constexpr int kMaxGuardRedirects = 8;

bool isMainWorkbenchName(QStringView name) {
    return name == u"workbench" || name == u"workbench-store" || name == u"workbench-finance" ||
           name == u"workbench-admin";
}

GuardDecision allow() {
    return {};
}

GuardDecision redirectTo(const QString& path) {
    return {GuardDecision::Action::Redirect, path, false};
}

}  // namespace

QString landingRoute(const CurrentUser& user, const QStringList& fallbackCodes) {
    const QString home = homeRoute(user);
    if (canOpenRoute(user, home, fallbackCodes)) {
        return home;
    }
    // Another user's workbench is no landing place: the guard would send the user home again.
    for (const QString& route : menuRoutes(navigationMenuFor(user, fallbackCodes))) {
        if (!route.isEmpty() && !isWorkbenchPath(route)) {
            return route;
        }
    }
    return home;
}

GuardDecision guardNavigation(const ResolvedRoute& target, const NavigationContext& context) {
    const RouteEntry& route = target.route;

    // Dialog windows check their own data.
    if (isDialogRouteName(route.name)) {
        return allow();
    }
    if (route.kind == RouteKind::Login && target.known) {
        return context.authenticated ? redirectTo(landingRoute(context.user, context.fallbackCodes))
                                     : allow();
    }
    if (!context.authenticated) {
        return redirectTo(u"/"_s);
    }

    const CurrentUser& user = context.user;
    const QString home = homeRoute(user);
    const QString landing = landingRoute(user, context.fallbackCodes);
    const QString normalized = normalizeRoutePath(route.path);

    // Each user has exactly one workbench.
    if (workbenchPaths().contains(normalized) && normalized != home) {
        return redirectTo(landing);
    }
    // A refused page lands on the landing route, unless it is the landing route itself: then the
    // user may open nothing at all and bouncing would never end.
    if (!canOpenRoute(user, normalized, context.fallbackCodes) && normalized != landing) {
        return redirectTo(landing);
    }
    if (isMainWorkbenchName(route.name) && route.path != home) {
        return redirectTo(landing);
    }
    // An address the table does not know would show an empty page; the main window lands instead.
    if (!target.known && !context.dialogWindow && normalized != landing) {
        return redirectTo(landing);
    }

    GuardDecision decision = allow();
    decision.loadOrdersFirst = route.name == u"orders" || route.name == u"frame-orders";
    return decision;
}

NavigationPlan planNavigation(const RouteTable& table, const RouteLocation& location,
                              const NavigationContext& context) {
    NavigationPlan plan;
    plan.target = table.resolve(location);
    for (int hop = 0; hop < kMaxGuardRedirects; ++hop) {
        const GuardDecision decision = guardNavigation(plan.target, context);
        if (decision.action == GuardDecision::Action::Allow) {
            plan.loadOrdersFirst = decision.loadOrdersFirst;
            return plan;
        }
        plan.target = table.resolve({decision.redirectPath, {}});
    }
    return plan;
}

}  // namespace xianyue::core
