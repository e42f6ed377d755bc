#pragma once

#include <QCoro/QCoroTask>

namespace xianyue::core {

class WindowContext;

// Destroys every "dialog-" window. Only the main window does it (elsewhere it does nothing); a
// second call while one runs joins the running one. The first failure is rethrown at the end.
QCoro::Task<void> destroyDialogWindows(WindowContext& context);

}  // namespace xianyue::core
