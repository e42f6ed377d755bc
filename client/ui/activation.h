#pragma once

// The kit's rule for button-like controls: they act on their activation — a button's clicked(),
// an action's triggered(), a tab bar's currentChanged() — and never on mouse-only signals
// (pressed(), released(), mouse events). A click, the keyboard (Space, Return) and a screen
// reader's accessible press all end in the activation; a mouse-only signal leaves the keyboard
// and the screen reader out. So every control does through its accessible action exactly what a
// click does.
//
// Two kinds of control need help with that, and get it here:
// - a push button that shows a checked state (a menu entry, the current choice of a group): a
//   screen reader's toggle action on a checkable Qt button only flips the check mark, without
//   clicked(). On an ActivationButton, press and toggle both click it.
// - the closed face of the kit's selects (SelectField), a plain widget: its press action opens it
//   like a click, Space or Return.

#include <QCheckBox>
#include <QPushButton>

namespace xianyue::ui {

class ActivationButton : public QPushButton {
    Q_OBJECT

public:
    explicit ActivationButton(const QString& text, QWidget* parent = nullptr);
};

// A check box whose accessible toggle and press both click it: Qt's own toggle only flips the
// box without clicked(), so an owner acting on clicked() (e.g. "全选") would never hear of it.
class ActivationCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit ActivationCheckBox(QWidget* parent = nullptr);
};

// Makes the kit's accessible interfaces known to Qt. The controls above call it themselves;
// calling it again does nothing.
void installAccessibleActivation();

}  // namespace xianyue::ui
