/*
 * Paints the decorative left half of the login screen. The ground is a blue gradient with a glow,
 * a shade and a faint grid. Above it sit the product's logo and name, a hand-placed collage in the
 * middle, and a tagline at the bottom. The collage is a fixed 540×300 widget without a layout. It
 * holds three white panels, each with an icon, a caption and a PanelSketch painting one of three
 * ornamental drawings, plus two translucent chips. The helpers in the anonymous namespace build
 * these pieces with absolute geometry, and the constructor places them.
 */
#include "client/app/session/login_visual_pane.h"

#include "assets/asset_paths.h"
#include "client/ui/icons.h"
#include "client/ui/soft_shadow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::app {

namespace {

// The shared palette for the sketches, the chips and the gradient ground.
const QColor kBrand(0x2563eb);
const QColor kBrandDeep(0x1e3a8a);
const QColor kSky(0x38bdf8);
const QColor kMint(0x34d399);
const QColor kAmber(0xfbbf24);
// The colour of the itinerary's day line.
const QColor kLine(0xe8edf5);

// Chooses which of the three drawings a PanelSketch paints.
enum class SketchKind { Itinerary, Orders, Profile };

// The little drawing inside a decorative panel: rows of a day plan, a bar chart, or a customer
// card with tags. Purely ornamental, so it is painted rather than built from widgets.
class PanelSketch : public QWidget {
public:
    PanelSketch(SketchKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
        // Mouse events pass through the sketch to the panel underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        switch (kind_) {
            case SketchKind::Itinerary:
                paintItinerary(painter);
                break;
            case SketchKind::Orders:
                paintOrders(painter);
                break;
            case SketchKind::Profile:
                paintProfile(painter);
                break;
        }
    }

private:
    void paintItinerary(QPainter& painter) const {
        const QList<QColor> accents{kBrand, kSky, kMint};
        const QList<qreal> lengths{0.78, 0.56, 0.68};
        // Splits the sketch into three equal rows; for example, a height of 90 gives rowHeight 30
        // and row middles at 15, 45 and 75.
        const qreal rowHeight = height() / 3.0;
        // The day line joining the three stops.
        painter.setBrush(kLine);
        // The line runs from the first row's middle to the last row's middle. With rowHeight 30,
        // it starts at y 15 and is 60 long.
        painter.drawRoundedRect(QRectF(8, rowHeight / 2, 2, rowHeight * 2), 1, 1);
        for (int day = 0; day < 3; ++day) {
            const qreal middle = rowHeight * day + rowHeight / 2;
            painter.setBrush(accents[day]);
            painter.drawEllipse(QPointF(9, middle), 5, 5);
            painter.setBrush(QColor(0xeef2f8));
            painter.drawRoundedRect(QRectF(24, middle - 9, 28, 18), 4, 4);
            // A pen is set only for the day label. It is reset to NoPen afterwards, so the bars
            // that follow have no outline.
            painter.setPen(QColor(0x475569));
            QFont font = painter.font();
            font.setPixelSize(10);
            font.setWeight(QFont::Medium);
            painter.setFont(font);
            painter.drawText(QRectF(24, middle - 9, 28, 18), Qt::AlignCenter,
                             u"D%1"_s.arg(day + 1));
            painter.setPen(Qt::NoPen);
            // Bars start at x 60 and leave 4 px on the right. A width of 230 leaves 166 px, so the
            // first bar is 166 × 0.78 ≈ 129.5 px.
            const qreal barWidth = (width() - 64) * lengths[day];
            QColor bar = accents[day];
            bar.setAlpha(60);
            painter.setBrush(bar);
            painter.drawRoundedRect(QRectF(60, middle - 5, barWidth, 10), 5, 5);
            painter.setBrush(accents[day]);
            // The solid part covers 45% of the translucent full bar and is painted over it.
            painter.drawRoundedRect(QRectF(60, middle - 5, barWidth * 0.45, 10), 5, 5);
        }
    }

    void paintOrders(QPainter& painter) const {
        const QList<qreal> heights{0.42, 0.58, 0.5, 0.74, 0.64, 0.88, 0.8};
        const int count = int(heights.size());
        const qreal gap = 8;
        // Seven bars share the width with six 8 px gaps; a width of 190 gives (190 − 48) / 7 ≈
        // 20.3 px per bar.
        const qreal barWidth = (width() - gap * (count - 1)) / count;
        QPainterPath trend;
        for (int i = 0; i < count; ++i) {
            const qreal barHeight = height() * heights[i];
            const QRectF bar(i * (barWidth + gap), height() - barHeight, barWidth, barHeight);
            // Only the second-to-last bar gets the brand colour; the others are pale.
            painter.setBrush(i == count - 2 ? kBrand : QColor(0xdbe7ff));
            painter.drawRoundedRect(bar, 3, 3);
            // Each trend point sits 10 px above its bar's top, at the bar's centre.
            const QPointF point(bar.center().x(), bar.top() - 10);
            // The first point starts the path, and each later point extends it with a straight
            // segment.
            i == 0 ? trend.moveTo(point) : trend.lineTo(point);
        }
        painter.setBrush(Qt::NoBrush);
        // The amber trend line is drawn after the bars, so it lies on top of them.
        painter.setPen(QPen(kAmber, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(trend);
    }

    void paintProfile(QPainter& painter) const {
        // The gradient spans the same 40×40 box as the avatar circle, running from its top-left to
        // its bottom-right.
        QLinearGradient face(0, 0, 40, 40);
        face.setColorAt(0, kSky);
        face.setColorAt(1, kBrand);
        painter.setBrush(face);
        painter.drawEllipse(QRectF(0, 0, 40, 40));
        painter.setBrush(QColor(255, 255, 255, 220));
        painter.drawEllipse(QRectF(14, 8, 12, 12));
        // Qt takes angles in sixteenths of a degree, so 180 × 16 is the upper half of the circle,
        // which forms the shoulders under the head.
        painter.drawChord(QRectF(9, 22, 22, 22), 0, 180 * 16);

        const qreal x0 = 54;
        painter.setBrush(QColor(0xe2e8f0));
        painter.drawRoundedRect(QRectF(x0, 4, 92, 9), 4.5, 4.5);
        painter.setBrush(QColor(0xeef2f8));
        painter.drawRoundedRect(QRectF(x0, 19, 60, 8), 4, 4);
        const QList<QColor> tags{kBrand, kMint, kAmber};
        const QList<qreal> widths{46, 38, 50};
        qreal x = x0;
        // Tags sit 20 px above the bottom edge but never higher than y 34, so they stay below the
        // two text lines, which end at y 27.
        const qreal top = qMax<qreal>(34, height() - 20);
        for (int i = 0; i < tags.size(); ++i) {
            QColor ground = tags[i];
            ground.setAlpha(38);
            painter.setBrush(ground);
            painter.drawRoundedRect(QRectF(x, top, widths[i], 18), 9, 9);
            painter.setBrush(tags[i]);
            painter.drawEllipse(QPointF(x + 10, top + 9), 3, 3);
            // The stripe uses the tag's own hue at alpha 110, stronger than the 38 of its
            // background.
            painter.setBrush(QColor(tags[i].red(), tags[i].green(), tags[i].blue(), 110));
            painter.drawRoundedRect(QRectF(x + 17, top + 7, widths[i] - 25, 4), 2, 2);
            // Each following tag starts 6 px right of the previous one.
            x += widths[i] + 6;
        }
    }

    SketchKind kind_;
};

// Every shadow in the pane uses the same dark navy hue; only the blur, offset, alpha and corner
// radius vary.
void addShadow(QWidget* widget, int blur, int offset, int alpha, int cornerRadius) {
    ui::addSoftShadow(widget, {.blurRadius = blur,
                               .offsetY = offset,
                               .color = QColor(8, 20, 60, alpha),
                               .cornerRadius = cornerRadius});
}

// A chip with its coloured dot painted beside plain text: a rich-text label would build a whole
// text document for two words.
class Chip : public QLabel {
public:
    // The style sheet's 32 px left padding leaves room for the dot, which is painted at x 19.5.
    Chip(const QString& text, const QColor& dot, QWidget* parent)
        : QLabel(text, parent), dot_(dot) {
        setObjectName(u"loginChip"_s);
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The label first paints its background, border and text, and the dot is then drawn on
        // top.
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot_);
        painter.drawEllipse(QPointF(19.5, height() / 2.0), 4, 4);
    }

private:
    QColor dot_;
};

// The geometry is absolute within the parent, because the collage has no layout.
QFrame* makePanel(QWidget* parent, const QString& title, const QString& iconName,
                  const QColor& accent, SketchKind kind, const QRect& geometry) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(u"loginDecorPanel"_s);
    panel->setGeometry(geometry);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* glyph = new QLabel(panel);
    glyph->setObjectName(u"loginDecorGlyph"_s);
    glyph->setFixedSize(24, 24);
    glyph->setAlignment(Qt::AlignCenter);
    // The icon is drawn 14 px wide, tinted with the accent colour, and centred in its 24 px tinted
    // box.
    glyph->setPixmap(ui::icon(iconName, accent).pixmap(14, 14));
    auto* caption = new QLabel(title, panel);
    caption->setObjectName(u"loginDecorTitle"_s);
    header->addWidget(glyph);
    header->addWidget(caption);
    header->addStretch();
    layout->addLayout(header);
    // The sketch takes all the height left under the header row.
    layout->addWidget(new PanelSketch(kind, panel), 1);
    addShadow(panel, 36, 12, 70, 14);
    return panel;
}

QLabel* makeChip(QWidget* parent, const QString& text, const QColor& dot, const QPoint& at) {
    auto* chip = new Chip(text, dot, parent);
    // Sizing comes before positioning, so the width reflects the text and padding; the right-hand
    // chip's placement depends on this.
    chip->adjustSize();
    chip->move(at);
    // A chip is mostly see-through, so it casts only a faint shadow.
    addShadow(chip, 24, 6, 12, 15);
    return chip;
}

}  // namespace

LoginVisualPane::LoginVisualPane(QWidget* parent) : QWidget(parent) {
    setObjectName(u"loginVisualPane"_s);
    // The ground is painted in paintEvent, not by the style sheet, which only styles the child
    // labels and panels.
    setAttribute(Qt::WA_StyledBackground, false);
    setStyleSheet(
        uR"(
        QLabel { background: transparent; color: #ffffff; }
        QLabel#loginProductTitle { font-size: 22px; font-weight: 500; }
        QLabel#loginProductSubtitle { font-size: 13px; color: #bfd3ff; }
        QLabel#loginTagline { font-size: 22px; font-weight: 500; }
        QLabel#loginTaglineDetail { font-size: 14px; color: #c7d7fb; }
        QFrame#loginDecorPanel { background: #ffffff; border: none; border-radius: 14px; }
        QLabel#loginDecorTitle { color: #1f2937; font-size: 13px; font-weight: 500; }
        QLabel#loginDecorGlyph { background: #eef4ff; border-radius: 6px; }
        QLabel#loginChip {
            color: #ffffff; font-size: 12px; font-weight: 500;
            background: rgba(255, 255, 255, 0.16);
            border: 1px solid rgba(255, 255, 255, 0.35);
            border-radius: 15px; padding: 6px 14px 6px 32px;
        }
    )"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 40, 48, 44);
    layout->setSpacing(0);

    auto* brand = new QHBoxLayout;
    brand->setSpacing(14);
    auto* logo = new QSvgWidget(assets::logoPath(), this);
    logo->setObjectName(u"loginLogo"_s);
    logo->setFixedSize(46, 46);
    logo->setAccessibleName(u"弦岳智能管理系统标志"_s);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* title = new QLabel(u"弦岳智能管理系统"_s, this);
    title->setObjectName(u"loginProductTitle"_s);
    auto* subtitle = new QLabel(u"旅行社一体化智能管理平台"_s, this);
    subtitle->setObjectName(u"loginProductSubtitle"_s);
    names->addWidget(title);
    names->addWidget(subtitle);
    brand->addWidget(logo);
    brand->addLayout(names);
    brand->addStretch();
    layout->addLayout(brand);

    // The collage is decoration with a fixed composition, so its pieces are placed by hand.
    auto* collage = new QWidget(this);
    collage->setObjectName(u"loginCollage"_s);
    // A fixed size keeps the hand-picked coordinates of the panels and chips valid.
    collage->setFixedSize(540, 300);
    makePanel(collage, u"行程编排"_s, u"map"_s, kBrand, SketchKind::Itinerary,
              QRect(0, 44, 262, 158));
    makePanel(collage, u"订单概览"_s, u"trending-up"_s, QColor(0xd97706), SketchKind::Orders,
              QRect(286, 8, 222, 150));
    // Siblings created later are drawn above earlier ones. This panel overlaps the itinerary panel
    // (y 172–202 against 44–202) and covers its lower-right corner.
    makePanel(collage, u"客户画像"_s, u"users"_s, QColor(0x059669), SketchKind::Profile,
              QRect(178, 172, 250, 122));
    makeChip(collage, u"获客线索"_s, kMint, QPoint(26, 226));
    // Created at the origin first, because its width is known only after adjustSize; it is then
    // aligned 4 px from the collage's right edge.
    QLabel* followUp = makeChip(collage, u"售后跟进"_s, kAmber, QPoint());
    followUp->move(collage->width() - followUp->width() - 4, 206);

    // Equal stretches keep the collage centred between the brand row and the tagline.
    layout->addStretch(1);
    layout->addWidget(collage, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto* tagline = new QLabel(u"专为旅行社・旅游门店量身打造"_s, this);
    tagline->setObjectName(u"loginTagline"_s);
    auto* detail = new QLabel(u"从获客到售后，全流程数字化管理解决方案"_s, this);
    detail->setObjectName(u"loginTaglineDetail"_s);
    layout->addWidget(tagline);
    layout->addSpacing(8);
    layout->addWidget(detail);
}

void LoginVisualPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();

    // The gradient runs diagonally, from the top-left corner to the bottom-right.
    QLinearGradient ground(area.topLeft(), area.bottomRight());
    ground.setColorAt(0, QColor(0x1e40af));
    ground.setColorAt(0.55, kBrand);
    ground.setColorAt(1, QColor(0x0ea5e9));
    painter.fillRect(area, ground);

    // Soft light and a faint grid give the ground depth without drawing attention.
    QRadialGradient glow(QPointF(area.width() * 0.85, area.height() * 0.12), area.width() * 0.6);
    // The glow is centred near the top-right, at 85% across and 12% down, with a radius of 60% of
    // the width.
    glow.setColorAt(0, QColor(255, 255, 255, 46));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(area, glow);
    // The shade darkens from the bottom-left corner outward, over 70% of the width.
    QRadialGradient shade(QPointF(area.width() * 0.05, area.height()), area.width() * 0.7);
    shade.setColorAt(0, QColor(kBrandDeep.red(), kBrandDeep.green(), kBrandDeep.blue(), 120));
    shade.setColorAt(1, QColor(kBrandDeep.red(), kBrandDeep.green(), kBrandDeep.blue(), 0));
    painter.fillRect(area, shade);

    // The grid lines are white at alpha 16 out of 255, spaced every 32 px from x 32 and y 32.
    painter.setPen(QPen(QColor(255, 255, 255, 16), 1));
    for (int x = 32; x < width(); x += 32) {
        // The half-pixel offset centres each 1 px line on a pixel, so antialiasing does not smear
        // it across two.
        painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, area.height()));
    }
    for (int y = 32; y < height(); y += 32) {
        painter.drawLine(QPointF(0, y + 0.5), QPointF(area.width(), y + 0.5));
    }
}

}  // namespace xianyue::app
