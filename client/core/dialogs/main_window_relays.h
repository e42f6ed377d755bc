#pragma once

// The answering side of the request/reply exchange: the main window's handlers per request topic.
//
// Areas register the relays the application shell answers while it is shown (once, at start-up):
//
//   registerShellRelay({
//       .requestTopic = u"account-settings:request"_s,
//       .resultTopic = u"account-settings:result"_s,
//       .actions = {u"update-profile"_s, u"change-password"_s},
//       .acceptsRequest = hasAccountSettingsFields,
//       .failureMessage = u"账号设置保存失败"_s,
//       .handler = &handleAccountSettingsRequest,  // QCoro::Task<QJsonObject>(RelayCall)
//   });
//
// The shell creates a MainWindowRelays while it is shown and calls listenToShellRelays(); a page
// adds its own relays with listen(route, page) for as long as it lives.
//
// For every request the registry checks the shape (`requestID` and `replyTo` non-empty texts,
// `replyTo` naming the window that sent it, `action` among the allowed ones, the route's own
// check) and ignores anything else. It runs the handler and sends the result to `replyTo`: the
// handler's object plus `requestID`, `replyTo` and `action` (and `success` true when the handler
// left it out, for relays of the FailureForm::SuccessAndMessage kind). A handler that throws
// ApiRequestError or host::CommandError answers `success` false with the failure's message (else
// failureMessage), or `error` with that text for relays of the FailureForm::ErrorText kind.
// Requests are handled concurrently; answers are told apart by their ids.

#include "client/core/api/api_error.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace host {
class EventHub;
}

namespace xianyue::core {

class WindowContext;

// One checked request, handed to a relay handler by value.
struct RelayCall {
    QPointer<WindowContext> context;  // the main window; check it after every co_await
    QString requestId;
    QString replyTo;
    QString action;       // empty when the relay has no actions
    QJsonObject payload;  // the whole request payload
};

// Builds the result's data (`success`, `message` and whatever the relay answers with). Throwing
// ApiRequestError answers with a failure. Must be a free or member function, not a capturing
// lambda: it is a coroutine.
using RelayHandler = std::function<QCoro::Task<QJsonObject>(RelayCall)>;

struct RelayRoute {
    QString requestTopic;
    // Empty for a one-way notification: no ids are required and nothing is answered.
    QString resultTopic;
    // Relays whose askers match answers otherwise (e.g. by `customerID`) turn this off; `replyTo`
    // is always required for a relay that answers.
    bool requireRequestId = true;
    // Allowed values of `action`; empty: `action` is not checked.
    QStringList actions;
    // Further check of the request's data types; a refused request is ignored.
    std::function<bool(const QJsonObject&)> acceptsRequest;
    // Shown when a failure carries no message of its own.
    QString failureMessage;
    enum class FailureForm { SuccessAndMessage, ErrorText };
    FailureForm failureForm = FailureForm::SuccessAndMessage;
    RelayHandler handler;
};

// Adds a relay to those the application shell answers while it is shown. Call once per topic,
// before the shell opens; a second route for the same request topic replaces the first.
void registerShellRelay(RelayRoute route);
QList<RelayRoute> shellRelays();

// Listens, on behalf of the main window, for relay requests. Listeners end with this object or
// with the owner handed to listen(). Outside the main window it listens to nothing.
class MainWindowRelays : public QObject {
    Q_OBJECT

public:
    using ListenerId = quint64;

    explicit MainWindowRelays(WindowContext& context, QObject* parent = nullptr);
    ~MainWindowRelays() override;

    // Listens for every relay registered with registerShellRelay().
    void listenToShellRelays();
    // Listens for one relay until stop(), this object's end or `owner`'s end; 0 when nothing
    // could be listened to.
    ListenerId listen(RelayRoute route, QObject* owner = nullptr);
    void stop(ListenerId id);

    // The checks a request passes before its handler runs (see above). Empty when it is refused.
    static std::optional<RelayCall> checkRequest(const RelayRoute& route, const QJsonValue& payload,
                                                 const QString& senderLabel);

private:
    WindowContext& m_context;
    QPointer<host::EventHub> m_events;
    QList<ListenerId> m_listeners;
};

}  // namespace xianyue::core
