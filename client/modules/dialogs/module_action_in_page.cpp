/*
 * Shows the generic action form as an overlay card on the page and runs its submissions in this
 * process rather than through the main window. The dialog is created without a parent and handed
 * to a ModuleDialogOverlay anchored to the caller's widget. The dialog's close request rejects the
 * overlay, and its submit starts submitInPage. A successful submission toasts on the overlay's
 * parent and accepts the overlay; a failure toasts on the form and leaves it open.
 */
#include "client/modules/dialogs/module_action_in_page.h"

#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_dialog_overlay.h"
#include "client/ui/toast.h"

#include <QPointer>

namespace xianyue::modules {

namespace {

// The pointers are guarded because the overlay and dialog can be destroyed while the handler is
// awaited.
QCoro::Task<void> submitInPage(QPointer<ModuleActionDialog> dialog,
                               QPointer<ModuleDialogOverlay> overlay, ActionHandler handler,
                               QJsonObject values) {
    // The payload is copied before the await, so the success and failure texts still have it
    // afterwards.
    const ActionDialogPayload payload = dialog->payload();
    dialog->setBusy(true);
    const ActionResult result = co_await runActionHandler(std::move(handler), payload, values);
    // If either widget went away during the handler, the result is dropped and nothing is touched.
    if (!dialog || !overlay) {
        co_return;
    }
    dialog->setBusy(false);
    if (!result.success) {
        ui::toastWarning(dialog, actionFailureText(payload, result.message));
        co_return;
    }
    // The page shows the message: the dialog goes with this close.
    ui::toastSuccess(overlay->parentWidget(), actionSuccessText(payload, result.message));
    overlay->accept();
}

}  // namespace

ModuleActionDialog* openModuleActionDialogInPage(QWidget* anchor, ActionDialogPayload payload,
                                                 ActionHandler handler,
                                                 core::WindowContext* context) {
    // The width is read before the payload is moved into the dialog on the next line.
    const int width = inPageDialogWidth(payload);
    auto* dialog =
        new ModuleActionDialog(std::move(payload), DialogPresentation::InPage, nullptr, context);
    auto* overlay = new ModuleDialogOverlay(anchor, dialog, width);
    QObject::connect(dialog, &ModuleActionDialog::closeRequested, overlay,
                     &ModuleDialogOverlay::reject);
    QObject::connect(dialog, &ModuleActionDialog::submitted, dialog,
                     [dialog, overlay, handler = std::move(handler)](const QJsonObject& values) {
                         // A second submit while one is still running is ignored, so only one
                         // handler call runs per form at a time.
                         if (!dialog->isBusy()) {
                             submitInPage(dialog, overlay, handler, values);
                         }
                     });
    overlay->open();
    return dialog;
}

}  // namespace xianyue::modules
