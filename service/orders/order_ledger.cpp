/*
 * Reads and writes an order's payments and refunds, each kept as a JSON body beside a few plain
 * columns, and adds them up into the figures an order needs. paymentRecord builds the body of a
 * new payment, the insert methods store a body through the shared insert statement and its column
 * values, and the readers parse bodies back in stored order. totals reads the amount and status
 * columns, plus the tourist items inside refund bodies. The ledger only holds a reference to the
 * Database, which must outlive it.
 */
#include "service/orders/order_ledger.h"

#include "service/orders/order_tables.h"
#include "service/orders/order_vocabulary.h"
#include "service/storage/database.h"

#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

// A body that is not a JSON object comes back as an empty object rather than an error.
QJsonObject parsed(const QVariant& body) {
    return QJsonDocument::fromJson(body.toString().toUtf8()).object();
}

QJsonArray bodies(QSqlQuery rows) {
    QJsonArray out;
    while (rows.next()) {
        out.append(parsed(rows.value(0)));
    }
    return out;
}

std::optional<QJsonObject> firstBody(QSqlQuery rows) {
    if (!rows.next()) {
        return std::nullopt;
    }
    return parsed(rows.value(0));
}

}  // namespace

// Starting from extra lets the fixed fields overwrite any key of the same name in it; id and
// method are written under two names each, and the receipt number only when there is one.
QJsonObject paymentRecord(const NewPayment& payment) {
    QJsonObject record = payment.extra;
    record.insert(u"payment_id"_s, payment.paymentId);
    record.insert(u"id"_s, payment.paymentId);
    record.insert(u"order_id"_s, payment.orderId);
    record.insert(u"order_no"_s, payment.orderNo);
    record.insert(u"amount"_s, yuanOf(payment.amount));
    record.insert(u"payment_method"_s, payment.method);
    record.insert(u"method"_s, payment.method);
    record.insert(u"payment_date"_s, payment.paymentDate);
    record.insert(u"review_status"_s, payment.reviewStatus);
    record.insert(u"created_at"_s, payment.createdAt);
    record.insert(u"created_by_name"_s, payment.createdByName);
    if (!payment.receiptNo.isEmpty()) {
        record.insert(u"receipt_no"_s, payment.receiptNo);
        record.insert(u"ticket_no"_s, payment.receiptNo);
    }
    return record;
}

QJsonArray OrderLedger::payments(const QString& orderId) const {
    return bodies(m_db.run(u"SELECT body FROM order_payments WHERE order_id = ? ORDER BY rowid"_s,
                           {orderId}));
}

QJsonArray OrderLedger::refunds(const QString& orderId) const {
    return bodies(
        m_db.run(u"SELECT body FROM order_refunds WHERE order_id = ? ORDER BY rowid"_s, {orderId}));
}

// A blank key never matches, so payments made without a key are never taken for repeats; the key
// is looked up trimmed.
std::optional<QJsonObject> OrderLedger::paymentByIdempotencyKey(const QString& key) const {
    if (key.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return firstBody(
        m_db.run(u"SELECT body FROM order_payments WHERE idempotency_key = ?"_s, {key.trimmed()}));
}

std::optional<QJsonObject> OrderLedger::refundByIdempotencyKey(const QString& key) const {
    if (key.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return firstBody(
        m_db.run(u"SELECT body FROM order_refunds WHERE idempotency_key = ?"_s, {key.trimmed()}));
}

void OrderLedger::insertPayment(const QJsonObject& payment) const {
    m_db.run(insertStatement(u"order_payments"_s, paymentColumns()), paymentColumnValues(payment));
}

void OrderLedger::insertRefund(const QJsonObject& refund) const {
    m_db.run(insertStatement(u"order_refunds"_s, refundColumns()), refundColumnValues(refund));
}

// Example: a confirmed 500, a pending 200 and a rejected 100 give confirmed 500, pendingReview 200
// and received() 700, and the rejected one does not set hasLiveRecords.
LedgerTotals OrderLedger::totals(const QString& orderId) const {
    LedgerTotals totals;
    QSqlQuery payments = m_db.run(
        u"SELECT review_status, amount_fen FROM order_payments WHERE order_id = ?"_s, {orderId});
    while (payments.next()) {
        const QString review = payments.value(0).toString();
        const Fen amount = payments.value(1).toLongLong();
        // Any review status other than rejected or confirmed counts as pending review.
        if (review == kReviewRejected) {
            continue;
        }
        totals.hasLiveRecords = true;
        (review == kReviewConfirmed ? totals.confirmed : totals.pendingReview) += amount;
    }
    QSqlQuery refunds = m_db.run(
        u"SELECT status, amount_fen, body FROM order_refunds WHERE order_id = ?"_s, {orderId});
    while (refunds.next()) {
        const QString status = refunds.value(0).toString();
        // Any other status that is not completed counts as still processing.
        if (status == kRefundRejected || status == kRefundVoided) {
            continue;
        }
        totals.hasLiveRecords = true;
        const Fen amount = refunds.value(1).toLongLong();
        (status == kRefundCompleted ? totals.refunded : totals.refundProcessing) += amount;
        // A tourist item with an unreadable amount adds 0, and one without a tourist_id is summed
        // under the empty id.
        const QJsonArray items = parsed(refunds.value(2)).value(u"tourist_items"_s).toArray();
        for (const QJsonValue& item : items) {
            const QJsonObject touristItem = item.toObject();
            totals.touristRefunds[touristItem.value(u"tourist_id"_s).toString()] +=
                fenOf(touristItem.value(u"amount"_s)).value_or(0);
        }
    }
    return totals;
}

}  // namespace xianyue::service::orders
