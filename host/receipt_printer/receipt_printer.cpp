/*
 * Runs the receipt pipeline in order: settings, GBK text and the ESC/POS stream are all built
 * before the device is searched for and written.
 */
#include "host/receipt_printer/receipt_printer.h"

#include "host/receipt_printer/receipt_device.h"
#include "host/receipt_printer/receipt_settings.h"
#include "host/receipt_printer/receipt_stream.h"

namespace host {

ReceiptJob prepareYidaYd583Receipt(const QString& receipt,
                                   const std::optional<QJsonObject>& config) {
    const ReceiptPrintSettings settings = decodeReceiptPrintSettings(config);
    // Throws CommandError for blank, unencodable or oversize text before any device lookup.
    const QByteArray text = encodeReceiptText(receipt);
    return {receiptCopyStream(text, settings), settings.copies};
}

void printYidaYd583Receipt(const QString& receipt, const std::optional<QJsonObject>& config) {
    const ReceiptJob job = prepareYidaYd583Receipt(receipt, config);
    sendToYidaYd583(job.copyStream, job.copies);
}

}  // namespace host
