#pragma once

// The asking side of the request/reply exchange between a window and the main window.
//
// A dialog window that needs the main window to do some work (save through its stores, run a
// lookup, ask a confirmation) sends a request event to "main" and waits for the matching result
// event. Every relay has the same shape:
//
//   request  "quillmere:{requestTopic}"  to "main":      { requestID, replyTo, action?, ...data }
//   result   "quillmere:{resultTopic}"   to `replyTo`:   { requestID, replyTo?, success, message,
//                                                          ...data }   (or `error` instead)
//
// Usage, from a coroutine of a window view (keep a QPointer to the view and check it after the
// co_await; catch ApiRequestError and show its message):
//
//   RelayRequest request;
//   request.requestTopic = u"account-settings:request"_s;
//   request.resultTopic = u"account-settings:result"_s;
//   request.requestIdPrefix = u"account-settings-password"_s;
//   request.payload = {{u"action"_s, u"change-password"_s}, ...};
//   request.timeLimit = std::nullopt;  // this relay waits without a limit
//   request.connectionMessage = u"无法提交密码修改，请检查桌面端连接后重试"_s;
//   const QJsonObject result = co_await requestFromMainWindow(context, std::move(request));
//   if (const auto failure = relayFailure(result, u"账号设置保存失败"_s)) { ...show *failure... }

#include "client/core/api/api_error.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace xianyue::core {

class WindowContext;

// "quillmere:" + topic: the name of every event between windows.
QString windowEventName(QStringView topic);

// prefix + "-" + the current time in base 36 + "-" + six random base-36 characters. Unique per
// request within a window; an empty prefix gives the id without its leading part.
QString makeRequestId(QStringView prefix);

// The time limits the relays use. Lookups wait 15 s, base-cost and goods requests 30 s,
// confirmations 300 s; generic action submissions 5 s unless their caller sets another.
inline constexpr std::chrono::milliseconds kActionRelayTimeLimit{5'000};
inline constexpr std::chrono::milliseconds kLookupRelayTimeLimit{15'000};
inline constexpr std::chrono::milliseconds kPoolRelayTimeLimit{30'000};
inline constexpr std::chrono::milliseconds kConfirmationTimeLimit{300'000};
// The limit of a generic action submission: the caller's choice, else 5 s, never below 1 s.
std::chrono::milliseconds actionRelayTimeLimit(std::optional<std::chrono::milliseconds> requested);

// Why an exchange ended without a result. It is an ApiRequestError (status 0) so that views
// catching request failures show its message the same way.
class RelayError : public ApiRequestError {
public:
    enum class Reason {
        NotSent,       // no connection to the host's events (outside the host)
        TimedOut,      // no matching result within the time limit
        WindowClosed,  // the asking window closed while it waited
    };

    RelayError(Reason reason, QString message)
        : ApiRequestError(std::move(message), 0), m_reason(reason) {}

    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// Accepts a result that carries an outcome: a boolean `success` or a text `error`. For relays
// whose results always carry one of them.
bool hasRelayOutcome(const QJsonObject& result);

struct RelayRequest {
    QString requestTopic;  // e.g. "account-settings:request"
    QString resultTopic;   // e.g. "account-settings:result"
    // The request's own data (`action` and the operation's fields); `requestID` and `replyTo`
    // are added.
    QJsonObject payload;
    QString requestIdPrefix;
    // A ready-made id (relays whose ids are random UUIDs); empty: made from the prefix.
    QString requestId;
    // Nothing: wait without a limit (only while the asking window lives).
    std::optional<std::chrono::milliseconds> timeLimit = kActionRelayTimeLimit;
    // The result must carry the same `requestID`. Relays that match their answers otherwise
    // (e.g. by `customerID`) turn this off and check in acceptsResult; the request still carries
    // its id.
    bool requireRequestId = true;
    // The result must carry `replyTo` equal to the asking window's label. Relays whose results
    // do not echo `replyTo` turn this off.
    bool requireReplyTo = true;
    // Further shape check of a result; anything it refuses is ignored and the exchange keeps
    // waiting. Empty: any object with the right ids.
    std::function<bool(const QJsonObject&)> acceptsResult;
    QString timeoutMessage = QStringLiteral("桌面端响应超时，请稍后重试");
    QString connectionMessage = QStringLiteral("无法连接桌面端主窗口，请检查桌面端连接后重试");
};

// Sends the request to "main" and resolves with the first matching result. Throws RelayError
// when the request cannot be sent (connectionMessage), when the time limit passes first
// (timeoutMessage) or when the asking window closes. The listener and the time limit are removed
// in every case.
QCoro::Task<QJsonObject> requestFromMainWindow(WindowContext& context, RelayRequest request);

// The failure a result reports, if any: a non-empty `error` text gives that text; `success` false
// gives its `message`, else fallback. Nothing otherwise.
std::optional<QString> relayFailure(const QJsonObject& result, const QString& fallback);

}  // namespace xianyue::core
