#pragma once

#include "client/core/dialogs/completion.h"

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace host {
class EventHub;
class WindowService;
}  // namespace host

namespace xianyue::core {

class WindowContext;

// Waits, on behalf of one window, for the first event of a name whose payload object passes a
// check. It listens from construction (so an answer to a request sent right after is never
// missed) and stops listening the moment it settles: on the event, when the time limit passes,
// when the window closes, or when it is destroyed. Meant to live in the waiting coroutine's frame.
class WindowEventWait : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Pending,
        Received,
        TimedOut,
        WindowClosed,  // the waiting window closed
        PeerClosed,    // the window expected to answer closed without answering
        NotListening,  // outside the host
    };
    using Check = std::function<bool(const QJsonObject&)>;

    WindowEventWait(WindowContext& context, const QString& eventName, Check accepts);
    ~WindowEventWait() override;

    // Starts the time limit; nothing waits without one.
    void startTimeLimit(std::optional<std::chrono::milliseconds> limit);
    // Ends the wait when the window `label` closes. Events it sent before closing still count:
    // they are delivered first.
    void endWhenPeerCloses(const QString& label);

    // co_await wait.settled(); then read outcome() and payload().
    Completion& settled() { return m_settled; }
    Outcome outcome() const { return m_outcome; }
    const QJsonObject& payload() const { return m_payload; }

private:
    void settle(Outcome outcome, QJsonObject payload = {});
    void stopListening();

    QString m_label;
    QPointer<host::WindowService> m_windows;
    QPointer<host::EventHub> m_events;
    quint64 m_listener = 0;
    QTimer* m_timer = nullptr;
    QList<QMetaObject::Connection> m_watches;
    Outcome m_outcome = Outcome::Pending;
    QJsonObject m_payload;
    Completion m_settled;
};

}  // namespace xianyue::core
