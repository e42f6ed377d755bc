#pragma once

#include <QStringList>

class QWidget;

namespace xianyue::ui {

// Describes every visible control under root that a keyboard can reach but that has no
// accessible name (as a screen reader would read it). Empty when all are named.
QStringList controlsWithoutAccessibleName(QWidget* root);

// Names a control for screen readers, and the inner editor that hands its focus to the control
// (the line edit of an editable combo box or a spin box), so both read the same name.
void nameControl(QWidget* control, const QString& name);

}  // namespace xianyue::ui
