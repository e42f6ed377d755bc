#pragma once

#include <QString>

// The one receipt printer model the host drives, and the texts that name it.
namespace host::yida {

inline QString modelName() {
    return QStringLiteral("YiDa YD583");
}

// Searched, after upper-casing, as a substring of the device's hardware identifier.
inline QString hardwareId() {
    return QStringLiteral("VID_09C5&PID_583E");
}

// Whether a device identifier ("USB\VID_09C5&PID_583E\...") names this model; only ASCII letters
// are upper-cased, as the identifiers are ASCII.
inline bool isYidaHardware(QString deviceId) {
    for (QChar& c : deviceId) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - u'a' + u'A');
        }
    }
    return deviceId.contains(hardwareId());
}

inline QString printerNotFoundMessage() {
    return QStringLiteral(
               "未检测到已连接的 YiDa YD583 硬件（%1）USB 打印接口，请确认已使用 usbprint.inf "
               "安装驱动")
        .arg(hardwareId());
}

}  // namespace host::yida
