#pragma once

#include "service/orders/order_ledger.h"
#include "service/orders/order_repository.h"

#include <QJsonObject>
#include <QString>

namespace xianyue::service {
struct Caller;
class Database;
class FieldErrors;
class RecordStore;
class UserStore;
}  // namespace xianyue::service

namespace xianyue::service::orders {

// A write that honours an idempotency key: `replayed` when the key had been used before and
// `record` is what that first request created.
struct WriteOutcome {
    QJsonObject record;
    bool replayed = false;
};

// The order rules behind the endpoints. Every write runs in one transaction; failures throw
// ApiError with the Chinese message the client shows.
class OrderService {
public:
    OrderService(const Database& database, const RecordStore& records, const UserStore& users);

    // The order with its payments and refunds; 404 when unknown.
    QJsonObject detail(const QString& orderId) const;
    WriteOutcome create(const Caller& caller, const QJsonObject& body) const;
    // Changes what the body sends and keeps the rest, the status included.
    QJsonObject update(const QString& orderId, const QJsonObject& body) const;
    // Orders with payments or refunds on record are kept (409).
    void remove(const QString& orderId) const;

    // A payment starts pending review, unless the caller is finance (holds `finance.audit`),
    // whose own registration counts as confirmed.
    WriteOutcome registerPayment(const Caller& caller, const QString& orderId,
                                 const QJsonObject& body) const;
    QJsonObject refundEligibilityOf(const QString& orderId) const;
    // A refund starts pending approval. A whole-order refund cancels the order: at once when
    // nothing is to be paid back, else the order is refunding until finance pays it out.
    WriteOutcome requestRefund(const Caller& caller, const QString& orderId,
                               const QJsonObject& body) const;

    const OrderRepository& repository() const { return m_orders; }
    const OrderLedger& ledger() const { return m_ledger; }

private:
    QJsonObject existing(const QString& orderId) const;
    void resolveReferences(QJsonObject& order, const QJsonObject& previous,
                           FieldErrors& errors) const;
    QJsonObject present(const QJsonObject& order) const;

    const Database& m_db;
    const RecordStore& m_records;
    const UserStore& m_users;
    OrderRepository m_orders;
    OrderLedger m_ledger;
};

}  // namespace xianyue::service::orders
