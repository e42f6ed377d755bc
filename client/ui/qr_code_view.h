#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

namespace xianyue::ui {

// The modules of a QR code (ISO/IEC 18004), row after row; true is dark.
struct QrMatrix {
    int size = 0;
    std::vector<bool> modules;

    bool isEmpty() const { return size == 0; }
    bool dark(int x, int y) const { return modules[std::size_t(y) * size + x]; }
};

// Encodes UTF-8 bytes of `text` at error correction level M. Empty when the text is empty or too
// long for any QR version.
QrMatrix encodeQr(const QString& text);

// A QR code drawn from its modules as whole device pixels, so it stays sharp at every size and
// scale factor; the text never leaves the program. Dark #1f2937 on white with a quiet zone of one
// module unless set otherwise.
class QrCodeView : public QWidget {
    Q_OBJECT

public:
    explicit QrCodeView(QWidget* parent = nullptr);

    // False (and nothing shown) when the text cannot be encoded.
    bool setText(const QString& text);
    void clear();
    const QString& text() const { return m_text; }
    const QrMatrix& matrix() const { return m_matrix; }

    void setQuietZone(int modules);
    void setColors(const QColor& dark, const QColor& light);
    // The code as a picture `width` pixels wide (modules rounded down to whole pixels, centred).
    QImage toImage(int width) const;

    QSize sizeHint() const override { return {280, 280}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCode(QPainter& painter, int side) const;

    QString m_text;
    QrMatrix m_matrix;
    int m_quietZone = 1;
    QColor m_dark{0x1f, 0x29, 0x37};
    QColor m_light{Qt::white};
};

}  // namespace xianyue::ui
