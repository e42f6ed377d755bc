#pragma once

#include <QStringList>

class QWidget;

namespace xianyue::ui {

// Describes every visible control under root that a keyboard can reach but that has no
// accessible name (as a screen reader would read it). Empty when all are named.
QStringList controlsWithoutAccessibleName(QWidget* root);

// Everything under root that a screen reader would get wrong, one line each; empty when none:
// - a control the keyboard reaches without an accessible name (as above);
// - a label whose accessible name differs from the text it shows (the name would hide the
//   value: a label reads its text, or has no name of its own);
// - a picture shown by a label without a name (nothing would be read for it);
// - a value control (text, number, select) whose accessible value is not what it shows.
QStringList accessibilityFindings(QWidget* root);

// Names a control for screen readers, and the inner editor that hands its focus to the control
// (the line edit of an editable combo box or a spin box), so both read the same name.
void nameControl(QWidget* control, const QString& name);

}  // namespace xianyue::ui
