/*
 * Marks the Completion done once and queues each waiting coroutine to resume later from the
 * application's event loop.
 */
#include "client/core/dialogs/completion.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace xianyue::core {

void Completion::complete() {
    if (m_complete) {
        return;
    }
    m_complete = true;
    std::vector<std::coroutine_handle<>> waiters;
    // The list is swapped out first, so it is left empty and each handle is posted once.
    waiters.swap(m_waiters);
    for (std::coroutine_handle<> waiting : waiters) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
}

}  // namespace xianyue::core
