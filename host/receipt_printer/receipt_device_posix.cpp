/*
 * On Linux, finds the YD583 node under the default /sys and /dev roots and writes each copy there.
 */
#include "host/receipt_printer/receipt_device.h"

#include "host/receipt_printer/usb_printer_sysfs.h"

namespace host {

void sendToYidaYd583(const QByteArray& copyStream, int copies) {
    const UsbPrinterRoots systemRoots;
    writeReceiptCopies(findYidaYd583Node(systemRoots), copyStream, copies);
}

}  // namespace host
