#pragma once

#include "client/modules/dialogs/detail_payload.h"

#include <functional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

class ModuleDetailDialog;

// Opens the generic detail over the window of `anchor`: 760 px wide (960 for marketing events).
// An action the user picks closes it and goes to `onAction`, except "导出订单", which leaves it
// open. Gives the dialog, which lives until it closes.
ModuleDetailDialog* openModuleDetailInPage(core::WindowContext& context, QWidget* anchor,
                                           DetailPayload payload,
                                           std::function<void(QString label)> onAction);

}  // namespace xianyue::modules
