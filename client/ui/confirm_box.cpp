#include "client/ui/confirm_box.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <coroutine>

#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

// Waits for a box's answer. The coroutine resumes from the event loop, never inside the box's
// own signal: when the window is being torn down the caller must find its widgets gone, not
// half-destroyed.
struct ConfirmAnswer {
    QPointer<ConfirmBox> box;
    bool accepted = false;

    bool await_ready() const noexcept { return !box || box->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        QObject::connect(box.data(), &ModalOverlay::finished, [this, waiting](bool answer) {
            accepted = answer;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); },
                Qt::QueuedConnection);
        });
    }
    bool await_resume() const noexcept { return accepted; }
};

}  // namespace

ConfirmBox::ConfirmBox(QWidget* anchor, const ConfirmOptions& options)
    : ModalOverlay(anchor),
      m_danger(options.danger),
      m_confirm(new QPushButton(options.confirmText, card())),
      m_cancel(new QPushButton(options.cancelText, card())) {
    setAccessibleName(options.title);
    card()->setAccessibleName(options.title);
    // The question goes with whatever takes focus, so a screen reader landing on "取消" hears
    // what is being asked.
    const QString question = options.message.isEmpty() ? options.title : options.message;
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(card()),
                       static_cast<QWidget*>(m_confirm), static_cast<QWidget*>(m_cancel)})
        w->setAccessibleDescription(question);
    setCardWidth(420);

    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    auto* glyph = new QLabel(card());
    const Tone tone = options.danger ? Tone::Danger : Tone::Warn;
    glyph->setPixmap(icon(options.danger ? u"circle-x" : u"triangle-alert", toneColor(tone))
                         .pixmap(QSize(20, 20), devicePixelRatioF()));
    glyph->setFixedSize(20, 20);
    head->addWidget(glyph);
    auto* title = new QLabel(options.title, card());
    title->setObjectName(QStringLiteral("modalTitle"));
    title->setTextFormat(Qt::PlainText);
    head->addWidget(title, 1);
    layout->addLayout(head);

    if (!options.message.isEmpty()) {
        auto* message = new QLabel(options.message, card());
        message->setObjectName(QStringLiteral("modalMessage"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setContentsMargins(30, 0, 0, 0);
        layout->addWidget(message);
    }

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(theme::spacing);
    buttons->addStretch(1);
    m_cancel->setAccessibleName(options.cancelText);
    m_confirm->setAccessibleName(options.confirmText);
    m_confirm->setProperty("variant",
                           options.danger ? QStringLiteral("danger") : QStringLiteral("primary"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    connect(m_confirm, &QPushButton::clicked, this, &ModalOverlay::accept);
    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::reject);
}

ConfirmBox* ConfirmBox::open(QWidget* anchor, const ConfirmOptions& options) {
    auto* box = new ConfirmBox(anchor, options);
    box->ModalOverlay::open();
    return box;
}

QCoro::Task<bool> ConfirmBox::ask(QWidget* anchor, ConfirmOptions options) {
    // finished() always fires, also from the destructor when the window goes first. The awaiter
    // is a named local: its address is handed to the connection and must stay put.
    ConfirmAnswer answer{open(anchor, options)};
    const bool accepted = co_await answer;
    co_return accepted;
}

QWidget* ConfirmBox::initialFocus() const {
    return m_danger ? m_cancel : m_confirm;
}

void ConfirmBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == m_cancel)
            reject();
        else
            accept();
        return;
    }
    ModalOverlay::keyPressEvent(event);
}

}  // namespace xianyue::ui
