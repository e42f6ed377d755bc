/*
 * Shows short stacked notices at the top centre of a window. showToast finds the window's
 * direct-child ToastStack, or creates one, and pushes the message. A message whose kind and text
 * match a shown toast raises that toast's ×count and restarts its timer instead of adding another.
 * A Toast emits dismissed from its close button or timer; the stack then removes it and lays out
 * the rest. The stack watches its window to follow resizes and to stay above later children, and
 * each new or repeated toast is announced to accessibility as an alert.
 */
#include "client/ui/toast.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

constexpr int toastWidth = 420;
constexpr int topMargin = 24;

// The returns after the switches cover values outside the enum.
Tone toneOf(ToastKind kind) {
    switch (kind) {
        case ToastKind::Success:
            return Tone::Success;
        case ToastKind::Info:
            return Tone::Info;
        case ToastKind::Warning:
            return Tone::Warn;
        case ToastKind::Error:
            return Tone::Danger;
    }
    return Tone::Info;
}

QString iconOf(ToastKind kind) {
    switch (kind) {
        case ToastKind::Success:
            return QStringLiteral("circle-check");
        case ToastKind::Info:
            return QStringLiteral("info");
        case ToastKind::Warning:
            return QStringLiteral("triangle-alert");
        case ToastKind::Error:
            return QStringLiteral("circle-x");
    }
    return QStringLiteral("info");
}

// A toast is an alert to assistive technology: its text is its name, and it is announced when it
// appears (or appears again) without taking focus from the user's work.
class ToastAccessible : public QAccessibleWidget {
public:
    explicit ToastAccessible(QWidget* toast)
        : QAccessibleWidget(toast, QAccessible::AlertMessage) {}
};

// Answers only for objects whose class name is exactly Toast; any other object gets null and keeps
// its usual accessible interface.
QAccessibleInterface* toastAccessibleFactory(const QString& className, QObject* object) {
    if (object && className == QLatin1String(Toast::staticMetaObject.className()))
        return new ToastAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

void announce(Toast* toast) {
    // The function-local static installs the factory once, on the first announcement, before any
    // toast event is sent.
    static const bool installed = [] {
        QAccessible::installFactory(&toastAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    QAccessibleEvent event(toast, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void showToast(QWidget* anchor, ToastKind kind, const QString& text) {
    // Nothing is shown without an anchor or with empty text.
    if (!anchor || text.isEmpty())
        return;
    ToastStack::of(anchor)->push(kind, text);
}

Toast::Toast(ToastKind kind, const QString& text, QWidget* parent)
    : QFrame(parent),
      m_kind(kind),
      m_text(text),
      m_countLabel(new QLabel(this)),
      m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("toast"));
    setProperty("tone", toneName(toneOf(kind)));
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("提示消息"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 10);
    layout->setSpacing(theme::spacing);

    auto* glyph = new QLabel(this);
    const int glyphSize = 18;
    glyph->setPixmap(icon(iconOf(kind), toneColor(toneOf(kind)))
                         .pixmap(QSize(glyphSize, glyphSize), devicePixelRatioF()));
    glyph->setFixedSize(glyphSize, glyphSize);
    layout->addWidget(glyph, 0, Qt::AlignTop);

    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("toastText"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);  // service messages are shown, never interpreted
    layout->addWidget(message, 1);

    m_countLabel->setObjectName(QStringLiteral("toastCount"));
    m_countLabel->hide();
    layout->addWidget(m_countLabel, 0, Qt::AlignVCenter);

    auto* close = new QToolButton(this);
    close->setProperty("variant", QStringLiteral("icon"));
    close->setIcon(icon(u"x", QColor(theme::mutedText)));
    close->setIconSize(QSize(14, 14));
    close->setAccessibleName(QStringLiteral("关闭提示"));
    close->setCursor(Qt::PointingHandCursor);
    // The close button and the timer both only emit dismissed; the stack does the removal.
    connect(close, &QToolButton::clicked, this, [this] { Q_EMIT dismissed(this); });
    layout->addWidget(close, 0, Qt::AlignTop);

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { Q_EMIT dismissed(this); });
}

void Toast::start(int duration) {
    m_timer->start(duration);
}

// Shows the raised count, restarts the full duration and announces the toast again.
void Toast::repeat(int duration) {
    ++m_count;
    m_countLabel->setText(QStringLiteral("×%1").arg(m_count));
    m_countLabel->show();
    m_timer->start(duration);
    announce(this);
}

ToastStack* ToastStack::of(QWidget* anchor) {
    QWidget* window = anchor->window();
    // Reuses the stack already attached to the anchor's window, so every toast of a window shares
    // one stack.
    if (auto* existing = window->findChild<ToastStack*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ToastStack(window);
}

ToastStack::ToastStack(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("toastStack"));
    setAccessibleName(QStringLiteral("提示消息"));
    // The stack watches its window for resizes and added children; see eventFilter.
    window->installEventFilter(this);
    hide();
}

void ToastStack::push(ToastKind kind, const QString& text) {
    // Error toasts stay twice as long as the stack's duration.
    const int duration = kind == ToastKind::Error ? m_duration * 2 : m_duration;
    for (Toast* toast : m_toasts) {
        if (toast->kind() == kind && toast->text() == text) {
            toast->repeat(duration);
            relayout();
            return;
        }
    }
    auto* toast = new Toast(kind, text, this);
    connect(toast, &Toast::dismissed, this, &ToastStack::remove);
    m_toasts.append(toast);
    toast->start(duration);
    toast->show();
    relayout();
    announce(toast);
}

QStringList ToastStack::messages() const {
    QStringList texts;
    for (const Toast* toast : m_toasts)
        texts.append(toast->text());
    return texts;
}

void ToastStack::remove(Toast* toast) {
    m_toasts.removeOne(toast);
    toast->hide();
    // deleteLater because remove runs inside the toast's own dismissed signal, so the toast must
    // not be deleted during that call.
    toast->deleteLater();
    relayout();
}

void ToastStack::relayout() {
    QWidget* window = parentWidget();
    if (m_toasts.isEmpty() || !window) {
        hide();
        return;
    }
    // E.g. a window 300 px wide gives min(420, max(200, 268)) = 268; 1000 px gives 420; narrow
    // windows never go below 200.
    const int width = std::min(toastWidth, std::max(200, window->width() - 32));
    int y = 0;
    for (Toast* toast : m_toasts) {
        // heightForWidth follows the wrapped message; sizeHint is used when the layout gives no
        // height for width.
        const int height = toast->heightForWidth(width) > 0 ? toast->heightForWidth(width)
                                                            : toast->sizeHint().height();
        toast->setGeometry(0, y, width, height);
        y += height + theme::spacing;
    }
    // The stack is as tall as the toasts plus the gaps between them, without a trailing gap,
    // centred horizontally 24 px below the window's top.
    setGeometry((window->width() - width) / 2, topMargin, width, y - theme::spacing);
    show();
    raise();
}

bool ToastStack::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    // Whatever opens later in the window (a dialog overlay, a drawer), toasts stay on top.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        QTimer::singleShot(0, this, [this] { raise(); });
    return QWidget::eventFilter(watched, event);
}

}  // namespace xianyue::ui
