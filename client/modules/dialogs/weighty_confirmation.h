#pragma once

#include "client/ui/confirm_box.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

// Asks in the confirmation window when the main window can open one, else in the page over
// `anchor`. True only when the user confirmed.
QCoro::Task<bool> askConfirmation(QWidget* anchor, core::WindowContext& context,
                                  ui::ConfirmOptions options);

}  // namespace xianyue::modules
