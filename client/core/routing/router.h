#pragma once

#include "client/core/access/route_guard.h"
#include "client/core/access/route_table.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace xianyue::core {

class SessionStore;
class WindowContext;

// The route a window shows, redirects followed.
struct RouteState {
    QString path;
    QString name;
    RouteQuery query;
    QString title;
    RouteEntry entry;
    bool known = false;  // false for an address the route table does not know

    // Path and query as one address, e.g. "/orders?status=paid".
    QString fullPath() const;

    // Two states are the same route when they show the same address; the entry follows from it.
    bool operator==(const RouteState& other) const {
        return path == other.path && name == other.name && query == other.query &&
               known == other.known;
    }
};

// The router of one window: which route it shows and how it gets there. Every navigation runs
// the guard in full: the session is restored once per window before the first route, then the
// redirects and the permission and menu checks apply, and entering the order list may wait for
// the orders to load. When navigations overlap, only the newest one is shown.
class Router : public QObject {
    Q_OBJECT

public:
    // Loads the order list before the order pages open; a failure is logged and the navigation
    // goes on. The order store installs it.
    using OrdersLoader = std::function<QCoro::Task<void>()>;
    // The same for every window's router, installed once by the order area; a router's own
    // loader takes precedence.
    using SharedOrdersLoader = std::function<QCoro::Task<void>(WindowContext&)>;
    static void setSharedOrdersLoader(SharedOrdersLoader loader);
    // The codes of the user's role record, for a user record that carries none (main window).
    using FallbackCodesProvider = std::function<QStringList()>;

    // `table` must outlive the router.
    Router(WindowContext& context, const RouteTable& table, QObject* parent = nullptr);
    ~Router() override;

    const RouteTable& table() const { return table_; }

    // False until the first navigation has settled.
    bool hasRoute() const { return hasRoute_; }
    const RouteState& current() const { return current_; }
    // "弦岳智能管理系统 · {title}" of the current route.
    QString documentTitle() const;

    // Each resolves true once its route is shown (possibly another one the guard chose), false
    // when a newer navigation took over or the window went away. They never throw.
    QCoro::Task<bool> push(QString address);
    QCoro::Task<bool> replace(QString address);
    // Goes to the address shown before the current one, through the guard again.
    QCoro::Task<bool> back();
    bool canGoBack() const { return history_.size() > 1; }

    void setOrdersLoader(OrdersLoader loader) { ordersLoader_ = std::move(loader); }
    void setFallbackCodesProvider(FallbackCodesProvider provider) {
        fallbackCodes_ = std::move(provider);
    }
    QStringList fallbackCodes() const;

    // What the guard knows right now: the session's user and state, and the fallback codes.
    NavigationContext navigationContext() const;

Q_SIGNALS:
    void routeChanged(const xianyue::core::RouteState& route);
    void documentTitleChanged(const QString& title);

private:
    enum class Mode { Push, Replace, Back };

    QCoro::Task<bool> navigate(QString address, Mode mode);
    // Starts the session restore on the first call; later calls share its end.
    QFuture<void> sessionRestore();
    QCoro::Task<void> runSessionRestore();
    QCoro::Task<void> loadOrders();
    bool hasOrdersLoader() const;
    void commit(const ResolvedRoute& target, Mode mode);

    WindowContext& context_;
    SessionStore& session_;
    const RouteTable& table_;
    OrdersLoader ordersLoader_;
    FallbackCodesProvider fallbackCodes_;

    std::unique_ptr<QPromise<void>> restorePromise_;
    QFuture<void> restoreFuture_;
    bool restoreDone_ = false;

    quint64 latestNavigation_ = 0;
    bool hasRoute_ = false;
    RouteState current_;
    QStringList history_;
};

}  // namespace xianyue::core

Q_DECLARE_METATYPE(xianyue::core::RouteState)
