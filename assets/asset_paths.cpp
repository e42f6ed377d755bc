/*
 * Builds the Qt resource paths for the stylesheet, logo, favicon and named icons, and puts an
 * icon's name into the icons folder pattern.
 */
#include "assets/asset_paths.h"

namespace xianyue::assets {

QString styleSheetPath() {
    return QStringLiteral(":/style/app.qss");
}

QString logoPath() {
    return QStringLiteral(":/logo.svg");
}

QString faviconPath() {
    return QStringLiteral(":/favicon.ico");
}

QString iconPath(QStringView name) {
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

}  // namespace xianyue::assets
