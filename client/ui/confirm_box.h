#pragma once

#include <QCoroTask>

#include "client/ui/modal_overlay.h"

class QPushButton;

namespace xianyue::ui {

struct ConfirmOptions {
    QString title = QStringLiteral("确认操作");
    QString message;
    QString confirmText = QStringLiteral("确定");
    QString cancelText = QStringLiteral("取消");
    // Draws the confirm button in the danger colour and puts the focus on cancel.
    bool danger = false;
};

// The in-window confirmation box of destructive and weighty actions.
class ConfirmBox : public ModalOverlay {
    Q_OBJECT
public:
    ConfirmBox(QWidget* anchor, const ConfirmOptions& options);

    // Opens a box; connect to finished(bool) for the answer. The box deletes itself.
    static ConfirmBox* open(QWidget* anchor, const ConfirmOptions& options);
    // Opens a box and resumes with the answer (false when cancelled or the window closes).
    // Callers hold a QPointer to their own widget and check it after the co_await.
    static QCoro::Task<bool> ask(QWidget* anchor, ConfirmOptions options);

    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QWidget* initialFocus() const override;

private:
    bool m_danger;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

}  // namespace xianyue::ui
