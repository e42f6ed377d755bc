/*
 * Shows a modal overlay that asks for the reason a base cost sheet is voided, and turns the answer
 * into an awaitable result. ask creates and opens the prompt, then suspends on a PromptAnswer
 * until the overlay emits finished. Confirming calls accept only when the trimmed reason is not
 * empty; otherwise an inline error appears. The reason text is capped at kMaxRemarkLength, and the
 * error hides again as soon as the text is edited.
 */
#include "client/tours/views/base_cost_void_prompt.h"

#include "client/tours/base_cost_draft.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <coroutine>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// Resumes from the event loop once the prompt has finished, never inside its own signal.
struct PromptAnswer {
    // If the prompt is destroyed before it is awaited, await_ready reports ready and the result is
    // empty, because accepted stays false.
    QPointer<BaseCostVoidPrompt> prompt;
    bool accepted = false;
    QString reason;

    // A prompt that has already finished skips suspension entirely.
    bool await_ready() const noexcept { return !prompt || prompt->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        BaseCostVoidPrompt* shown = prompt.data();
        // The lambda captures this, the awaiter held in the suspended coroutine frame, and reads
        // the reason at the moment the prompt finishes.
        QObject::connect(shown, &ui::ModalOverlay::finished, [this, shown, waiting](bool answer) {
            accepted = answer;
            reason = shown->reason();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); },
                Qt::QueuedConnection);
        });
    }
    // Cancelling yields nullopt; accepting yields the trimmed reason, which tryConfirm has already
    // checked is not blank.
    std::optional<QString> await_resume() const {
        return accepted ? std::optional(reason) : std::nullopt;
    }
};

}  // namespace

BaseCostVoidPrompt::BaseCostVoidPrompt(QWidget* anchor)
    : ui::ModalOverlay(anchor),
      m_reason(new QPlainTextEdit(card())),
      m_error(new QLabel(card())),
      m_confirm(new QPushButton(u"确认作废"_s, card())),
      m_cancel(new QPushButton(u"取消"_s, card())) {
    const QString title = u"作废线路基础成本单"_s;
    const QString message = u"请填写作废原因，作废后会保留完整审计记录。"_s;
    setAccessibleName(title);
    card()->setAccessibleName(title);
    setCardWidth(460);
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, card());
    heading->setObjectName(u"modalTitle"_s);
    layout->addWidget(heading);
    auto* text = new QLabel(message, card());
    text->setWordWrap(true);
    layout->addWidget(text);
    m_reason->setAccessibleName(u"作废原因"_s);
    m_reason->setAccessibleDescription(message);
    m_reason->setPlaceholderText(u"作废原因"_s);
    m_reason->setFixedHeight(96);
    layout->addWidget(m_reason);
    m_error->setObjectName(u"fieldError"_s);
    m_error->setStyleSheet(u"color: #b91c1c;"_s);
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAccessibleName(u"取消"_s);
    m_confirm->setAccessibleName(u"确认作废"_s);
    m_confirm->setProperty("variant", u"danger"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::reject);
    connect(m_confirm, &QPushButton::clicked, this, &BaseCostVoidPrompt::tryConfirm);
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] {
        // The reason is capped at kMaxRemarkLength in the same way as the cost sheet remark: the
        // blocker prevents re-entry and the cursor returns to the end.
        if (m_reason->toPlainText().size() > kMaxRemarkLength) {
            QSignalBlocker block(m_reason);
            m_reason->setPlainText(m_reason->toPlainText().left(kMaxRemarkLength));
            m_reason->moveCursor(QTextCursor::End);
        }
        // Any edit clears an error that is showing.
        m_error->hide();
    });
}

QCoro::Task<std::optional<QString>> BaseCostVoidPrompt::ask(QWidget* anchor) {
    auto* prompt = new BaseCostVoidPrompt(anchor);
    // The prompt is opened before the await, so the user sees it while the caller waits.
    prompt->open();
    PromptAnswer answer{prompt};
    std::optional<QString> reason = co_await answer;
    co_return reason;
}

QString BaseCostVoidPrompt::reason() const {
    return m_reason->toPlainText().trimmed();
}

QString BaseCostVoidPrompt::errorText() const {
    // Returns empty while the error label is hidden, so an old message is never reported.
    return m_error->isHidden() ? QString() : m_error->text();
}

void BaseCostVoidPrompt::tryConfirm() {
    // A blank or whitespace-only reason keeps the prompt open and returns focus to the field.
    if (reason().isEmpty()) {
        m_error->setText(u"必须填写作废原因"_s);
        m_error->show();
        m_reason->setFocus();
        return;
    }
    accept();
}

}  // namespace xianyue::tours::views
