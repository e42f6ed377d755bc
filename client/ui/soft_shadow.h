#pragma once

#include <QColor>

class QWidget;

namespace xianyue::ui {

// How a soft shadow looks: blur like QGraphicsDropShadowEffect's blur radius, a downward offset,
// the shadow colour and the corner radius of the rounded rectangle that casts it.
struct ShadowLook {
    int blurRadius = 24;
    int offsetY = 8;
    QColor color = QColor(0, 0, 0, 40);
    int cornerRadius = 12;
};

// Puts a soft shadow beneath target, a rounded rectangle: a sibling widget stacked directly
// under it that follows its geometry and visibility, painted from one small pre-blurred picture
// stretched around the target (nine slices). A graphics effect instead renders the whole widget
// offscreen and blurs it on every paint, which costs start-up time and megabytes for what is
// always the same rounded shape. The target needs a parent.
void addSoftShadow(QWidget* target, const ShadowLook& look);

}  // namespace xianyue::ui
