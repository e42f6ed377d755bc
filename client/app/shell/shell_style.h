#pragma once

#include <QString>

namespace xianyue::app {

// The shell's own rules on top of the program's style sheet: the side bar's entries, the account
// card and menu, and the top bar's breadcrumb.
QString shellStyleSheet();

// The thin scroll bar of the navigation menu, on the navy ground. Set on the bar itself: the
// program's sheet styles every scroll bar and would otherwise win.
QString navigationScrollBarStyleSheet();

}  // namespace xianyue::app
