/*
 * Provides a picture field that keeps its picture as a data URL and shows it as a round preview.
 * chooseFile asks for a path and hands it to loadFile. loadFile checks the suffix, the size and
 * the content signature, then encodes the bytes as base64 under the detected MIME type and passes
 * the result to setValue. setValue stores the string, redraws the preview through showAvatar and
 * emits valueChanged. Errors come back as text, which chooseFile turns into errorOccurred.
 */
#include "client/ui/image_input.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {
// Side of the preview in logical pixels; showAvatar multiplies it by the device pixel ratio.
constexpr int avatarSize = 54;
}

ImageInput::ImageInput(QWidget* parent)
    : QWidget(parent),
      m_avatar(new QLabel(this)),
      m_choose(new QPushButton(QStringLiteral("选择图片"), this)),
      m_remove(new QPushButton(QStringLiteral("移除"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_avatar->setFixedSize(avatarSize, avatarSize);
    layout->addWidget(m_avatar);
    m_choose->setAccessibleName(QStringLiteral("选择图片"));
    m_remove->setAccessibleName(QStringLiteral("移除"));
    m_remove->setProperty("variant", QStringLiteral("text"));
    layout->addWidget(m_choose);
    layout->addWidget(m_remove);
    layout->addStretch(1);
    connect(m_choose, &QPushButton::clicked, this, &ImageInput::chooseFile);
    // Removing sets an empty value, so it goes through the same redraw and signal as a pick.
    connect(m_remove, &QPushButton::clicked, this, [this] { setValue(QString()); });
    // Draws the empty preview once at start, because setValue skips the redraw when the value is
    // unchanged.
    showAvatar();
}

// Compares the start of the bytes with the fixed signature of each format. The WEBP test needs at
// least twelve bytes because it compares bytes 8 to 11.
QString ImageInput::pictureMimeType(const QByteArray& head) {
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (head.startsWith("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return QString();
}

void ImageInput::setValue(const QString& value) {
    // An equal value returns early with no redraw and no valueChanged, so clearing an empty field
    // is silent.
    if (value == m_value)
        return;
    m_value = value;
    showAvatar();
    Q_EMIT valueChanged(m_value);
}

QString ImageInput::loadFile(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    static const QStringList allowed = {QStringLiteral("png"), QStringLiteral("jpg"),
                                        QStringLiteral("jpeg"), QStringLiteral("webp")};
    // The suffix gate comes first, so a file with any other extension is refused before its size
    // is looked at or the file is opened.
    if (!allowed.contains(suffix))
        return formatError();
    // The size is checked before reading, so a huge file is never loaded into memory.
    if (info.size() > maxBytes)
        return sizeError();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readError();
    // Reads one byte past the limit, so a file that grew after the size check still shows up as
    // too big.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return readError();
    if (bytes.size() > maxBytes)
        return sizeError();
    // The content decides the MIME type: a .png file holding JPEG bytes is stored as image/jpeg,
    // and a text file renamed .png fails here.
    const QString mime = pictureMimeType(bytes.left(16));
    if (mime.isEmpty())
        return formatError();
    // The value becomes data:<mime>;base64,<bytes>. setValue emits valueChanged, and the empty
    // string returned signals success.
    setValue(QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(bytes.toBase64())));
    return QString();
}

void ImageInput::chooseFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp)"));
    // An empty path means the dialog was cancelled, and nothing is reported.
    if (path.isEmpty())
        return;
    const QString error = loadFile(path);
    if (!error.isEmpty())
        Q_EMIT errorOccurred(error);
}

void ImageInput::showAvatar() {
    const qreal ratio = devicePixelRatioF();
    // The canvas is sized in device pixels and carries the ratio, so the painting below uses
    // 54-unit logical coordinates; ratio 2 gives a 108x108 image.
    QImage canvas(QSize(avatarSize, avatarSize) * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    // Inset by half a pixel so the one-pixel outline drawn last falls inside the canvas.
    circle.addEllipse(QRectF(0.5, 0.5, avatarSize - 1, avatarSize - 1));

    QImage picture;
    static const QString prefix = QStringLiteral("data:image/");
    // Only data URLs are decoded. Any other value, such as a web address, leaves the picture null
    // and draws the placeholder.
    if (m_value.startsWith(prefix)) {
        const int comma = m_value.indexOf(QLatin1Char(','));
        if (comma > 0)
            picture.loadFromData(QByteArray::fromBase64(m_value.mid(comma + 1).toLatin1()));
    }
    if (!picture.isNull()) {
        p.setClipPath(circle);
        // Scaled to cover the square and then cropped to its centre: a 200x100 picture at ratio 1
        // becomes 108x54, and the source rect starts at x 27.
        const QImage scaled =
            picture.scaled(QSize(avatarSize, avatarSize) * ratio, Qt::KeepAspectRatioByExpanding,
                           Qt::SmoothTransformation);
        const QRectF source((scaled.width() - avatarSize * ratio) / 2,
                            (scaled.height() - avatarSize * ratio) / 2, avatarSize * ratio,
                            avatarSize * ratio);
        p.drawImage(QRectF(0, 0, avatarSize, avatarSize), scaled, source);
        // Clipping is turned off so the outline drawn below is not cut to the circle's inside.
        p.setClipping(false);
    } else {
        p.fillPath(circle, QColor(0xf0f2f5));
        // A 24-pixel icon at 15,15 sits centred in the 54-pixel square.
        icon(u"image", QColor(theme::mutedText)).paint(&p, QRect(15, 15, 24, 24));
    }
    p.setPen(QPen(QColor(theme::line), 1));
    p.drawPath(circle);
    p.end();
    m_avatar->setPixmap(QPixmap::fromImage(canvas));
    // The preview says whether a picture is chosen, which is all it shows.
    m_avatar->setAccessibleName(picture.isNull() ? QStringLiteral("图片预览：未选择图片")
                                                 : QStringLiteral("图片预览：已选择图片"));
    // The button follows the stored value, not the drawn picture, so a web address that draws no
    // preview can still be removed.
    m_remove->setEnabled(!m_value.isEmpty());
}

}  // namespace xianyue::ui
