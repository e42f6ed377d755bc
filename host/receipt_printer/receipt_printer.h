#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace host {

// A receipt ready for the device: the bytes of one copy and how many copies to write.
struct ReceiptJob {
    QByteArray copyStream;
    int copies = 1;
};

// Everything before the device is touched: settings, text checks, GBK and the ESC/POS stream.
// A bad receipt therefore fails the same way whether or not a printer is connected.
ReceiptJob prepareYidaYd583Receipt(const QString& receipt,
                                   const std::optional<QJsonObject>& config);

// The command print_yida_yd583_receipt: prepares the receipt and writes every copy to the first
// connected YD583. Every failure throws CommandError with the user-facing message.
void printYidaYd583Receipt(const QString& receipt, const std::optional<QJsonObject>& config);

}  // namespace host
