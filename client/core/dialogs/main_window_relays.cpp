/*
 * Keeps a process-wide list of shell relays and, for the main window only, turns each relay route
 * into an EventHub listener. A request event first passes checkRequest. A passing call gets the
 * main window's context and goes to answerRequest, a detached coroutine. It runs the handler, maps
 * thrown failures onto the route's failure form, adds the reply fields and emits the result to the
 * asking window. MainWindowRelays records each listener id so its destructor can unlisten them.
 */
#include "client/core/dialogs/main_window_relays.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/window/window_context.h"
#include "host/app_config.h"
#include "host/command_error.h"
#include "host/event_hub.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {

namespace {

// Function-local static: one list per process, shared by registerShellRelay, shellRelays and
// listenToShellRelays.
QList<RelayRoute>& registeredShellRelays() {
    static QList<RelayRoute> routes;
    return routes;
}

// Gives the value only when it is a JSON string; a missing key or a number gives an empty string.
QString nonEmptyText(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// A message that is blank after trimming falls back to failureMessage; ErrorText gives {"error":
// text}, the other form {"success": false, "message": text}.
QJsonObject failureAnswer(const RelayRoute& route, const QString& message) {
    const QString text = message.trimmed().isEmpty() ? route.failureMessage : message;
    if (route.failureForm == RelayRoute::FailureForm::ErrorText) {
        return {{u"error"_s, text}};
    }
    return {{u"success"_s, false}, {u"message"_s, text}};
}

// Runs one request to its end and answers it. Free and by value: the registry, the page that
// registered the relay or the shell may go while the work runs; the answer still goes out as
// long as the host's events exist.
QCoro::Task<void> answerRequest(QPointer<host::EventHub> events, RelayRoute route, RelayCall call) {
    QJsonObject answer;
    try {
        auto awaited = co_await route.handler(call);
        answer = std::move(awaited);
    } catch (const ApiRequestError& error) {
        answer = failureAnswer(route, error.message());
    } catch (const host::CommandError& error) {
        answer = failureAnswer(route, error.message);
    } catch (const std::exception& error) {
        qWarning().noquote() << u"桌面弹窗请求处理失败"_s << route.requestTopic << error.what();
        // Other exceptions are logged and answered with failureMessage, since the empty message
        // falls back to it.
        answer = failureAnswer(route, QString());
    }
    // One-way relays and a vanished event hub stop here, after the handler has already run.
    if (route.resultTopic.isEmpty() || !events) {
        co_return;
    }
    // Only SuccessAndMessage relays get success true, and only when neither the handler nor a
    // failure answer set it.
    if (route.failureForm == RelayRoute::FailureForm::SuccessAndMessage &&
        !answer.contains(u"success"_s)) {
        answer.insert(u"success"_s, true);
    }
    // requestID can be empty only for relays with requireRequestId off; replyTo is set because
    // checkRequest refuses an empty one.
    if (!call.requestId.isEmpty()) {
        answer.insert(u"requestID"_s, call.requestId);
    }
    answer.insert(u"replyTo"_s, call.replyTo);
    if (!call.action.isEmpty() && !answer.contains(u"action"_s)) {
        answer.insert(u"action"_s, call.action);
    }
    // A window that closed meanwhile simply never hears it.
    events->emitTo(call.replyTo, windowEventName(route.resultTopic), answer,
                   host::kMainWindowLabel);
}

}  // namespace

void registerShellRelay(RelayRoute route) {
    QList<RelayRoute>& routes = registeredShellRelays();
    for (RelayRoute& existing : routes) {
        if (existing.requestTopic == route.requestTopic) {
            existing = std::move(route);
            return;
        }
    }
    routes.append(std::move(route));
}

QList<RelayRoute> shellRelays() {
    return registeredShellRelays();
}

// Outside the main window m_events stays null, so listen gives 0 and the destructor unlistens
// nothing.
MainWindowRelays::MainWindowRelays(WindowContext& context, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_events(context.isMainWindow() ? context.events() : nullptr) {}

MainWindowRelays::~MainWindowRelays() {
    if (m_events) {
        for (ListenerId id : std::as_const(m_listeners)) {
            m_events->unlisten(id);
        }
    }
}

void MainWindowRelays::listenToShellRelays() {
    for (RelayRoute& route : registeredShellRelays()) {
        listen(route);
    }
}

MainWindowRelays::ListenerId MainWindowRelays::listen(RelayRoute route, QObject* owner) {
    if (!m_events || route.requestTopic.isEmpty() || !route.handler) {
        return 0;
    }
    const QPointer<host::EventHub> events = m_events;
    const QPointer<WindowContext> context(&m_context);
    const QString requestEvent = windowEventName(route.requestTopic);
    const ListenerId id = m_events->listen(
        host::kMainWindowLabel, requestEvent, owner ? owner : this,
        [events, context, route = std::move(route)](const host::HostEvent& event) {
            std::optional<RelayCall> call = checkRequest(route, event.payload, event.sourceLabel);
            if (!call || !context) {
                return;
            }
            call->context = context;
            // The task is not awaited: it runs on its own and answers when the handler ends, so
            // requests overlap.
            answerRequest(events, route, std::move(*call));
        });
    m_listeners.append(id);
    return id;
}

void MainWindowRelays::stop(ListenerId id) {
    if (m_events) {
        m_events->unlisten(id);
    }
    // Dropping the id keeps the destructor from unlistening it a second time.
    m_listeners.removeAll(id);
}

std::optional<RelayCall> MainWindowRelays::checkRequest(const RelayRoute& route,
                                                        const QJsonValue& payload,
                                                        const QString& senderLabel) {
    if (!payload.isObject()) {
        return std::nullopt;
    }
    const QJsonObject request = payload.toObject();
    RelayCall call;
    call.payload = request;
    if (!route.resultTopic.isEmpty()) {
        call.requestId = nonEmptyText(request, "requestID"_L1);
        call.replyTo = nonEmptyText(request, "replyTo"_L1);
        if (route.requireRequestId && call.requestId.trimmed().isEmpty()) {
            return std::nullopt;
        }
        // The answer goes only to the window that asked: a window may not direct answers, which
        // can carry business data, to another window.
        if (call.replyTo.trimmed().isEmpty() || call.replyTo != senderLabel) {
            return std::nullopt;
        }
    }
    const QJsonValue action = request.value(u"action"_s);
    if (!route.actions.isEmpty()) {
        if (!action.isString() || !route.actions.contains(action.toString())) {
            return std::nullopt;
        }
    }
    // For a relay without actions, a non-string action reads as empty here.
    call.action = action.toString();
    if (route.acceptsRequest && !route.acceptsRequest(request)) {
        return std::nullopt;
    }
    return call;
}

}  // namespace xianyue::core
