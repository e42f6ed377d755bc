#pragma once

class QWidget;

namespace xianyue::ui {

// Dialog-window mode: the top-level window shows a dialog route. Forms fill the whole window
// there, without a dimmed backdrop and without closing on outside clicks. The mark is the dynamic
// property "desktopDialogWindow" on the window, so the style sheet can select on it too.
void markDialogWindowMode(QWidget* window, bool on = true);
// Whether the window that holds `widget` is in dialog-window mode.
bool inDialogWindowMode(const QWidget* widget);

}  // namespace xianyue::ui
