#pragma once

#include "client/ui/modal_overlay.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace xianyue::finance::setup {

// Asks for the reason of a status change. The reason may be empty; one longer than 200
// characters is refused in place ("原因不能超过 200 个字符") and the prompt stays open.
class StatusReasonPrompt : public ui::ModalOverlay {
    Q_OBJECT

public:
    // `action` is "启用", "停用" or "归档".
    StatusReasonPrompt(QWidget* anchor, const QString& action);

    // The trimmed reason, or nothing when cancelled.
    static QCoro::Task<std::optional<QString>> ask(QWidget* anchor, QString action);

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

// A read-only message over the window: a title, lines of text and "关闭".
class NoticeBox : public ui::ModalOverlay {
    Q_OBJECT

public:
    NoticeBox(QWidget* anchor, const QString& title, const QString& text);
    static NoticeBox* open(QWidget* anchor, const QString& title, const QString& text);

    QLabel* textLabel() const { return m_text; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_text;
    QPushButton* m_close;
};

}  // namespace xianyue::finance::setup
