// The font of the program off Windows: the CJK face Debian ships in fonts-noto-cjk.
#include <QtGlobal>

#ifndef Q_OS_WIN
#include "client/ui/style.h"

namespace xianyue::ui {

QString defaultUiFontFamily() {
    return QStringLiteral("Noto Sans CJK SC");
}

}  // namespace xianyue::ui
#endif
