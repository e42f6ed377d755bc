/*
 * The asking side of window-to-main relays. requestFromMainWindow passes a QPointer to
 * exchangeWithMainWindow. That coroutine picks the request id and registers a WindowEventWait
 * filtered by id, reply label and the caller's check. It then sends the payload to the main
 * window, starts the time limit and, once the wait settles, returns the result or throws a
 * RelayError chosen by the outcome. The remaining helpers build event names and request ids, bound
 * time limits and read failures out of results.
 */
#include "client/core/dialogs/dialog_relay.h"

#include "client/core/dialogs/window_event_wait.h"
#include "client/core/window/window_context.h"
#include "host/app_config.h"
#include "host/event_hub.h"

#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {

namespace {

constexpr std::chrono::milliseconds kShortestActionTimeLimit{1'000};

QString randomBase36(int length) {
    static constexpr char16_t digits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
    QString text(length, Qt::Uninitialized);
    for (QChar& digit : text) {
        // Each character is drawn on its own from the global generator, uniformly over the 36
        // digits and letters.
        digit = QChar(digits[QRandomGenerator::global()->bounded(36)]);
    }
    return text;
}

QCoro::Task<QJsonObject> exchangeWithMainWindow(QPointer<WindowContext> context,
                                                RelayRequest request) {
    host::EventHub* events = context ? context->events() : nullptr;
    if (!events) {
        // Thrown before any listener exists; the error reaches the caller at its co_await.
        throw RelayError(RelayError::Reason::NotSent, request.connectionMessage);
    }
    const QString label = context->label();
    const QString requestId =
        request.requestId.isEmpty() ? makeRequestId(request.requestIdPrefix) : request.requestId;

    // The listener is registered before the request is emitted, so a reply that comes back at once
    // is still matched.
    WindowEventWait wait(
        *context, windowEventName(request.resultTopic),
        [requestId, label, requireRequestId = request.requireRequestId,
         requireReplyTo = request.requireReplyTo,
         accepts = request.acceptsResult](const QJsonObject& result) {
            if (requireRequestId && result.value(u"requestID"_s).toString() != requestId) {
                return false;
            }
            if (requireReplyTo && result.value(u"replyTo"_s).toString() != label) {
                return false;
            }
            return !accepts || accepts(result);
        });

    QJsonObject payload = request.payload;
    // Both keys are inserted after the copy, so they replace any keys of the same name in the
    // caller's payload.
    payload.insert(u"requestID"_s, requestId);
    payload.insert(u"replyTo"_s, label);
    events->emitTo(host::kMainWindowLabel, windowEventName(request.requestTopic), payload, label);
    // A timeLimit of nothing starts no timer, so only a result or a closing window ends the wait.
    wait.startTimeLimit(request.timeLimit);

    co_await wait.settled();
    switch (wait.outcome()) {
        case WindowEventWait::Outcome::Received:
            co_return wait.payload();
        case WindowEventWait::Outcome::TimedOut:
            throw RelayError(RelayError::Reason::TimedOut, request.timeoutMessage);
        case WindowEventWait::Outcome::NotListening:
            throw RelayError(RelayError::Reason::NotSent, request.connectionMessage);
        case WindowEventWait::Outcome::WindowClosed:
        // Closing cases, and an unexpected Pending, fall through to the WindowClosed error below.
        case WindowEventWait::Outcome::PeerClosed:
        case WindowEventWait::Outcome::Pending:
            break;
    }
    throw RelayError(RelayError::Reason::WindowClosed, request.connectionMessage);
}

}  // namespace

QString windowEventName(QStringView topic) {
    return u"quillmere:"_s.append(topic);
}

QString makeRequestId(QStringView prefix) {
    // With prefix "confirm" this gives "confirm-" + the millisecond clock in base 36 + "-" + six
    // random characters.
    const QString tail =
        QString::number(QDateTime::currentMSecsSinceEpoch(), 36) + u'-' + randomBase36(6);
    return prefix.isEmpty() ? tail : prefix.toString() + u'-' + tail;
}

std::chrono::milliseconds actionRelayTimeLimit(std::optional<std::chrono::milliseconds> requested) {
    // A request of 200 ms is raised to 1 s, and nothing gives the 5 s default.
    return std::max(requested.value_or(kActionRelayTimeLimit), kShortestActionTimeLimit);
}

bool hasRelayOutcome(const QJsonObject& result) {
    return result.value(u"success"_s).isBool() || result.value(u"error"_s).isString();
}

QCoro::Task<QJsonObject> requestFromMainWindow(WindowContext& context, RelayRequest request) {
    // The coroutine holds the window weakly: the window may close while it waits.
    return exchangeWithMainWindow(QPointer<WindowContext>(&context), std::move(request));
}

std::optional<QString> relayFailure(const QJsonObject& result, const QString& fallback) {
    // An `error` text wins even when `success` is present.
    const QString error = result.value(u"error"_s).toString().trimmed();
    if (!error.isEmpty()) {
        return error;
    }
    const QJsonValue success = result.value(u"success"_s);
    // A missing or true `success` reports no failure. Success false with a blank message, e.g. "
    // ", gives the fallback.
    if (success.isBool() && !success.toBool()) {
        const QString message = result.value(u"message"_s).toString().trimmed();
        return message.isEmpty() ? fallback : message;
    }
    return std::nullopt;
}

}  // namespace xianyue::core
