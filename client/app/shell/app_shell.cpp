/*
 * Assembles the main window's frame around a ShellView page host and keeps it in step with the
 * session and the router. The session store's changed signal rebuilds the menu and the account
 * card. When the landing route changes, it may also replace the current workbench route. The
 * router's routeChanged hides the bars for frame routes and updates the menu selection and the
 * breadcrumb. The menu, the plain bell, the Back shortcut and the mouse back button all navigate
 * through the router. The first show applies the main window profile and starts the opening
 * background loads. Avatar and logo pictures load asynchronously and are applied only if the shell
 * still exists and the address is unchanged.
 */
#include "client/app/shell/app_shell.h"

#include "client/app/shell/account_card.h"
#include "client/app/shell/navigation_menu_view.h"
#include "client/app/shell/shell_style.h"
#include "client/app/shell/shell_view.h"
#include "client/core/access/navigation_menu.h"
#include "client/core/access/permissions.h"
#include "client/core/access/route_access.h"
#include "client/core/access/route_guard.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/media/media_picture.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/ui/icons.h"
#include "client/ui/modal_overlay.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"
#include "host/host.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {
namespace {

constexpr int kSideBarWidth = 232;
constexpr int kTopBarHeight = 56;

const QString kMessagesRoute = u"/messages"_s;
const QString kLoginRoute = u"/"_s;

// A background load of the opening shell; it never fails loudly.
QCoro::Task<void> runOpeningLoad(AppShell::BackgroundLoad load) {
    try {
        // Both error kinds are caught here. A failed load writes a warning and never reaches
        // open(), which does not await it.
        co_await load();
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载企业基础信息失败"_s << error.message();
    } catch (const std::exception& error) {
        qWarning().noquote() << u"加载企业基础信息失败"_s << error.what();
    }
}

}  // namespace

AppShell::AppShell(core::WindowContext& context, core::Router& router, QWidget* parent)
    : QWidget(parent),
      context_(context),
      router_(router),
      session_(context.store<core::SessionStore>()),
      relays_(new core::MainWindowRelays(context, this)) {
    setObjectName(u"appShell"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(shellStyleSheet());

    pageHost_ = new ShellView(context_, router_, core::PageViewRegistry::shared(), this);

    auto* main = new QVBoxLayout();
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    topBar_ = buildTopBar();
    main->addWidget(topBar_);
    main->addWidget(pageHost_, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sideBar_ = buildSideBar();
    layout->addWidget(sideBar_);
    layout->addLayout(main, 1);

    // Creates accountMenu_ and its actions, which openAccountMenu and logout rely on.
    buildAccountMenu();

    // Back, as the mouse's back button and Alt+Left do in every other window; never from under
    // an open in-window dialog, whose typed input would go with the page.
    auto* back = new QShortcut(QKeySequence::Back, this);
    connect(back, &QShortcut::activated, this, [this]() {
        if (!ui::modalOpenIn(this)) {
            router_.back();
        }
    });

    connect(&session_, &core::SessionStore::changed, this, &AppShell::onSessionChanged);
    connect(&router_, &core::Router::routeChanged, this, &AppShell::onRouteChanged);
    // menu_ exists only after buildSideBar, so this connection must come after it.
    connect(menu_, &NavigationMenuView::leafActivated, this, &AppShell::onLeafActivated);

    // The dialog windows' requests are answered for as long as the shell exists.
    relays_->listenToShellRelays();

    // Remembered so that onSessionChanged can tell whether a session change actually moved the
    // landing route.
    homeRoute_ = core::landingRoute(session_.user(), router_.fallbackCodes());
    // The menu is built before the current route is applied, so setCurrentPath and the breadcrumb
    // look the route up in a filled menu.
    refreshMenu();
    updateAccountCard();
    // A route the router already held was announced before the connections above, so it is applied
    // by hand.
    if (router_.hasRoute()) {
        onRouteChanged(router_.current());
    }
}

AppShell::~AppShell() = default;

QWidget* AppShell::buildSideBar() {
    auto* sideBar = new QFrame(this);
    sideBar->setObjectName(u"sideBar"_s);
    sideBar->setFixedWidth(kSideBarWidth);

    brand_ = new BrandBlock(sideBar);
    menu_ = new NavigationMenuView(sideBar);

    auto* divider = new QFrame(sideBar);
    divider->setObjectName(u"sideBarDivider"_s);

    accountCard_ = new AccountCard(sideBar);
    connect(accountCard_, &QPushButton::clicked, this, &AppShell::openAccountMenu);

    auto* layout = new QVBoxLayout(sideBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(brand_);
    // Stretch 1 lets the menu take the height, keeping the account card at the foot.
    layout->addWidget(menu_, 1);
    layout->addWidget(divider);
    auto* foot = new QVBoxLayout();
    foot->setContentsMargins(12, 12, 12, 12);
    foot->addWidget(accountCard_);
    layout->addLayout(foot);
    return sideBar;
}

QWidget* AppShell::buildTopBar() {
    auto* topBar = new QFrame(this);
    topBar->setObjectName(u"topBar"_s);
    topBar->setFixedHeight(kTopBarHeight);

    breadcrumbSection_ = new QLabel(topBar);
    breadcrumbSection_->setObjectName(u"breadcrumbSection"_s);
    breadcrumbSection_->setTextFormat(Qt::PlainText);
    breadcrumbTitle_ = new QLabel(topBar);
    breadcrumbTitle_->setObjectName(u"breadcrumbTitle"_s);
    breadcrumbTitle_->setTextFormat(Qt::PlainText);

    notificationSlot_ = new QWidget(topBar);
    notificationSlot_->setObjectName(u"notificationSlot"_s);
    notificationSlot_->setAccessibleName(u"消息通知"_s);
    notificationLayout_ = new QHBoxLayout(notificationSlot_);
    notificationLayout_->setContentsMargins(0, 0, 0, 0);
    bell_ = buildPlainBell();
    notificationLayout_->addWidget(bell_);

    auto* layout = new QHBoxLayout(topBar);
    layout->setContentsMargins(24, 0, 20, 0);
    layout->setSpacing(6);
    layout->addWidget(breadcrumbSection_);
    layout->addWidget(breadcrumbTitle_);
    // The stretch pushes the notification slot to the right edge.
    layout->addStretch(1);
    layout->addWidget(notificationSlot_);
    return topBar;
}

QToolButton* AppShell::buildPlainBell() {
    // Until the message centre puts its own bell here, the bell leads to the messages.
    auto* bell = new QToolButton(notificationSlot_);
    bell->setObjectName(u"notificationBell"_s);
    bell->setProperty("variant", u"icon"_s);
    bell->setIcon(ui::icon(u"bell", QColor(ui::theme::secondaryText)));
    bell->setIconSize(QSize(20, 20));
    bell->setFixedSize(36, 36);
    bell->setCursor(Qt::PointingHandCursor);
    bell->setToolTip(u"消息通知"_s);
    bell->setAccessibleName(u"消息通知"_s);
    connect(bell, &QToolButton::clicked, this, [this]() { navigate(kMessagesRoute); });
    return bell;
}

void AppShell::buildAccountMenu() {
    accountMenu_ = new QMenu(this);
    accountMenu_->setObjectName(u"accountMenu"_s);
    accountMenu_->setAccessibleName(u"账号菜单"_s);
    // Rounded corners need a see-through window behind the menu.
    accountMenu_->setWindowFlags(accountMenu_->windowFlags() | Qt::FramelessWindowHint |
                                 Qt::NoDropShadowWindowHint);
    accountMenu_->setAttribute(Qt::WA_TranslucentBackground);

    const QColor iconColor(ui::theme::secondaryText);
    accountSettingsAction_ =
        accountMenu_->addAction(ui::icon(u"settings", iconColor), u"账号设置"_s);
    accountMenu_->addSeparator();
    logoutAction_ = accountMenu_->addAction(ui::icon(u"log-out", iconColor), u"退出登录"_s);

    connect(accountSettingsAction_, &QAction::triggered, this, [this]() {
        if (accountSettingsHandler_) {
            accountSettingsHandler_();
        }
    });
    connect(logoutAction_, &QAction::triggered, this, [this]() { logout(); });
}

void AppShell::setAccountSettingsHandler(std::function<void()> handler) {
    accountSettingsHandler_ = std::move(handler);
}

void AppShell::setOpeningLoads(BackgroundLoad enterpriseInformation, BackgroundLoad roles) {
    enterpriseLoad_ = std::move(enterpriseInformation);
    rolesLoad_ = std::move(roles);
}

void AppShell::setBrand(const ShellBrand& brand) {
    brand_->setBrand(brand);
    logoAddress_ = context_.api().resolveMediaAddress(brand.logoAddress);
    // An empty resolved address keeps the program logo that setBrand just restored. logoAddress_
    // is still updated, so an earlier load that is still running is discarded when it finishes.
    if (!logoAddress_.isEmpty()) {
        loadLogo(logoAddress_);
    }
}

void AppShell::setNotificationBell(QWidget* bell) {
    // bell_ is a QPointer, so a bell already destroyed elsewhere is skipped. Passing null leaves
    // the slot empty.
    if (bell_) {
        bell_->deleteLater();
    }
    bell_ = bell;
    if (bell) {
        notificationLayout_->addWidget(bell);
        bell->show();
    }
}

void AppShell::refreshMenu() {
    const core::CurrentUser& user = session_.user();
    const QStringList fallbackCodes = router_.fallbackCodes();
    // Skips the rebuild when neither the user nor the fallback codes changed. menuBuilt_ makes the
    // first call always build, even for a default user.
    if (menuBuilt_ && user == menuUser_ && fallbackCodes == menuFallbackCodes_) {
        return;
    }
    menuBuilt_ = true;
    menuUser_ = user;
    menuFallbackCodes_ = fallbackCodes;
    menu_->setMenu(core::navigationMenuFor(user, fallbackCodes));
    // Only the plain bell from buildPlainBell is shown or hidden according to access to the
    // messages route. A bell installed through setNotificationBell is left alone.
    if (auto* plainBell = qobject_cast<QToolButton*>(bell_.data());
        plainBell && plainBell->objectName() == u"notificationBell") {
        plainBell->setVisible(core::canOpenRoute(user, kMessagesRoute, fallbackCodes));
    }
    // The menu may have changed, so the breadcrumb's section and page names are looked up again.
    updateBreadcrumb();
}

QString AppShell::breadcrumbText() const {
    if (breadcrumbSection_->text().isEmpty()) {
        return breadcrumbTitle_->text();
    }
    // The section label already ends in " /", so section "A" and title "B" read "A / B".
    return breadcrumbSection_->text() + u' ' + breadcrumbTitle_->text();
}

void AppShell::openAccountMenu() {
    accountMenu_->adjustSize();
    const int gap = 6;
    // Places the menu's top edge its own height plus a 6-px gap above the card's top-left corner.
    // For example, a 90-px menu starts 96 px above the card.
    const QPoint above =
        accountCard_->mapToGlobal(QPoint(0, -accountMenu_->sizeHint().height() - gap));
    accountMenu_->setMinimumWidth(accountCard_->width());
    accountMenu_->popup(above);
}

QCoro::Task<void> AppShell::logout() {
    // A second logout while one is in progress returns at once; the action is also disabled until
    // the first one finishes.
    if (loggingOut_) {
        co_return;
    }
    loggingOut_ = true;
    logoutAction_->setEnabled(false);
    // The shell may be destroyed while the logout is awaited. Everything used after the await is
    // therefore reached through QPointers or a local reference rather than through this.
    const QPointer<AppShell> self(this);
    const QPointer<core::Router> router(&router_);
    core::SessionStore& session = session_;
    try {
        co_await session.logout();
    } catch (const core::ApiRequestError& error) {
        // The session is cleared either way; the user is leaving, so no toast.
        qWarning().noquote() << u"退出登录失败"_s << error.message();
    } catch (const std::exception& error) {
        qWarning().noquote() << u"退出登录失败"_s << error.what();
    }
    // Only a shell that still exists restores its flag and action.
    if (self) {
        loggingOut_ = false;
        logoutAction_->setEnabled(true);
    }
    // Runs whenever the router is still alive, so the login route is reached whether or not the
    // logout succeeded.
    if (router) {
        co_await router->replace(kLoginRoute);
    }
}

void AppShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show starts the opening work; later hide and show cycles do not repeat the
    // loads.
    if (!opened_) {
        opened_ = true;
        open();
    }
}

void AppShell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        router_.back();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AppShell::open() {
    if (context_.isMainWindow()) {
        if (host::Host* host = context_.host()) {
            host->applyMainWindowProfile(u"main"_s);
        }
    }
    const core::CurrentUser& user = session_.user();
    const QStringList fallbackCodes = router_.fallbackCodes();
    // Each load runs only when it was set and the user holds its permission. It is started without
    // being awaited.
    if (enterpriseLoad_ && core::hasPermission(user, u"settings.view"_s, fallbackCodes)) {
        runOpeningLoad(enterpriseLoad_);
    }
    if (rolesLoad_ && core::hasPermission(user, u"role.view"_s, fallbackCodes)) {
        runOpeningLoad(rolesLoad_);
    }
}

void AppShell::navigate(const QString& address) {
    // The router never throws and settles on its own; nothing waits for it here.
    router_.push(address);
}

void AppShell::onSessionChanged() {
    refreshMenu();
    updateAccountCard();

    // The landing route is recomputed on every change, and only a different one goes further.
    // homeRoute_ is updated even when logged out, so a later login is compared against it.
    const QString home = core::landingRoute(session_.user(), router_.fallbackCodes());
    if (home == homeRoute_) {
        return;
    }
    homeRoute_ = home;
    // Logged out, or no route yet: there is no page to move away from.
    if (!session_.authenticated() || !router_.hasRoute()) {
        return;
    }
    // Each user has one workbench: a change of role moves the user off another one.
    const QString replacement = core::workbenchReplacement(router_.current().path, home);
    // An empty replacement means the current page may stay.
    if (!replacement.isEmpty()) {
        router_.replace(replacement);
    }
}

void AppShell::onRouteChanged(const core::RouteState& route) {
    // A frame route shows the page alone: no menu, no top bar, no account card.
    const bool framed = route.entry.kind == core::RouteKind::FramePage;
    sideBar_->setVisible(!framed);
    topBar_->setVisible(!framed);
    menu_->setCurrentPath(route.path);
    updateBreadcrumb();
}

void AppShell::onLeafActivated(const QString& label, const QString& route) {
    // A leaf with a blank route shows a warning instead of navigating.
    if (route.trimmed().isEmpty()) {
        ui::toastWarning(this, core::missingRouteWarning(label));
        return;
    }
    navigate(route);
}

void AppShell::updateAccountCard() {
    const core::CurrentUser& user = session_.user();
    accountCard_->setAccount(user.name, user.role);

    const QString address = context_.api().resolveMediaAddress(user.avatar);
    // The same address as before keeps the picture already shown or loading, so unrelated session
    // changes cause no refetch.
    if (address == avatarAddress_) {
        return;
    }
    avatarAddress_ = address;
    // The old picture is cleared at once, so the initial shows while the new picture loads, or
    // permanently if the address is empty.
    accountCard_->avatar()->setPicture({});
    if (!address.isEmpty()) {
        loadAvatar(address);
    }
}

void AppShell::updateBreadcrumb() {
    if (!router_.hasRoute()) {
        breadcrumbSection_->clear();
        breadcrumbTitle_->clear();
        return;
    }
    const core::RouteState& route = router_.current();
    QString section;
    QString title = route.title;
    // Pages under a section read as the menu names them (a store manager's "本店团队"); the
    // workbench keeps its own, more telling title.
    if (!core::isWorkbenchPath(route.path)) {
        for (const core::MenuSection& entry : menu_->menu()) {
            for (const core::MenuLeaf& leaf : entry.children) {
                // Every matching leaf is taken, so when several leaves are active for the path,
                // the last one in menu order wins.
                if (core::isMenuRouteActive(leaf.route, route.path)) {
                    section = entry.label;
                    title = leaf.label;
                }
            }
        }
    }
    // Section "A" shows as "A /". Without a matching leaf the section label is hidden and the
    // route's own title stays.
    breadcrumbSection_->setText(section.isEmpty() ? QString() : section + u" /"_s);
    breadcrumbSection_->setVisible(!section.isEmpty());
    breadcrumbTitle_->setText(title);
}

QCoro::Task<void> AppShell::loadAvatar(QString address) {
    const QPointer<AppShell> self(this);
    const QImage picture = co_await fetchMediaPicture(context_.api(), address);
    // Dropped if the shell is gone or a different avatar was requested meanwhile, so a slow
    // earlier load never overwrites a newer picture.
    if (!self || address != avatarAddress_) {
        co_return;
    }
    accountCard_->avatar()->setPicture(picture);
}

QCoro::Task<void> AppShell::loadLogo(QString address) {
    const QPointer<AppShell> self(this);
    const QImage logo = co_await fetchMediaPicture(context_.api(), address);
    // Same guard as for the avatar: only the latest logo address is applied.
    if (!self || address != logoAddress_) {
        co_return;
    }
    brand_->setLogo(logo);
}

}  // namespace xianyue::app
