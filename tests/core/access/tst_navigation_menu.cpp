/*
 * Table-driven Qt tests for the navigation menu that is built from a user's role, permission codes
 * and menu paths, and for the helpers that track which section is open and which leaf is current.
 * Each menu case builds a user with makeUser, calls navigationMenuFor, and flattens the result
 * through render into one string, so a whole expected menu is a single literal.
 * NavigationMenuState is driven by a fixed sequence of followRoute and toggle calls, so the order
 * of those calls matters. The remaining cases check route matching, the missing-route message, and
 * which workbench path should replace the current one.
 */
#include "access_fixtures.h"

#include "client/core/access/navigation_menu.h"
#include "client/core/access/navigation_menu_state.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::core;
using access_fixtures::makeUser;

namespace {

// "section | section[leaf,leaf]": the whole menu as one comparable line.
QString render(const QList<MenuSection>& menu) {
    QStringList parts;
    for (const MenuSection& section : menu) {
        // A leaf section prints only its label. Any other section prints label[child,child], so a
        // non-leaf section with no children would show as label[].
        if (section.isLeaf()) {
            parts.append(section.label);
            continue;
        }
        QStringList leaves;
        for (const MenuLeaf& leaf : section.children) {
            leaves.append(leaf.label);
        }
        parts.append(section.label + u'[' + leaves.join(u',') + u']');
    }
    // An empty menu yields an empty string. The row with no codes and no role record compares that
    // against QString().
    return parts.join(u" | "_s);
}

// Expected menu for an administrator or a root user with no goods menu paths: every section except
// the goods one. The row that adds goods paths derives its expectation from this string with
// replace.
const QString kEverythingButGoods =
    u"工作台 | 消息通知 | 客户中心[客户列表,意向客户,公海,礼品优惠券] | 会销活动[活动列表,优品客户]"
    u" | 旅游业务[旅游线路,团期计划,散客计划,供应商管理] | 订单管理[旅游订单]"
    u" | 财务中心[收支明细,回款计划,收款账户,支付配置,微信商户开通,应付管理,对账中心,发票管理,"
    u"薪资管理,订单经营统计] | 办公管理[考勤管理,请假配额,工作报表,审批管理]"
    u" | 总部组织管理[员工管理,门店管理,角色权限,部门管理,企业设置,订阅账单,支持工单,操作日志]"_s;

}  // namespace

class NavigationMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuForUser_data();
    void menuForUser();
    void activeLeaf_data();
    void activeLeaf();
    void openSectionsFollowTheRoute();
    void missingRouteWarning();
    void workbenchReplacement_data();
    void workbenchReplacement();
};

// Columns are the role code, the root flag, the user's own permission codes, the user's menu
// paths, the fallback codes from the role record, and the rendered menu.
void NavigationMenuTest::menuForUser_data() {
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("fallback");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    QTest::newRow("administrator without goods menus")
        << u"admin"_s << false << none << none << none << kEverythingButGoods;
    // With root set, a store_manager role still gets the full head-office menu, so root wins over
    // the store-manager labels.
    QTest::newRow("root store manager keeps head-office labels")
        << u"store_manager"_s << true << none << none << none << kEverythingButGoods;
    // Goods entries follow the menu paths given. /goods/inventory adds a new section in front of
    // 订单管理, and /goods/orders adds 商品订单 inside 订单管理.
    QTest::newRow("root with goods menus")
        << u"admin"_s << true << none << QStringList{u"/goods/inventory"_s, u"/goods/orders"_s}
        << none
        << QString(kEverythingButGoods)
               .replace(u"订单管理[旅游订单]"_s,
                        u"商品进销存[库存台账] | 订单管理[旅游订单,商品订单]"_s);
    // The role code has a leading space and mixed case, yet the store-manager labels are expected,
    // so the role is trimmed and compared without regard to case.
    QTest::newRow("store manager labels")
        << u" Store_Manager"_s << false
        << QStringList{u"dashboard.view"_s, u"customer.view"_s, u"employee.view"_s, u"store.view"_s,
                       u"role.view"_s}
        << none << none
        << u"本店工作台 | 客户中心[客户列表] | 本店管理[本店团队,本店资料与经营,角色权限]"_s;
    QTest::newRow("other roles see head-office labels")
        << u"finance"_s << false << QStringList{u"dashboard.view"_s, u"employee.view"_s} << none
        << none << u"工作台 | 总部组织管理[员工管理]"_s;
    // Fallback codes apply only when the user's own code list is empty. The next row shows that a
    // single own code replaces the fallback list entirely.
    QTest::newRow("empty codes fall back to the role record")
        << u"staff"_s << false << none << none
        << QStringList{u"customer_pool.view"_s, u"order.view"_s}
        << u"客户中心[公海] | 订单管理[旅游订单]"_s;
    QTest::newRow("own codes shadow the role record")
        << u"staff"_s << false << QStringList{u"message.view"_s} << none
        << QStringList{u"order.view"_s} << u"消息通知"_s;
    QTest::newRow("no codes and no role record")
        << u"staff"_s << false << none << none << none << QString();
    QTest::newRow("gift.view alone opens the coupon page")
        << u"staff"_s << false << QStringList{u"gift.view"_s} << none << none
        << u"客户中心[礼品优惠券]"_s;
    // payment.callback.view alone is enough to show the payment configuration leaf.
    QTest::newRow("payment configuration by any of its codes")
        << u"finance"_s << false << QStringList{u"payment.callback.view"_s} << none << none
        << u"财务中心[支付配置]"_s;
    // Three codes and three menu paths go in, but only two entries come out: the products page and
    // the goods orders leaf.
    QTest::newRow("goods entries need code and menu")
        << u"staff"_s << false
        << QStringList{u"goods.view"_s, u"goods.purchase.view"_s, u"goods_order.view"_s}
        << QStringList{u"/goods/products"_s, u"/goods/orders"_s, u"/goods/suppliers"_s} << none
        << u"商品进销存[商品管理] | 订单管理[商品订单]"_s;
}

void NavigationMenuTest::menuForUser() {
    QFETCH(QString, roleCode);
    QFETCH(bool, root);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, fallback);
    QFETCH(QString, expected);
    // makeUser takes the role, codes, menus and root flag. The fallback list goes to
    // navigationMenuFor separately.
    const CurrentUser user = makeUser(roleCode, codes, menus, root);
    QCOMPARE(render(navigationMenuFor(user, fallback)), expected);
}

void NavigationMenuTest::activeLeaf_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("currentPath");
    QTest::addColumn<bool>("active");

    QTest::newRow("own route") << u"/customers"_s << u"/customers"_s << true;
    QTest::newRow("other route") << u"/customers"_s << u"/customer-pool"_s << false;
    // The /workbench leaf counts as active on any workbench sub-path. Every other leaf is active
    // only on its exact route, as the later rows show.
    QTest::newRow("workbench on the store workbench")
        << u"/workbench"_s << u"/workbench/store"_s << true;
    QTest::newRow("workbench on the admin workbench")
        << u"/workbench"_s << u"/workbench/admin"_s << true;
    QTest::newRow("workbench elsewhere") << u"/workbench"_s << u"/messages"_s << false;
    QTest::newRow("other leaves only on their route")
        << u"/enterprise/stores"_s << u"/workbench/store"_s << false;
    // An empty route is never active, even when the current path is also empty.
    QTest::newRow("leaf without route") << QString() << QString() << false;
}

void NavigationMenuTest::activeLeaf() {
    QFETCH(QString, route);
    QFETCH(QString, currentPath);
    QFETCH(bool, active);
    QCOMPARE(isMenuRouteActive(route, currentPath), active);
}

void NavigationMenuTest::openSectionsFollowTheRoute() {
    const CurrentUser manager =
        makeUser(u"store_manager"_s, {u"dashboard.view"_s, u"customer.view"_s, u"store.view"_s});
    // With dashboard, customer and store codes, the menu has three sections and 本店管理 is last,
    // which is what menu.last() relies on below.
    const QList<MenuSection> menu = navigationMenuFor(manager);

    NavigationMenuState state;
    // followRoute opens the section whose leaf owns the route.
    state.followRoute(menu, u"/enterprise/stores");
    QVERIFY(state.isOpen(u"本店管理"_s));
    QVERIFY(isSectionCurrent(menu.last(), u"/enterprise/stores"));

    // A click closes it; moving elsewhere opens the new section and closes nothing.
    state.toggle(u"本店管理"_s);
    QVERIFY(!state.isOpen(u"本店管理"_s));
    state.toggle(u"客户中心"_s);
    // This reopens 本店管理 after the toggle closed it. Following /customers then keeps both sections
    // open, because followRoute only adds to the open set.
    state.followRoute(menu, u"/enterprise/stores");
    state.followRoute(menu, u"/customers");
    QCOMPARE(state.openSections(), (QSet<QString>{u"本店管理"_s, u"客户中心"_s}));

    // Routes outside the menu open nothing.
    state.followRoute(menu, u"/desktop-dialog/order-create");
    // Both earlier sections stay open, and no new one is added.
    QCOMPARE(state.openSections().size(), 2);
    // A leaf section owns its own route. /orders yields an empty label because this manager has no
    // order code, so the menu has no such leaf.
    QCOMPARE(sectionLabelForRoute(menu, u"/workbench/store"), u"本店工作台"_s);
    QCOMPARE(sectionLabelForRoute(menu, u"/orders"), QString());
}

void NavigationMenuTest::missingRouteWarning() {
    // The warning is the leaf label followed by a fixed suffix.
    QCOMPARE(xianyue::core::missingRouteWarning(u"客户列表"), u"客户列表尚未配置访问路径"_s);
}

void NavigationMenuTest::workbenchReplacement_data() {
    QTest::addColumn<QString>("currentPath");
    QTest::addColumn<QString>("landing");
    QTest::addColumn<QString>("replacement");

    // An empty result means stay. Otherwise the landing path is returned whenever the current path
    // is a workbench that differs from it, even when the landing is not a workbench.
    QTest::newRow("other workbench shown")
        << u"/workbench"_s << u"/workbench/store"_s << u"/workbench/store"_s;
    QTest::newRow("own workbench shown")
        << u"/workbench/admin"_s << u"/workbench/admin"_s << QString();
    QTest::newRow("not on a workbench") << u"/customers"_s << u"/workbench/store"_s << QString();
    QTest::newRow("landing away from the workbenches")
        << u"/workbench/store"_s << u"/customers"_s << u"/customers"_s;
}

void NavigationMenuTest::workbenchReplacement() {
    QFETCH(QString, currentPath);
    QFETCH(QString, landing);
    QFETCH(QString, replacement);
    QCOMPARE(xianyue::core::workbenchReplacement(currentPath, landing), replacement);
}

// QTEST_APPLESS_MAIN creates no QApplication, so the menu code under test must work without one.
QTEST_APPLESS_MAIN(NavigationMenuTest)
#include "tst_navigation_menu.moc"
