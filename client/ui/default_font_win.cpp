// The Windows font of the program; the other platforms use default_font_portable.cpp.
#include <QtGlobal>

#ifdef Q_OS_WIN
#include "client/ui/style.h"

namespace xianyue::ui {

QString defaultUiFontFamily() {
    return QStringLiteral("Microsoft YaHei UI");
}

}  // namespace xianyue::ui
#endif
