#include "client/ui/modal_overlay.h"

#include <QApplication>

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace xianyue::ui {

namespace {
constexpr int windowMargin = 24;
}

ModalOverlay::ModalOverlay(QWidget* anchor) : QWidget(anchor->window()), m_card(new QFrame(this)) {
    setObjectName(QStringLiteral("modalBackdrop"));
    setAttribute(Qt::WA_StyledBackground);
    m_card->setObjectName(QStringLiteral("modalCard"));
    parentWidget()->installEventFilter(this);
    hide();
}

ModalOverlay::~ModalOverlay() {
    // Whoever waits for an answer gets one, even when the window closes first.
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished(false);
    }
}

void ModalOverlay::setCardWidth(int width) {
    m_cardWidth = width;
    placeCard();
}

void ModalOverlay::open() {
    m_previousFocus = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());
    // Sizes are only right once the style sheet has been applied to every child.
    ensurePolished();
    placeCard();
    show();
    raise();
    placeCard();
    if (QWidget* first = initialFocus())
        first->setFocus(Qt::PopupFocusReason);
}

QWidget* ModalOverlay::initialFocus() const {
    for (QWidget* w : m_card->findChildren<QWidget*>()) {
        if (w->isVisibleTo(m_card) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

int ModalOverlay::cardHeightHint(int width) const {
    return m_card->hasHeightForWidth() ? m_card->heightForWidth(width)
                                       : m_card->sizeHint().height();
}

void ModalOverlay::placeCard() {
    const QRect area = rect().adjusted(windowMargin, windowMargin, -windowMargin, -windowMargin);
    const int width = std::min(m_cardWidth, std::max(area.width(), 240));
    const int wanted = cardHeightHint(width);
    const int height = std::min(wanted, std::max(area.height(), 120));
    m_card->setGeometry(rect().center().x() - width / 2, rect().center().y() - height / 2, width,
                        height);
}

void ModalOverlay::finish(bool accepted) {
    if (m_finished)
        return;
    m_finished = true;
    // Let go of the keyboard before hiding, so focus never lands on a widget about to go.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    Q_EMIT finished(accepted);
    if (m_deleteWhenFinished)
        deleteLater();
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        placeCard();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Keys never leak to the page underneath.
    event->accept();
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    // The backdrop swallows clicks; it does not close the card, so a stray click loses no input.
    event->accept();
}

bool modalOpenIn(const QWidget* widget) {
    if (!widget)
        return false;
    const QWidget* window = widget->window();
    const QList<ModalOverlay*> overlays =
        window->findChildren<ModalOverlay*>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(overlays.begin(), overlays.end(), [](const ModalOverlay* overlay) {
        return overlay->isVisible() && !overlay->isFinished();
    });
}

bool ModalOverlay::focusNextPrevChild(bool next) {
    // Only an open overlay keeps Tab inside its card; Qt also calls this while hiding it.
    if (!isVisible() || m_finished)
        return QWidget::focusNextPrevChild(next);
    QList<QWidget*> chain;
    for (QWidget* w : m_card->findChildren<QWidget*>()) {
        if (w->isVisibleTo(m_card) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    if (chain.isEmpty())
        return true;
    // Follow the window's tab order, restricted to the card.
    QList<QWidget*> ordered;
    QWidget* start = chain.first();
    QWidget* w = start;
    do {
        if (chain.contains(w) && !ordered.contains(w))
            ordered.append(w);
        w = w->nextInFocusChain();
    } while (w && w != start && ordered.size() < chain.size());
    const int at = ordered.indexOf(QApplication::focusWidget());
    const int count = int(ordered.size());
    const int target = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    ordered[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace xianyue::ui
