/*
 * Marks the controller aborted once and emits aborted only on the first call.
 */
#include "client/core/api/abort_controller.h"

namespace xianyue::core {

void AbortController::abort() {
    if (m_aborted) {
        return;
    }
    m_aborted = true;
    Q_EMIT aborted();
}

}  // namespace xianyue::core
