/*
 * Turns the bytes of a chosen logo file into a PNG data URL, or into the error message to show
 * when the file is too large, not one of the accepted formats, or fails to decode or re-encode.
 */
#include "client/enterprise/logo_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::enterprise {

LogoReading readLogoFile(const QByteArray& bytes) {
    if (bytes.size() > kMaxLogoFileBytes) {
        return {{}, u"图片大小不能超过 2MB"_s};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is taken from the content the reader sees, since no file name is given.
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "webp") {
        return {{}, u"只能上传图片文件"_s};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {{}, u"企业标识读取失败"_s};
    }
    // Example: a 2048x1024 picture becomes 512x256.
    if (image.width() > kMaxLogoSide || image.height() > kMaxLogoSide) {
        image =
            image.scaled(kMaxLogoSide, kMaxLogoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) {
        return {{}, u"企业标识读取失败"_s};
    }
    return {u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64()), {}};
}

}  // namespace xianyue::enterprise
