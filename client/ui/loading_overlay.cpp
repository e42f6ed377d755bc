/*
 * Covers its parent with a white veil, a turning arc and one line of text while active. setActive
 * starts a looping animation whose value becomes m_angle and triggers a repaint on each step. A
 * filter on the parent's events refits and raises the cover on each resize or show while active,
 * so it keeps covering the whole parent and stays above its siblings. paintEvent centres the ring
 * and the text below it as one block.
 */
#include "client/ui/loading_overlay.h"

#include <QEvent>

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "client/ui/style.h"

namespace xianyue::ui {

LoadingOverlay::LoadingOverlay(QWidget* parent)
    : QWidget(parent), m_spin(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("loadingOverlay"));
    setAccessibleName(m_text);
    setAttribute(Qt::WA_NoSystemBackground);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    // A loop count of -1 repeats the animation until stop, one full turn each 900 ms.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
    // The parent is required: its resize and show events are watched from here on.
    parent->installEventFilter(this);
    hide();
}

void LoadingOverlay::setActive(bool active) {
    // A repeated call with the same state returns early, so the animation is not restarted.
    if (m_active == active)
        return;
    m_active = active;
    if (active) {
        fitParent();
        raise();
        show();
        m_spin->start();
    } else {
        m_spin->stop();
        hide();
    }
}

void LoadingOverlay::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    update();
}

void LoadingOverlay::setVeilOpacity(qreal opacity) {
    m_veilOpacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        m_active) {
        fitParent();
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::fitParent() {
    if (auto* host = parentWidget())
        setGeometry(host->rect());
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The veil's alpha comes from the opacity: the default 200/255 gives alpha 200.
    p.fillRect(rect(), QColor(255, 255, 255, qRound(m_veilOpacity * 255)));

    const int d = 28;
    const QFontMetrics fm = fontMetrics();
    const int blockHeight = d + theme::spacing + fm.height();
    // Ring and text are centred as one block: in a 200-pixel-wide overlay the 28-pixel ring starts
    // at x = 86.
    const QPoint topLeft((width() - d) / 2, (height() - blockHeight) / 2);
    const QRectF ring(topLeft, QSizeF(d, d));
    p.setPen(QPen(QColor(theme::primaryTint), 3));
    p.drawEllipse(ring.adjusted(1.5, 1.5, -1.5, -1.5));
    p.setPen(QPen(QColor(theme::primary), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree; the 100-degree arc starts at -m_angle, so it turns
    // clockwise as the angle grows.
    p.drawArc(ring.adjusted(1.5, 1.5, -1.5, -1.5), int(-m_angle * 16), 100 * 16);

    p.setPen(QColor(theme::primary));
    p.drawText(QRect(0, topLeft.y() + d + theme::spacing, width(), fm.height()), Qt::AlignCenter,
               m_text);
}

}  // namespace xianyue::ui
