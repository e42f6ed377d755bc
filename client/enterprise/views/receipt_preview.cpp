/*
 * Draws a receipt preview as monospaced text on a rounded paper rectangle, laid out in printer
 * columns. showReceipt turns the settings and sample values into lines through receiptLines,
 * stores the line width and font mode, and asks for a new layout and paint. sizeHint and
 * paintEvent use the same font, column width and line height, so the hinted size fits what is
 * drawn.
 */
#include "client/enterprise/views/receipt_preview.h"

#include "client/enterprise/receipt_settings.h"

#include <QFontDatabase>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::enterprise {

namespace {

// The space in pixels between the paper edge and the text on every side; both the size hint and
// the painting add it.
constexpr int kPaperPadding = 14;

}  // namespace

ReceiptPreview::ReceiptPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(u"receiptPreview"_s);
    setAccessibleName(u"小票预览"_s);
    // Fixed horizontally, because the width comes from the line width in columns, not from the
    // space the layout offers.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void ReceiptPreview::showReceipt(const ReceiptSettings& settings,
                                 const QHash<QString, QString>& values) {
    m_lines = receiptLines(settings, values);
    m_lineWidth = settings.lineWidth;
    // Any font mode other than "compact" uses the larger 13-pixel font.
    m_compact = settings.fontMode == u"compact";
    // The line texts, joined by newlines, become the accessible description, so assistive tools
    // get the receipt as text.
    setAccessibleDescription(plainText());
    updateGeometry();
    update();
}

QString ReceiptPreview::plainText() const {
    QStringList texts;
    for (const ReceiptLine& line : m_lines) {
        texts.append(line.text);
    }
    return texts.join(u'\n');
}

QFont ReceiptPreview::lineFont(bool bold) const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(m_compact ? 11 : 13);
    font.setBold(bold);
    return font;
}

int ReceiptPreview::columnWidth() const {
    // One printer column is the advance of '0' in the regular font, so bold lines still step by
    // the regular column width.
    return QFontMetrics(lineFont(false)).horizontalAdvance(u'0');
}

QSize ReceiptPreview::sizeHint() const {
    // The extra 2 pixels space out the rows; paintEvent uses the same height, so the hint matches
    // the drawing.
    const int lineHeight = QFontMetrics(lineFont(false)).height() + 2;
    int rows = 0;
    for (const ReceiptLine& line : m_lines) {
        // A line text that holds newlines counts as several rows; for example, "a\nb" counts as
        // two.
        rows += int(line.text.count(u'\n')) + 1;
    }
    // For example, a 32-character line width with an 8-pixel column gives a width of 32 × 8 + 2 ×
    // 14 = 284 pixels.
    return {m_lineWidth * columnWidth() + 2 * kPaperPadding, rows * lineHeight + 2 * kPaperPadding};
}

void ReceiptPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shrunk by one pixel on the right and bottom so that the pen's border stays inside the
    // widget.
    const QRect paper = rect().adjusted(0, 0, -1, -1);
    painter.setPen(QColor(u"#e5e7eb"_s));
    painter.setBrush(QColor(u"#fffef9"_s));
    painter.drawRoundedRect(paper, 6, 6);
    painter.setPen(QColor(u"#111827"_s));
    const int column = columnWidth();
    const int lineHeight = QFontMetrics(lineFont(false)).height() + 2;
    int y = kPaperPadding;
    for (const ReceiptLine& line : m_lines) {
        // Footer lines are drawn bold whatever their bold flag says.
        painter.setFont(lineFont(line.bold || line.kind == ReceiptLine::Kind::Footer));
        for (const QString& part : line.text.split(u'\n')) {
            // Characters are placed by printer columns, wide ones taking two.
            int x = kPaperPadding;
            for (qsizetype i = 0; i < part.size(); ++i) {
                QString character(part.at(i));
                // A surrogate pair is joined into one character so that it is drawn and measured
                // as one; a lone high surrogate at the end of the text is drawn by itself.
                if (part.at(i).isHighSurrogate() && i + 1 < part.size()) {
                    character.append(part.at(++i));
                }
                // drawText puts the baseline at the given point, so the ascent is added to place
                // the top of the row at y.
                painter.drawText(QPoint(x, y + QFontMetrics(painter.font()).ascent()), character);
                x += displayWidth(character) * column;
            }
            y += lineHeight;
        }
    }
}

}  // namespace xianyue::enterprise
