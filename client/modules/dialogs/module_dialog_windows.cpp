/*
 * Maps two dialog window kinds to view factories. A dialog window opened with kind "action" or
 * "module-detail" then gets the matching view, built from the window's JSON payload.
 */
#include "client/modules/dialogs/module_dialog_windows.h"

#include "client/core/dialogs/dialog_window_views.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_window.h"

namespace xianyue::modules {

namespace {

// Each factory returns a new view with no parent.
QWidget* createActionWindowView(core::WindowContext& context, const QJsonValue& payload) {
    return new ModuleActionWindowView(context, payload);
}

QWidget* createDetailWindowView(core::WindowContext& context, const QJsonValue& payload) {
    return new ModuleDetailWindowView(context, payload);
}

}  // namespace

// These kind strings must match the kind set on a DialogWindowRequest, as openModuleDetailWindow
// sets kModuleDetailDialogKind.
void registerModuleDialogWindows() {
    core::registerDialogWindowView(kActionDialogKind.toString(), &createActionWindowView);
    core::registerDialogWindowView(kModuleDetailDialogKind.toString(), &createDetailWindowView);
}

}  // namespace xianyue::modules
