#pragma once

#include <QColor>
#include <QIcon>
#include <QStringView>

namespace xianyue::ui {

// A named icon of the program's set (assets/icons, file name without ".svg") drawn in the given
// colour. The icon renders the SVG at the exact device pixel size it is asked for, so it stays
// crisp at any scaling; disabled icons are drawn in a lighter grey. An unknown name gives a null
// icon.
QIcon icon(QStringView name, const QColor& color = QColor(0x5b6678));

}  // namespace xianyue::ui
