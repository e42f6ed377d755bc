#pragma once

namespace xianyue::ui {

// Makes the kit's tables known to assistive technology as tables whose cells read what they show
// (the text and its muted second line), whose row check boxes read and toggle the row's
// selection, and whose "操作" cells offer the row's actions by their labels. Each such action does
// exactly what a click on the painted button does. Calling it again does nothing.
void installDataTableAccessible();

}  // namespace xianyue::ui
