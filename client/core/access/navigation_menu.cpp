/*
 * Builds the side-bar menu from one fixed table, trims it to what a user may open, and relabels it
 * for store managers. navigationMenuFor copies each leaf section the user may open and each
 * section that keeps at least one openable child, then applyRoleLabels rewrites labels on that
 * copy, so the shared table keeps its defaults. The remaining functions read a menu against the
 * current path: menuRoutes flattens it, isMenuRouteActive and isSectionCurrent match routes, and
 * sectionLabelForRoute returns the first current section's label. workbenchReplacement decides
 * when the shell should swap a shown workbench for the landing route.
 */
#include "client/core/access/navigation_menu.h"

#include "client/core/access/roles.h"
#include "client/core/access/route_access.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {
namespace {

// Besides its exact match, this route counts as active on every path in workbenchPaths().
constexpr QStringView kWorkbenchRoute = u"/workbench";
// Sections are found by this default label text, so after one pass of applyRoleLabels the renamed
// section no longer matches it.
constexpr QStringView kEnterpriseSection = u"企业管理";

// Root wins over the role code: a root user with a store_manager code keeps the head-office
// labels. The code is normalized, so "Store_Manager " also matches.
bool seesStoreManagerLabels(const CurrentUser& user) {
    return !isRootUser(user) && normalizeRoleCode(user.role_code) == u"store_manager";
}

// Only the employees and stores leaves get store-scoped labels; every other leaf gets its own
// label back, which lets the caller assign to every child.
QString storeManagerLeafLabel(const MenuLeaf& leaf) {
    if (leaf.route == u"/enterprise/employees") {
        return u"本店团队"_s;
    }
    if (leaf.route == u"/enterprise/stores") {
        return u"本店资料与经营"_s;
    }
    return leaf.label;
}

// The enterprise section is renamed for every user, to one of two labels by role; the later
// renames run only for store managers.
void applyRoleLabels(QList<MenuSection>& menu, const CurrentUser& user) {
    const bool storeManager = seesStoreManagerLabels(user);
    for (MenuSection& section : menu) {
        if (section.label == kEnterpriseSection) {
            section.label = storeManager ? u"本店管理"_s : u"总部组织管理"_s;
        }
        if (!storeManager) {
            continue;
        }
        // The workbench entry is a leaf section rather than a child, so it is matched here and not
        // through storeManagerLeafLabel.
        if (section.isLeaf() && section.route == kWorkbenchRoute) {
            section.label = u"本店工作台"_s;
        }
        for (MenuLeaf& leaf : section.children) {
            leaf.label = storeManagerLeafLabel(leaf);
        }
    }
}

}  // namespace

// Created on first call and returned by reference, so all callers share one list. Entries with a
// route and no children are leaf sections; entries with an empty route open over their children.
const QList<MenuSection>& navigationMenu() {
    static const QList<MenuSection> menu{
        {u"工作台"_s, u"/workbench"_s, {}},
        {u"消息通知"_s, u"/messages"_s, {}},
        {u"客户中心"_s,
         {},
         {
             {u"客户列表"_s, u"/customers"_s},
             {u"意向客户"_s, u"/customer-leads"_s},
             {u"公海"_s, u"/customer-pool"_s},
             {u"礼品优惠券"_s, u"/customer-coupons"_s},
         }},
        {u"会销活动"_s,
         {},
         {
             {u"活动列表"_s, u"/marketing/activities"_s},
             {u"优品客户"_s, u"/marketing/premium-customers"_s},
         }},
        {u"旅游业务"_s,
         {},
         {
             {u"旅游线路"_s, u"/tour/products"_s},
             {u"团期计划"_s, u"/tour/departures"_s},
             {u"散客计划"_s, u"/scattered-tour-plans"_s},
             {u"供应商管理"_s, u"/ground-agents"_s},
         }},
        {u"商品进销存"_s,
         {},
         {
             {u"商品入库"_s, u"/goods/purchases"_s},
             {u"商品管理"_s, u"/goods/products"_s},
             {u"商品供应商"_s, u"/goods/suppliers"_s},
             {u"库存台账"_s, u"/goods/inventory"_s},
             {u"盘点调整"_s, u"/goods/stocktakes"_s},
         }},
        {u"订单管理"_s,
         {},
         {
             {u"旅游订单"_s, u"/orders"_s},
             {u"商品订单"_s, u"/goods/orders"_s},
         }},
        {u"财务中心"_s,
         {},
         {
             {u"收支明细"_s, u"/finance/records"_s},
             {u"回款计划"_s, u"/finance/payment-plans"_s},
             {u"收款账户"_s, u"/finance/receiving-accounts"_s},
             {u"支付配置"_s, u"/finance/payment-configurations"_s},
             {u"微信商户开通"_s, u"/finance/wechat-merchant"_s},
             {u"应付管理"_s, u"/finance/payables"_s},
             {u"对账中心"_s, u"/finance/reconciliation"_s},
             {u"发票管理"_s, u"/finance/invoices"_s},
             {u"薪资管理"_s, u"/finance/salaries"_s},
             {u"订单经营统计"_s, u"/finance/operating-report"_s},
         }},
        {u"办公管理"_s,
         {},
         {
             {u"考勤管理"_s, u"/office/attendance"_s},
             {u"请假配额"_s, u"/office/leave-quotas"_s},
             {u"工作报表"_s, u"/office/reports"_s},
             {u"审批管理"_s, u"/office/approvals"_s},
         }},
        {u"企业管理"_s,
         {},
         {
             {u"员工管理"_s, u"/enterprise/employees"_s},
             {u"门店管理"_s, u"/enterprise/stores"_s},
             {u"角色权限"_s, u"/enterprise/roles"_s},
             {u"部门管理"_s, u"/enterprise/departments"_s},
             {u"企业设置"_s, u"/enterprise/settings"_s},
             {u"订阅账单"_s, u"/enterprise/subscription"_s},
             {u"支持工单"_s, u"/enterprise/tickets"_s},
             {u"操作日志"_s, u"/enterprise/logs"_s},
         }},
    };
    return menu;
}

// Example: a user holding customer.view but none of the other customer-center codes keeps that
// section with the customer list child alone; a section left with no permitted child is dropped
// entirely.
QList<MenuSection> navigationMenuFor(const CurrentUser& user, const QStringList& fallbackCodes) {
    QList<MenuSection> visible;
    for (const MenuSection& section : navigationMenu()) {
        if (section.isLeaf()) {
            if (canOpenRoute(user, section.route, fallbackCodes)) {
                visible.append(section);
            }
            continue;
        }
        // The copy starts with no children, so isLeaf() stays false only if a permitted child is
        // appended below.
        MenuSection kept{section.label, section.route, {}};
        for (const MenuLeaf& leaf : section.children) {
            if (canOpenRoute(user, leaf.route, fallbackCodes)) {
                kept.children.append(leaf);
            }
        }
        if (!kept.children.isEmpty()) {
            visible.append(kept);
        }
    }
    // Labels are applied after filtering, so only entries the user can see are renamed; an empty
    // result passes through unchanged.
    applyRoleLabels(visible, user);
    return visible;
}

// Only leaf sections add their own route, so the empty route of a parent section never appears;
// for a leaf the child loop below is empty.
QStringList menuRoutes(const QList<MenuSection>& menu) {
    QStringList routes;
    for (const MenuSection& section : menu) {
        if (section.isLeaf()) {
            routes.append(section.route);
        }
        for (const MenuLeaf& leaf : section.children) {
            routes.append(leaf.route);
        }
    }
    return routes;
}

// An empty route is never active, even when the current path is empty too. The current path is
// compared as given, not normalized, so "/frame/workbench" matches nothing here.
bool isMenuRouteActive(QStringView route, QStringView currentPath) {
    if (route.isEmpty()) {
        return false;
    }
    if (route == currentPath) {
        return true;
    }
    return route == kWorkbenchRoute && workbenchPaths().contains(currentPath);
}

// A parent section's own route is ignored; only its children decide.
bool isSectionCurrent(const MenuSection& section, QStringView currentPath) {
    if (section.isLeaf()) {
        return isMenuRouteActive(section.route, currentPath);
    }
    for (const MenuLeaf& leaf : section.children) {
        if (isMenuRouteActive(leaf.route, currentPath)) {
            return true;
        }
    }
    return false;
}

// The first current section in menu order wins; the empty result is what
// NavigationMenuState::followRoute reads as nothing to open.
QString sectionLabelForRoute(const QList<MenuSection>& menu, QStringView currentPath) {
    for (const MenuSection& section : menu) {
        if (isSectionCurrent(section, currentPath)) {
            return section.label;
        }
    }
    return {};
}

QString missingRouteWarning(QStringView label) {
    return label.toString() + u"尚未配置访问路径"_s;
}

// Empty in three cases: no landing route, already on it, or the current path is not one of the
// workbench paths. Example: "/workbench" with landing "/workbench/store" gives "/workbench/store";
// "/customers" gives empty.
QString workbenchReplacement(QStringView currentPath, QStringView landingRoute) {
    if (landingRoute.isEmpty() || currentPath == landingRoute ||
        !workbenchPaths().contains(currentPath)) {
        return {};
    }
    return landingRoute.toString();
}

}  // namespace xianyue::core
