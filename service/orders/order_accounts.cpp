/*
 * Turns an order and its ledger totals into money figures, all in Fen. withLedgerAmounts writes
 * the received, pending, refunded and remaining amounts and a payment status onto the order.
 * statusAfterPayment moves an order's status once money arrives. refundEligibility works out what
 * may still be refunded, for the whole order and per tourist. totalOf and touristShares supply the
 * order total and each tourist's part of it.
 */
#include "service/orders/order_accounts.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

Fen totalOf(const QJsonObject& order) {
    // A missing or negative total counts as 0.
    return std::max<Fen>(0, fenOf(order.value(u"total_amount"_s)).value_or(0));
}

QString paymentStatusOf(const LedgerTotals& totals, Fen total) {
    // A payment waiting for review makes the status pending whatever else has arrived; otherwise
    // 5000 received of 10000 gives partial, 10000 gives paid, and any receipt on a zero total
    // gives paid.
    if (totals.pendingReview > 0) {
        return u"pending"_s;
    }
    if (totals.received() <= 0) {
        return u"unpaid"_s;
    }
    return totals.received() >= total ? u"paid"_s : u"partial"_s;
}

// Each tourist's own price, or an even share of the total when the order prices none of them;
// the first tourists take the odd fen so the shares add up to the total.
QList<Fen> touristShares(const QJsonArray& tourists, Fen total) {
    QList<Fen> shares;
    bool anyPriced = false;
    for (const QJsonValue& tourist : tourists) {
        const Fen price = fenOf(tourist.toObject().value(u"tourist_price"_s)).value_or(0);
        anyPriced = anyPriced || price > 0;
        // Negative prices count as 0; once any tourist has a price, unpriced tourists keep a share
        // of 0 instead of splitting the rest.
        shares.append(std::max<Fen>(0, price));
    }
    if (!anyPriced && !tourists.isEmpty()) {
        const Fen count = tourists.size();
        for (qsizetype i = 0; i < shares.size(); ++i) {
            // 1000 fen over three unpriced tourists gives 334, 333 and 333; an empty tourist list
            // returns an empty list.
            shares[i] = total / count + (i < total % count ? 1 : 0);
        }
    }
    return shares;
}

}  // namespace

QJsonObject withLedgerAmounts(QJsonObject order, const LedgerTotals& totals) {
    const Fen total = totalOf(order);
    const Fen received = totals.received();
    order.insert(u"paid_amount"_s, yuanOf(received));
    order.insert(u"received_amount"_s, yuanOf(received));
    order.insert(u"confirmed_payment_amount"_s, yuanOf(totals.confirmed));
    order.insert(u"pending_payment_amount"_s, yuanOf(totals.pendingReview));
    order.insert(u"refunded_amount"_s, yuanOf(totals.refunded));
    order.insert(u"completed_refund_amount"_s, yuanOf(totals.refunded));
    order.insert(u"processing_refund_amount"_s, yuanOf(totals.refundProcessing));
    // Overpayment clamps the remaining amount at 0 instead of letting it go negative.
    order.insert(u"remaining_amount"_s, yuanOf(std::max<Fen>(0, total - received)));
    const QString paymentStatus = paymentStatusOf(totals, total);
    order.insert(u"payment_status"_s, paymentStatus);
    order.insert(u"collection_status"_s, paymentStatus);
    return order;
}

QString statusAfterPayment(const QString& status, Fen received, Fen total) {
    static const QStringList waiting = {u"pending"_s, u"confirmed"_s, u"processing"_s};
    const bool waitingOrder = waiting.contains(status);
    // Zero receipts, or a status that is neither a waiting one nor deposit_paid, leave the status
    // as it is. Otherwise confirmed with 3000 of 10000 becomes deposit_paid, deposit_paid with the
    // full 10000 becomes group_fee_paid, and pending paid in full goes straight to group_fee_paid.
    if (received <= 0 || (!waitingOrder && status != u"deposit_paid"_s)) {
        return status;
    }
    if (received >= total) {
        return u"group_fee_paid"_s;
    }
    return waitingOrder ? u"deposit_paid"_s : status;
}

const TouristRefundLimit* RefundEligibility::tourist(const QString& touristId) const {
    // Linear search by id; the pointer refers into tourists and stays valid only while that list
    // is unchanged.
    for (const TouristRefundLimit& limit : tourists) {
        if (limit.touristId == touristId) {
            return &limit;
        }
    }
    return nullptr;
}

QJsonObject RefundEligibility::toJson() const {
    QJsonArray touristRows;
    for (const TouristRefundLimit& limit : tourists) {
        touristRows.append(QJsonObject{{u"tourist_id"_s, limit.touristId},
                                       {u"tourist_name"_s, limit.touristName},
                                       {u"tourist_type"_s, limit.touristType},
                                       {u"available_amount"_s, yuanOf(limit.available)}});
    }
    return {{u"available_refund_amount"_s, yuanOf(available)},
            {u"paid_amount"_s, yuanOf(paid)},
            {u"processing_amount"_s, yuanOf(processing)},
            {u"pending_review_amount"_s, yuanOf(pendingReview)},
            {u"tourists"_s, touristRows}};
}

RefundEligibility refundEligibility(const QJsonObject& order, const LedgerTotals& totals) {
    RefundEligibility eligibility;
    eligibility.paid = totals.confirmed;
    eligibility.processing = totals.refundProcessing;
    eligibility.pendingReview = totals.pendingReview;
    // 10000 confirmed, 2000 refunded and 1000 in progress leave 7000; payments pending review
    // never count.
    eligibility.available =
        std::max<Fen>(0, totals.confirmed - totals.refunded - totals.refundProcessing);
    const QJsonArray tourists = order.value(u"tourists"_s).toArray();
    const QList<Fen> shares = touristShares(tourists, totalOf(order));
    for (qsizetype i = 0; i < tourists.size(); ++i) {
        const QJsonObject tourist = tourists[i].toObject();
        const QString id = tourist.value(u"tourist_id"_s).toString();
        // shares holds one entry per tourist, so index i matches; a tourist with a 5000 share and
        // 1000 already refunded may get 4000, capped at the order's available amount.
        const Fen own = std::max<Fen>(0, shares[i] - totals.touristRefunds.value(id));
        eligibility.tourists.append({id, tourist.value(u"name"_s).toString(),
                                     tourist.value(u"tourist_type"_s).toString(),
                                     std::min(own, eligibility.available)});
    }
    return eligibility;
}

}  // namespace xianyue::service::orders
