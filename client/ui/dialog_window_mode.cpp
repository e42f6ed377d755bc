#include "client/ui/dialog_window_mode.h"

#include <QStyle>
#include <QWidget>

namespace xianyue::ui {

namespace {
constexpr char kModeProperty[] = "desktopDialogWindow";
}

void markDialogWindowMode(QWidget* window, bool on) {
    if (!window || window->property(kModeProperty).toBool() == on) {
        return;
    }
    window->setProperty(kModeProperty, on);
    // Only the window's own rules change; its children are polished when they show.
    window->style()->unpolish(window);
    window->style()->polish(window);
}

bool inDialogWindowMode(const QWidget* widget) {
    return widget && widget->window()->property(kModeProperty).toBool();
}

}  // namespace xianyue::ui
