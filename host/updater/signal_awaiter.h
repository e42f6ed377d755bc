/*
 * Turns a Qt signal into a coroutine await: the caller says whether the event already happened,
 * and the coroutine then goes on at once or suspends until the object emits the signal or is
 * destroyed.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace host::updater {

// Suspends until `object` emits `signal` or is destroyed, and resumes from the event loop.
template <class T, class Signal>
class SignalAwaiter {
public:
    SignalAwaiter(T* object, Signal signal, bool alreadyDone)
        : m_object(object), m_signal(signal), m_done(alreadyDone) {}

    bool await_ready() const noexcept { return !m_object || m_done; }
    void await_suspend(std::coroutine_handle<> handle) {
        auto resumed = std::make_shared<bool>(false);
        auto resumeLater = [handle, resumed] {
            // Both the signal and destroyed can fire for one wait, and neither connection is
            // removed, so the shared flag lets only the first resume the coroutine.
            if (std::exchange(*resumed, true)) {
                return;
            }
            // The resume is queued to the event loop, so the coroutine does not run inside the
            // emitter's signal handling.
            QTimer::singleShot(0, [handle] { handle.resume(); });
        };
        QObject::connect(m_object.data(), m_signal, resumeLater);
        QObject::connect(m_object.data(), &QObject::destroyed, resumeLater);
    }
    void await_resume() const noexcept {}

private:
    QPointer<T> m_object;
    Signal m_signal;
    bool m_done;
};

}  // namespace host::updater
