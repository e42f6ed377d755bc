/*
 * Builds the content widget of one host window: a window context and a router, then either a
 * dialog view chosen by the window's route, or a main view whose stack swaps between the login
 * view and the application shell as the router reports route changes. The constructor creates the
 * context and router before either build step, because both steps and the session expiry guard use
 * them. Login and shell are built only when first needed, and switching to one removes the other
 * from the stack and deletes it later, so only the current view stays in the stack.
 */
#include "client/app/root/app_root.h"

#include "client/app/dialogs/dialog_window_host_view.h"
#include "client/app/session/account_settings_opener.h"
#include "client/app/session/login_view.h"
#include "client/app/session/session_expiry_guard.h"
#include "client/app/shell/app_shell.h"
#include "client/app/shell/application_routes.h"
#include "client/app/updates/startup_update_check.h"
#include "client/app/shell/shell_setup.h"
#include "client/core/api/api_config.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "host/host.h"

#include <QTimer>
#include <QVBoxLayout>

namespace xianyue::app {

namespace {

// The one path that selects the login view; it is also the first route of a main window whose
// options name none.
const QString kLoginRoute = QStringLiteral("/");

}  // namespace

AppRoot::AppRoot(host::Host& host, const host::WindowOptions& options, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("appRoot"));
    context_ =
        new core::WindowContext(options.label, core::ApiConfig::fromBuild(), &host, nullptr, this);
    // The router takes the context by reference, so the context must be created first.
    router_ = new core::Router(*context_, applicationRouteTable(), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Every window leaves for the login view when the service stops accepting its session.
    new SessionExpiryGuard(*context_, this, [this](const QString& address) { navigate(address); });

    if (context_->isDialogWindow()) {
        buildDialogWindow(options);
    } else {
        // A main window opened with an empty route starts on the login view; an empty route
        // becomes "/".
        buildMainWindow(options.route.isEmpty() ? kLoginRoute : options.route);
    }
    // Runs for dialog and main windows alike, with the updater the host gives for this window's
    // label.
    scheduleStartupUpdateCheck(host.updaterFor(options.label), options.label, this);
}

AppRoot::~AppRoot() = default;

void AppRoot::buildMainWindow(const QString& firstRoute) {
    stack_ = new QStackedWidget(this);
    layout()->addWidget(stack_);
    connect(router_, &core::Router::routeChanged, this, &AppRoot::onRouteChanged);
    // Each title the router reports becomes the title of the top-level window that holds this
    // root.
    connect(router_, &core::Router::documentTitleChanged, this, [this](const QString& title) {
        if (QWidget* top = window()) {
            top->setWindowTitle(title);
        }
    });
    // Start once the host has registered the window, so the first view can size it.
    QTimer::singleShot(0, this, [this, firstRoute] { router_->replace(firstRoute); });
}

void AppRoot::buildDialogWindow(const host::WindowOptions& options) {
    // The window's own session, from the record the main window keeps, before anything in its
    // view can call the service.
    context_->store<core::SessionStore>().restoreFromRecord();
    // A route missing from the table gives no entry, and the host view receives an empty kind.
    const core::RouteEntry* entry = applicationRouteTable().findByPath(options.route);
    const QString kind = entry ? entry->dialogKind : QString();
    layout()->addWidget(new DialogWindowHostView(*context_, kind, options.payload, this));
}

void AppRoot::navigate(const QString& address) {
    router_->replace(address);
}

void AppRoot::onRouteChanged(const core::RouteState& route) {
    // Only the exact path "/" shows the login view; every other path, unknown ones included, shows
    // the shell.
    if (route.path == kLoginRoute) {
        showLogin();
    } else {
        showShell();
    }
}

void AppRoot::showLogin() {
    // Dropping the shell on logout means the next signed-in route builds a fresh one; the QPointer
    // clears itself once the deferred deletion has run.
    if (shell_) {
        stack_->removeWidget(shell_);
        shell_->deleteLater();
    }
    if (!login_) {
        login_ = new LoginView(*context_, stack_);
        // A successful login pushes the home route the view reports, which comes back through
        // onRouteChanged and leads to showShell.
        connect(login_, &LoginView::loggedIn, this,
                [this](const QString& homeRoute) { router_->push(homeRoute); });
        stack_->addWidget(login_);
    }
    stack_->setCurrentWidget(login_);
}

void AppRoot::showShell() {
    if (login_) {
        stack_->removeWidget(login_);
        login_->deleteLater();
    }
    if (!shell_) {
        shell_ = new AppShell(*context_, *router_, stack_);
        shell_->setAccountSettingsHandler([this] { openAccountSettings(*context_, this); });
        // The setup hook is applied only when one is set, and only once per shell, before the
        // shell enters the stack.
        if (const ShellSetup& setup = shellSetup()) {
            setup(*shell_, *context_);
        }
        stack_->addWidget(shell_);
    }
    stack_->setCurrentWidget(shell_);
}

}  // namespace xianyue::app
