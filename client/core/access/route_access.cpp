/*
 * Decides whether a user may open a route. Paths are first normalized by dropping a leading
 * "/frame" segment, then looked up in two tables: most routes need one exact permission code, and
 * the coupon and payment-configuration routes need any one of several. canOpenRoute applies both
 * tables and, for goods routes, also requires the normalized path among the user's menu codes; a
 * route in neither table and outside goods is open to any user.
 */
#include "client/core/access/route_access.h"

#include "client/core/access/permissions.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {
namespace {

const QHash<QString, QString>& permissionCodeByRoute() {
    // Some codes guard more than one route: the four workbench paths share their code except the
    // store one, payables and reconciliation share one, and attendance also covers leave quotas.
    static const QHash<QString, QString> table{
        {u"/workbench"_s, u"dashboard.view"_s},
        {u"/workbench/store"_s, u"store.statistics.view"_s},
        {u"/workbench/finance"_s, u"dashboard.view"_s},
        {u"/workbench/admin"_s, u"dashboard.view"_s},
        {u"/messages"_s, u"message.view"_s},
        {u"/customers"_s, u"customer.view"_s},
        {u"/customer-leads"_s, u"intent_customer.view"_s},
        {u"/customer-pool"_s, u"customer_pool.view"_s},
        {u"/marketing/activities"_s, u"huixiao.view"_s},
        {u"/marketing/premium-customers"_s, u"premium_customer.view"_s},
        {u"/tour/products"_s, u"product.view"_s},
        {u"/tour/departures"_s, u"tour_departure.view"_s},
        {u"/scattered-tour-plans"_s, u"scattered_tour_plan.view"_s},
        {u"/ground-agents"_s, u"ground_agent.view"_s},
        {u"/goods/products"_s, u"goods.view"_s},
        {u"/goods/purchases"_s, u"goods.purchase.view"_s},
        {u"/goods/suppliers"_s, u"goods.supplier.view"_s},
        {u"/goods/inventory"_s, u"goods.inventory.view"_s},
        {u"/goods/stocktakes"_s, u"goods.inventory.adjust"_s},
        {u"/goods/orders"_s, u"goods_order.view"_s},
        {u"/orders"_s, u"order.view"_s},
        {u"/finance/records"_s, u"finance.view"_s},
        {u"/finance/payment-plans"_s, u"receivable_plan.view"_s},
        {u"/finance/receiving-accounts"_s, u"finance.receiving_account.view"_s},
        {u"/finance/wechat-merchant"_s, u"payment.merchant.view"_s},
        {u"/finance/payables"_s, u"finance.payable.view"_s},
        {u"/finance/reconciliation"_s, u"finance.payable.view"_s},
        {u"/finance/invoices"_s, u"invoice.view"_s},
        {u"/finance/salaries"_s, u"salary.view"_s},
        {u"/finance/operating-report"_s, u"finance.order_settlement.view"_s},
        {u"/office/attendance"_s, u"attendance.view"_s},
        {u"/office/leave-quotas"_s, u"attendance.view"_s},
        {u"/office/reports"_s, u"work_report.view"_s},
        {u"/office/approvals"_s, u"approval.view"_s},
        {u"/enterprise/employees"_s, u"employee.view"_s},
        {u"/enterprise/stores"_s, u"store.view"_s},
        {u"/enterprise/roles"_s, u"role.view"_s},
        {u"/enterprise/departments"_s, u"department.view"_s},
        {u"/enterprise/settings"_s, u"settings.view"_s},
        {u"/enterprise/subscription"_s, u"billing.view"_s},
        {u"/enterprise/tickets"_s, u"ticket.view"_s},
        {u"/enterprise/logs"_s, u"operation_log.view"_s},
    };
    return table;
}

const QHash<QString, QStringList>& anyOfCodesByRoute() {
    static const QHash<QString, QStringList> table{
        {u"/customer-coupons"_s, {u"coupon.view"_s, u"gift.view"_s, u"coupon_package.view"_s}},
        {u"/finance/payment-configurations"_s,
         {u"payment.channel.view"_s, u"payment.transaction.view"_s, u"payment.callback.view"_s}},
    };
    return table;
}

}  // namespace

QString normalizeRoutePath(QStringView path) {
    constexpr QStringView framePrefix = u"/frame";
    QStringView rest = path;
    // The prefix is stripped only as a whole segment: "/frame/customers" becomes "/customers" and
    // "/frame" becomes empty, while "/frames" is kept as it is.
    if (path.startsWith(framePrefix)) {
        const QStringView tail = path.mid(framePrefix.size());
        if (tail.isEmpty() || tail.startsWith(u'/')) {
            rest = tail;
        }
    }
    // An empty result, from "" or "/frame", stands for the plain workbench.
    return rest.isEmpty() ? u"/workbench"_s : rest.toString();
}

// A route missing from the table gives an empty code, which canOpenRoute reads as no single-code
// requirement.
QString routePermissionCode(QStringView path) {
    return permissionCodeByRoute().value(normalizeRoutePath(path));
}

QStringList routeAnyOfCodes(QStringView path) {
    return anyOfCodesByRoute().value(normalizeRoutePath(path));
}

// Normalized first, so "/frame/goods/orders" counts as a goods route.
bool isGoodsRoute(QStringView path) {
    return normalizeRoutePath(path).startsWith(u"/goods");
}

const QStringList& workbenchPaths() {
    static const QStringList paths{u"/workbench"_s, u"/workbench/store"_s, u"/workbench/finance"_s,
                                   u"/workbench/admin"_s};
    return paths;
}

// Normalized first, so "/frame/workbench/store" and the empty path both count as workbench paths.
bool isWorkbenchPath(QStringView path) {
    return workbenchPaths().contains(normalizeRoutePath(path));
}

// Each of the three checks can only refuse. Example: "/frame/goods/orders" becomes
// "/goods/orders", needs goods_order.view, and then needs "/goods/orders" in menu_codes.
bool canOpenRoute(const CurrentUser& user, QStringView path, const QStringList& fallbackCodes) {
    const QString normalized = normalizeRoutePath(path);
    const QString code = routePermissionCode(normalized);
    if (!code.isEmpty() && !hasPermission(user, code, fallbackCodes)) {
        return false;
    }
    const QStringList anyOf = routeAnyOfCodes(normalized);
    if (!anyOf.isEmpty() && !hasAnyPermission(user, anyOf, fallbackCodes)) {
        return false;
    }
    // menu_codes are read directly, with no fallback list and no root exemption, so a root user
    // also needs the goods path among its menu codes.
    if (isGoodsRoute(normalized) && !user.menu_codes.contains(normalized)) {
        return false;
    }
    return true;
}

}  // namespace xianyue::core
