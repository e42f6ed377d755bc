/*
 * A modal overlay whose card holds exactly one content widget, edge to edge. The card height
 * follows that widget, and when enabled a left click outside the card rejects the overlay.
 */
#include "client/modules/dialogs/module_dialog_overlay.h"

#include <QFrame>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace xianyue::modules {

ModuleDialogOverlay::ModuleDialogOverlay(QWidget* anchor, QWidget* content, int width)
    : ui::ModalOverlay(anchor), m_content(content) {
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Reparenting to the card hands ownership of the content to the card, so the content goes when
    // the overlay goes.
    content->setParent(card());
    layout->addWidget(content);
    // The content's accessible name is copied to both the overlay and the card, so either one
    // announces the dialog.
    setAccessibleName(content->accessibleName());
    card()->setAccessibleName(content->accessibleName());
    setCardWidth(width);
}

int ModuleDialogOverlay::cardHeightHint(int width) const {
    // m_content is a QPointer, so it becomes null if the content is destroyed first. The base
    // class hint is used then.
    if (!m_content) {
        return ui::ModalOverlay::cardHeightHint(width);
    }
    // heightForWidth lets wrapping content grow taller at the card's width. Otherwise the plain
    // size hint height is used.
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width)
                                          : m_content->sizeHint().height();
}

void ModuleDialogOverlay::mousePressEvent(QMouseEvent* event) {
    // Only left presses outside the card's geometry close the overlay, and only when enabled.
    // Every other press goes to the base class.
    if (m_closesOnOutsideClick && event->button() == Qt::LeftButton &&
        !card()->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    ui::ModalOverlay::mousePressEvent(event);
}

}  // namespace xianyue::modules
