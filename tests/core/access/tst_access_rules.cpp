/*
 * Exercises the access rules as plain functions with table-driven QtTest cases. The cases cover
 * role labels, home routes, single and any-of permission checks with fallback lists, route path
 * normalisation, the codes each route demands, whether a user may open a route, and the permission
 * catalogue's sizes and agreement with menus and routes. Each _data function lists rows, and its
 * test fetches the columns and compares one call's result. Users come from userWith, and
 * QTEST_APPLESS_MAIN runs it all without an application object.
 */
#include "client/core/access/navigation_menu.h"
#include "client/core/access/permission_catalogue.h"
#include "client/core/access/permissions.h"
#include "client/core/access/roles.h"
#include "client/core/access/route_access.h"

#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::core;

namespace {

// Unlike access_fixtures::makeUser, this leaves the user id and name empty, because the rules
// under test read only role, root flag, codes and menus.
CurrentUser userWith(const QString& roleCode, bool root, const QStringList& codes,
                     const QStringList& menus = {}) {
    CurrentUser user;
    user.role_code = roleCode;
    user.is_root = root;
    user.permission_codes = codes;
    user.menu_codes = menus;
    return user;
}

}  // namespace

class AccessRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roleLabel_data();
    void roleLabel();
    void homeRouteByRole_data();
    void homeRouteByRole();
    void permissionCheck_data();
    void permissionCheck();
    void anyOfCheck_data();
    void anyOfCheck();
    void routeNormalisation_data();
    void routeNormalisation();
    void routeCodes_data();
    void routeCodes();
    void canOpenRoute_data();
    void canOpenRoute();
    void catalogueIsComplete();
    void catalogueBacksEveryRouteCode();
};

// Rows show that the code is trimmed and case-folded, that a built-in code maps to its own label
// even when the service sends a different name, that a custom code shows the trimmed service name,
// and that a blank name falls back to "自定义角色".
void AccessRulesTest::roleLabel_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<QString>("label");

    QTest::newRow("built-in code, upper case and spaced")
        << u" ADMIN "_s << u"超级管理员"_s << u"管理员"_s;
    QTest::newRow("built-in code wins over service name") << u"planner"_s << u"线路"_s << u"计调"_s;
    QTest::newRow("custom code uses trimmed service name")
        << u"guide"_s << u" 导游 "_s << u"导游"_s;
    QTest::newRow("custom code without a name") << u"guide"_s << u"  "_s << u"自定义角色"_s;
    QTest::newRow("nothing at all") << QString() << QString() << u"自定义角色"_s;
}

void AccessRulesTest::roleLabel() {
    QFETCH(QString, code);
    QFETCH(QString, serviceName);
    QFETCH(QString, label);
    QCOMPARE(roleDisplayLabel(code, serviceName), label);
}

// The isRoot column ties the two checks together. The admin role, however it is spaced or cased,
// or the root flag alone, gives "/workbench/admin" and counts as root. Store manager and finance
// get their own workbenches, and every other role, or none, gets "/workbench".
void AccessRulesTest::homeRouteByRole_data() {
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("isRoot");

    QTest::newRow("admin written loosely") << u"Admin "_s << false << u"/workbench/admin"_s << true;
    QTest::newRow("root flag beats role") << u"staff"_s << true << u"/workbench/admin"_s << true;
    QTest::newRow("store manager") << u"STORE_MANAGER"_s << false << u"/workbench/store"_s << false;
    QTest::newRow("finance") << u" finance"_s << false << u"/workbench/finance"_s << false;
    QTest::newRow("planner") << u"planner"_s << false << u"/workbench"_s << false;
    QTest::newRow("custom role") << u"guide"_s << false << u"/workbench"_s << false;
    QTest::newRow("no role") << QString() << false << u"/workbench"_s << false;
}

void AccessRulesTest::homeRouteByRole() {
    QFETCH(QString, roleCode);
    QFETCH(bool, root);
    QFETCH(QString, home);
    QFETCH(bool, isRoot);
    const CurrentUser user = userWith(roleCode, root, {});
    QCOMPARE(homeRoute(user), home);
    QCOMPARE(isRootUser(user), isRoot);
}

// Precedence as the rows show it: root passes everything, then the admin role, then an exact match
// in the user's own codes. The fallback list is consulted only when the user's own list is empty.
// In "own codes shadow the fallback", the user has order.view and the fallback has customer.view,
// so asking for customer.view fails.
void AccessRulesTest::permissionCheck_data() {
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("fallback");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("passes");

    const QStringList none;
    QTest::newRow("root passes any code")
        << u"staff"_s << true << none << none << u"anything.at.all"_s << true;
    QTest::newRow("admin role passes without codes")
        << u"admin"_s << false << none << none << u"order.delete"_s << true;
    QTest::newRow("own code") << u"staff"_s << false << QStringList{u"order.view"_s} << none
                              << u"order.view"_s << true;
    QTest::newRow("missing code") << u"staff"_s << false << QStringList{u"order.view"_s} << none
                                  << u"order.delete"_s << false;
    QTest::newRow("codes compare exactly")
        << u"staff"_s << false << QStringList{u"order.view"_s} << none << u"Order.View"_s << false;
    QTest::newRow("empty codes use the fallback")
        << u"staff"_s << false << none << QStringList{u"customer.view"_s} << u"customer.view"_s
        << true;
    QTest::newRow("own codes shadow the fallback")
        << u"staff"_s << false << QStringList{u"order.view"_s} << QStringList{u"customer.view"_s}
        << u"customer.view"_s << false;
    QTest::newRow("no codes, no fallback")
        << u"staff"_s << false << none << none << u"customer.view"_s << false;
}

void AccessRulesTest::permissionCheck() {
    QFETCH(QString, roleCode);
    QFETCH(bool, root);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, fallback);
    QFETCH(QString, code);
    QFETCH(bool, passes);
    QCOMPARE(hasPermission(userWith(roleCode, root, codes), code, fallback), passes);
}

// One match among the wanted codes is enough. An empty wanted list fails even for a user holding
// codes.
void AccessRulesTest::anyOfCheck_data() {
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("fallback");
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<bool>("passes");

    const QStringList coupons{u"coupon.view"_s, u"gift.view"_s, u"coupon_package.view"_s};
    QTest::newRow("one of several")
        << QStringList{u"gift.view"_s} << QStringList() << coupons << true;
    QTest::newRow("none of several")
        << QStringList{u"order.view"_s} << QStringList() << coupons << false;
    QTest::newRow("through the fallback")
        << QStringList() << QStringList{u"coupon_package.view"_s} << coupons << true;
    QTest::newRow("empty wish list")
        << QStringList{u"gift.view"_s} << QStringList() << QStringList() << false;
}

void AccessRulesTest::anyOfCheck() {
    QFETCH(QStringList, codes);
    QFETCH(QStringList, fallback);
    QFETCH(QStringList, wanted);
    QFETCH(bool, passes);
    QCOMPARE(hasAnyPermission(userWith(u"staff"_s, false, codes), wanted, fallback), passes);
}

// Only a leading "/frame" segment is removed. "/framework" stays as it is because no slash follows
// "frame", and "/tour/frame/x" stays because "frame" is not first. A bare "/frame" or an empty
// path becomes "/workbench".
void AccessRulesTest::routeNormalisation_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normalized");

    QTest::newRow("frame page") << u"/frame/customers"_s << u"/customers"_s;
    QTest::newRow("nested frame page") << u"/frame/finance/records"_s << u"/finance/records"_s;
    QTest::newRow("bare frame") << u"/frame"_s << u"/workbench"_s;
    QTest::newRow("empty path") << QString() << u"/workbench"_s;
    QTest::newRow("prefix of a longer word") << u"/framework"_s << u"/framework"_s;
    QTest::newRow("frame not at the start") << u"/tour/frame/x"_s << u"/tour/frame/x"_s;
    QTest::newRow("main page") << u"/orders"_s << u"/orders"_s;
}

void AccessRulesTest::routeNormalisation() {
    QFETCH(QString, path);
    QFETCH(QString, normalized);
    QCOMPARE(normalizeRoutePath(path), normalized);
}

// In these rows a route needs either one code or any of a list, never both, and the frame prefix
// is stripped before the lookup. For example, "/frame/finance/payment-configurations" yields no
// single code and the three payment codes as its any-of list.
void AccessRulesTest::routeCodes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("anyOf");

    QTest::newRow("main page") << u"/customers"_s << u"customer.view"_s << QStringList();
    QTest::newRow("frame page checks like main")
        << u"/frame/customers"_s << u"customer.view"_s << QStringList();
    QTest::newRow("store workbench")
        << u"/workbench/store"_s << u"store.statistics.view"_s << QStringList();
    QTest::newRow("stocktakes need the adjust code")
        << u"/goods/stocktakes"_s << u"goods.inventory.adjust"_s << QStringList();
    QTest::newRow("coupons: any of three")
        << u"/customer-coupons"_s << QString()
        << QStringList{u"coupon.view"_s, u"gift.view"_s, u"coupon_package.view"_s};
    QTest::newRow("payment configuration: any of three")
        << u"/frame/finance/payment-configurations"_s << QString()
        << QStringList{u"payment.channel.view"_s, u"payment.transaction.view"_s,
                       u"payment.callback.view"_s};
    QTest::newRow("page without a code")
        << u"/desktop-dialog/order-create"_s << QString() << QStringList();
}

void AccessRulesTest::routeCodes() {
    QFETCH(QString, path);
    QFETCH(QString, code);
    QFETCH(QStringList, anyOf);
    QCOMPARE(routePermissionCode(path), code);
    QCOMPARE(routeAnyOfCodes(path), anyOf);
}

// Goods routes need both the permission code and a matching menu entry, and the root flag does not
// skip the menu check. Root with "/goods/products" among its menus opens "/frame/goods/products",
// so the menu is compared against the normalised path. A route that needs no code opens for
// anyone.
void AccessRulesTest::canOpenRoute_data() {
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");

    const QStringList none;
    QTest::newRow("root, goods route not in menus")
        << u"admin"_s << true << none << none << u"/goods/products"_s << false;
    QTest::newRow("root, goods route in menus")
        << u"admin"_s << true << none << QStringList{u"/goods/products"_s}
        << u"/frame/goods/products"_s << true;
    QTest::newRow("goods code without the menu")
        << u"staff"_s << false << QStringList{u"goods.view"_s} << none << u"/goods/products"_s
        << false;
    QTest::newRow("goods menu without the code")
        << u"staff"_s << false << none << QStringList{u"/goods/products"_s} << u"/goods/products"_s
        << false;
    QTest::newRow("only gift.view opens coupons")
        << u"staff"_s << false << QStringList{u"gift.view"_s} << none << u"/customer-coupons"_s
        << true;
    QTest::newRow("route without a code")
        << u"staff"_s << false << none << none << u"/somewhere-else"_s << true;
}

// The call is qualified because the test slot has the same name as the function.
void AccessRulesTest::canOpenRoute() {
    QFETCH(QString, roleCode);
    QFETCH(bool, root);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, menus);
    QFETCH(QString, path);
    QFETCH(bool, opens);
    QCOMPARE(xianyue::core::canOpenRoute(userWith(roleCode, root, codes, menus), path), opens);
}

// Pins exact sizes: 40 groups, 284 distinct codes, and 40 menus with 40 distinct paths. Adding a
// group, code or menu means changing these numbers. Each group's menu must be one of the menu
// paths, each group must have a view code, and group keys must be unique.
void AccessRulesTest::catalogueIsComplete() {
    const QList<PermissionGroup>& groups = permissionCatalogue();
    QCOMPARE(groups.size(), 40);
    QCOMPARE(groups.constFirst().key, u"dashboard"_s);
    QCOMPARE(groups.constLast().key, u"operation-log"_s);

    const QStringList codes = allPermissionCodes();
    QCOMPARE(codes.size(), 284);
    QCOMPARE(QSet<QString>(codes.cbegin(), codes.cend()).size(), codes.size());

    QCOMPARE(menuCodes().size(), 40);
    QSet<QString> menuPaths;
    for (const MenuCode& menu : menuCodes()) {
        menuPaths.insert(menu.path);
    }
    QCOMPARE(menuPaths.size(), 40);

    QSet<QString> groupKeys;
    for (const PermissionGroup& group : groups) {
        groupKeys.insert(group.key);
        QVERIFY2(menuPaths.contains(group.menu), qPrintable(group.key));
        QVERIFY2(!group.viewPermission().isEmpty(), qPrintable(group.key));
    }
    QCOMPARE(groupKeys.size(), groups.size());

    // Groups whose view code is not their first permission.
    QCOMPARE(findPermissionGroup(u"goods-order")->viewPermission(), u"goods_order.view"_s);
    QCOMPARE(findPermissionGroup(u"cost-claim")->viewPermission(), u"tour_cost_claim.view"_s);
    // An unknown code gives an empty label, not the code itself.
    QCOMPARE(permissionLabel(u"goods_order.outbox.replay"), u"手工重放商品订单死信"_s);
    QCOMPARE(permissionLabel(u"no.such.code"), QString());
}

// Covers every side-bar route plus every workbench. Each must be guarded by at least one code,
// each code must exist in the catalogue, and goods routes must also appear as menu paths.
void AccessRulesTest::catalogueBacksEveryRouteCode() {
    const QStringList known = allPermissionCodes();
    QSet<QString> menuPaths;
    for (const MenuCode& menu : menuCodes()) {
        menuPaths.insert(menu.path);
    }
    // Every page of the side bar and every workbench is guarded by codes of the catalogue.
    QStringList routes = menuRoutes(navigationMenu());
    routes.append(workbenchPaths());
    for (const QString& route : routes) {
        QStringList codes = routeAnyOfCodes(route);
        // The single code joins the any-of list so that one loop checks both kinds against the
        // catalogue.
        if (const QString code = routePermissionCode(route); !code.isEmpty()) {
            codes.append(code);
        }
        QVERIFY2(!codes.isEmpty(), qPrintable(route));
        for (const QString& code : codes) {
            QVERIFY2(known.contains(code), qPrintable(code));
        }
        // The goods menu rule compares route paths with menu codes, so they must coincide.
        if (isGoodsRoute(route)) {
            QVERIFY2(menuPaths.contains(route), qPrintable(route));
        }
    }
}

QTEST_APPLESS_MAIN(AccessRulesTest)
#include "tst_access_rules.moc"
