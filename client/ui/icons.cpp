/*
 * Builds icons from the program's SVG set, recoloured as they are drawn. icon() first reads the
 * SVG text through svgSource, which loads each named file once into a process-wide cache, then
 * wraps the name and colour in a TintedSvgIconEngine. When Qt asks the engine to paint or for a
 * pixmap, it swaps every currentColor in the SVG text for the mode's colour and renders the result
 * with QSvgRenderer. Pixmaps are rendered at device-pixel size and kept in QPixmapCache under a
 * key of name, colour, size and mode.
 */
#include "client/ui/icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include "assets/asset_paths.h"

namespace xianyue::ui {

namespace {

// The SVG text of an icon, read once. The set draws with currentColor, which the engine replaces.
const QByteArray& svgSource(const QString& name) {
    // Keyed by name. A file that cannot be opened is cached as an empty array, so a missing icon
    // is not read again on each lookup and reports as null.
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        QFile file(assets::iconPath(name));
        it = cache.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

class TintedSvgIconEngine final : public QIconEngine {
public:
    TintedSvgIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    QIconEngine* clone() const override { return new TintedSvgIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("xianyue-tinted-svg"); }
    QString iconName() override { return m_name; }
    // Null exactly when the cached SVG text is empty, which is the same test icon() makes before
    // creating an engine.
    bool isNull() override { return svgSource(m_name).isEmpty(); }
    // Vector content scales freely, so any requested size is reported as the actual size.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // A fresh renderer is built for each call because the tinted text depends on the mode.
        QSvgRenderer renderer(tinted(mode));
        renderer.render(painter, QRectF(rect));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // Renders in device pixels: 24x24 at scale 1.5 gives a 36x36 image, and the ratio set
        // below makes it lay out as 24x24 again.
        const QSize devicePixels = (QSizeF(size) * scale).toSize();
        // The key holds the colour actually drawn and the mode, so the disabled and normal forms
        // never share an entry, while engines with the same name and colour share cached pixmaps.
        const QString cacheKey = QStringLiteral("xyicon:%1:%2:%3x%4:%5")
                                     .arg(m_name, colorFor(mode).name())
                                     .arg(devicePixels.width())
                                     .arg(devicePixels.height())
                                     .arg(int(mode));
        QPixmap result;
        if (QPixmapCache::find(cacheKey, &result))
            return result;
        QImage image(devicePixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // Scoped so this painter is destroyed, ending painting, before the image is converted
            // below.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            QSvgRenderer renderer(tinted(mode));
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(devicePixels)));
        }
        result = QPixmap::fromImage(image);
        result.setDevicePixelRatio(scale);
        QPixmapCache::insert(cacheKey, result);
        return result;
    }

private:
    QColor colorFor(QIcon::Mode mode) const {
        // Disabled mode ignores the engine's colour and uses one fixed colour for every icon.
        return mode == QIcon::Disabled ? QColor(0xb8c0cc) : m_color;
    }

    QByteArray tinted(QIcon::Mode mode) const {
        QByteArray svg = svgSource(m_name);
        // Plain text replacement of each currentColor with the #rrggbb name of the colour.
        svg.replace("currentColor", colorFor(mode).name().toLatin1());
        return svg;
    }

    QString m_name;
    QColor m_color;
};

}  // namespace

QIcon icon(QStringView name, const QColor& color) {
    const QString key = name.toString();
    // Reading here fills the cache, and it lets an unknown name give a null QIcon instead of an
    // engine that draws nothing.
    if (svgSource(key).isEmpty())
        return QIcon();
    return QIcon(new TintedSvgIconEngine(key, color));
}

}  // namespace xianyue::ui
