#pragma once

#include "service/orders/order_ledger.h"
#include "service/orders/order_money.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// An order's money as its ledger gives it: what it has received, still owes, and may refund.
namespace xianyue::service::orders {

// Writes the ledger's amounts onto the order record: `paid_amount` (= `received_amount`, every
// payment not rejected), `confirmed_payment_amount`, `pending_payment_amount`,
// `refunded_amount`, `processing_refund_amount`, `remaining_amount` and `payment_status`
// (`pending` while a payment waits for review, else `unpaid`, `partial` or `paid`).
QJsonObject withLedgerAmounts(QJsonObject order, const LedgerTotals& totals);

// The status an order moves to once it has received `received` of `total`: waiting orders
// become deposit-paid, and deposit-paid ones fully paid; any other status stays.
QString statusAfterPayment(const QString& status, Fen received, Fen total);

struct TouristRefundLimit {
    QString touristId;
    QString touristName;
    QString touristType;
    Fen available = 0;
};

// How much may still be refunded: only payments finance has confirmed count, less what has
// been refunded or is being refunded. A tourist may get back at most his own price (the even
// share of the order total when the order gives none) less his earlier refunds.
struct RefundEligibility {
    Fen available = 0;
    Fen paid = 0;
    Fen processing = 0;
    Fen pendingReview = 0;
    QList<TouristRefundLimit> tourists;

    bool hasConfirmedReceipt() const {
        return paid > 0 || processing > 0 || pendingReview > 0 || available > 0;
    }
    const TouristRefundLimit* tourist(const QString& touristId) const;
    QJsonObject toJson() const;
};

RefundEligibility refundEligibility(const QJsonObject& order, const LedgerTotals& totals);

}  // namespace xianyue::service::orders
