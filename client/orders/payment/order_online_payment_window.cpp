/*
 * Opens the order's QR collection dialog either as a separate dialog window of one registered
 * kind, rebuilt from a JSON payload, or in-page over a widget when no window opens.
 * openOnlinePayment and openOnlinePaymentAfterCreation both try the window first. The payload
 * carries the options across, and optionsFromPayload reads them back with embedded set. A static
 * guarded pointer holds the most recently mounted fallback host, which opens the dialog over the
 * main shell after an order was created if the window fails. installOnlinePayment registers the
 * view factory for the window's kind.
 */
#include "client/orders/payment/order_online_payment_window.h"

#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/orders/payment/payment_requests.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::orders::payment {

namespace {

const QString kKind = u"order-payment-qr"_s;
const QString kTitle = u"线上二维码收款"_s;
constexpr int kInPageWidth = 680;

// A function-local static, so the pointer exists on first use. QPointer clears itself when the
// host goes away.
QPointer<OrderOnlinePaymentFallbackHost>& fallbackHost() {
    static QPointer<OrderOnlinePaymentFallbackHost> host;
    return host;
}

// The extra fields are written only when autoCreate is set, so a plain open carries just the order
// id. An unset amount leaves its key out, while the binding id is written even when empty.
QJsonObject windowPayload(const OnlinePaymentOptions& options) {
    QJsonObject payload{{u"orderID"_s, options.orderId}};
    if (options.autoCreate) {
        payload.insert(u"autoCreate"_s, true);
        if (options.amount)
            payload.insert(u"amount"_s, *options.amount);
        payload.insert(u"callbackBindingID"_s, options.preferredBindingId);
    }
    return payload;
}

bool openWindow(core::WindowContext& context, const OnlinePaymentOptions& options) {
    core::DialogWindowRequest request;
    request.kind = kKind;
    request.title = kTitle;
    request.payload = windowPayload(options);
    request.size = {720, 700};
    request.minimumSize = {600, 560};
    // True only when the dialog window layer produced a window; false sends callers to the in-page
    // path.
    return core::openDialogWindow(context, request).has_value();
}

OrderOnlinePaymentDialog* openInPage(QWidget* anchor, core::WindowContext& context,
                                     const OnlinePaymentOptions& options) {
    // The dialog is created without a parent and handed to the in-window dialog host.
    // closeRequested rejects that host, so the dialog's own close dismisses it.
    auto* dialog = new OrderOnlinePaymentDialog(context, options);
    auto* host = ui::InWindowDialog::openWith(anchor, kTitle, dialog, kInPageWidth);
    QObject::connect(dialog, &OrderOnlinePaymentDialog::closeRequested, host,
                     &ui::InWindowDialog::reject);
    return dialog;
}

}  // namespace

OrderOnlinePaymentWindowView::OrderOnlinePaymentWindowView(core::WindowContext& context,
                                                           const QJsonValue& payload,
                                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"orderOnlinePaymentWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A missing, non-string or whitespace-only order id shows an empty state and no dialog,
    // leaving m_dialog null.
    const OnlinePaymentOptions options = optionsFromPayload(payload.toObject());
    if (options.orderId.isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到订单收款信息"_s));
        return;
    }
    m_dialog = new OrderOnlinePaymentDialog(context, options, this);
    layout->addWidget(m_dialog);
    connect(m_dialog, &OrderOnlinePaymentDialog::closeRequested, this,
            [this] { window()->close(); });
}

OnlinePaymentOptions OrderOnlinePaymentWindowView::optionsFromPayload(const QJsonObject& payload) {
    OnlinePaymentOptions options;
    const QJsonValue orderId = payload.value(u"orderID"_s);
    options.orderId = orderId.isString() ? orderId.toString().trimmed() : QString();
    // Always true here because the dialog fills this window; the in-page paths leave it false.
    options.embedded = true;
    // Only the boolean true counts: "true" as a string or the number 1 leaves autoCreate false.
    options.autoCreate = payload.value(u"autoCreate"_s) == QJsonValue(true);
    const QJsonValue amount = payload.value(u"amount"_s);
    // Non-numbers, NaN, infinities, 0 and negatives such as -5 all leave the amount unset, i.e. no
    // preset.
    if (amount.isDouble() && std::isfinite(amount.toDouble()) && amount.toDouble() > 0)
        options.amount = amount.toDouble();
    // toString gives an empty string for a missing or non-string value.
    options.preferredBindingId = payload.value(u"callbackBindingID"_s).toString();
    return options;
}

QWidget* OrderOnlinePaymentWindowView::create(core::WindowContext& context,
                                              const QJsonValue& payload) {
    return new OrderOnlinePaymentWindowView(context, payload);
}

OrderOnlinePaymentFallbackHost::OrderOnlinePaymentFallbackHost(core::WindowContext& context,
                                                               QWidget* shell)
    : QWidget(shell), m_context(context) {
    setObjectName(u"orderOnlinePaymentFallbackHost"_s);
    // Only a holder: dialogs open over its parent shell, not inside it. A later host replaces this
    // one as the current fallback.
    hide();
    fallbackHost() = this;
}

OrderOnlinePaymentFallbackHost::~OrderOnlinePaymentFallbackHost() {
    // Clears the slot only if it still points here, so destroying an older host never unregisters
    // a newer one.
    if (fallbackHost() == this)
        fallbackHost() = nullptr;
}

OrderOnlinePaymentFallbackHost* OrderOnlinePaymentFallbackHost::current() {
    return fallbackHost();
}

void OrderOnlinePaymentFallbackHost::open(const QString& orderId, std::optional<double> amount,
                                          const QString& bindingId) {
    OnlinePaymentOptions options;
    options.orderId = orderId;
    options.autoCreate = true;
    options.amount = amount;
    options.preferredBindingId = bindingId;
    // m_dialog is a QPointer, so dialog() turns null once the opened dialog is destroyed.
    m_dialog = openInPage(parentWidget(), m_context, options);
}

void openOnlinePayment(QWidget* anchor, core::WindowContext& context,
                       const OnlinePaymentOptions& options) {
    // The check trims, but the untrimmed options are passed on unchanged.
    if (options.orderId.trimmed().isEmpty()) {
        ui::toastWarning(anchor, u"订单标识无效，无法发起线上收款"_s);
        return;
    }
    if (openWindow(context, options))
        return;
    openInPage(anchor, context, options);
}

bool openOnlinePaymentAfterCreation(core::WindowContext& context, const QString& orderId,
                                    std::optional<double> amount, const QString& bindingId) {
    OnlinePaymentOptions options;
    options.orderId = orderId;
    options.autoCreate = true;
    options.amount = amount;
    options.preferredBindingId = bindingId;
    if (openWindow(context, options))
        return true;
    // Used only while a mounted host is alive; it rebuilds the same autoCreate options itself.
    if (OrderOnlinePaymentFallbackHost* host = fallbackHost()) {
        host->open(orderId, amount, bindingId);
        return true;
    }
    return false;
}

void mountOnlinePaymentFallback(QWidget* shell, core::WindowContext& context) {
    // Only main windows get a host, parented to the shell so the shell deletes it.
    if (shell && context.isMainWindow())
        new OrderOnlinePaymentFallbackHost(context, shell);
}

void installOnlinePayment() {
    core::registerDialogWindowView(kKind, &OrderOnlinePaymentWindowView::create);
    registerOnlinePaymentRelay();
}

}  // namespace xianyue::orders::payment
