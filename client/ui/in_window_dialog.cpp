/*
 * A Drawer that shows a form either as a centred card or, in dialog-window mode, stretched with
 * its card over the whole parent window. The mode is fixed at construction. In that mode the card
 * gets an event filter, and eventFilter, showEvent and fillWindow reset the geometry each time the
 * base class places the card or the window is resized.
 */
#include "client/ui/in_window_dialog.h"

#include "client/ui/dialog_window_mode.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::ui {

InWindowDialog::InWindowDialog(QWidget* anchor, const QString& title, int width)
    : ui::Drawer(anchor, title), m_fillsWindow(inDialogWindowMode(anchor)) {
    setCardWidth(width);
    setFooterVisible(false);
    if (m_fillsWindow) {
        // The window itself is the dialog: no backdrop to dim. The base class centres the card
        // whenever it lays out; the filter puts it back over the whole window.
        setObjectName(u"dialogWindowSurface"_s);
        card()->installEventFilter(this);
    }
}

InWindowDialog* InWindowDialog::openWith(QWidget* anchor, const QString& title, QWidget* form,
                                         int width) {
    auto* dialog = new InWindowDialog(anchor, title, width);
    dialog->setBody(form);
    dialog->open();
    return dialog;
}

bool InWindowDialog::eventFilter(QObject* watched, QEvent* event) {
    // The base handler runs first and its result is returned unchanged; the refill only corrects
    // what it placed.
    const bool handled = ui::Drawer::eventFilter(watched, event);
    const bool cardPlaced =
        watched == card() && (event->type() == QEvent::Resize || event->type() == QEvent::Move);
    const bool windowResized = watched == parentWidget() && event->type() == QEvent::Resize;
    // The geometry comparison ends the cycle: fillWindow resizes the card, which raises another
    // Resize or Move, but by then the card already matches.
    if (m_fillsWindow && (cardPlaced || windowResized) && card()->geometry() != rect()) {
        fillWindow();
    }
    return handled;
}

void InWindowDialog::mousePressEvent(QMouseEvent* event) {
    if (closesOnOutsideClick() && event->button() == Qt::LeftButton &&
        !card()->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    ui::Drawer::mousePressEvent(event);
}

void InWindowDialog::showEvent(QShowEvent* event) {
    ui::Drawer::showEvent(event);
    if (m_fillsWindow) {
        fillWindow();
    }
}

void InWindowDialog::fillWindow() {
    // Checked first so setGeometry is skipped when the overlay already covers the window.
    if (parentWidget() && geometry() != parentWidget()->rect()) {
        setGeometry(parentWidget()->rect());
    }
    card()->setGeometry(rect());
}

}  // namespace xianyue::ui
