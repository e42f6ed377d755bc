#pragma once

#include "service/orders/order_money.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace xianyue::service {
class Database;
}

namespace xianyue::service::orders {

// What the payments and refunds of one order add up to.
struct LedgerTotals {
    Fen confirmed = 0;                   // payments finance has confirmed
    Fen pendingReview = 0;               // payments registered, not yet reviewed
    Fen refundProcessing = 0;            // refunds requested or approved, not yet paid out
    Fen refunded = 0;                    // refunds paid out
    QHash<QString, Fen> touristRefunds;  // per tourist id: refunds not rejected or voided
    bool hasLiveRecords = false;         // any payment or refund that is not rejected or voided

    Fen received() const { return confirmed + pendingReview; }
};

// A payment as it is stored and answered.
struct NewPayment {
    QString paymentId;
    QString orderId;
    QString orderNo;
    Fen amount = 0;
    QString method;
    QString paymentDate;
    QString reviewStatus;
    QString receiptNo;
    QString createdAt;
    QString createdByName;
    QJsonObject extra;  // payer, remark, receiving account, idempotency key when given
};
QJsonObject paymentRecord(const NewPayment& payment);

// The `order_payments` and `order_refunds` tables.
class OrderLedger {
public:
    explicit OrderLedger(const Database& database) : m_db(database) {}

    QJsonArray payments(const QString& orderId) const;
    QJsonArray refunds(const QString& orderId) const;
    std::optional<QJsonObject> paymentByIdempotencyKey(const QString& key) const;
    std::optional<QJsonObject> refundByIdempotencyKey(const QString& key) const;
    void insertPayment(const QJsonObject& payment) const;
    void insertRefund(const QJsonObject& refund) const;
    LedgerTotals totals(const QString& orderId) const;

private:
    const Database& m_db;
};

}  // namespace xianyue::service::orders
