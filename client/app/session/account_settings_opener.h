#pragma once

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::app {

// Opens the account settings of the current user (the account menu's "账号设置"): in a dialog
// window of its own, or, when no window can be created, as a dialog inside the window of
// `anchor`.
void openAccountSettings(core::WindowContext& context, QWidget* anchor);

// Registers the account settings window view for dialog windows of kind "account-settings" and
// the relay the application shell answers for them. Call once when the client is installed.
void registerAccountSettings();

}  // namespace xianyue::app
