/*
 * Looks menu routes up in a fixed table of icon names. A leaf takes its own icon. A section takes
 * the area icon of its first mapped child. Any gap falls back to one default icon.
 */
#include "client/app/shell/menu_icons.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {
namespace {

// leaf is the icon the route's own button shows; area is the icon of the section that holds it. An
// empty area, as for the workbench and messages, marks a route that has no area.
struct RouteIcons {
    QString leaf;
    QString area;
};

// Built on first use as a function-local static and shared by both lookups. Keys match whole
// routes only, so "/orders/42" is not found and falls back to the default.
const QHash<QString, RouteIcons>& routeIcons() {
    static const QHash<QString, RouteIcons> icons{
        {u"/workbench"_s, {u"layout-dashboard"_s, {}}},
        {u"/messages"_s, {u"message-square"_s, {}}},

        {u"/customers"_s, {u"user"_s, u"users"_s}},
        {u"/customer-leads"_s, {u"trending-up"_s, u"users"_s}},
        {u"/customer-pool"_s, {u"inbox"_s, u"users"_s}},
        {u"/customer-coupons"_s, {u"crown"_s, u"users"_s}},

        {u"/marketing/activities"_s, {u"calendar"_s, u"star"_s}},
        {u"/marketing/premium-customers"_s, {u"star"_s, u"star"_s}},

        {u"/tour/products"_s, {u"map"_s, u"plane"_s}},
        {u"/tour/departures"_s, {u"calendar"_s, u"plane"_s}},
        {u"/scattered-tour-plans"_s, {u"users"_s, u"plane"_s}},
        {u"/ground-agents"_s, {u"building-2"_s, u"plane"_s}},

        {u"/goods/purchases"_s, {u"download"_s, u"shopping-bag"_s}},
        {u"/goods/products"_s, {u"shopping-bag"_s, u"shopping-bag"_s}},
        {u"/goods/suppliers"_s, {u"building-2"_s, u"shopping-bag"_s}},
        {u"/goods/inventory"_s, {u"inbox"_s, u"shopping-bag"_s}},
        {u"/goods/stocktakes"_s, {u"refresh-cw"_s, u"shopping-bag"_s}},

        {u"/orders"_s, {u"file-text"_s, u"file-text"_s}},
        {u"/goods/orders"_s, {u"shopping-bag"_s, u"file-text"_s}},

        {u"/finance/records"_s, {u"wallet"_s, u"wallet"_s}},
        {u"/finance/payment-plans"_s, {u"calendar"_s, u"wallet"_s}},
        {u"/finance/receiving-accounts"_s, {u"wallet"_s, u"wallet"_s}},
        {u"/finance/payment-configurations"_s, {u"settings"_s, u"wallet"_s}},
        {u"/finance/wechat-merchant"_s, {u"message-square"_s, u"wallet"_s}},
        {u"/finance/payables"_s, {u"upload"_s, u"wallet"_s}},
        {u"/finance/reconciliation"_s, {u"circle-check"_s, u"wallet"_s}},
        {u"/finance/invoices"_s, {u"file-text"_s, u"wallet"_s}},
        {u"/finance/salaries"_s, {u"users"_s, u"wallet"_s}},
        {u"/finance/operating-report"_s, {u"trending-up"_s, u"wallet"_s}},

        {u"/office/attendance"_s, {u"clock"_s, u"briefcase"_s}},
        {u"/office/leave-quotas"_s, {u"calendar"_s, u"briefcase"_s}},
        {u"/office/reports"_s, {u"file-text"_s, u"briefcase"_s}},
        {u"/office/approvals"_s, {u"circle-check"_s, u"briefcase"_s}},

        {u"/enterprise/employees"_s, {u"users"_s, u"building-2"_s}},
        {u"/enterprise/stores"_s, {u"building-2"_s, u"building-2"_s}},
        {u"/enterprise/roles"_s, {u"crown"_s, u"building-2"_s}},
        {u"/enterprise/departments"_s, {u"layout-dashboard"_s, u"building-2"_s}},
        {u"/enterprise/settings"_s, {u"settings"_s, u"building-2"_s}},
        {u"/enterprise/subscription"_s, {u"refresh-cw"_s, u"building-2"_s}},
        {u"/enterprise/tickets"_s, {u"info"_s, u"building-2"_s}},
        {u"/enterprise/logs"_s, {u"eye"_s, u"building-2"_s}},
    };
    return icons;
}

// For an entry nobody mapped: still an icon, so the menu's column of icons stays even.
const QString kDefaultIcon = u"ellipsis"_s;

}  // namespace

// Example: "/finance/invoices" gives "file-text"; "" or an unmapped route gives "ellipsis".
QString menuLeafIconName(const QString& route) {
    const auto it = routeIcons().constFind(route);
    return it == routeIcons().cend() || it->leaf.isEmpty() ? kDefaultIcon : it->leaf;
}

// A section that is itself a leaf uses the leaf lookup by its own route.
QString menuSectionIconName(const core::MenuSection& section) {
    if (section.isLeaf()) {
        return menuLeafIconName(section.route);
    }
    // Children are tried in menu order, and unmapped ones are skipped. For children "/unknown"
    // then "/goods/products", the result is "shopping-bag".
    for (const core::MenuLeaf& leaf : section.children) {
        const auto it = routeIcons().constFind(leaf.route);
        if (it != routeIcons().cend() && !it->area.isEmpty()) {
            return it->area;
        }
    }
    // Also reached for a section whose children list is empty.
    return kDefaultIcon;
}

}  // namespace xianyue::app
