/*
 * Each wait listens on its window's event hub from construction and settles at most once, on the
 * first of these: an accepted event, the time limit, its window or context going away, or a
 * watched peer closing. settle records the outcome and payload, stops the listener, timer and
 * watches, and completes m_settled for the awaiting coroutine.
 */
#include "client/core/dialogs/window_event_wait.h"

#include "client/core/window/window_context.h"
#include "host/event_hub.h"
#include "host/window_service.h"

#include <QTimer>

namespace xianyue::core {

WindowEventWait::WindowEventWait(WindowContext& context, const QString& eventName, Check accepts)
    : m_label(context.label()), m_windows(context.windows()), m_events(context.events()) {
    // Without an event hub the wait settles at once as NotListening, before any listener, timer or
    // watch exists.
    if (!m_events) {
        settle(Outcome::NotListening);
        return;
    }
    m_listener =
        m_events->listen(m_label, eventName, this,
                         [this, accepts = std::move(accepts)](const host::HostEvent& event) {
                             // Non-object payloads are skipped; a null Check accepts any object.
                             if (!event.payload.isObject()) {
                                 return;
                             }
                             const QJsonObject payload = event.payload.toObject();
                             if (!accepts || accepts(payload)) {
                                 settle(Outcome::Received, payload);
                             }
                         });
    // The host drops a closed window's listeners without a word, so watch the window itself too.
    m_watches.append(
        connect(&context, &QObject::destroyed, this, [this] { settle(Outcome::WindowClosed); }));
    if (m_windows) {
        m_watches.append(connect(m_windows, &host::WindowService::windowClosed, this,
                                 [this](const QString& label) {
                                     if (label == m_label) {
                                         settle(Outcome::WindowClosed);
                                     }
                                 }));
    }
}

WindowEventWait::~WindowEventWait() {
    stopListening();
}

void WindowEventWait::startTimeLimit(std::optional<std::chrono::milliseconds> limit) {
    // A missing limit or an already settled wait starts no timer; the timer is a child of this
    // object.
    if (!limit || m_outcome != Outcome::Pending) {
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { settle(Outcome::TimedOut); });
    m_timer->start(*limit);
}

void WindowEventWait::endWhenPeerCloses(const QString& label) {
    if (!m_windows || m_outcome != Outcome::Pending) {
        return;
    }
    m_watches.append(connect(
        m_windows, &host::WindowService::windowClosed, this, [this, label](const QString& closed) {
            if (closed != label) {
                return;
            }
            // Queued behind whatever the peer sent before it closed.
            QMetaObject::invokeMethod(
                this, [this] { settle(Outcome::PeerClosed); }, Qt::QueuedConnection);
        }));
}

void WindowEventWait::settle(Outcome outcome, QJsonObject payload) {
    // Only the first outcome counts; later timeouts, closes or events are dropped.
    if (m_outcome != Outcome::Pending) {
        return;
    }
    m_outcome = outcome;
    m_payload = std::move(payload);
    stopListening();
    m_settled.complete();
}

// A second run does nothing more, because it zeroes the listener id and clears the watch list;
// settle and then the destructor may both call it.
void WindowEventWait::stopListening() {
    if (m_events && m_listener != 0) {
        m_events->unlisten(m_listener);
    }
    m_listener = 0;
    if (m_timer) {
        m_timer->stop();
    }
    // The window's end does not matter any more.
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
    m_watches.clear();
}

}  // namespace xianyue::core
