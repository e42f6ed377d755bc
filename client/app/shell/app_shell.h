#pragma once

#include "client/app/shell/brand_block.h"
#include "client/core/access/current_user.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QMenu;
class QAction;
class QHBoxLayout;
class QToolButton;

namespace xianyue::core {
class MainWindowRelays;
class Router;
class SessionStore;
class WindowContext;
struct RouteState;
}  // namespace xianyue::core

namespace xianyue::app {

class AccountCard;
class NavigationMenuView;
class ShellView;

// The frame of every page of the main window: the navy side bar (brand, navigation menu built
// for the user, account card with its menu), the top bar with the notification bell, and the page
// host. It exists while the main window shows an authenticated page and answers the dialog
// windows' requests for as long as it exists.
class AppShell : public QWidget {
    Q_OBJECT

public:
    // A load the shell starts in the background when it opens; failures are only logged.
    using BackgroundLoad = std::function<QCoro::Task<void>()>;

    AppShell(core::WindowContext& context, core::Router& router, QWidget* parent = nullptr);
    ~AppShell() override;

    // Opens account settings (the window root decides how). Without it the item does nothing.
    void setAccountSettingsHandler(std::function<void()> handler);
    // Loads the shell starts on opening: the enterprise information for a user with
    // `settings.view`, the roles for one with `role.view`. Set them before the shell is shown.
    void setOpeningLoads(BackgroundLoad enterpriseInformation, BackgroundLoad roles);
    // The enterprise's logo and names once known.
    void setBrand(const ShellBrand& brand);
    // Puts the notification bell into the slot above the pages, replacing the plain bell. The
    // shell takes ownership.
    void setNotificationBell(QWidget* bell);
    // Builds the menu again, e.g. when the codes of the user's role record have arrived.
    void refreshMenu();

    NavigationMenuView* navigationMenu() const { return menu_; }
    AccountCard* accountCard() const { return accountCard_; }
    QMenu* accountMenu() const { return accountMenu_; }
    QAction* accountSettingsAction() const { return accountSettingsAction_; }
    QAction* logoutAction() const { return logoutAction_; }
    BrandBlock* brandBlock() const { return brand_; }
    ShellView* pageHost() const { return pageHost_; }
    QWidget* notificationSlot() const { return notificationSlot_; }
    // The side bar (brand, menu, account card) and the top bar; a frame route hides both.
    QWidget* sideBar() const { return sideBar_; }
    QWidget* topBar() const { return topBar_; }
    QString breadcrumbText() const;

    // Pops the account menu up above the account card.
    void openAccountMenu();
    // The session store's logout, then the login route, whether the logout worked or not.
    QCoro::Task<void> logout();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildSideBar();
    QWidget* buildTopBar();
    void buildAccountMenu();
    QToolButton* buildPlainBell();

    void onSessionChanged();
    void onRouteChanged(const core::RouteState& route);
    void onLeafActivated(const QString& label, const QString& route);
    void updateAccountCard();
    void updateBreadcrumb();
    void open();
    void navigate(const QString& address);
    QCoro::Task<void> loadAvatar(QString address);
    QCoro::Task<void> loadLogo(QString address);

    core::WindowContext& context_;
    core::Router& router_;
    core::SessionStore& session_;
    core::MainWindowRelays* relays_;

    QWidget* sideBar_ = nullptr;
    QWidget* topBar_ = nullptr;
    BrandBlock* brand_ = nullptr;
    NavigationMenuView* menu_ = nullptr;
    AccountCard* accountCard_ = nullptr;
    QMenu* accountMenu_ = nullptr;
    QAction* accountSettingsAction_ = nullptr;
    QAction* logoutAction_ = nullptr;
    QLabel* breadcrumbSection_ = nullptr;
    QLabel* breadcrumbTitle_ = nullptr;
    QWidget* notificationSlot_ = nullptr;
    QHBoxLayout* notificationLayout_ = nullptr;
    QPointer<QWidget> bell_;
    ShellView* pageHost_ = nullptr;

    std::function<void()> accountSettingsHandler_;
    BackgroundLoad enterpriseLoad_;
    BackgroundLoad rolesLoad_;

    core::CurrentUser menuUser_;
    QStringList menuFallbackCodes_;
    bool menuBuilt_ = false;
    QString homeRoute_;
    QString avatarAddress_;
    QString logoAddress_;
    bool opened_ = false;
    bool loggingOut_ = false;
};

}  // namespace xianyue::app
