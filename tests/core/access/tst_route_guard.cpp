/*
 * Tests for the route table built from the fixture modules, the guard that decides which page a
 * navigation may show, and the mapping from a resolved route to the page view to build.
 * RouteTable::resolve turns a path into a RouteEntry plus a known flag. planNavigation combines
 * that table with a NavigationContext to produce the final target and whether orders must load
 * first. The navigation test then guards each planned target again, so every plan must pass the
 * guard unchanged. selectPage picks a PageView, key, workbench type and layout flags from a
 * resolved entry.
 */
#include "access_fixtures.h"

#include "client/core/access/page_selection.h"
#include "client/core/access/route_guard.h"
#include "client/core/access/route_table.h"

#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::core;
using access_fixtures::makeUser;

class RouteGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolve_data();
    void resolve();
    void tableHasNoClashes();
    void documentTitles_data();
    void documentTitles();
    void navigation_data();
    void navigation();
    void redirectsKeepTheQueryGuardRedirectsDropIt();
    void pageSelection_data();
    void pageSelection();

private:
    // Built from access_fixtures::sampleModules for each test object and shared read-only by every
    // test slot.
    const RouteTable m_table{access_fixtures::sampleModules()};
};

// Columns are the requested path, the path and name of the entry it resolves to, that entry's
// frame path, and whether the address is recognised.
void RouteGuardTest::resolve_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolvedPath");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("framePath");
    QTest::addColumn<bool>("known");

    QTest::newRow("module page") << u"/messages"_s << u"/messages"_s << u"messages"_s
                                 << u"/frame/messages"_s << true;
    QTest::newRow("module frame page") << u"/frame/orders"_s << u"/frame/orders"_s
                                       << u"frame-orders"_s << u"/frame/orders"_s << true;
    // A redirect resolves straight to its destination. /tour/resources lands on /ground-agents
    // under the name tour-ground-agents.
    QTest::newRow("old resources address")
        << u"/tour/resources"_s << u"/ground-agents"_s << u"tour-ground-agents"_s
        << u"/frame/ground-agents"_s << true;
    // The frame form of the old address redirects to the frame form of the destination.
    QTest::newRow("old resources frame address")
        << u"/frame/tour/resources"_s << u"/frame/ground-agents"_s << u"frame-tour-ground-agents"_s
        << u"/frame/ground-agents"_s << true;
    QTest::newRow("customer balance") << u"/customer-balance"_s << u"/customers"_s << u"customers"_s
                                      << u"/frame/customers"_s << true;
    QTest::newRow("customer balance frame")
        << u"/frame/customer-balance"_s << u"/frame/customers"_s << u"frame-customers"_s
        << u"/frame/customers"_s << true;
    // A trailing slash is dropped before lookup, so /workbench/store/ and /workbench/store resolve
    // alike.
    QTest::newRow("trailing slash") << u"/workbench/store/"_s << u"/workbench/store"_s
                                    << u"workbench-store"_s << u"/frame/workbench/store"_s << true;
    // An empty path resolves to / with the login name and no frame path.
    QTest::newRow("empty path is the login")
        << QString() << u"/"_s << u"login"_s << QString() << true;
    QTest::newRow("fixed frame page")
        << u"/frame/office/leave-quotas"_s << u"/frame/office/leave-quotas"_s
        << u"frame-office-leave-quotas"_s << u"/frame/office/leave-quotas"_s << true;
    // Dialog routes are known but have no frame path.
    QTest::newRow("dialog route") << u"/desktop-dialog/order-create"_s
                                  << u"/desktop-dialog/order-create"_s
                                  << u"desktop-dialog-order-create"_s << QString() << true;
    // An unknown dialog kind keeps its path but comes back with no name and known set to false,
    // just like any unknown address.
    QTest::newRow("unknown dialog kind")
        << u"/desktop-dialog/nothing"_s << u"/desktop-dialog/nothing"_s << QString() << QString()
        << false;
    QTest::newRow("unknown address")
        << u"/nowhere"_s << u"/nowhere"_s << QString() << QString() << false;
}

void RouteGuardTest::resolve() {
    QFETCH(QString, path);
    QFETCH(QString, resolvedPath);
    QFETCH(QString, name);
    QFETCH(QString, framePath);
    QFETCH(bool, known);
    // The braced argument pairs the path with an empty query.
    const ResolvedRoute resolved = m_table.resolve({path, {}});
    QCOMPARE(resolved.route.path, resolvedPath);
    QCOMPARE(resolved.route.name, name);
    QCOMPARE(resolved.route.framePath, framePath);
    QCOMPARE(resolved.known, known);
}

void RouteGuardTest::tableHasNoClashes() {
    QSet<QString> paths;
    QSet<QString> names;
    for (const RouteEntry& route : m_table.routes()) {
        // Each path must be unique. Each non-empty name must also be unique, while unnamed entries
        // are exempt from the name check.
        QVERIFY2(!paths.contains(route.path), qPrintable(route.path));
        paths.insert(route.path);
        if (!route.name.isEmpty()) {
            QVERIFY2(!names.contains(route.name), qPrintable(route.name));
            names.insert(route.name);
        }
    }
    // The resources module has no page of its own, only the redirect.
    QVERIFY(m_table.findByName(u"tour-resources") == nullptr);
    QVERIFY(m_table.findByName(u"frame-tour-resources") == nullptr);
    // The result is dereferenced directly, so the fixture table must contain this redirect entry.
    QCOMPARE(m_table.findByName(u"tour-resources-legacy")->kind, RouteKind::Redirect);
}

void RouteGuardTest::documentTitles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    // documentTitle joins a fixed system name and the route title with " · ".
    QTest::newRow("shell page") << u"customers"_s << u"弦岳智能管理系统 · 客户列表"_s;
    QTest::newRow("module frame page") << u"frame-messages"_s << u"弦岳智能管理系统 · 消息通知"_s;
    QTest::newRow("workbench") << u"workbench-finance"_s << u"弦岳智能管理系统 · 财务工作台"_s;
    QTest::newRow("dialog route") << u"desktop-dialog-confirmation"_s
                                  << u"弦岳智能管理系统 · 确认操作"_s;
    // A route with no title of its own gets a generic suffix instead.
    QTest::newRow("dialog route without title")
        << u"desktop-dialog-finance-detail"_s << u"弦岳智能管理系统 · 桌面端"_s;
}

void RouteGuardTest::documentTitles() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    const RouteEntry* route = m_table.findByName(name);
    QVERIFY(route != nullptr);
    QCOMPARE(documentTitle(route->title), title);
}

// Columns describe the requested path, the login state, the user (role, root, codes, menus), the
// role-record fallback codes, whether a dialog window is navigating, the path finally shown, and
// whether orders load first.
void RouteGuardTest::navigation_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("authenticated");
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("fallback");
    QTest::addColumn<bool>("dialogWindow");
    QTest::addColumn<QString>("shownPath");
    QTest::addColumn<bool>("loadOrdersFirst");

    const QStringList none;
    const QStringList workbenchAndCustomers{u"dashboard.view"_s, u"customer.view"_s};

    // While logged out, every main-window path ends on the login route /.
    QTest::newRow("login while logged out") << u"/"_s << false << QString() << false << none << none
                                            << none << false << u"/"_s << false;
    QTest::newRow("page while logged out") << u"/customers"_s << false << QString() << false << none
                                           << none << none << false << u"/"_s << false;
    // A dialog route opened in a dialog window is shown even while logged out.
    QTest::newRow("dialog route while logged out")
        << u"/desktop-dialog/order-create"_s << false << QString() << false << none << none << none
        << true << u"/desktop-dialog/order-create"_s << false;
    // A logged-in user asking for the login route goes to the workbench for their role.
    QTest::newRow("login while logged in") << u"/"_s << true << u"admin"_s << false << none << none
                                           << none << false << u"/workbench/admin"_s << false;
    QTest::newRow("store manager on the employee workbench")
        << u"/workbench"_s << true << u"store_manager"_s << false
        << QStringList{u"dashboard.view"_s, u"store.statistics.view"_s} << none << none << false
        << u"/workbench/store"_s << false;
    // A typed workbench that belongs to another role is replaced by the user's own workbench.
    QTest::newRow("administrator typing the finance workbench")
        << u"/workbench/finance"_s << true << u"admin"_s << false << none << none << none << false
        << u"/workbench/admin"_s << false;
    // Another role's workbench opened as a frame page falls back to the plain /workbench, not to a
    // frame path.
    QTest::newRow("another workbench as a frame page")
        << u"/frame/workbench/admin"_s << true << u"staff"_s << false << workbenchAndCustomers
        << none << none << false << u"/workbench"_s << false;
    QTest::newRow("frame page with its code")
        << u"/frame/customers"_s << true << u"staff"_s << false << workbenchAndCustomers << none
        << none << false << u"/frame/customers"_s << false;
    // A frame page without its permission code falls back to /workbench.
    QTest::newRow("frame page without its code")
        << u"/frame/customers"_s << true << u"staff"_s << false << QStringList{u"dashboard.view"_s}
        << none << none << false << u"/workbench"_s << false;
    QTest::newRow("coupons with only gift.view")
        << u"/customer-coupons"_s << true << u"staff"_s << false
        << QStringList{u"dashboard.view"_s, u"gift.view"_s} << none << none << false
        << u"/customer-coupons"_s << false;
    QTest::newRow("old resources address, allowed")
        << u"/tour/resources"_s << true << u"planner"_s << false
        << QStringList{u"dashboard.view"_s, u"ground_agent.view"_s} << none << none << false
        << u"/ground-agents"_s << false;
    QTest::newRow("old resources address, refused")
        << u"/tour/resources"_s << true << u"planner"_s << false << QStringList{u"dashboard.view"_s}
        << none << none << false << u"/workbench"_s << false;
    // Root with no goods menu path lands on the admin workbench, even though the role code is
    // staff.
    QTest::newRow("goods page, root without the menu")
        << u"/goods/products"_s << true << u"staff"_s << true << none << none << none << false
        << u"/workbench/admin"_s << false;
    QTest::newRow("goods page, root with the menu")
        << u"/goods/products"_s << true << u"staff"_s << true << none
        << QStringList{u"/goods/products"_s} << none << false << u"/goods/products"_s << false;
    // A goods page needs both its code and its own menu path. A code plus a different goods menu
    // path is refused.
    QTest::newRow("goods page, code but no menu")
        << u"/frame/goods/orders"_s << true << u"staff"_s << false
        << QStringList{u"dashboard.view"_s, u"goods_order.view"_s}
        << QStringList{u"/goods/products"_s} << none << false << u"/workbench"_s << false;
    QTest::newRow("empty codes use the role record")
        << u"/customers"_s << true << u"staff"_s << false << none << none << workbenchAndCustomers
        << false << u"/customers"_s << false;
    // The user's own codes replace the fallback list, so customer.view in the role record does not
    // open /customers here.
    QTest::newRow("own codes shadow the role record")
        << u"/customers"_s << true << u"staff"_s << false << QStringList{u"dashboard.view"_s}
        << none << QStringList{u"customer.view"_s} << false << u"/workbench"_s << false;
    // Both the order list and its frame form set loadOrdersFirst, whichever role reaches them.
    QTest::newRow("order list waits for the orders")
        << u"/orders"_s << true << u"staff"_s << false << QStringList{u"order.view"_s} << none
        << none << false << u"/orders"_s << true;
    QTest::newRow("order frame page waits for the orders")
        << u"/frame/orders"_s << true << u"admin"_s << false << none << none << none << false
        << u"/frame/orders"_s << true;
    // Without the workbench code the home route is refused; the user lands on the first page
    // the menu offers instead of bouncing between refused workbenches.
    QTest::newRow("home refused: first offered page")
        << u"/"_s << true << u"staff"_s << false << QStringList{u"customer.view"_s} << none << none
        << false << u"/customers"_s << false;
    // The store workbench is refused without store.statistics.view. The plan skips the other
    // workbenches, lands on /orders, and carries that page's loadOrdersFirst.
    QTest::newRow("store workbench refused: not another workbench")
        << u"/workbench"_s << true << u"store_manager"_s << false
        << QStringList{u"dashboard.view"_s, u"order.view"_s} << none << none << false
        << u"/orders"_s << true;
    // With no codes at all, the plan still ends on /workbench.
    QTest::newRow("nothing open at all: home")
        << u"/customers"_s << true << u"staff"_s << false << none << none << none << false
        << u"/workbench"_s << false;
    // An unknown address sends the main window to the role's workbench, but a dialog window keeps
    // the unknown path as it is.
    QTest::newRow("unknown address in the main window")
        << u"/nowhere"_s << true << u"finance"_s << false << QStringList{u"dashboard.view"_s}
        << none << none << false << u"/workbench/finance"_s << false;
    QTest::newRow("unknown address in a dialog window")
        << u"/nowhere"_s << true << u"finance"_s << false << QStringList{u"dashboard.view"_s}
        << none << none << true << u"/nowhere"_s << false;
}

void RouteGuardTest::navigation() {
    QFETCH(QString, path);
    QFETCH(bool, authenticated);
    QFETCH(QString, roleCode);
    QFETCH(bool, root);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, fallback);
    QFETCH(bool, dialogWindow);
    QFETCH(QString, shownPath);
    QFETCH(bool, loadOrdersFirst);

    NavigationContext context;
    context.authenticated = authenticated;
    // A logged-out context gets a default CurrentUser, so the row's role and codes cannot affect
    // it.
    context.user = authenticated ? makeUser(roleCode, codes, menus, root) : CurrentUser{};
    context.fallbackCodes = fallback;
    context.dialogWindow = dialogWindow;

    const NavigationPlan plan = planNavigation(m_table, {path, {}}, context);
    QCOMPARE(plan.target.route.path, shownPath);
    QCOMPARE(plan.loadOrdersFirst, loadOrdersFirst);
    // Whatever is shown passes the guard as it stands.
    QCOMPARE(guardNavigation(plan.target, context).action, GuardDecision::Action::Allow);
}

void RouteGuardTest::redirectsKeepTheQueryGuardRedirectsDropIt() {
    NavigationContext context;
    context.authenticated = true;
    context.user = makeUser(u"staff"_s, {u"dashboard.view"_s, u"customer.view"_s});
    // The query holds one key/value pair, used to check whether it survives planning.
    const RouteQuery query{{u"customer_id"_s, u"c-9"_s}};

    // /customer-balance redirects to /customers and carries the query over unchanged.
    const NavigationPlan moved = planNavigation(m_table, {u"/customer-balance"_s, query}, context);
    QCOMPARE(moved.target.route.path, u"/customers"_s);
    QCOMPARE(moved.target.query, query);

    // This user has no order code, so the guard refuses /orders, sends the user to /workbench and
    // drops the query.
    const NavigationPlan refused = planNavigation(m_table, {u"/orders"_s, query}, context);
    QCOMPARE(refused.target.route.path, u"/workbench"_s);
    QVERIFY(refused.target.query.isEmpty());
}

void RouteGuardTest::pageSelection_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<QString>("workbenchType");
    QTest::addColumn<bool>("premiumOnly");
    QTest::addColumn<bool>("scrolls");

    // The view is stored as int, so the column needs no metatype for PageView. The optional
    // arguments default to no key, no workbench type, and both flags false.
    auto row = [](const char* tag, const QString& path, PageView view, const QString& key = {},
                  const QString& type = {}, bool premium = false, bool scrolls = false) {
        QTest::newRow(tag) << path << int(view) << key << type << premium << scrolls;
    };
    // The plain /workbench selects the employee workbench type. The finance frame page selects the
    // finance type.
    row("employee workbench", u"/workbench"_s, PageView::Workbench, {}, u"employee"_s);
    row("finance workbench frame", u"/frame/workbench/finance"_s, PageView::Workbench, {},
        u"finance"_s);
    row("customer list", u"/customers"_s, PageView::CustomerList);
    // Premium customers reuse the customer list view, with premiumOnly set.
    row("premium customers", u"/marketing/premium-customers"_s, PageView::CustomerList, {}, {},
        true);
    row("customer pool frame", u"/frame/customer-pool"_s, PageView::CustomerPool);
    row("message centre", u"/messages"_s, PageView::MessageCenter);
    // The frame prefix does not change the selection: the goods products page carries the key
    // goods-products.
    row("goods page carries its key", u"/frame/goods/products"_s, PageView::GoodsCenter,
        u"goods-products"_s);
    row("goods orders", u"/goods/orders"_s, PageView::GoodsOrders);
    // Finance pages and the settings-style pages below set scrollsAsDocument. Their key is set
    // only where the row gives one.
    row("finance page", u"/finance/records"_s, PageView::FinanceCenter, u"finance-records"_s, {},
        false, true);
    row("operating report", u"/finance/operating-report"_s, PageView::OrderOperatingReport, {}, {},
        false, true);
    row("payment configuration", u"/frame/finance/payment-configurations"_s,
        PageView::PaymentConfiguration, {}, {}, false, true);
    row("wechat merchant", u"/finance/wechat-merchant"_s, PageView::WechatMerchantOnboarding, {},
        {}, false, true);
    row("leave quotas", u"/office/leave-quotas"_s, PageView::LeaveQuotaManagement, {}, {}, false,
        true);
    row("enterprise settings", u"/enterprise/settings"_s, PageView::EnterpriseSettings, {}, {},
        false, true);
    row("ground agents", u"/ground-agents"_s, PageView::GroundAgentManagement);
    // A page with no dedicated view falls back to ModulePage, with orders as its key.
    row("generic module page", u"/orders"_s, PageView::ModulePage, u"orders"_s);
    // Dialog routes and the login route select no page view.
    row("dialog route", u"/desktop-dialog/action"_s, PageView::None);
    row("login", u"/"_s, PageView::None);
}

void RouteGuardTest::pageSelection() {
    QFETCH(QString, path);
    QFETCH(int, view);
    QFETCH(QString, pageKey);
    QFETCH(QString, workbenchType);
    QFETCH(bool, premiumOnly);
    QFETCH(bool, scrolls);

    const ResolvedRoute resolved = m_table.resolve({path, {}});
    // Every row must resolve to a known entry before selectPage sees it.
    QVERIFY(resolved.known);
    const PageSelection page = selectPage(resolved.route);
    QCOMPARE(int(page.view), view);
    QCOMPARE(page.pageKey, pageKey);
    QCOMPARE(page.workbenchType, workbenchType);
    QCOMPARE(page.premiumOnly, premiumOnly);
    QCOMPARE(page.scrollsAsDocument, scrolls);
}

QTEST_APPLESS_MAIN(RouteGuardTest)
#include "tst_route_guard.moc"
