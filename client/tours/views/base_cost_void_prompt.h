#pragma once

#include "client/ui/modal_overlay.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace xianyue::tours::views {

// "作废线路基础成本单": asks for the reason a sheet is voided. "确认作废" with a blank reason
// shows "必须填写作废原因" and keeps the prompt open.
class BaseCostVoidPrompt : public ui::ModalOverlay {
    Q_OBJECT

public:
    explicit BaseCostVoidPrompt(QWidget* anchor);

    // The trimmed reason, or nothing when cancelled.
    static QCoro::Task<std::optional<QString>> ask(QWidget* anchor);

    QString reason() const;
    QPlainTextEdit* reasonEdit() const { return m_reason; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString errorText() const;

private:
    void tryConfirm();

    QPlainTextEdit* m_reason;
    QLabel* m_error;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

}  // namespace xianyue::tours::views
