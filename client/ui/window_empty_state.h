#pragma once

#include <QString>

class QWidget;

namespace xianyue::ui {

// What a dialog window shows when it has nothing to show (no view for its kind, a payload it
// cannot read): the reason, centred, and a "关闭" button that closes the window.
QWidget* buildWindowEmptyState(QWidget* owner, const QString& text);

}  // namespace xianyue::ui
