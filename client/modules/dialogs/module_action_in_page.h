#pragma once

#include "client/modules/dialogs/action_handler.h"

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

class ModuleActionDialog;

// Opens the generic form over the window of `anchor`, as wide as the payload says (560 px by
// default). A submission runs the handler, one at a time: success shows its message (else
// "{title}已保存") and closes the form; failure shows its message as a warning and keeps the
// form. Gives the form, which lives until the dialog closes. With the window's context, fields
// with a remote source get their pickers.
ModuleActionDialog* openModuleActionDialogInPage(QWidget* anchor, ActionDialogPayload payload,
                                                 ActionHandler handler,
                                                 core::WindowContext* context = nullptr);

}  // namespace xianyue::modules
