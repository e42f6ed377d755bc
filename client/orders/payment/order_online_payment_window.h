#pragma once

#include "client/orders/payment/order_online_payment_dialog.h"

#include <QJsonValue>
#include <QPointer>
#include <QWidget>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class InWindowDialog;
}

namespace xianyue::orders::payment {

// The collection window ("order-payment-qr"): the collection dialog filling the window; closing
// the dialog closes the window. Its payload: `orderID`, and after an order was created also
// `autoCreate` (only exactly true counts), `amount` (only a number above 0) and
// `callbackBindingID`.
class OrderOnlinePaymentWindowView : public QWidget {
    Q_OBJECT

public:
    OrderOnlinePaymentWindowView(core::WindowContext& context, const QJsonValue& payload,
                                 QWidget* parent = nullptr);

    OrderOnlinePaymentDialog* dialog() const { return m_dialog; }

    static OnlinePaymentOptions optionsFromPayload(const QJsonObject& payload);
    static QWidget* create(core::WindowContext& context, const QJsonValue& payload);

private:
    OrderOnlinePaymentDialog* m_dialog = nullptr;
};

// Shows the collection dialog in the main window when the collection window of a new order
// cannot be opened. Mounted once in the main shell; it is the fallback opener while it exists.
class OrderOnlinePaymentFallbackHost : public QWidget {
    Q_OBJECT

public:
    OrderOnlinePaymentFallbackHost(core::WindowContext& context, QWidget* shell);
    ~OrderOnlinePaymentFallbackHost() override;

    // Opens the dialog over the shell with autoCreate on.
    void open(const QString& orderId, std::optional<double> amount, const QString& bindingId);
    OrderOnlinePaymentDialog* dialog() const { return m_dialog; }

    static OrderOnlinePaymentFallbackHost* current();

private:
    core::WindowContext& m_context;
    QPointer<OrderOnlinePaymentDialog> m_dialog;
};

// "线上收款码": the collection window for the order, or the dialog over `anchor` when no window
// can be opened.
void openOnlinePayment(QWidget* anchor, core::WindowContext& context,
                       const OnlinePaymentOptions& options);

// After an order requesting online collection was created: the collection window generating at
// once, else the fallback host's dialog. False when neither could be shown.
bool openOnlinePaymentAfterCreation(core::WindowContext& context, const QString& orderId,
                                    std::optional<double> amount, const QString& bindingId);

// Mounts the fallback host in a main window's shell.
void mountOnlinePaymentFallback(QWidget* shell, core::WindowContext& context);

// Registers the collection window's view and the main window's relay. Once, at start-up.
void installOnlinePayment();

}  // namespace xianyue::orders::payment
