#pragma once

#include <QJsonObject>
#include <QString>

// The checks and bodies of the two money requests the order list starts: registering a payment
// and requesting a refund. Pure functions over the order as the store keeps it, so the rules can
// be checked without a service.
namespace xianyue::orders {

// Either the body to send or the refusal to show.
struct CheckedRequest {
    QJsonObject body;
    QString refusal;

    bool accepted() const { return refusal.isEmpty(); }
};

struct PaymentRegistration {
    double amount = 0;
    QString method;          // code or label; empty: the order's method
    QString receiptNo;       // empty: the order's receipt number
    QString idempotencyKey;  // made once per payment form; empty: a fresh one
    QString paymentDate;     // "YYYY-MM-DD"
};

// The body of POST orders/{id}/payments for a normalised order, or why it may not be sent: an
// amount that is not above 0, an order already refunded or cancelled, an amount above what is
// still open (total less received less refunded), an order id that is no service UUID.
CheckedRequest paymentRegistrationRequest(const QJsonObject& order,
                                          const PaymentRegistration& payment);

// The body of POST orders/{id}/refunds for a refund submission of the refund dialog (orderId,
// refundScope, amount, touristItems [touristID, amount], reason, refundMethod, refundDate,
// orderDisposition, optional idempotencyKey), checked against fresh refund eligibility
// (available_refund_amount, paid_amount, processing_amount, pending_review_amount, tourists
// [tourist_id, available_amount]). `today` is the default refund date.
CheckedRequest refundRequest(const QString& orderId, const QJsonObject& submission,
                             const QJsonObject& eligibility, const QString& today);

}  // namespace xianyue::orders
