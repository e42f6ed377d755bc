/*
 * Builds the ordered list of route entries (login, shell pages, their frame twins, redirects and
 * dialog routes) and answers look-ups by path, by name and by redirect-following resolution. The
 * constructor fixes the order: shell pages first, then frame pages, then dialogs. Because
 * findByPath returns the first match, that order decides which entry wins a shared path. resolve
 * normalises the path, follows Redirect entries through findByPath for a bounded number of hops,
 * and reports a path that is unmatched or still redirecting as unknown, with only its path set.
 * Dialog paths and names are built from two fixed prefixes, so isDialogRouteName can recognise a
 * dialog by its name alone.
 */
#include "client/core/access/route_table.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {
namespace {

constexpr QStringView kDialogPathPrefix = u"/desktop-dialog/";
constexpr QStringView kDialogNamePrefix = u"desktop-dialog-";
// Redirects point at pages, never at other redirects; the bound only stops a bad table.
constexpr int kMaxRedirects = 8;

// Prefixes "/frame" without adding a separator, so "/customers" gives "/frame/customers" and the
// input is expected to start with "/".
QString framePathOf(const QString& path) {
    return u"/frame"_s + path;
}

// Chops every trailing "/" but keeps a lone root: "/customers//" becomes "/customers", "/" stays
// "/", and an empty view also becomes "/", so empty input matches the login route.
QString withoutTrailingSlash(QStringView path) {
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path.isEmpty() ? u"/"_s : path.toString();
}

// Common shape for the fixed pages, module pages and later pages before they become shell and
// frame entries; an empty framePath is filled in by the constructor, and moduleKey is set only for
// module pages.
struct PageRouteSource {
    QString path;
    QString name;
    QString title;
    QString framePath;
    QString moduleKey;
};

}  // namespace

// A function-local static, built on first call and shared afterwards; the constructor turns each
// element into one Dialog entry, in this order.
const QList<DialogRoute>& dialogRoutes() {
    static const QList<DialogRoute> routes{
        {u"customer-detail"_s, u"客户详情"_s},
        {u"customer-secondary"_s, u"客户操作"_s},
        {u"activity-invitations"_s, u"添加邀约"_s},
        {u"activity-temporary-invitation"_s, u"临时邀约"_s},
        {u"activity-invitation-edit"_s, u"修改计划参加时间"_s},
        {u"order-create"_s, u"创建订单"_s},
        {u"order-batch-create"_s, u"批量下单"_s},
        {u"order-refund"_s, u"发起退款申请"_s},
        {u"order-payment-qr"_s, u"线上二维码收款"_s},
        {u"settlement-revision"_s, u"创建结算修订"_s},
        {u"ground-agent-form"_s, u"供应商资料"_s},
        {u"goods-supplier-form"_s, u"商品供应商资料"_s},
        {u"subscription-payment"_s, u"订阅支付"_s},
        {u"ticket-detail"_s, u"工单详情"_s},
        {u"account-settings"_s, u"账号设置"_s},
        {u"action"_s, u"操作弹窗"_s},
        {u"goods"_s, u"商品进销存"_s},
        {u"payment-integration"_s, u"支付接入配置"_s},
        {u"payment-callback-url"_s, u"账户专属回调地址"_s},
        {u"intent-customer-form"_s, u"登记意向客户"_s},
        {u"intent-customer-detail"_s, u"意向客户详情"_s},
        {u"intent-customer-order"_s, u"创建订单"_s},
        {u"module-detail"_s, u"业务详情"_s},
        {u"office-approval"_s, u"审批管理"_s},
        {u"attendance-settings"_s, u"考勤设置"_s},
        {u"leave-quota"_s, u"请假配额"_s},
        {u"finance-detail"_s, u""_s},
        {u"finance-create"_s, u""_s},
        {u"finance-action"_s, u""_s},
        {u"finance-order-correction"_s, u""_s},
        {u"merchant-sensitive-access"_s, u"敏感资料二次确认"_s},
        {u"role-form"_s, u"角色权限"_s},
        {u"tour-product"_s, u"旅游线路"_s},
        {u"tour-departure"_s, u"团期计划"_s},
        {u"tour-departure-secondary"_s, u"团期资源编辑"_s},
        {u"tour-cost-claim"_s, u"成本报账"_s},
        {u"product-base-cost"_s, u"线路基础成本"_s},
        {u"scattered-tour-plan"_s, u"散客计划"_s},
        {u"scattered-tour-cost-claim"_s, u"散客成本报账"_s},
        {u"employee-import"_s, u"导入员工"_s},
        {u"confirmation"_s, u"确认操作"_s},
    };
    return routes;
}

// For kind "order-create" this gives "/desktop-dialog/order-create"; the kind is appended as is,
// without encoding.
QString dialogRoutePath(QStringView kind) {
    return kDialogPathPrefix.toString().append(kind);
}

// For the same kind this gives "desktop-dialog-order-create"; guardNavigation lets any name with
// this prefix through via isDialogRouteName.
QString dialogRouteName(QStringView kind) {
    return kDialogNamePrefix.toString().append(kind);
}

bool isDialogRouteName(QStringView name) {
    return name.startsWith(kDialogNamePrefix);
}

QString documentTitle(QStringView routeTitle) {
    const QStringView title = routeTitle.isEmpty() ? QStringView(u"桌面端") : routeTitle;
    return u"弦岳智能管理系统 · "_s.append(title);
}

// Registration order is lookup precedence, because findByPath and findByName both return the first
// matching entry.
RouteTable::RouteTable(const QList<ModuleRoute>& modules) {
    add({u"/"_s, u"login"_s, u"登录"_s, RouteKind::Login});

    // Pages that exist in two forms: inside the shell and bare under "/frame".
    QList<PageRouteSource> pages{
        {u"/workbench"_s, u"workbench"_s, u"员工工作台"_s},
        {u"/workbench/store"_s, u"workbench-store"_s, u"本店工作台"_s},
        {u"/workbench/finance"_s, u"workbench-finance"_s, u"财务工作台"_s},
        {u"/workbench/admin"_s, u"workbench-admin"_s, u"管理员工作台"_s},
        {u"/customers"_s, u"customers"_s, u"客户列表"_s},
        {u"/customer-pool"_s, u"customer-pool"_s, u"公海"_s},
    };
    // Module routes join the fixed pages so they get the same shell and frame pair; a module
    // without a key or without a route is skipped, since the key becomes the route name.
    for (const ModuleRoute& module : modules) {
        // The old resources module only survives as a redirect to the ground agents.
        if (module.key == u"tour-resources" || module.key.isEmpty() || module.route.isEmpty()) {
            continue;
        }
        // A module's name and moduleKey are both its key; a frame path the module supplies is
        // kept, and an empty one is filled below.
        pages.append({module.route, module.key, module.title, module.framePath, module.key});
    }
    // These come after the module pages and carry no module key; since the first entry of a path
    // wins, a module using one of these paths would be found instead.
    const QList<PageRouteSource> laterPages{
        {u"/finance/operating-report"_s, u"finance-operating-report"_s, u"订单经营统计"_s},
        {u"/office/leave-quotas"_s, u"office-leave-quotas"_s, u"请假配额"_s},
        {u"/finance/payment-configurations"_s, u"payment-configurations"_s, u"支付配置"_s},
    };
    // Frame paths are filled before either add loop so a shell entry and its frame twin agree:
    // "/customers" with no given frame path gets "/frame/customers" in both.
    for (PageRouteSource& page : pages) {
        if (page.framePath.isEmpty()) {
            page.framePath = framePathOf(page.path);
        }
    }

    for (const PageRouteSource& page : pages) {
        add({page.path, page.name, page.title, RouteKind::ShellPage, page.framePath,
             page.moduleKey});
    }
    // Takes the place of the skipped tour-resources module, so its old address resolves to the
    // ground agents page.
    addRedirect(u"/tour/resources"_s, u"tour-resources-legacy"_s, u"/ground-agents"_s);
    for (const PageRouteSource& page : laterPages) {
        add({page.path, page.name, page.title, RouteKind::ShellPage, framePathOf(page.path)});
    }
    // A nameless redirect: findByName returns null for an empty name, so this entry can only be
    // reached by path.
    addRedirect(u"/customer-balance"_s, {}, u"/customers"_s);

    // Frame twins use the stored framePath, which differs from "/frame" plus the path when a
    // module supplied its own, and get a "frame-" name, e.g. "frame-orders", which the guard
    // checks by name.
    for (const PageRouteSource& page : pages) {
        add({page.framePath, u"frame-"_s + page.name, page.title, RouteKind::FramePage,
             page.framePath, page.moduleKey});
    }
    addRedirect(u"/frame/tour/resources"_s, u"frame-tour-resources-legacy"_s,
                u"/frame/ground-agents"_s);
    for (const PageRouteSource& page : laterPages) {
        const QString framePath = framePathOf(page.path);
        add({framePath, u"frame-"_s + page.name, page.title, RouteKind::FramePage, framePath});
    }
    addRedirect(u"/frame/customer-balance"_s, {}, u"/frame/customers"_s);

    // Each dialog keeps its bare kind in dialogKind alongside the prefixed path and name.
    for (const DialogRoute& dialog : dialogRoutes()) {
        RouteEntry entry{dialogRoutePath(dialog.kind), dialogRouteName(dialog.kind), dialog.title,
                         RouteKind::Dialog};
        entry.dialogKind = dialog.kind;
        add(std::move(entry));
    }
}

// A redirect has no title; resolve reads only its path and redirectTo.
void RouteTable::addRedirect(const QString& path, const QString& name, const QString& target) {
    RouteEntry entry{path, name, {}, RouteKind::Redirect};
    entry.redirectTo = target;
    add(std::move(entry));
}

void RouteTable::add(RouteEntry entry) {
    m_routes.append(std::move(entry));
}

// A linear scan in registration order; only the wanted path is normalised, so "/customers/" finds
// the entry stored as "/customers".
const RouteEntry* RouteTable::findByPath(QStringView path) const {
    const QString wanted = withoutTrailingSlash(path);
    for (const RouteEntry& entry : m_routes) {
        if (entry.path == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

// An empty name returns null at once rather than matching the nameless redirects.
const RouteEntry* RouteTable::findByName(QStringView name) const {
    if (name.isEmpty()) {
        return nullptr;
    }
    for (const RouteEntry& entry : m_routes) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// The query is taken once from the location and kept whatever path the redirects lead to.
ResolvedRoute RouteTable::resolve(const RouteLocation& location) const {
    ResolvedRoute resolved;
    resolved.query = location.query;
    QString path = withoutTrailingSlash(location.path);
    // At most kMaxRedirects + 1 look-ups: "/customer-balance" finds a Redirect and moves to
    // "/customers", whose second look-up returns the shell page with known set.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const RouteEntry* entry = findByPath(path);
        // An unmatched path keeps only its normalised path and known stays false; the guard
        // redirects such a target in the main window.
        if (entry == nullptr) {
            resolved.route.path = path;
            return resolved;
        }
        if (entry->kind != RouteKind::Redirect) {
            resolved.route = *entry;
            resolved.known = true;
            return resolved;
        }
        // The target is used as stored; findByPath normalises it on the next hop.
        path = entry->redirectTo;
    }
    // Reached only when the hops run out; the route is reported unknown, with the last path
    // reached.
    resolved.route.path = path;
    return resolved;
}

}  // namespace xianyue::core
