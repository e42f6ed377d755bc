// The router of one window: the guard's steps around the session restore, the redirects and
// refusals, the order load before the order pages, overlapping navigations and the title.
#include "client/core/api/api_config.h"
#include "client/core/api/api_error.h"
#include "client/core/routing/route_location.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "service/local_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace xianyue::core;

namespace {

// Nothing listens here: windows whose session is set by hand never reach the service.
const QString kUnreachableApi = u"http://127.0.0.1:9/api"_s;

// Six module routes shared by every test. The title rows below read 旅游订单 for /orders, and the
// guard rows show /tour/resources ending on /ground-agents.
QList<ModuleRoute> sampleModules() {
    return {
        {u"messages"_s, u"/messages"_s, u"/frame/messages"_s, u"消息通知"_s},
        {u"customer-coupons"_s, u"/customer-coupons"_s, u"/frame/customer-coupons"_s,
         u"礼品优惠券"_s},
        {u"tour-resources"_s, u"/tour/resources"_s, u"/frame/tour/resources"_s, u"地接车辆"_s},
        {u"tour-ground-agents"_s, u"/ground-agents"_s, u"/frame/ground-agents"_s, u"供应商管理"_s},
        {u"goods-products"_s, u"/goods/products"_s, u"/frame/goods/products"_s, u"商品管理"_s},
        {u"orders"_s, u"/orders"_s, u"/frame/orders"_s, u"旅游订单"_s},
    };
}

// Built once, on the first call, as a function-local static, so every Window in every test hands
// the Router a table that outlives it.
const RouteTable& table() {
    static const RouteTable routes(sampleModules());
    return routes;
}

// Shapes a user object as the service would return it. `codes` fill `permissions`, which the guard
// checks per page, and `menus` fill `menus`, which the goods rows show also limit what an
// administrator may open.
QJsonObject serviceUser(const QString& role, const QStringList& codes, const QStringList& menus) {
    return {{u"user_id"_s, u"u-7"_s},
            {u"real_name"_s, u"测试用户"_s},
            {u"role"_s, role},
            {u"permissions"_s, QJsonArray::fromStringList(codes)},
            {u"menus"_s, QJsonArray::fromStringList(menus)}};
}

// One window: its storage, context and router.
struct Window {
    // `context` is declared before `router`, so it is built first and the router can take a
    // reference to it. All windows built from the test's one LocalStorage see the same persisted
    // data, which restoresOncePerWindow depends on.
    Window(const QString& apiBase, LocalStorage& storage, const QString& label = u"main"_s)
        : context(label, ApiConfig::fromSettings(apiBase, {}), nullptr, &storage),
          router(context, table()) {}

    SessionStore& session() { return context.store<SessionStore>(); }

    // A session as a login leaves it, without the service.
    void signIn(const QString& role, const QStringList& codes = {}, const QStringList& menus = {}) {
        // Setting the token and the user by hand makes the session authenticated without a
        // request, which matters because these windows point at kUnreachableApi.
        context.api().setToken(u"token-1"_s);
        session().updateCurrentUser(serviceUser(role, codes, menus));
    }

    WindowContext context;
    Router router;
};

// An orders loader that fails after 20 ms with an ApiRequestError, so the router has to cope with
// a load that throws.
QCoro::Task<void> waitThenFail() {
    co_await QCoro::sleepFor(20ms);
    throw ApiRequestError(u"订单加载失败"_s, 500);
}

// An orders loader that only waits 60 ms, long enough for a navigation started just after it to
// finish first.
QCoro::Task<void> waitBriefly() {
    co_await QCoro::sleepFor(60ms);
}

// The account is taken by value so it lives in the coroutine frame while the login is suspended,
// whatever the caller passed.
QCoro::Task<void> loginAs(SessionStore& session, QString account) {
    co_await session.login(std::move(account), u"Xianyue@2026"_s);
}

}  // namespace

class RouterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void parseAddress_data();
    void parseAddress();

    void guard_data();
    void guard();
    void dialogRoutesOpenWithoutSession();
    void documentTitle_data();
    void documentTitle();

    void restoresOncePerWindow();
    void overlappingFirstNavigationsShareTheRestore();
    void newestNavigationWins();
    void orderLoadFailureIsLoggedAndTheNavigationGoesOn();
    void backGoesThroughTheGuardAgain();

private:
    // Both are replaced in init() before each test function and each data row, so no test sees
    // another's stored session.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalStorage> m_storage;
};

void RouterTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_storage = std::make_unique<LocalStorage>(m_dir->filePath(u"storage.json"_s));
}

// In the third row `status` appears twice and only `refunded` is kept, and `+` reads as a space.
// In the hash row the path is taken after `#/`, and `%3D%3D` becomes `==`. A relative address
// gains a leading slash, and a bare key maps to a null QString.
void RouterTest::parseAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<RouteQuery>("query");

    QTest::newRow("plain path") << u"/customers"_s << u"/customers"_s << RouteQuery{};
    QTest::newRow("empty is the login") << QString() << u"/"_s << RouteQuery{};
    QTest::newRow("decoded query, last value wins")
        << u"/orders?status=paid&status=refunded&keyword=%E5%BC%A0+%E4%B8%89"_s << u"/orders"_s
        << RouteQuery{{u"status"_s, u"refunded"_s}, {u"keyword"_s, u"张 三"_s}};
    QTest::newRow("window address with hash")
        << u"/#/desktop-dialog/order-create?payload=eyJhIjoxfQ%3D%3D"_s
        << u"/desktop-dialog/order-create"_s << RouteQuery{{u"payload"_s, u"eyJhIjoxfQ=="_s}};
    QTest::newRow("key without value")
        << u"customers?open"_s << u"/customers"_s << RouteQuery{{u"open"_s, QString()}};
}

// The round trip uses the expected path and query, not the raw address. For the duplicate-status
// row this means formatting one `status` and reading one back.
void RouterTest::parseAddress() {
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(RouteQuery, query);
    const RouteLocation location = parseRouteLocation(address);
    QCOMPARE(location.path, path);
    QCOMPARE(location.query, query);
    // Formatting and reading again gives the same location.
    const RouteLocation again = parseRouteLocation(formatRouteLocation(path, query));
    QCOMPARE(again.path, path);
    QCOMPARE(again.query, query);
}

// Worked cases: store_manager asking for /workbench is sent to /workbench/store, and admin typing
// /workbench/finance is sent to /workbench/admin. staff refused a page lands on /workbench, while
// one matching code out of several (gift.view) is enough for /customer-coupons.
void RouterTest::guard_data() {
    QTest::addColumn<QString>("role");  // empty: nobody is signed in
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shownPath");

    const QStringList none;
    const QStringList staffCodes{u"dashboard.view"_s, u"order.view"_s};

    QTest::newRow("signed out, page goes to the login")
        << QString() << none << none << u"/orders"_s << u"/"_s;
    QTest::newRow("signed out, login opens") << QString() << none << none << u"/"_s << u"/"_s;
    QTest::newRow("signed in, login goes home")
        << u"admin"_s << none << none << u"/"_s << u"/workbench/admin"_s;
    QTest::newRow("store manager on the staff workbench")
        << u"store_manager"_s << QStringList{u"store.statistics.view"_s} << none << u"/workbench"_s
        << u"/workbench/store"_s;
    QTest::newRow("administrator typing another workbench")
        << u"admin"_s << none << none << u"/workbench/finance"_s << u"/workbench/admin"_s;
    QTest::newRow("refused page lands home")
        << u"staff"_s << staffCodes << none << u"/customer-coupons"_s << u"/workbench"_s;
    QTest::newRow("any-of codes open the page")
        << u"staff"_s << QStringList{u"dashboard.view"_s, u"gift.view"_s} << none
        << u"/customer-coupons"_s << u"/customer-coupons"_s;
    QTest::newRow("old resources address, then its code")
        << u"planner"_s << QStringList{u"dashboard.view"_s, u"ground_agent.view"_s} << none
        << u"/tour/resources"_s << u"/ground-agents"_s;
    QTest::newRow("frame page needs the same code")
        << u"staff"_s << staffCodes << none << u"/frame/messages"_s << u"/workbench"_s;
    QTest::newRow("goods page outside the menu codes")
        << u"admin"_s << none << QStringList{u"/orders"_s} << u"/goods/products"_s
        << u"/workbench/admin"_s;
    QTest::newRow("goods page in the menu codes")
        << u"admin"_s << none << QStringList{u"/goods/products"_s} << u"/goods/products"_s
        << u"/goods/products"_s;
}

// Each push must emit routeChanged exactly once, carrying the final path after any redirect, never
// an intermediate one. push still resolves true when it redirects.
void RouterTest::guard() {
    QFETCH(QString, role);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, menus);
    QFETCH(QString, address);
    QFETCH(QString, shownPath);

    Window window(kUnreachableApi, *m_storage);
    if (!role.isEmpty()) {
        window.signIn(role, codes, menus);
    }
    QSignalSpy changes(&window.router, &Router::routeChanged);
    QVERIFY(QCoro::waitFor(window.router.push(address)));
    QCOMPARE(window.router.current().path, shownPath);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().value<RouteState>().path, shownPath);
}

// A window labelled as a dialog, with no one signed in, still reaches a desktop-dialog route, and
// its query arrives percent-decoded.
void RouterTest::dialogRoutesOpenWithoutSession() {
    Window dialog(kUnreachableApi, *m_storage, u"dialog-order-create-1-1"_s);
    QVERIFY(QCoro::waitFor(dialog.router.push(u"/desktop-dialog/order-create?payload=e30%3D"_s)));
    QCOMPARE(dialog.router.current().name, u"desktop-dialog-order-create"_s);
    QCOMPARE(dialog.router.current().query.value(u"payload"_s), u"e30="_s);
}

// The last row shows a dialog route with no title of its own falling back to the generic suffix.
void RouterTest::documentTitle_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("page") << u"/orders"_s << u"弦岳智能管理系统 · 旅游订单"_s;
    QTest::newRow("fixed page") << u"/customers"_s << u"弦岳智能管理系统 · 客户列表"_s;
    QTest::newRow("dialog route") << u"/desktop-dialog/account-settings"_s
                                  << u"弦岳智能管理系统 · 账号设置"_s;
    QTest::newRow("dialog route without a title")
        << u"/desktop-dialog/finance-detail"_s << u"弦岳智能管理系统 · 桌面端"_s;
}

// The second push to the same address must not emit documentTitleChanged again.
void RouterTest::documentTitle() {
    QFETCH(QString, address);
    QFETCH(QString, title);
    Window window(kUnreachableApi, *m_storage);
    window.signIn(u"admin"_s);
    QSignalSpy titles(&window.router, &Router::documentTitleChanged);

    QVERIFY(QCoro::waitFor(window.router.push(address)));
    QCOMPARE(window.router.documentTitle(), title);
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles.first().first().toString(), title);

    // Going to the route already shown changes nothing.
    QVERIFY(QCoro::waitFor(window.router.push(address)));
    QCOMPARE(titles.size(), 1);
}

// A real service on port 0 listens on any free loopback port. All three windows share m_storage,
// so the login in loginWindow persists a session that `early` ignores, because it already restored
// once, and that `later` picks up, because it restores for the first time.
void RouterTest::restoresOncePerWindow() {
    QTemporaryDir serviceDir;
    xianyue::service::LocalService service({.dataDir = serviceDir.path()});
    QVERIFY(service.start(0));

    // A window that starts before anyone signed in stays on the login page, even after another
    // window signs in: the restore ran once, and later navigations keep its outcome.
    Window early(service.apiBase(), *m_storage);
    QVERIFY(QCoro::waitFor(early.router.push(u"/customers"_s)));
    QCOMPARE(early.router.current().path, u"/"_s);

    Window loginWindow(service.apiBase(), *m_storage);
    QCoro::waitFor(loginAs(loginWindow.session(), u"manager"_s));
    QVERIFY(loginWindow.session().authenticated());

    QVERIFY(QCoro::waitFor(early.router.push(u"/customers"_s)));
    QCOMPARE(early.router.current().path, u"/"_s);
    QVERIFY(!early.session().authenticated());

    // A window opened now finds the persisted session and the store manager's own workbench.
    Window later(service.apiBase(), *m_storage);
    QVERIFY(QCoro::waitFor(later.router.push(u"/workbench"_s)));
    QVERIFY(later.session().authenticated());
    QCOMPARE(later.session().user().role_code, u"store_manager"_s);
    QCOMPARE(later.router.current().path, u"/workbench/store"_s);
}

// The admin login persists a session, so the new window's first navigations must wait for a
// restore over the network.
void RouterTest::overlappingFirstNavigationsShareTheRestore() {
    QTemporaryDir serviceDir;
    xianyue::service::LocalService service({.dataDir = serviceDir.path()});
    QVERIFY(service.start(0));
    Window loginWindow(service.apiBase(), *m_storage);
    QCoro::waitFor(loginAs(loginWindow.session(), u"admin"_s));

    // Both wait for the one restore (a round trip to the service); the later one is shown.
    Window window(service.apiBase(), *m_storage);
    QSignalSpy changes(&window.router, &Router::routeChanged);
    // Both pushes start before either is awaited, so they overlap. `first` resolves false because
    // `second` superseded it, and only one routeChanged is seen.
    QCoro::Task<bool> first = window.router.push(u"/orders"_s);
    QCoro::Task<bool> second = window.router.push(u"/messages"_s);
    QVERIFY(QCoro::waitFor(std::move(second)));
    QVERIFY(!QCoro::waitFor(std::move(first)));
    QCOMPARE(window.router.current().path, u"/messages"_s);
    QCOMPARE(changes.size(), 1);
}

// The /orders push is still inside its 60 ms loader when /customers completes. When the load ends,
// the stale push resolves false and shows nothing.
void RouterTest::newestNavigationWins() {
    Window window(kUnreachableApi, *m_storage);
    window.signIn(u"admin"_s);
    window.router.setOrdersLoader(&waitBriefly);
    QSignalSpy changes(&window.router, &Router::routeChanged);

    // The order page waits for its load; the navigation started meanwhile wins, and the order
    // page does not appear after it when its load ends.
    QCoro::Task<bool> slow = window.router.push(u"/orders"_s);
    QVERIFY(QCoro::waitFor(window.router.push(u"/customers"_s)));
    QVERIFY(!QCoro::waitFor(std::move(slow)));
    QCOMPARE(window.router.current().path, u"/customers"_s);
    QCOMPARE(changes.size(), 1);
}

// QTest::ignoreMessage also fails the test if this exact warning never appears, so the load
// failure must be logged with the error's message. The frame page opens anyway.
void RouterTest::orderLoadFailureIsLoggedAndTheNavigationGoesOn() {
    Window window(kUnreachableApi, *m_storage);
    window.signIn(u"admin"_s);
    window.router.setOrdersLoader(&waitThenFail);

    QTest::ignoreMessage(QtWarningMsg, "加载客户数据失败 订单加载失败");
    QVERIFY(QCoro::waitFor(window.router.push(u"/frame/orders"_s)));
    QCOMPARE(window.router.current().name, u"frame-orders"_s);
}

// The back stack starts empty, so back() resolves false. After /messages and /orders, one back
// returns to /messages and empties the stack again.
void RouterTest::backGoesThroughTheGuardAgain() {
    Window window(kUnreachableApi, *m_storage);
    window.signIn(u"staff"_s, {u"dashboard.view"_s, u"order.view"_s, u"message.view"_s});
    QVERIFY(!window.router.canGoBack());
    QVERIFY(!QCoro::waitFor(window.router.back()));

    QVERIFY(QCoro::waitFor(window.router.push(u"/messages"_s)));
    QVERIFY(QCoro::waitFor(window.router.push(u"/orders?status=paid"_s)));
    QVERIFY(QCoro::waitFor(window.router.back()));
    QCOMPARE(window.router.current().path, u"/messages"_s);
    QVERIFY(!window.router.canGoBack());

    // A replaced page is no step back; the one before it is, if the user may still open it.
    QVERIFY(QCoro::waitFor(window.router.push(u"/orders"_s)));
    // replace swaps /orders for /workbench without adding a step, leaving /messages as the only
    // entry behind it.
    QVERIFY(QCoro::waitFor(window.router.replace(u"/workbench"_s)));
    QVERIFY(window.router.canGoBack());
    // Dropping message.view makes the remembered /messages page refused, so back() passes the
    // guard and lands on the staff home /workbench.
    window.session().updateCurrentUser(
        serviceUser(u"staff"_s, {u"dashboard.view"_s, u"order.view"_s}, {}));
    QVERIFY(QCoro::waitFor(window.router.back()));
    QCOMPARE(window.router.current().path, u"/workbench"_s);
    QVERIFY(!window.router.canGoBack());
}

QTEST_GUILESS_MAIN(RouterTest)
#include "tst_router.moc"
