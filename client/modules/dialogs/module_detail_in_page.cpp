/*
 * Builds the generic detail in its in-page form, makes it the only content of a modal overlay
 * whose width depends on the page key, and wires the dialog's two signals to the overlay. Close
 * rejects the overlay; an action accepts it first (unless it is export) and then reaches the
 * caller's callback.
 */
#include "client/modules/dialogs/module_detail_in_page.h"

#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/modules/dialogs/module_dialog_overlay.h"

namespace xianyue::modules {

ModuleDetailDialog* openModuleDetailInPage(core::WindowContext& context, QWidget* anchor,
                                           DetailPayload payload,
                                           std::function<void(QString label)> onAction) {
    // The payload is moved into the dialog on the next line, so its page key has to be read here,
    // before the move.
    const int width = inPageDetailWidth(payload.pageKey);
    auto* dialog = new ModuleDetailDialog(context, std::move(payload), DialogPresentation::InPage);
    auto* overlay = new ModuleDialogOverlay(anchor, dialog, width);
    overlay->setClosesOnOutsideClick(true);
    QObject::connect(dialog, &ModuleDetailDialog::closeRequested, overlay,
                     &ModuleDialogOverlay::reject);
    QObject::connect(dialog, &ModuleDetailDialog::actionRequested, overlay,
                     [overlay, onAction = std::move(onAction)](const QString& label) {
                         // Export leaves the overlay open; any other label closes it before the
                         // callback runs, so the callback never sees the detail still on screen.
                         if (label != kExportOrderAction) {
                             overlay->accept();
                         }
                         if (onAction) {
                             onAction(label);
                         }
                     });
    overlay->open();
    return dialog;
}

}  // namespace xianyue::modules
