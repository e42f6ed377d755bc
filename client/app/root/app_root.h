#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace host {
class Host;
struct WindowOptions;
}  // namespace host

namespace xianyue::core {
class Router;
class WindowContext;
struct RouteState;
}  // namespace xianyue::core

namespace xianyue::app {

class AppShell;
class LoginView;

// The root of one window's client. The main window shows the login view on "/" and the
// application shell on every other route; a dialog window shows the view of its kind. Each root
// owns its window's context (request layer, session, stores) and router.
class AppRoot : public QWidget {
    Q_OBJECT

public:
    AppRoot(host::Host& host, const host::WindowOptions& options, QWidget* parent = nullptr);
    ~AppRoot() override;

    core::WindowContext& context() { return *context_; }
    core::Router& router() { return *router_; }

private:
    void buildMainWindow(const QString& firstRoute);
    void buildDialogWindow(const host::WindowOptions& options);
    void onRouteChanged(const core::RouteState& route);
    void showLogin();
    void showShell();
    void navigate(const QString& address);

    core::WindowContext* context_ = nullptr;
    core::Router* router_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QPointer<LoginView> login_;
    QPointer<AppShell> shell_;
};

}  // namespace xianyue::app
