/*
 * Turns text into a QR module matrix with libqrencode and paints it as square blocks of whole
 * pixels. encodeQr builds the matrix; setText stores the text and matrix and schedules a repaint,
 * and clear empties both. paintCode draws onto any painter for a given square side and is shared
 * by paintEvent, which centres the code in device pixels, and toImage. The quiet-zone and colour
 * setters only change state and call update(); only setText and clear re-encode.
 */
#include "client/ui/qr_code_view.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace xianyue::ui {

QrMatrix encodeQr(const QString& text) {
    QrMatrix matrix;
    if (text.isEmpty())
        return matrix;
    const QByteArray bytes = text.toUtf8();
    // 8-bit mode keeps every byte as it is; case-sensitive.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    // A null result, such as for text beyond the largest version's capacity, leaves the matrix
    // empty so setText reports false.
    if (!code || code->width <= 0)
        return matrix;
    matrix.size = code->width;
    matrix.modules.resize(std::size_t(code->width) * code->width);
    // libqrencode keeps one byte per module, row after row; only its lowest bit marks a dark
    // module.
    for (std::size_t i = 0; i < matrix.modules.size(); ++i)
        matrix.modules[i] = (code->data[i] & 1) != 0;
    return matrix;
}

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumSize(120, 120);
}

bool QrCodeView::setText(const QString& text) {
    m_text = text;
    m_matrix = encodeQr(text);
    update();
    return !m_matrix.isEmpty();
}

void QrCodeView::clear() {
    m_text.clear();
    m_matrix = {};
    update();
}

void QrCodeView::setQuietZone(int modules) {
    m_quietZone = std::max(0, modules);
    update();
}

void QrCodeView::setColors(const QColor& dark, const QColor& light) {
    m_dark = dark;
    m_light = light;
    update();
}

void QrCodeView::paintCode(QPainter& painter, int side) const {
    painter.fillRect(QRect(0, 0, side, side), m_light);
    if (m_matrix.isEmpty())
        return;
    const int span = m_matrix.size + 2 * m_quietZone;
    // Whole pixels per module: a fractional module would blur or leave seams between modules.
    const int module = std::max(1, side / span);
    const int offset = (side - module * span) / 2 + module * m_quietZone;
    for (int y = 0; y < m_matrix.size; ++y) {
        for (int x = 0; x < m_matrix.size; ++x) {
            if (m_matrix.dark(x, y))
                painter.fillRect(offset + x * module, offset + y * module, module, module, m_dark);
        }
    }
}

QImage QrCodeView::toImage(int width) const {
    // The fill in paintCode covers the whole image, so no pixel keeps undefined content.
    QImage image(width, width, QImage::Format_RGB32);
    QPainter painter(&image);
    paintCode(painter, width);
    return image;
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const int side = std::min(width(), height());
    // Drawn in device pixels so every module edge falls on a pixel edge at any scale factor.
    const int deviceSide = int(side * ratio);
    painter.translate((width() - side) / 2.0, (height() - side) / 2.0);
    // After this scale, one painting unit is one device pixel; at ratio 1.5 a 200-pixel side
    // becomes deviceSide 300.
    painter.scale(1 / ratio, 1 / ratio);
    paintCode(painter, deviceSide);
}

}  // namespace xianyue::ui
