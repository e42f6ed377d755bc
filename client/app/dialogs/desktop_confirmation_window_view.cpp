/*
 * Builds the confirmation window from its opener's JSON payload and turns the user's first choice
 * into a single answer to the main window. The constructor reads requestID, danger, the title, the
 * message and the button texts, falling back to default texts when they are missing or blank.
 * Buttons and keys all go through choose(). sendAnswer() marks the view as answered before it
 * emits anything, so the destructor sends a refusal only when no choice was made. The event hub is
 * held through a QPointer, and without a live hub or a request id nothing is sent.
 */
#include "client/app/dialogs/desktop_confirmation_window_view.h"

#include "client/core/dialogs/desktop_confirmation.h"
#include "client/core/window/window_context.h"
#include "client/ui/icons.h"
#include "client/ui/style.h"
#include "host/app_config.h"
#include "host/event_hub.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {

namespace {

// A missing, non-string or whitespace-only value gives the fallback. Any other text is returned
// untrimmed, for example " OK " stays as it is.
QString textOr(const QJsonObject& options, QLatin1StringView key, const QString& fallback) {
    const QString text = options.value(key).toString();
    return text.trimmed().isEmpty() ? fallback : text;
}

}  // namespace

DesktopConfirmationWindowView::DesktopConfirmationWindowView(core::WindowContext& context,
                                                             const QJsonValue& payload,
                                                             QWidget* parent)
    : QWidget(parent),
      m_events(context.events()),
      m_label(context.label()),
      m_heading(new QLabel(this)),
      m_message(new QLabel(this)),
      m_cancel(new QPushButton(this)),
      m_confirm(new QPushButton(this)) {
    setObjectName(u"desktopConfirmationWindow"_s);
    // A non-object payload gives an empty options object. The window then shows the default
    // heading and a "not found" message, and its request id is empty, so no answer is ever
    // emitted.
    const bool hasPayload = payload.isObject();
    const QJsonObject options = payload.toObject();
    m_requestId = options.value(u"requestID"_s).toString();
    // The danger flag picks the icon and its tone, the confirm button's variant property, and
    // which button gets the initial focus.
    const bool danger = options.value(u"danger"_s).toBool();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(12);

    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    auto* glyph = new QLabel(this);
    const ui::Tone tone = danger ? ui::Tone::Danger : ui::Tone::Warn;
    glyph->setPixmap(ui::icon(danger ? u"circle-x" : u"triangle-alert", ui::toneColor(tone))
                         .pixmap(QSize(22, 22), devicePixelRatioF()));
    glyph->setFixedSize(22, 22);
    head->addWidget(glyph, 0, Qt::AlignTop);
    m_heading->setObjectName(u"modalTitle"_s);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setWordWrap(true);
    m_heading->setText(hasPayload ? textOr(options, "title"_L1, u"确认操作"_s) : u"确认操作"_s);
    head->addWidget(m_heading, 1);
    layout->addLayout(head);

    m_message->setObjectName(u"modalMessage"_s);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The 32-pixel left margin equals the 22-pixel glyph plus the 10-pixel head spacing, so the
    // message lines up under the heading text.
    m_message->setContentsMargins(32, 0, 0, 0);
    // The message has no fallback: a payload without a message shows an empty label.
    m_message->setText(hasPayload ? options.value(u"message"_s).toString()
                                  : u"未找到待确认操作。"_s);
    layout->addWidget(m_message, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(ui::theme::spacing);
    buttons->addStretch(1);
    m_cancel->setText(textOr(options, "cancelText"_L1, u"取消"_s));
    // Accessible names are copied from the final button texts, defaults included.
    m_cancel->setAccessibleName(m_cancel->text());
    m_confirm->setText(textOr(options, "confirmText"_L1, u"确定"_s));
    m_confirm->setAccessibleName(m_confirm->text());
    m_confirm->setProperty("variant", danger ? u"danger"_s : u"primary"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    // A dangerous action starts on the harmless choice, so Enter does not confirm it.
    setFocusProxy(danger ? m_cancel : m_confirm);
    // Both clicks go through choose(), so any click after the first answer does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] { choose(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { choose(true); });
}

DesktopConfirmationWindowView::~DesktopConfirmationWindowView() {
    // Closed by the native button, by Esc or destroyed: that is a refusal.
    if (!m_answered) {
        // When choose() has already answered, m_answered is set and no second answer follows.
        sendAnswer(false);
    }
}

QString DesktopConfirmationWindowView::heading() const {
    return m_heading->text();
}

QString DesktopConfirmationWindowView::message() const {
    return m_message->text();
}

void DesktopConfirmationWindowView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            choose(false);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter confirms unless the cancel button has focus. For a dangerous action, focus
            // starts on cancel, so Enter refuses until the user moves the focus.
            choose(focusWidget() != m_cancel);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void DesktopConfirmationWindowView::choose(bool confirmed) {
    if (m_answered) {
        return;
    }
    sendAnswer(confirmed);
    // The buttons are disabled before the window closes, so no further clicks reach choose() while
    // it goes away.
    m_cancel->setEnabled(false);
    m_confirm->setEnabled(false);
    window()->close();
}

void DesktopConfirmationWindowView::sendAnswer(bool confirmed) {
    // The flag is set before the early return, so a window without a hub or request id also counts
    // as answered, and its destructor does not try again.
    m_answered = true;
    if (!m_events || m_requestId.isEmpty()) {
        return;
    }
    // The answer is addressed to the main window, carries the request id back with the choice, and
    // passes this window's label as the last argument.
    m_events->emitTo(host::kMainWindowLabel, core::desktopConfirmResultEvent(),
                     QJsonObject{{u"requestID"_s, m_requestId}, {u"confirmed"_s, confirmed}},
                     m_label);
}

}  // namespace xianyue::app
