#pragma once

#include <QString>
#include <QStringView>

// Resource paths of the compiled-in look, so no caller spells a ":/..." path by hand.
namespace xianyue::assets {

QString styleSheetPath();
QString logoPath();
QString faviconPath();
// The SVG of a named icon (file name without ".svg"), e.g. iconPath(u"search").
QString iconPath(QStringView name);

}  // namespace xianyue::assets
