#pragma once

#include "client/ui/modal_overlay.h"

#include <QPointer>

namespace xianyue::modules {

// The in-page host of a generic dialog that brings its own header and footer: a modal card over
// the window holding just that widget. A form does not close on a click beside it, so no typed
// input is lost; a read-only view may.
class ModuleDialogOverlay : public ui::ModalOverlay {
    Q_OBJECT

public:
    // Takes ownership of `content`.
    ModuleDialogOverlay(QWidget* anchor, QWidget* content, int width);

    QWidget* content() const { return m_content; }
    void setClosesOnOutsideClick(bool closes) { m_closesOnOutsideClick = closes; }

protected:
    int cardHeightHint(int width) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> m_content;
    bool m_closesOnOutsideClick = false;
};

}  // namespace xianyue::modules
