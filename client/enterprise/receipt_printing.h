#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::enterprise {

struct ReceiptSettings;

inline constexpr QStringView kReceiptPrinterName = u"YiDa YD583";

struct ReceiptPrintOutcome {
    bool sent = false;
    QString message;  // the success text, or the failure to show as an error
};

// Hands a composed receipt and the printer members of the settings to the host's
// print_yida_yd583_receipt. Never throws: a missing host or a failing command is an outcome.
QCoro::Task<ReceiptPrintOutcome> printReceipt(core::WindowContext& context, QString receipt,
                                              ReceiptSettings settings);

}  // namespace xianyue::enterprise
