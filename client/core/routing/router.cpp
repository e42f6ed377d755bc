/*
 * Navigates one window through its route table. Every push, replace or back goes through navigate.
 * It takes a ticket, waits for one session restore shared by all navigations, plans the target,
 * and may load orders first. It then commits, unless a newer navigation or the router's end
 * overtook it. commit keeps the address history and emits the route and title signals.
 */
#include "client/core/routing/router.h"

#include "client/core/api/api_error.h"
#include "client/core/routing/route_location.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>

namespace xianyue::core {

QString RouteState::fullPath() const {
    return formatRouteLocation(path, query);
}

Router::Router(WindowContext& context, const RouteTable& table, QObject* parent)
    : QObject(parent), context_(context), session_(context.store<SessionStore>()), table_(table) {}

Router::~Router() {
    // Navigations still waiting for the restore wake up later, find the router gone and stop.
    if (restorePromise_ && !restoreDone_) {
        restorePromise_->finish();
    }
}

QString Router::documentTitle() const {
    return core::documentTitle(current_.title);
}

// Empty when no fallback code provider is set.
QStringList Router::fallbackCodes() const {
    return fallbackCodes_ ? fallbackCodes_() : QStringList();
}

NavigationContext Router::navigationContext() const {
    NavigationContext context;
    context.authenticated = session_.authenticated();
    context.user = session_.user();
    context.fallbackCodes = fallbackCodes();
    context.dialogWindow = context_.isDialogWindow();
    return context;
}

QCoro::Task<bool> Router::push(QString address) {
    return navigate(std::move(address), Mode::Push);
}

QCoro::Task<bool> Router::replace(QString address) {
    return navigate(std::move(address), Mode::Replace);
}

QCoro::Task<bool> Router::back() {
    if (!canGoBack()) {
        co_return false;
    }
    // With history [A, B] this navigates to A in Back mode; commit then drops B and overwrites A
    // with the resolved address.
    co_return co_await navigate(history_.at(history_.size() - 2), Mode::Back);
}

QCoro::Task<bool> Router::navigate(QString address, Mode mode) {
    // Each call takes the next ticket. After every await, a ticket behind latestNavigation_ means
    // a newer navigation started. For push(X) waiting on the restore, then push(Y), X returns
    // false and only Y commits.
    const quint64 ticket = ++latestNavigation_;
    QPointer<Router> self(this);

    if (!restoreDone_) {
        co_await sessionRestore();
        if (!self || ticket != latestNavigation_) {
            co_return false;
        }
    }

    const NavigationPlan plan =
        planNavigation(table_, parseRouteLocation(address), navigationContext());
    if (plan.loadOrdersFirst && hasOrdersLoader()) {
        co_await loadOrders();
        if (!self || ticket != latestNavigation_) {
            co_return false;
        }
    }
    commit(plan.target, mode);
    co_return true;
}

QFuture<void> Router::sessionRestore() {
    // The first caller creates the promise and starts the restore; later callers get the same
    // future.
    if (!restorePromise_) {
        restorePromise_ = std::make_unique<QPromise<void>>();
        restorePromise_->start();
        restoreFuture_ = restorePromise_->future();
        runSessionRestore();
    }
    return restoreFuture_;
}

QCoro::Task<void> Router::runSessionRestore() {
    QPointer<Router> self(this);
    try {
        co_await session_.restoreSession();
    } catch (const std::exception& error) {
        // The restore clears the session itself; the guard then sends the window to the login.
        // Whatever happened, the navigations waiting for it must go on.
        qWarning().noquote() << QStringLiteral("恢复登录状态失败") << error.what();
    }
    // When the router is gone its destructor has already finished the promise, so nothing is
    // touched here.
    if (!self) {
        co_return;
    }
    restoreDone_ = true;
    restorePromise_->finish();
}

namespace {

Router::SharedOrdersLoader& sharedOrdersLoaderSlot() {
    static Router::SharedOrdersLoader loader;
    return loader;
}

}  // namespace

// One loader for all routers; a router uses it only when it has no ordersLoader_ of its own.
void Router::setSharedOrdersLoader(SharedOrdersLoader loader) {
    sharedOrdersLoaderSlot() = std::move(loader);
}

bool Router::hasOrdersLoader() const {
    return ordersLoader_ || sharedOrdersLoaderSlot();
}

// Failures are logged and swallowed, so the navigation still commits after a failed load.
QCoro::Task<void> Router::loadOrders() {
    try {
        if (ordersLoader_) {
            co_await ordersLoader_();
        } else {
            co_await sharedOrdersLoaderSlot()(context_);
        }
    } catch (const ApiRequestError& error) {
        qWarning().noquote() << QStringLiteral("加载客户数据失败") << error.message();
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("加载客户数据失败") << error.what();
    }
}

void Router::commit(const ResolvedRoute& target, Mode mode) {
    RouteState next;
    next.path = target.route.path;
    next.name = target.route.name;
    next.query = target.query;
    next.title = target.route.title;
    next.entry = target.route;
    next.known = target.known;

    const bool unchanged = hasRoute_ && next == current_;
    const QString address = next.fullPath();
    if (mode == Mode::Back && !history_.isEmpty()) {
        history_.removeLast();
    }
    // Push appends only a changed route; Replace, Back and an unchanged push overwrite the last
    // entry, and an empty history gets its first entry: [/a] then push /a stays [/a], push /b
    // gives [/a, /b].
    if ((mode == Mode::Push && !unchanged) || history_.isEmpty()) {
        history_.append(address);
    } else {
        history_.last() = address;
    }
    // An unchanged route still updates the history above but emits no signals.
    if (unchanged) {
        return;
    }

    const QString previousTitle = hasRoute_ ? documentTitle() : QString();
    current_ = std::move(next);
    hasRoute_ = true;
    Q_EMIT routeChanged(current_);
    // The title signal fires only when the formatted title differs from the previous one, which
    // was empty before the first route.
    if (documentTitle() != previousTitle) {
        Q_EMIT documentTitleChanged(documentTitle());
    }
}

}  // namespace xianyue::core
