/*
 * Checks and builds the bodies of two money requests on an order: registering a received payment
 * and refunding. Each public function returns a CheckedRequest holding either a JSON body or a
 * refusal message shown in Chinese, and the first failed check wins. Amounts are compared in whole
 * fen through the cents helpers and sent back as yuan numbers. When the caller gives no
 * idempotency key, one is made from a prefix naming the request kind plus the order id.
 */
#include "client/orders/order_money_requests.h"

#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/orders/order_amounts.h"
#include "client/orders/order_record.h"
#include "client/orders/order_vocabularies.h"

#include <QJsonArray>
#include <QMap>

#include <algorithm>

namespace xianyue::orders {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// A refusal carries an empty body and only the message.
CheckedRequest refused(const QString& message) {
    return CheckedRequest{{}, message};
}

// The value is trimmed both for the test and for what is stored, so a whitespace-only field is
// left out instead of being sent blank.
void putIfNotEmpty(QJsonObject& body, const QString& key, const QString& value) {
    if (!value.trimmed().isEmpty())
        body.insert(key, value.trimmed());
}

// Prefers the ready label in order_status. Otherwise it maps status_code or status through
// orderStatusLabel and falls back to the raw code, so callers can compare against labels such as
// 已退款.
QString orderStatusLabelOf(const QJsonObject& order) {
    const QString label = json::firstText(order, {u"order_status"});
    if (!label.isEmpty())
        return label;
    const QString code = json::firstText(order, {u"status_code", u"status"});
    return orderStatusLabel(code).value_or(code);
}

core::Fen eligibilityAmount(const QJsonObject& eligibility, QStringView key) {
    return signedCents(json::firstNumber(eligibility, {key}));
}

QString tooMuchText(core::Fen available) {
    return u"退款金额不能超过已收款可退金额 %1 元"_s.arg(core::fenToDecimalText(available));
}

QString fillInText(core::Fen available) {
    return u"请填写退款金额，最多 %1 元（已收款可退）"_s.arg(core::fenToDecimalText(available));
}

struct TouristItem {
    QString touristId;
    std::optional<double> amount;
};

// Checks the tourist lines against each tourist's own refundable amount and the order's; returns
// the lines to send or the refusal.
CheckedRequest touristRefundLines(const QJsonObject& submission, const QJsonObject& eligibility,
                                  core::Fen available) {
    // Lines are sorted by tourist id, so the body lists them in one fixed order whatever order the
    // form gave.
    QList<TouristItem> items;
    for (const QJsonValue entry : objectList(submission.value(u"touristItems"_s))) {
        const QJsonObject item = entry.toObject();
        items.append({json::firstText(item, {u"touristID", u"tourist_id"}),
                      json::firstNumber(item, {u"amount"})});
    }
    std::sort(items.begin(), items.end(),
              [](const TouristItem& a, const TouristItem& b) { return a.touristId < b.touristId; });
    // Maps each refundable tourist to its own limit in fen; a line naming a tourist missing here
    // is refused below.
    QMap<QString, core::Fen> touristAvailable;
    for (const QJsonValue entry : objectList(eligibility.value(u"tourists"_s))) {
        const QJsonObject tourist = entry.toObject();
        touristAvailable.insert(json::firstText(tourist, {u"tourist_id"}),
                                signedCents(json::firstNumber(tourist, {u"available_amount"})));
    }

    const QString pickTourist = u"请至少选择一名游客并填写退款金额"_s;
    if (items.isEmpty())
        return refused(pickTourist);
    QJsonArray lines;
    core::Fen total = 0;
    // Each line must name a known tourist with a non-negative amount that fits both that tourist's
    // limit and the order's. For example, a tourist limit of 300.00 with 200.00 available on the
    // order caps the line at 200.00.
    for (const TouristItem& item : items) {
        if (item.touristId.isEmpty() || !item.amount || *item.amount < 0 ||
            !touristAvailable.contains(item.touristId))
            return refused(pickTourist);
        const core::Fen amount = signedCents(item.amount);
        if (amount > std::min(touristAvailable.value(item.touristId), available))
            return refused(u"游客退款金额不能超过该游客可退金额，且合计不能超过已收款"_s);
        total += amount;
        lines.append(
            QJsonObject{{u"tourist_id"_s, item.touristId}, {u"amount"_s, yuanNumber(amount)}});
    }
    // The sum is checked on its own, since lines that each fit may still add up past the order's
    // amount; two lines of 150.00 against 200.00 are refused here.
    if (total > available)
        return refused(tooMuchText(available));
    // All-zero lines are refused only when something is refundable; with nothing available a zero
    // total passes.
    if (available > 0 && total <= 0)
        return refused(fillInText(available));
    return CheckedRequest{QJsonObject{{u"tourist_items"_s, lines}}, {}};
}

}  // namespace

CheckedRequest paymentRegistrationRequest(const QJsonObject& order,
                                          const PaymentRegistration& payment) {
    const core::Fen amount = roundedCents(payment.amount);
    if (amount <= 0)
        return refused(u"收款金额必须大于 0"_s);
    const QString status = orderStatusLabelOf(order);
    if (status == u"已退款" || status == u"已取消")
        return refused(u"当前订单不能登记收款"_s);
    const core::Fen total = signedCents(json::firstNumber(order, {u"total_amount", u"amount"}));
    const core::Fen received = signedCents(json::firstNumber(
        order, {u"confirmed_payment_amount", u"received_amount", u"paid_amount"}));
    const core::Fen refunded = signedCents(json::firstNumber(order, {u"refunded_amount"}));
    // The outstanding amount is total minus received minus refunded, floored at 0. For example,
    // 1000.00 − 600.00 − 100.00 leaves 300.00, so 300.01 is refused.
    if (amount > std::max<core::Fen>(0, total - received - refunded))
        return refused(u"收款金额不能超过订单未收金额"_s);
    const QString orderId = json::firstText(order, {u"order_id", u"id"});
    if (!core::isServiceUuid(orderId))
        return refused(u"订单编号无效，无法登记收款"_s);

    QString method = paymentMethodToSend(payment.method);
    // An empty method from the form falls back to the order's own payment_method.
    if (method.isEmpty())
        method = paymentMethodToSend(json::firstText(order, {u"payment_method"}));
    QString receipt = payment.receiptNo.trimmed();
    if (receipt.isEmpty())
        receipt = json::firstText(order, {u"receipt_no", u"ticket_no"});
    QString key = payment.idempotencyKey.trimmed();
    if (key.isEmpty())
        key = core::makeIdempotencyKey(u"desktop-order-payment:"_s + orderId + u":"_s);

    QJsonObject body{{u"amount"_s, yuanNumber(amount)}};
    // The same method is sent under both the method and payment_method keys.
    putIfNotEmpty(body, u"method"_s, method);
    putIfNotEmpty(body, u"payment_method"_s, method);
    putIfNotEmpty(body, u"receipt_no"_s, receipt);
    putIfNotEmpty(body, u"payment_date"_s, payment.paymentDate);
    body.insert(u"idempotency_key"_s, key);
    return CheckedRequest{body, {}};
}

CheckedRequest refundRequest(const QString& orderId, const QJsonObject& submission,
                             const QJsonObject& eligibility, const QString& today) {
    // The refund limits come from the eligibility record, not from the order.
    const core::Fen available = eligibilityAmount(eligibility, u"available_refund_amount");
    // True when nothing is available, paid, processing or awaiting review. An order-scope refund
    // then skips the amount checks and sends amount 0 with method other.
    const bool noConfirmedReceipt = available <= 0 &&
                                    eligibilityAmount(eligibility, u"paid_amount") <= 0 &&
                                    eligibilityAmount(eligibility, u"processing_amount") <= 0 &&
                                    eligibilityAmount(eligibility, u"pending_review_amount") <= 0;
    const bool touristScope = json::firstText(submission, {u"refundScope"}) == u"tourist";

    CheckedRequest request;
    if (touristScope) {
        request = touristRefundLines(submission, eligibility, available);
        if (!request.accepted())
            return request;
        request.body.insert(u"refund_scope"_s, u"tourist"_s);
    } else {
        core::Fen amount = 0;
        // With a receipt, the typed amount must lie in (0, available]; a negative, too large or
        // zero amount each gets its own message.
        if (!noConfirmedReceipt) {
            const auto given = json::firstNumber(submission, {u"amount"});
            amount = signedCents(given);
            if (amount < 0)
                return refused(u"退款金额不能小于 0"_s);
            if (amount > available)
                return refused(tooMuchText(available));
            if (amount <= 0)
                return refused(fillInText(available));
        }
        const QString disposition = json::firstText(submission, {u"orderDisposition"});
        // Only an explicit whole-order refund cancels the order.
        request.body.insert(u"amount"_s, yuanNumber(amount));
        request.body.insert(u"refund_scope"_s, u"order"_s);
        // Any disposition other than full_cancel, including a missing one, is sent as
        // financial_only.
        request.body.insert(u"order_disposition"_s,
                            disposition == u"full_cancel" ? u"full_cancel"_s : u"financial_only"_s);
    }

    QString method = paymentMethodToSend(json::firstText(submission, {u"refundMethod"}));
    // Falls back to other when the form gives no method, or for a whole-order refund with nothing
    // received.
    if (method.isEmpty() || (!touristScope && noConfirmedReceipt))
        method = u"other"_s;
    // The prefix keeps generated keys for tourist refunds and order refunds apart.
    const QString prefix = touristScope ? u"desktop-tourist-refund:"_s : u"desktop-order-refund:"_s;
    QString key = json::firstText(submission, {u"idempotencyKey"});
    if (key.isEmpty())
        key = core::makeIdempotencyKey(prefix + orderId + u":"_s);
    // A missing reason gets the default text, and a missing refundDate takes the caller's today.
    request.body.insert(u"reason"_s, json::firstText(submission, {u"reason"}, u"客户申请退款"_s));
    request.body.insert(u"refund_method"_s, method);
    request.body.insert(u"refund_date"_s, json::firstText(submission, {u"refundDate"}, today));
    request.body.insert(u"idempotency_key"_s, key);
    return request;
}

}  // namespace xianyue::orders
