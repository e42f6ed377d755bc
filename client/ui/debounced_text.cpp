/*
 * Waits out a single-shot timer restarted by each non-empty source text, then adopts the last
 * pending text. flush() adopts it early, and an empty text skips the wait.
 */
#include "client/ui/debounced_text.h"

namespace xianyue::ui {

DebouncedText::DebouncedText(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    // Never earlier than the delay: a coarse timer may fire a few percent early.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(defaultDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { apply(m_pending); });
}

void DebouncedText::setDelay(int milliseconds) {
    m_timer.setInterval(std::max(0, milliseconds));
}

void DebouncedText::setSource(const QString& text) {
    m_pending = text;
    if (text.isEmpty()) {
        m_timer.stop();
        apply(text);
        return;
    }
    // start() restarts a running timer, so "a" then "ab" within the delay give one
    // valueChanged("ab").
    m_timer.start();
}

void DebouncedText::flush() {
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    apply(m_pending);
}

void DebouncedText::apply(const QString& text) {
    if (text == m_value)
        return;
    m_value = text;
    Q_EMIT valueChanged(m_value);
}

}  // namespace xianyue::ui
