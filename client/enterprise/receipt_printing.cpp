/*
 * Sends a composed receipt to the host's receipt printing command and reports the result as an
 * outcome with a message for the user.
 */
#include "client/enterprise/receipt_printing.h"

#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "client/enterprise/receipt_settings.h"
#include "host/command_error.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::enterprise {

QCoro::Task<ReceiptPrintOutcome> printReceipt(core::WindowContext& context, QString receipt,
                                              ReceiptSettings settings) {
    const QString printer = kReceiptPrinterName.toString();
    // Without a host the call returns a failure at once, before any arguments are built.
    if (!context.host()) {
        co_return ReceiptPrintOutcome{false, u"%1 小票直打仅支持 Windows 桌面端"_s.arg(printer)};
    }
    // The receipt text already carries the layout, so only the printer members of the settings go
    // with it.
    QJsonObject args{{u"receipt"_s, receipt}, {u"config"_s, receiptPrinterConfig(settings)}};
    try {
        co_await context.invokeCommand(u"print_yida_yd583_receipt"_s, std::move(args));
    } catch (const host::CommandError& error) {
        co_return ReceiptPrintOutcome{
            false, error.message.isEmpty() ? u"%1 小票打印失败"_s.arg(printer) : error.message};
    } catch (const core::ApiRequestError& error) {
        co_return ReceiptPrintOutcome{
            false, error.message().isEmpty() ? u"%1 小票打印失败"_s.arg(printer) : error.message()};
    }
    co_return ReceiptPrintOutcome{true, u"小票已发送至 %1 打印机"_s.arg(printer)};
}

}  // namespace xianyue::enterprise
