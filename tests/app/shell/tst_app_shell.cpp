// The application shell as the user meets it: the menu built for the user, navigating by it,
// the account card and its menu, the page host and the workbench rule.
#include "shell_fixture.h"

#include "client/app/shell/account_card.h"
#include "client/app/shell/app_shell.h"
#include "client/app/shell/brand_block.h"
#include "client/core/media/media_picture.h"
#include "client/app/shell/navigation_menu_view.h"
#include "client/app/shell/shell_view.h"
#include "client/core/access/navigation_menu.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/routing/page_view_registry.h"
#include "client/ui/confirm_box.h"
#include "client/ui/toast.h"
#include "service/auth/role_catalogue.h"
#include "service/local_service.h"
#include "tests/core/api/scripted_http_server.h"
#include "tests/ui/accessibility_verify.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMenu>
#include <QNetworkProxy>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace shell_fixture;

// Registering TestUser and ScriptedResponse with the meta-type system lets QTest data columns hold
// them, since QTest::addColumn and QFETCH only take registered types.
Q_DECLARE_METATYPE(shell_fixture::TestUser)
Q_DECLARE_METATYPE(xianyue::testing::ScriptedResponse)

namespace {

// Looks the code up in the built-in role catalogue and copies that role's permissions and menus
// into a TestUser. Only the code "admin" sets the administrator flag.
TestUser builtInUser(const QString& roleCode) {
    for (const service::BuiltInRole& role : service::builtInRoles()) {
        if (role.code == roleCode) {
            return {role.code, role.permissions, role.menus, role.code == u"admin"};
        }
    }
    // A code missing from the catalogue still yields a user, but one with no permissions or menus.
    return {roleCode};
}

// What the menu should show: section headers and leaf labels in menu order.
struct MenuLabels {
    // Headers of sections that have children; a section that is itself a leaf adds no header.
    QStringList sections;
    // Every clickable entry in menu order: top-level leaves and section children together.
    QStringList leaves;
};

// Builds the labels straight from the menu model. A leaf section adds its own label to leaves; any
// other section adds its header, then its children's labels. For example, [Workbench (leaf),
// Customers {List, Follow-up}] gives sections [Customers] and leaves [Workbench, List, Follow-up].
MenuLabels expectedLabels(const QList<core::MenuSection>& menu) {
    MenuLabels labels;
    for (const core::MenuSection& section : menu) {
        if (section.isLeaf()) {
            labels.leaves.append(section.label);
            continue;
        }
        labels.sections.append(section.label);
        for (const core::MenuLeaf& leaf : section.children) {
            labels.leaves.append(leaf.label);
        }
    }
    return labels;
}

// Reads the same two lists back from the widget: each MenuSectionButton child as a header and
// leafButtons() as entries. Comparing them with expectedLabels therefore checks both content and
// order, as the widget reports them.
MenuLabels shownLabels(const app::NavigationMenuView& menu) {
    MenuLabels labels;
    for (const auto* header : menu.findChildren<app::MenuSectionButton*>()) {
        labels.sections.append(header->text());
    }
    for (const QPushButton* leaf : menu.leafButtons()) {
        labels.leaves.append(leaf->text());
    }
    return labels;
}

// A page view that only says which page it is.
QWidget* labelPage(const core::PageViewRequest& request) {
    // The label is parented to request.parent, so the host that asked for the page owns and
    // deletes it.
    auto* page = new QLabel(request.parent);
    page->setObjectName(u"testPage"_s);
    // The page key is preferred over the route title. That is why finance pages show texts such as
    // "finance-invoices", which the tests compare against.
    page->setText(request.selection.pageKey.isEmpty() ? request.route.title
                                                      : request.selection.pageKey);
    return page;
}

// The account is taken by value so it stays alive across the co_await suspension. Every account
// signs in with the same fixed password.
QCoro::Task<void> loginAs(core::SessionStore& session, QString account) {
    co_await session.login(std::move(account), u"Xianyue@2026"_s);
}

// The counter rises as soon as the task body runs. The opening-loads test reads it right after
// show(), so it depends on the body running at that point.
QCoro::Task<void> countLoad(int* count) {
    ++*count;
    co_return;
}

// The co_return, though never reached, makes this a coroutine. The thrown ApiRequestError (message
// plus status 500) is therefore carried by the task instead of escaping at the call.
QCoro::Task<void> failLoad() {
    throw core::ApiRequestError(u"企业信息暂不可用"_s, 500);
    co_return;
}

// Copies the payload's "text" under "echo". The requestID that shows up in the answer is not added
// here.
QCoro::Task<QJsonObject> echoRelay(core::RelayCall call) {
    co_return QJsonObject{{u"echo"_s, call.payload.value(u"text"_s)}};
}

// Encodes a 4×4 red image as PNG in memory. This is the smallest valid picture body the scripted
// server serves; appending 5 MB of filler to it makes the oversized case.
QByteArray pngBytes() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns the messages the toast stack for the anchor's window currently holds.
QStringList toastTexts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

}  // namespace

// Each test builds its own AppShell as a local on top of m_window. The shell is destroyed at the
// end of the test function, before cleanup() resets the window it depends on.
class AppShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void menuFollowsTheUser_data();
    void menuFollowsTheUser();
    void clickingALeafNavigates();
    void backWaitsForAnOpenModal();
    void everyEntryOpensThroughItsAccessibleAction_data();
    void everyEntryOpensThroughItsAccessibleAction();
    void sectionsOpenWithTheRouteAndToggle();
    void breadcrumbNamesThePage_data();
    void breadcrumbNamesThePage();
    void leafWithoutRouteWarns();
    void accountCardShowsTheUser();
    void accountSettingsCallsTheHook();
    void logoutAlwaysEndsOnTheLogin_data();
    void logoutAlwaysEndsOnTheLogin();
    void anotherHomeMovesOffTheOldWorkbench();
    void pageHostFollowsTheFramePath();
    void frameRouteShowsThePageAlone();
    void openingSwitchesProfileAndStartsAllowedLoads_data();
    void openingSwitchesProfileAndStartsAllowedLoads();
    void answersDialogRequestsWhileItExists();
    void mediaPicture_data();
    void mediaPicture();
    void mediaKeepsTheAddressRule_data();
    void mediaKeepsTheAddressRule();
    void avatarLoadsWithoutTheToken();

private:
    // Created fresh in init() and destroyed in cleanup(), so no session or route state leaks
    // between tests or data rows.
    std::unique_ptr<Window> m_window;
};

// Registers labelPage only for the customer list and finance center views. Every other view stays
// unregistered, which the page-host test relies on for the messages page.
void AppShellTest::init() {
    m_window = std::make_unique<Window>();
    core::PageViewRegistry::shared().add(core::PageView::CustomerList, &labelPage);
    core::PageViewRegistry::shared().add(core::PageView::FinanceCenter, &labelPage);
}

// The registry is shared by the whole process, so the registrations are removed before the next
// test. The window goes last, after any shell that used it is gone.
void AppShellTest::cleanup() {
    core::PageViewRegistry::shared().remove(core::PageView::CustomerList);
    core::PageViewRegistry::shared().remove(core::PageView::FinanceCenter);
    m_window.reset();
}

// One row per built-in role, plus a user with no permission or menu codes at all.
void AppShellTest::menuFollowsTheUser_data() {
    QTest::addColumn<TestUser>("user");
    // workbenchLabel is the expected first entry; it is empty when the menu has no entries.
    QTest::addColumn<QString>("enterpriseSection");  // empty: the section is not shown
    QTest::addColumn<QString>("workbenchLabel");

    QTest::newRow("administrator") << builtInUser(u"admin"_s) << u"总部组织管理"_s << u"工作台"_s;
    QTest::newRow("store manager")
        << builtInUser(u"store_manager"_s) << u"本店管理"_s << u"本店工作台"_s;
    QTest::newRow("staff") << builtInUser(u"staff"_s) << u"总部组织管理"_s << u"工作台"_s;
    QTest::newRow("finance") << builtInUser(u"finance"_s) << u"总部组织管理"_s << u"工作台"_s;
    QTest::newRow("planner") << builtInUser(u"planner"_s) << u"总部组织管理"_s << u"工作台"_s;
    QTest::newRow("no codes at all") << TestUser{u"custom"_s} << QString() << QString();
}

// The shown menu must first match the model built for the same user. Role-specific rules are
// checked after that.
void AppShellTest::menuFollowsTheUser() {
    QFETCH(TestUser, user);
    QFETCH(QString, enterpriseSection);
    QFETCH(QString, workbenchLabel);

    m_window->signIn(user);
    app::AppShell shell(m_window->context, m_window->router);
    const MenuLabels expected =
        expectedLabels(core::navigationMenuFor(m_window->session().user(), {}));
    const MenuLabels shown = shownLabels(*shell.navigationMenu());
    QCOMPARE(shown.sections, expected.sections);
    QCOMPARE(shown.leaves, expected.leaves);

    // Either enterprise section name counts as present; the row says which one the role should
    // get, or empty for none.
    const bool hasEnterprise =
        shown.sections.contains(u"本店管理"_s) || shown.sections.contains(u"总部组织管理"_s);
    QCOMPARE(hasEnterprise, !enterpriseSection.isEmpty());
    if (hasEnterprise) {
        QVERIFY(shown.sections.contains(enterpriseSection));
    }
    // QStringList::value(0) returns an empty string on an empty list, so the codeless user passes
    // with an empty workbenchLabel.
    QCOMPARE(shown.leaves.value(0), workbenchLabel);
    if (enterpriseSection == u"本店管理") {
        QVERIFY(shown.leaves.contains(u"本店团队"_s));
        QVERIFY(shown.leaves.contains(u"本店资料与经营"_s));
    }
}

void AppShellTest::clickingALeafNavigates() {
    m_window->signIn(builtInUser(u"admin"_s));
    QVERIFY(m_window->go(u"/workbench/admin"_s));
    app::AppShell shell(m_window->context, m_window->router);
    app::NavigationMenuView& menu = *shell.navigationMenu();

    // The route is the administrator workbench, so its entry starts checked.
    QVERIFY(menu.leafButton(u"工作台"_s)->isChecked());
    shell.navigationMenu()->toggleSection(u"客户中心"_s);
    QPushButton* customers = menu.leafButton(u"客户列表"_s);
    QVERIFY(customers);
    QTest::mouseClick(customers, Qt::LeftButton);
    // QTRY_COMPARE keeps polling the event loop, so navigation may finish asynchronously after the
    // click.
    QTRY_COMPARE(m_window->router.current().path, u"/customers"_s);

    QVERIFY(customers->isChecked());
    QVERIFY(!menu.leafButton(u"工作台"_s)->isChecked());
    // The section header carries a "current" property while one of its entries is the active page.
    QVERIFY(menu.sectionButton(u"客户中心"_s)->property("current").toBool());
    QCOMPARE(shell.breadcrumbText(), u"客户中心 / 客户列表"_s);
    QCOMPARE(shell.pageHost()->page()->objectName(), u"testPage"_s);
}

// Alt+Left goes back, but never from under an open in-window dialog.
void AppShellTest::backWaitsForAnOpenModal() {
    m_window->signIn(builtInUser(u"admin"_s));
    QVERIFY(m_window->go(u"/workbench/admin"_s));
    app::AppShell shell(m_window->context, m_window->router);
    shell.resize(1368, 824);
    shell.show();
    // Waiting until the window is active gives it keyboard focus, which the key clicks below send
    // through QApplication::focusWidget().
    QVERIFY(QTest::qWaitForWindowActive(&shell));
    QVERIFY(m_window->go(u"/customers"_s));
    VERIFY_ACCESSIBLE(&shell);

    // Opens an in-window confirmation box over the shell; Alt+Left is pressed while it is showing.
    ui::ConfirmBox* box =
        ui::ConfirmBox::open(&shell, {u"确认删除"_s, QString(), u"删除"_s, u"取消"_s, true});
    // The route must stay on the customer page while the box is open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(m_window->router.current().path, u"/customers"_s);
    QVERIFY(box->isVisible());
    box->reject();
    // After reject() no widget may hold focus, so the key goes to the shell itself in that case.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell,
                    Qt::Key_Left, Qt::AltModifier);
    // With the box closed, Alt+Left returns to the page visited before, the administrator
    // workbench.
    QTRY_COMPARE(m_window->router.current().path, u"/workbench/admin"_s);
}

// What a screen reader does: open a closed section with its press action, then activate the
// entry with its press or toggle action. Every entry of the menu opens its page that way.
void AppShellTest::everyEntryOpensThroughItsAccessibleAction_data() {
    // Both accessible actions must open an entry; one row runs the whole walk for each.
    QTest::addColumn<QString>("action");
    QTest::newRow("press") << QAccessibleActionInterface::pressAction();
    QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
}

// Walks the menu model rather than the widgets, so every modelled entry is reached. A leaf section
// is wrapped as a one-entry list to share the loop.
void AppShellTest::everyEntryOpensThroughItsAccessibleAction() {
    QFETCH(QString, action);
    m_window->signIn(builtInUser(u"admin"_s));
    QVERIFY(m_window->go(u"/customers"_s));
    app::AppShell shell(m_window->context, m_window->router);
    shell.resize(1368, 824);
    shell.show();
    app::NavigationMenuView& menu = *shell.navigationMenu();

    qsizetype opened = 0;
    for (const core::MenuSection& section : menu.menu()) {
        const QList<core::MenuLeaf> leaves =
            section.isLeaf() ? QList<core::MenuLeaf>{{section.label, section.route}}
                             : section.children;
        for (const core::MenuLeaf& leaf : leaves) {
            QPushButton* button = menu.leafButton(leaf.label);
            QVERIFY2(button, qPrintable(leaf.label));
            // A hidden entry means its section is closed. The header's accessible press action
            // opens it, just as a screen reader would.
            if (!button->isVisible()) {
                QAccessibleInterface* header =
                    QAccessible::queryAccessibleInterface(menu.sectionButton(section.label));
                QVERIFY(header && header->actionInterface());
                header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                QTRY_VERIFY2(button->isVisible(), qPrintable(section.label));
            }
            QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(button);
            QVERIFY(entry && entry->actionInterface());
            QVERIFY2(entry->actionInterface()->actionNames().contains(action),
                     qPrintable(leaf.label));
            entry->actionInterface()->doAction(action);
            // The check is whether the current path counts as matching the entry's route according
            // to isMenuRouteActive, not whether it equals the route exactly.
            QTRY_VERIFY2(core::isMenuRouteActive(leaf.route, m_window->router.current().path),
                         qPrintable(leaf.label + u" -> "_s + m_window->router.current().path));
            QVERIFY(button->isChecked());
            QVERIFY(entry->state().checked);
            ++opened;
        }
    }
    // Every button was opened once, so the count matches leafButtons(). An extra button with no
    // model entry would make the totals differ.
    QCOMPARE(opened, menu.leafButtons().size());
}

void AppShellTest::sectionsOpenWithTheRouteAndToggle() {
    m_window->signIn(builtInUser(u"admin"_s));
    QVERIFY(m_window->go(u"/finance/records"_s));
    app::AppShell shell(m_window->context, m_window->router);
    shell.resize(1368, 824);
    shell.show();
    app::NavigationMenuView& menu = *shell.navigationMenu();

    // The section of the current route opens by itself; the others stay closed.
    QVERIFY(menu.state().isOpen(u"财务中心"_s));
    // The shell is shown here, so isVisible reflects the open or closed state of each section.
    QVERIFY(menu.leafButton(u"收支明细"_s)->isVisible());
    QVERIFY(!menu.leafButton(u"客户列表"_s)->isVisible());

    // Clicking a header toggles it: the customer section opens and the open finance section
    // closes.
    QTest::mouseClick(menu.sectionButton(u"客户中心"_s), Qt::LeftButton);
    QVERIFY(menu.leafButton(u"客户列表"_s)->isVisible());
    QTest::mouseClick(menu.sectionButton(u"财务中心"_s), Qt::LeftButton);
    QVERIFY(!menu.leafButton(u"收支明细"_s)->isVisible());

    // Navigating never closes a section, and opens the one it enters.
    QVERIFY(m_window->go(u"/office/attendance"_s));
    // Entering the attendance page opens its section. The customer section opened by hand stays
    // open, and the finance section closed by hand stays closed.
    QVERIFY(menu.state().isOpen(u"办公管理"_s));
    QVERIFY(menu.state().isOpen(u"客户中心"_s));
    QVERIFY(!menu.state().isOpen(u"财务中心"_s));
}

// Cases: a workbench and a top-level page give one name, a page inside a section gives "section /
// page", and the store manager's row shows the same route under that role's own names.
void AppShellTest::breadcrumbNamesThePage_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("breadcrumb");
    QTest::newRow("workbench") << u"admin"_s << u"/workbench/admin"_s << u"管理员工作台"_s;
    QTest::newRow("top-level page") << u"admin"_s << u"/messages"_s << u"消息通知"_s;
    QTest::newRow("page in a section")
        << u"admin"_s << u"/enterprise/employees"_s << u"总部组织管理 / 员工管理"_s;
    QTest::newRow("store manager's names")
        << u"store_manager"_s << u"/enterprise/employees"_s << u"本店管理 / 本店团队"_s;
}

void AppShellTest::breadcrumbNamesThePage() {
    QFETCH(QString, role);
    QFETCH(QString, address);
    QFETCH(QString, breadcrumb);
    m_window->signIn(builtInUser(role));
    app::AppShell shell(m_window->context, m_window->router);
    // The shell exists before the navigation, so this also checks that the breadcrumb follows
    // route changes while the shell is open.
    QVERIFY(m_window->go(address));
    QCOMPARE(m_window->router.current().path, address);
    QCOMPARE(shell.breadcrumbText(), breadcrumb);
}

void AppShellTest::leafWithoutRouteWarns() {
    m_window->signIn(builtInUser(u"admin"_s));
    QVERIFY(m_window->go(u"/workbench/admin"_s));
    app::AppShell shell(m_window->context, m_window->router);
    // Replaces the menu with one section holding a single entry that has an empty route.
    shell.navigationMenu()->setMenu({{u"数据中心"_s, {}, {{u"经营看板"_s, {}}}}});
    shell.navigationMenu()->toggleSection(u"数据中心"_s);

    QTest::mouseClick(shell.navigationMenu()->leafButton(u"经营看板"_s), Qt::LeftButton);
    // Clicking a routeless entry gives exactly one warning toast and no navigation.
    QCOMPARE(toastTexts(&shell), QStringList{u"经营看板尚未配置访问路径"_s});
    QCOMPARE(m_window->router.current().path, u"/workbench/admin"_s);
}

void AppShellTest::accountCardShowsTheUser() {
    // The name is set explicitly; the avatar initial and the accessible name below are derived
    // from it.
    TestUser user = builtInUser(u"finance"_s);
    user.name = u"沈若溪"_s;
    m_window->signIn(user);
    app::AppShell shell(m_window->context, m_window->router);
    app::AccountCard& card = *shell.accountCard();
    QCOMPARE(card.nameText(), u"沈若溪"_s);
    QCOMPARE(card.roleText(), u"财务"_s);
    // The avatar initial is the first character of the user's name.
    QCOMPARE(card.avatar()->initial(), u"沈"_s);
    // A screen reader hears who is signed in, not only what the card opens.
    QCOMPARE(QAccessible::queryAccessibleInterface(&card)->text(QAccessible::Name),
             u"沈若溪 · 财务"_s);
    QVERIFY(!card.avatar()->hasPicture());

    // An empty name falls back to a fixed character. Otherwise leading spaces are skipped and the
    // letter is upper-cased, so "  amy" gives "A".
    QCOMPARE(app::avatarInitial(QString()), u"弦"_s);
    QCOMPARE(app::avatarInitial(u"  amy"_s), u"A"_s);
    QCOMPARE(shell.brandBlock()->titleText(), u"弦岳智能管理系统"_s);
    QCOMPARE(shell.brandBlock()->subtitleText(), u"旅行社一体化智能管理平台"_s);
    // Only the third field of the brand is set, and that field replaces the title text.
    shell.setBrand({{}, {}, u"云栖国际旅行社"_s});
    QCOMPARE(shell.brandBlock()->titleText(), u"云栖国际旅行社"_s);
}

void AppShellTest::accountSettingsCallsTheHook() {
    m_window->signIn(builtInUser(u"staff"_s));
    app::AppShell shell(m_window->context, m_window->router);
    int opened = 0;
    shell.setAccountSettingsHandler([&opened]() { ++opened; });

    const QList<QAction*> items = shell.accountMenu()->actions();
    // The account menu holds exactly three actions: settings, a separator, and logout, in that
    // order.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0)->text(), u"账号设置"_s);
    QVERIFY(items.at(1)->isSeparator());
    QCOMPARE(items.at(2)->text(), u"退出登录"_s);

    shell.accountSettingsAction()->trigger();
    QCOMPARE(opened, 1);
    // Opening the settings hook must not end the session.
    QVERIFY(m_window->session().authenticated());
}

void AppShellTest::logoutAlwaysEndsOnTheLogin_data() {
    QTest::addColumn<bool>("serviceAnswers");
    QTest::newRow("service logs out") << true;
    QTest::newRow("service unreachable") << false;
}

void AppShellTest::logoutAlwaysEndsOnTheLogin() {
    QFETCH(bool, serviceAnswers);
    // The temporary directory gives the local service an empty data folder and is removed when the
    // test ends.
    QTemporaryDir serviceDir;
    service::LocalService service({.dataDir = serviceDir.path()});
    std::unique_ptr<Window> window;
    if (serviceAnswers) {
        QVERIFY(service.start(0));
        // A real service lets the staff account log in and later answer the logout request.
        window = std::make_unique<Window>(service.apiBase());
        QCoro::waitFor(loginAs(window->session(), u"staff"_s));
    } else {
        // With no service behind the window, the logout request fails.
        window = std::make_unique<Window>();
        window->signIn(builtInUser(u"staff"_s));
    }
    QVERIFY(window->session().authenticated());
    QVERIFY(window->go(u"/workbench"_s));
    QCOMPARE(window->router.current().path, u"/workbench"_s);

    app::AppShell shell(window->context, window->router);
    if (!serviceAnswers) {
        // ignoreMessage both expects and silences the failure warning. QTest reports a failure if
        // a warning beginning with that prefix is never emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^退出登录失败"_s));
    }
    shell.logoutAction()->trigger();
    // In both rows the shell must end on the login route "/".
    QTRY_COMPARE(window->router.current().path, u"/"_s);
    QVERIFY(!window->session().authenticated());
    // Besides the route, the API token is cleared and the stored session entry is gone, so a
    // restart cannot resume the session.
    QVERIFY(window->context.api().token().isEmpty());
    QVERIFY(!window->storage.getItem(u"qlm.desktop.auth-session.v1"_s).has_value());
}

void AppShellTest::anotherHomeMovesOffTheOldWorkbench() {
    m_window->signIn(builtInUser(u"staff"_s));
    QVERIFY(m_window->go(u"/workbench"_s));
    app::AppShell shell(m_window->context, m_window->router);

    // The role changes under the open shell (roles management saved the user's role).
    m_window->session().updateCurrentUser(serviceUser(builtInUser(u"finance"_s)));
    // The role changes while the old role's workbench is showing, and the shell moves to the new
    // role's workbench.
    QTRY_COMPARE(m_window->router.current().path, u"/workbench/finance"_s);
    QVERIFY(shell.navigationMenu()->leafButton(u"工作台"_s)->isChecked());

    // Away from the workbenches the page stays.
    QVERIFY(m_window->go(u"/finance/records"_s));
    m_window->session().updateCurrentUser(serviceUser(builtInUser(u"admin"_s)));
    // A short wait gives any queued navigation time to happen before checking that the finance
    // page stayed.
    QTest::qWait(20);
    QCOMPARE(m_window->router.current().path, u"/finance/records"_s);
}

void AppShellTest::pageHostFollowsTheFramePath() {
    m_window->signIn(builtInUser(u"admin"_s));
    QVERIFY(m_window->go(u"/customers"_s));
    // ShellView is used on its own here, without the surrounding AppShell, to check page hosting
    // alone.
    app::ShellView host(m_window->context, m_window->router);
    // QPointer becomes null once the widget is deleted, which is how the test sees the old page
    // go.
    QPointer<QWidget> customers = host.page();
    QVERIFY(customers);
    QCOMPARE(host.selection().view, core::PageView::CustomerList);
    // The customer list is not wrapped in a document scroll area.
    QVERIFY(!host.documentScroll());

    // Only the query changed: the same view stays.
    QVERIFY(m_window->go(u"/customers?keyword=zhang"_s));
    // A query-only change reuses the existing page widget rather than building a new one.
    QCOMPARE(host.page(), customers.data());

    // Finance pages scroll as a document, and get a new view.
    QVERIFY(m_window->go(u"/finance/invoices"_s));
    QVERIFY(host.page() != customers.data());
    // QTRY_VERIFY allows the old page to be deleted later than the switch itself.
    QTRY_VERIFY(!customers);
    QCOMPARE(qobject_cast<QLabel*>(host.page())->text(), u"finance-invoices"_s);
    QVERIFY(host.documentScroll());
    // The finance page sits inside the scroll area, so it scrolls as a document.
    QVERIFY(host.documentScroll()->isAncestorOf(host.page()));

    // A page whose view nobody registered leaves the host empty.
    QVERIFY(m_window->go(u"/messages"_s));
    QCOMPARE(host.selection().view, core::PageView::MessageCenter);
    // With no registered view, there is neither a page nor a scroll area.
    QVERIFY(!host.page());
    QVERIFY(!host.documentScroll());
}

void AppShellTest::frameRouteShowsThePageAlone() {
    m_window->signIn(builtInUser(u"admin"_s));
    QVERIFY(m_window->go(u"/frame/customers"_s));
    app::AppShell shell(m_window->context, m_window->router);
    shell.resize(1368, 824);
    shell.show();
    // The route counts as framed only when all five parts of the shell's chrome are hidden at
    // once.
    const auto framed = [&shell]() {
        return !shell.sideBar()->isVisible() && !shell.topBar()->isVisible() &&
               !shell.navigationMenu()->isVisible() && !shell.accountCard()->isVisible() &&
               !shell.notificationSlot()->isVisible();
    };
    QVERIFY(framed());
    QVERIFY(shell.pageHost()->page() && shell.pageHost()->page()->isVisible());
    // The "/frame" prefix is stripped when choosing the view, so the framed customers route still
    // picks the customer list.
    QCOMPARE(shell.pageHost()->selection().view, core::PageView::CustomerList);

    // The same page on its main route comes back into the shell.
    QVERIFY(m_window->go(u"/customers"_s));
    QVERIFY(shell.sideBar()->isVisible() && shell.topBar()->isVisible());
    QVERIFY(shell.navigationMenu()->isVisible() && shell.accountCard()->isVisible());
    QVERIFY(shell.pageHost()->page()->isVisible());

    QVERIFY(m_window->go(u"/frame/finance/invoices"_s));
    QVERIFY(framed());
    QCOMPARE(qobject_cast<QLabel*>(shell.pageHost()->page())->text(), u"finance-invoices"_s);
}

void AppShellTest::openingSwitchesProfileAndStartsAllowedLoads_data() {
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("enterpriseLoads");
    QTest::addColumn<int>("roleLoads");
    // settings.view starts one enterprise load and role.view starts one role load. A code granting
    // neither starts none.
    QTest::newRow("neither") << QStringList{u"dashboard.view"_s} << 0 << 0;
    QTest::newRow("settings only") << QStringList{u"settings.view"_s} << 1 << 0;
    QTest::newRow("roles only") << QStringList{u"role.view"_s} << 0 << 1;
    QTest::newRow("both") << QStringList{u"settings.view"_s, u"role.view"_s} << 1 << 1;
}

void AppShellTest::openingSwitchesProfileAndStartsAllowedLoads() {
    QFETCH(QStringList, codes);
    QFETCH(int, enterpriseLoads);
    QFETCH(int, roleLoads);

    // A real host with a main window lets the test check how opening the shell sizes that window.
    host::Host host(host::appConfig());
    host::HostWindow* mainWindow = host.createMainWindow();
    QVERIFY(mainWindow);
    Window window(kUnreachableApi, &host);
    // The user carries only the role code and the row's permission codes.
    window.signIn({u"staff"_s, codes});
    QVERIFY(window.go(u"/workbench"_s));

    app::AppShell shell(window.context, window.router);
    int enterprise = 0;
    int roles = 0;
    // The loads are set before show(), because opening runs them then.
    shell.setOpeningLoads([&enterprise]() { return countLoad(&enterprise); },
                          [&roles]() { return countLoad(&roles); });
    shell.show();
    QCOMPARE(enterprise, enterpriseLoads);
    QCOMPARE(roles, roleLoads);
    // Opening the shell sizes the main window to 1368 by 824 and leaves it resizable.
    QCOMPARE(mainWindow->size(), QSize(1368, 824));
    QVERIFY(mainWindow->isResizable());

    // Opening happens once; a load that fails is only logged.
    shell.hide();
    shell.show();
    // Showing the shell again does not repeat the loads.
    QCOMPARE(enterprise, enterpriseLoads);
    if (enterpriseLoads > 0) {
        app::AppShell second(window.context, window.router);
        // A second shell has a failing enterprise load and no role load. The failure only produces
        // a warning that QTest expects.
        second.setOpeningLoads(&failLoad, {});
        QTest::ignoreMessage(QtWarningMsg, "加载企业基础信息失败 企业信息暂不可用");
        second.show();
    }
    // Destroys the main window created at the start of the test.
    host.windows().destroy(host::kMainWindowLabel);
}

void AppShellTest::answersDialogRequestsWhileItExists() {
    const QString topic = u"shell-test:request"_s;
    // Registers a relay that answers requests on this topic with echoRelay and publishes the
    // results on the result topic.
    core::registerShellRelay(
        {.requestTopic = topic, .resultTopic = u"shell-test:result"_s, .handler = &echoRelay});

    host::Host host(host::appConfig());
    Window window(kUnreachableApi, &host);
    window.signIn(builtInUser(u"staff"_s));
    const QString dialogLabel = u"dialog-action-1-1"_s;
    QList<QJsonObject> answers;
    QObject listener;
    // Collects every result event delivered to the dialog's label.
    host.events().listen(
        dialogLabel, core::windowEventName(u"shell-test:result"), &listener,
        [&answers](const host::HostEvent& event) { answers.append(event.payload.toObject()); });
    // Sends a request to the main window as if from the dialog, with an id, the label to reply to,
    // and the text to echo.
    const auto ask = [&](const QString& id) {
        host.events().emitTo(
            u"main"_s, core::windowEventName(topic),
            QJsonObject{{u"requestID"_s, id}, {u"replyTo"_s, dialogLabel}, {u"text"_s, u"你好"_s}},
            dialogLabel);
    };

    auto shell = std::make_unique<app::AppShell>(window.context, window.router);
    ask(u"r-1"_s);
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first().value(u"requestID"_s).toString(), u"r-1"_s);
    QCOMPARE(answers.first().value(u"echo"_s).toString(), u"你好"_s);

    // Once the shell is destroyed, a new request gets no answer, even after a wait.
    shell.reset();
    ask(u"r-2"_s);
    QTest::qWait(50);
    QCOMPARE(answers.size(), 1);
}

void AppShellTest::mediaPicture_data() {
    using xianyue::testing::ScriptedResponse;
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<bool>("picture");
    // Cases: a valid PNG, the same bytes behind a 404, an HTML body, and a PNG padded past 5 MB.
    // Only the first may produce a picture.
    QTest::newRow("picture") << ScriptedResponse::raw(200, "image/png", pngBytes()) << true;
    QTest::newRow("not found") << ScriptedResponse::raw(404, "image/png", pngBytes()) << false;
    QTest::newRow("not a picture")
        << ScriptedResponse::raw(200, "text/html", "<html></html>") << false;
    QTest::newRow("larger than 5 MB")
        << ScriptedResponse::raw(200, "image/png", pngBytes() + QByteArray(5 * 1024 * 1024, 'x'))
        << false;
}

void AppShellTest::mediaPicture() {
    using xianyue::testing::ScriptedResponse;
    QFETCH(ScriptedResponse, answer);
    QFETCH(bool, picture);
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    server.enqueue(answer);
    core::ApiClient& api = m_window->context.api();
    const QImage image =
        QCoro::waitFor(core::fetchMediaPicture(api, server.apiBase() + u"/a.png"_s));
    QCOMPARE(!image.isNull(), picture);

    // Only web addresses are fetched.
    QVERIFY(QCoro::waitFor(core::fetchMediaPicture(api, u"file:///etc/passwd"_s)).isNull());
}

// Pictures follow the service's address rule: plain HTTP only to this machine. The scripted
// server stands in as the network's HTTP proxy, so whatever would leave for another host shows
// up there.
void AppShellTest::mediaKeepsTheAddressRule_data() {
    using xianyue::testing::ScriptedResponse;
    // "{local}" is replaced at run time with the scripted server's own address.
    QTest::addColumn<QString>("address");  // "{local}" stands for the scripted server
    QTest::addColumn<ScriptedResponse>("answer");
    // reached lists the paths the server saw, whether as the local server or as the proxy.
    QTest::addColumn<QStringList>("reached");
    // A plain HTTP address on another host must not be requested at all, so nothing reaches the
    // proxy.
    QTest::newRow("plain http to another host")
        << u"http://pictures.example/logo.png"_s
        << ScriptedResponse::raw(200, "image/png", pngBytes()) << QStringList{};
    // The local address may be fetched, but its redirect to plain HTTP elsewhere must not be
    // followed, so only "/logo.png" is seen.
    QTest::newRow("redirected to plain http elsewhere")
        << u"{local}/logo.png"_s
        << ScriptedResponse{302, {{"Location", "http://pictures.example/logo.png"}}, {}}
        << QStringList{u"/logo.png"_s};
}

void AppShellTest::mediaKeepsTheAddressRule() {
    using xianyue::testing::ScriptedResponse;
    QFETCH(QString, address);
    QFETCH(ScriptedResponse, answer);
    QFETCH(QStringList, reached);
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    server.enqueue(answer);
    server.setDefaultResponse(ScriptedResponse::raw(200, "image/png", pngBytes()));
    // The port is read from the server's base address to build both the local address and the
    // proxy.
    const quint16 port = quint16(QUrl(server.apiBase()).port());
    const QString local = u"http://127.0.0.1:"_s + QString::number(port);
    // The previous proxy is restored before any check. A failing QVERIFY returns early, which
    // would otherwise leave the proxy set for later tests.
    const QNetworkProxy previous = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, port));
    const QImage image = QCoro::waitFor(
        core::fetchMediaPicture(m_window->context.api(), address.replace(u"{local}"_s, local)));
    QNetworkProxy::setApplicationProxy(previous);
    QVERIFY(image.isNull());
    // The wait gives any late request time to reach the server before its log is read.
    QTest::qWait(50);
    QStringList targets;
    for (const auto& request : server.requests()) {
        // A request sent through an HTTP proxy carries an absolute URL as its target.
        // QUrl(...).path() reduces both that form and a plain path to the same path.
        targets.append(QUrl(QString::fromLatin1(request.target)).path());
    }
    QCOMPARE(targets, reached);
}

void AppShellTest::avatarLoadsWithoutTheToken() {
    using xianyue::testing::ScriptedResponse;
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    server.setDefaultResponse(ScriptedResponse::raw(200, "image/png", pngBytes()));
    TestUser user = builtInUser(u"staff"_s);
    // The avatar address points at the scripted server, which serves a PNG by default.
    user.avatar = server.apiBase() + u"/uploads/avatar.png"_s;
    m_window->signIn(user);

    app::AppShell shell(m_window->context, m_window->router);
    QTRY_VERIFY(shell.accountCard()->avatar()->hasPicture());
    QCOMPARE(server.requests().size(), 1);
    // Exactly one request is made, and it carries no Authorization header, so the session token is
    // not sent with the avatar.
    QVERIFY(!server.requests().first().hasHeader("Authorization"));
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(AppShellTest)
#include "tst_app_shell.moc"
