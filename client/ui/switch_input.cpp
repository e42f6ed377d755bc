/*
 * Paints an on/off switch: a rounded track with a white knob, plus an optional text beside it that
 * follows the check state. The single value m_position, from 0 (off) to 1 (on), drives both the
 * knob's place and the track's colour. checkStateSet puts it straight at the state's end, while
 * nextCheckState runs the m_slide animation from the current position towards the new state.
 */
#include "client/ui/switch_input.h"

#include <QPainter>

#include "client/ui/style.h"

namespace xianyue::ui {

namespace {
// The knob is trackHeight minus 4, so 16 px, inset 2 px inside this 36 by 20 track.
constexpr int trackWidth = 36;
constexpr int trackHeight = 20;
}  // namespace

SwitchInput::SwitchInput(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_slide.setDuration(120);
    // Each animation step stores the value and repaints; paintEvent reads nothing but m_position
    // for the moving parts.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
}

void SwitchInput::setStateTexts(const QString& onText, const QString& offText) {
    m_onText = onText;
    m_offText = offText;
    // The texts change the width sizeHint reports, so layouts are told to ask again.
    updateGeometry();
    update();
}

QString SwitchInput::currentText() const {
    return isChecked() ? m_onText : m_offText;
}

QSize SwitchInput::sizeHint() const {
    const int textWidth = std::max(fontMetrics().horizontalAdvance(m_onText),
                                   fontMetrics().horizontalAdvance(m_offText));
    // Width is track, gap and widest text plus 4: texts 28 px wide give 36 + 8 + 28 + 4 = 76; no
    // texts give 40. Height is always 32.
    return QSize(trackWidth + (textWidth > 0 ? theme::spacing + textWidth : 0) + 4, 32);
}

void SwitchInput::checkStateSet() {
    // Programmatic changes jump; only clicks animate.
    m_slide.stop();
    m_position = isChecked() ? 1.0 : 0.0;
    update();
}

void SwitchInput::nextCheckState() {
    QAbstractButton::nextCheckState();
    m_slide.stop();
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(isChecked() ? 1.0 : 0.0);
    m_slide.start();
}

void SwitchInput::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(1, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const QColor off(0xc9d0db);
    const QColor on(theme::primary);
    // Each channel is blended linearly from the grey to the primary blue, so m_position 0.5 gives
    // the colour halfway between.
    QColor ground = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * m_position,
                                     off.greenF() + (on.greenF() - off.greenF()) * m_position,
                                     off.blueF() + (on.blueF() - off.blueF()) * m_position);
    // A disabled switch keeps its blended colour but draws it at 45 % opacity.
    if (!isEnabled())
        ground.setAlphaF(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    // The focus ring sits 1 px outside the track, with its radius grown by 1 so the curve stays
    // parallel to the track's.
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x93b4f8), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), trackHeight / 2.0 + 1,
                          trackHeight / 2.0 + 1);
        p.setPen(Qt::NoPen);
    }
    const qreal knob = trackHeight - 4;
    // The knob travels 36 − 16 − 4 = 16 px: from left + 2 at position 0 to left + 18 at position
    // 1.
    const qreal x = track.left() + 2 + (trackWidth - knob - 4) * m_position;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));

    const QString text = currentText();
    if (!text.isEmpty()) {
        // The text turns to the muted colour when the switch is disabled, matching the faded
        // track.
        p.setPen(isEnabled() ? QColor(theme::text) : QColor(theme::mutedText));
        p.drawText(QRectF(track.right() + theme::spacing, 0, width() - track.right(), height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

}  // namespace xianyue::ui
