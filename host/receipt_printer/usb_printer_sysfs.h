#pragma once

#include <QByteArray>
#include <QString>

namespace host {

// Where usblp printers are looked for on Linux; tests point both roots at a fake tree.
struct UsbPrinterRoots {
    QString sysfs = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");
};

// The device node (/dev/usb/lpN, else /dev/lpN) of the first usblp printer, in the order lp0,
// lp1, ..., whose USB device carries the YD583's vendor and product ids.
QString findYidaYd583Node(const UsbPrinterRoots& roots);

// Opens the existing node for writing and writes the stream once per copy.
void writeReceiptCopies(const QString& devicePath, const QByteArray& copyStream, int copies);

}  // namespace host
