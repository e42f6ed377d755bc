/*
 * Modal overlays for the receiving-account page. StatusReasonPrompt collects an optional reason
 * and checks it with statusReasonRefusal on confirm; a refusal shows an error line and keeps the
 * prompt open. ask opens a prompt and awaits a ReasonAnswer, which listens for the overlay's
 * finished signal and resumes the waiting coroutine from a queued call on the application object.
 * NoticeBox shows read-only, selectable text with a single close button. Both set their card's
 * width, lay it out, and re-place the card when its contents change size.
 */
#include "client/finance/setup/setup_prompts.h"

#include "client/finance/setup/receiving_account.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <coroutine>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

// Resumes from the event loop once the prompt has finished, never inside its own signal.
struct ReasonAnswer {
    // Guarded, so a prompt that has already been destroyed is seen as null instead of dangling.
    QPointer<StatusReasonPrompt> prompt;
    bool accepted = false;
    QString reason;

    // No suspension happens when the prompt is gone or already finished; accepted is then still
    // false, so the caller gets nothing.
    bool await_ready() const noexcept { return !prompt || prompt->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        StatusReasonPrompt* shown = prompt.data();
        // Captures the awaiter itself, which lives in the suspended coroutine's frame until it
        // resumes, and reads the reason while the prompt object is still in hand.
        QObject::connect(shown, &ui::ModalOverlay::finished, [this, shown, waiting](bool answer) {
            accepted = answer;
            reason = shown->reason();
            // Resuming on a later event-loop turn lets the finished signal's handlers return
            // before the caller's code continues.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); },
                Qt::QueuedConnection);
        });
    }
    std::optional<QString> await_resume() const {
        // Only a confirmed prompt yields a value, and that value may be an empty string.
        return accepted ? std::optional(reason) : std::nullopt;
    }
};

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"modalTitle"_s);
    return label;
}

}  // namespace

StatusReasonPrompt::StatusReasonPrompt(QWidget* anchor, const QString& action)
    : ui::ModalOverlay(anchor),
      m_reason(new QPlainTextEdit(card())),
      m_error(new QLabel(card())),
      m_confirm(new QPushButton(u"确认"_s, card())),
      m_cancel(new QPushButton(u"取消"_s, card())) {
    // Title and question are built from the action word, so one prompt class serves every status
    // action.
    const QString title = action + u"收款账户"_s;
    const QString question = u"请输入"_s + action + u"原因"_s;
    setAccessibleName(title);
    card()->setAccessibleName(title);
    setCardWidth(460);
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(heading(title, card()));
    layout->addWidget(new QLabel(question, card()));
    m_reason->setAccessibleName(question);
    m_reason->setPlaceholderText(u"请输入原因（选填）"_s);
    m_reason->setTabChangesFocus(true);
    m_reason->setFixedHeight(96);
    layout->addWidget(m_reason);
    m_error->setObjectName(u"fieldError"_s);
    m_error->setStyleSheet(u"color: #b91c1c;"_s);
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAccessibleName(u"取消"_s);
    m_confirm->setAccessibleName(u"确认"_s);
    m_confirm->setProperty("variant", u"primary"_s);
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::reject);
    connect(m_confirm, &QPushButton::clicked, this, &StatusReasonPrompt::tryConfirm);
    // Typing clears a shown error and re-lays out the card so it shrinks back; while no error is
    // shown, typing does nothing here.
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] {
        if (m_error->isHidden())
            return;
        m_error->hide();
        card()->layout()->invalidate();
        placeCard();
    });
}

QCoro::Task<std::optional<QString>> StatusReasonPrompt::ask(QWidget* anchor, QString action) {
    // The prompt is opened before the awaiter is built, so await_ready sees an open prompt.
    auto* prompt = new StatusReasonPrompt(anchor, action);
    prompt->open();
    ReasonAnswer answer{prompt};
    std::optional<QString> reason = co_await answer;
    co_return reason;
}

QString StatusReasonPrompt::reason() const {
    // Trimmed here, so both the length check and the value returned by ask see the same text.
    return m_reason->toPlainText().trimmed();
}

QString StatusReasonPrompt::errorText() const {
    // Empty while the error line is hidden, even if an earlier error text is still set on the
    // label.
    return m_error->isHidden() ? QString() : m_error->text();
}

void StatusReasonPrompt::tryConfirm() {
    // The reason is checked on confirm only; a refusal keeps the prompt open instead of accepting
    // it.
    if (const auto refusal = statusReasonRefusal(reason())) {
        m_error->setText(*refusal);
        m_error->show();
        // The card grows by the error line.
        card()->layout()->invalidate();
        placeCard();
        m_reason->setFocus();
        return;
    }
    accept();
}

NoticeBox::NoticeBox(QWidget* anchor, const QString& title, const QString& text)
    : ui::ModalOverlay(anchor),
      m_text(new QLabel(text, card())),
      m_close(new QPushButton(u"关闭"_s, card())) {
    setAccessibleName(title);
    card()->setAccessibleName(title);
    setCardWidth(420);
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(heading(title, card()));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close->setAccessibleName(u"关闭"_s);
    m_close->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &ModalOverlay::accept);
}

NoticeBox* NoticeBox::open(QWidget* anchor, const QString& title, const QString& text) {
    auto* box = new NoticeBox(anchor, title, text);
    // Qualified because this class's static open hides ModalOverlay's open, so an unqualified call
    // would not reach the base method.
    box->ModalOverlay::open();
    return box;
}

}  // namespace xianyue::finance::setup
