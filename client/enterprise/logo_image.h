#pragma once

#include <QByteArray>
#include <QString>

namespace xianyue::enterprise {

inline constexpr qint64 kMaxLogoFileBytes = 2 * 1024 * 1024;
// The longest side a stored logo keeps; larger pictures are scaled down before they are stored.
inline constexpr int kMaxLogoSide = 512;

struct LogoReading {
    QString dataUrl;  // "data:image/png;base64,..." when accepted
    QString error;    // the message to show otherwise
};

// Accepts a chosen file only when it decodes as PNG, JPEG or WEBP and is at most 2 MB; the
// picture is scaled down and stored as PNG, so what reaches the service is a clean image.
LogoReading readLogoFile(const QByteArray& bytes);

}  // namespace xianyue::enterprise
