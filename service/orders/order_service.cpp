/*
 * Carries out the tour-order rules: reading one order with its payments and refunds, creating,
 * updating and deleting orders, registering payments and requesting refunds. Each write opens a
 * Database::Transaction, reads the current order through the repository, checks it against the
 * ledger totals, writes any ledger rows and then rewrites the order with amounts set from the
 * ledger totals. Orders carry a version counter that each write raises by one. Create,
 * registerPayment and requestRefund first look for a record made earlier with the same idempotency
 * key and return it as replayed. A broken rule throws ApiError, leaving the transaction
 * uncommitted.
 */
#include "service/orders/order_service.h"

#include "service/auth/user_store.h"
#include "service/http/api_error.h"
#include "service/http/api_request.h"
#include "service/orders/business_day.h"
#include "service/orders/order_accounts.h"
#include "service/orders/order_record.h"
#include "service/orders/order_vocabulary.h"
#include "service/storage/clock.h"
#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QJsonArray>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

// Permission code whose holders register payments as already confirmed; see reviewStatusFor.
const QString kFinanceAudit = u"finance.audit"_s;

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Only string values count: numbers, null or a missing key give an empty string, and surrounding
// whitespace is dropped, so "  " reads as empty.
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}

// A missing or unreadable amount counts as zero.
Fen fenField(const QJsonObject& object, const QString& key) {
    return fenOf(object.value(key)).value_or(0);
}

// Never overwrites a value already on the order, and never writes an empty default.
void fillWhenEmpty(QJsonObject& order, const QString& key, const QString& value) {
    if (text(order, key).isEmpty() && !value.isEmpty()) {
        order.insert(key, value);
    }
}

// True only for a non-empty value that differs from the previous one, so with an empty previous
// object, as on create, every non-empty value counts as changed. Clearing a field is not a change
// and so is never checked.
bool changed(const QJsonObject& order, const QJsonObject& previous, const QString& key) {
    const QString value = text(order, key);
    return !value.isEmpty() && value != text(previous, key);
}

// "线路名称：不能为空", as a field error under `key`.
void requireField(const QJsonObject& order, const QString& key, const QString& label,
                  FieldErrors& errors) {
    // An error already recorded for the key is kept, so the first message for a field wins.
    if (text(order, key).isEmpty() && !errors.contains(key)) {
        errors.add(key, label + u"：不能为空"_s);
    }
}

// Holders of finance.audit get kReviewConfirmed; everyone else gets kReviewPending.
QString reviewStatusFor(const Caller& caller) {
    return caller.holds(kFinanceAudit) ? kReviewConfirmed : kReviewPending;
}

// payment_method is tried before method; with neither, the fallback (the order's own method) is
// used, and with that empty too, "other".
QString methodOf(const QJsonObject& body, const QString& fallback) {
    for (const QString& key : {u"payment_method"_s, u"method"_s}) {
        if (const QString method = text(body, key); !method.isEmpty()) {
            return method;
        }
    }
    return fallback.isEmpty() ? u"other"_s : fallback;
}

// Builds the stored payment for one line. The amount is passed in rather than read from the line,
// so each caller validates it its own way. The date defaults to the business day, the receipt
// number falls back to ticket_no, and the optional fields are copied only when non-empty.
QJsonObject paymentFromLine(const QJsonObject& line, const QJsonObject& order, Fen amount,
                            const QString& reviewStatus, const QString& creatorName) {
    NewPayment payment;
    payment.paymentId = newId();
    payment.orderId = text(order, u"order_id"_s);
    payment.orderNo = text(order, u"order_no"_s);
    payment.amount = amount;
    payment.method = methodOf(line, text(order, u"payment_method"_s));
    payment.paymentDate = text(line, u"payment_date"_s);
    if (payment.paymentDate.isEmpty()) {
        payment.paymentDate = dayText(businessToday());
    }
    payment.receiptNo = text(line, u"receipt_no"_s);
    if (payment.receiptNo.isEmpty()) {
        payment.receiptNo = text(line, u"ticket_no"_s);
    }
    payment.reviewStatus = reviewStatus;
    payment.createdAt = nowText();
    payment.createdByName = creatorName;
    for (const QString& key :
         {u"payer_name"_s, u"remark"_s, u"receiving_account_id"_s, u"idempotency_key"_s}) {
        if (const QString value = text(line, key); !value.isEmpty()) {
            payment.extra.insert(key, value);
        }
    }
    return paymentRecord(payment);
}

// The payment lines of a create body: its `payments`, else one line for a `paid_amount`.
QList<QJsonObject> paymentLinesOf(const QJsonObject& body, FieldErrors& errors) {
    QList<QJsonObject> lines;
    const QJsonValue payments = body.value(u"payments"_s);
    if (payments.isArray()) {
        const QJsonArray list = payments.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonObject line = list[i].toObject();
            const std::optional<Fen> amount = fenOf(line.value(u"amount"_s));
            // Each bad line adds its own error numbered from 1 and is skipped, so all bad lines
            // are reported together; a non-object element reads as an empty object and therefore
            // has no amount.
            if (!list[i].isObject() || !amount || *amount <= 0) {
                errors.add(u"payments"_s, u"第 %1 笔收款：金额必须大于 0"_s.arg(i + 1));
                continue;
            }
            lines.append(line);
        }
        return lines;
    }
    // Any other non-null type for payments is a format error, and paid_amount is then ignored.
    if (!payments.isUndefined() && !payments.isNull()) {
        errors.add(u"payments"_s, u"收款明细：格式不正确"_s);
        return lines;
    }
    const QJsonValue paid = body.value(u"paid_amount"_s);
    if (paid.isUndefined() || paid.isNull()) {
        return lines;
    }
    const std::optional<Fen> amount = fenOf(paid);
    // Unlike a payments line, a paid_amount of 0 is accepted and simply yields no line; only a
    // negative or unreadable value is an error.
    if (!amount || *amount < 0) {
        errors.add(u"paid_amount"_s, u"已收金额：必须是不小于 0 的金额"_s);
    } else if (*amount > 0) {
        // The single line carries only the amount, so its method, date and receipt come from the
        // defaults in paymentFromLine.
        lines.append(QJsonObject{{u"amount"_s, yuanOf(*amount)}});
    }
    return lines;
}

ApiError refundInvalid(const QString& message) {
    return ApiError::invalid(message);
}

QString availableText(Fen available) {
    return yuanText(available);
}

}  // namespace

OrderService::OrderService(const Database& database, const RecordStore& records,
                           const UserStore& users)
    : m_db(database), m_records(records), m_users(users), m_orders(database), m_ledger(database) {}

// Throws 404 instead of returning empty, so callers use the result directly; inside a write
// transaction this read doubles as the existence check.
QJsonObject OrderService::existing(const QString& orderId) const {
    std::optional<QJsonObject> order = m_orders.find(orderId);
    if (!order) {
        throw ApiError::notFound(u"订单不存在或已被删除"_s);
    }
    return *order;
}

// Adds the ledger's payments and refunds, and replaces tourists, items or selected_fee_packages
// with an empty array when they are not arrays, so clients can always iterate them.
QJsonObject OrderService::present(const QJsonObject& order) const {
    QJsonObject detail = order;
    const QString id = text(order, u"order_id"_s);
    detail.insert(u"payments"_s, m_ledger.payments(id));
    detail.insert(u"refunds"_s, m_ledger.refunds(id));
    for (const QString& key : {u"tourists"_s, u"items"_s, u"selected_fee_packages"_s}) {
        if (!detail.value(key).isArray()) {
            detail.insert(key, QJsonArray());
        }
    }
    return detail;
}

QJsonObject OrderService::detail(const QString& orderId) const {
    return present(existing(orderId));
}

// Looks up only the references that changed against previous and copies names from them into blank
// fields; a failed lookup adds a field error instead of throwing. The departure runs first because
// it can set product_id, which the product step then sees as changed and resolves.
void OrderService::resolveReferences(QJsonObject& order, const QJsonObject& previous,
                                     FieldErrors& errors) const {
    if (changed(order, previous, u"departure_id"_s)) {
        const std::optional<QJsonObject> departure =
            m_records.find(tours::departuresCollection(), text(order, u"departure_id"_s));
        if (!departure) {
            errors.add(u"departure_id"_s, u"团期：不存在或已被删除"_s);
        } else if (!text(order, u"product_id"_s).isEmpty() &&
                   text(order, u"product_id"_s) != text(*departure, u"product_id"_s)) {
            errors.add(u"departure_id"_s, u"团期：不属于所选线路"_s);
        } else {
            // With no product chosen, or the departure's own product chosen, that product is taken
            // over, along with the departure's dates when the order has none.
            order.insert(u"product_id"_s, text(*departure, u"product_id"_s));
            fillWhenEmpty(order, u"departure_date"_s, text(*departure, u"departure_date"_s));
            fillWhenEmpty(order, u"return_date"_s, text(*departure, u"return_date"_s));
        }
    }
    // On create this also resolves a product_id just copied from the departure; on update it runs
    // only when the product differs from the stored one.
    if (changed(order, previous, u"product_id"_s)) {
        const std::optional<QJsonObject> product =
            m_records.find(tours::productsCollection(), text(order, u"product_id"_s));
        if (!product) {
            errors.add(u"product_id"_s, u"线路：不存在或已被删除"_s);
        } else {
            fillWhenEmpty(order, u"product_name"_s, text(*product, u"product_name"_s));
            fillWhenEmpty(order, u"destination"_s, text(*product, u"destination"_s));
        }
    }
    if (changed(order, previous, u"store_id"_s)) {
        const std::optional<QJsonObject> store =
            m_records.find(collection_names::stores(), text(order, u"store_id"_s));
        if (!store) {
            errors.add(u"store_id"_s, u"门店：不存在或已被删除"_s);
        } else {
            fillWhenEmpty(order, u"store_name_snapshot"_s, text(*store, u"store_name"_s));
        }
    }
}

// The body is validated and its payment lines parsed before the transaction opens, so malformed
// input fails without touching the database.
WriteOutcome OrderService::create(const Caller& caller, const QJsonObject& body) const {
    FieldErrors errors;
    QJsonObject order = writableOrderFields(body, errors);
    const QList<QJsonObject> lines = paymentLinesOf(body, errors);
    errors.throwIfAny();
    const QString key = text(body, u"idempotency_key"_s);

    Database::Transaction transaction(m_db);
    // A repeated create with the same key returns the first order as replayed, ignoring the rest
    // of this body.
    if (const std::optional<QJsonObject> first = m_orders.findByIdempotencyKey(key)) {
        transaction.commit();
        return {present(*first), true};
    }
    const std::optional<UserAccount> user = m_users.findById(caller.userId);
    const QString userName = user ? user->realName : QString();
    // The caller becomes the handler only when the body names no handler at all, neither by id nor
    // by name.
    if (user && text(order, u"handler_id"_s).isEmpty() &&
        text(order, u"handler_name"_s).isEmpty()) {
        order.insert(u"handler_id"_s, user->employeeId);
        order.insert(u"handler_name"_s, user->realName);
    }
    // Likewise the caller's store is used only when neither store_id nor a store snapshot was
    // sent; resolveReferences then checks that store and fills the snapshot.
    if (user && text(order, u"store_id"_s).isEmpty() &&
        text(order, u"store_name_snapshot"_s).isEmpty()) {
        order.insert(u"store_id"_s, user->storeId);
    }
    // An empty previous object makes every sent reference count as changed, so all of them are
    // looked up.
    resolveReferences(order, {}, errors);
    // Required fields are checked after resolution, so a product_name copied from the product
    // satisfies the check.
    requireField(order, u"customer_name"_s, u"客户姓名"_s, errors);
    requireField(order, u"product_name"_s, u"线路名称"_s, errors);
    errors.throwIfAny();

    const QDate today = businessToday();
    const QString id = newId();
    order.insert(u"order_id"_s, id);
    order.insert(u"id"_s, id);
    // The order number is drawn for the business day.
    order.insert(u"order_no"_s, m_orders.nextOrderNo(today));
    if (!key.isEmpty()) {
        order.insert(u"idempotency_key"_s, key);
    }
    fillWhenEmpty(order, u"order_date"_s, dayText(today));
    fillWhenEmpty(order, u"status"_s, u"pending"_s);
    fillWhenEmpty(order, u"order_type"_s, kTabConfirmed);
    fillWhenEmpty(order, u"contact_person"_s, text(order, u"customer_name"_s));
    fillWhenEmpty(order, u"creator_name"_s, userName);
    // A missing total becomes 0, which with the check below rejects any payment line on an order
    // created without a total.
    if (!order.contains(u"total_amount"_s)) {
        order.insert(u"total_amount"_s, 0.0);
    }
    // withTouristIds gets no previous list here, and the tourist counts are then derived from the
    // resulting list.
    order.insert(u"tourists"_s, withTouristIds(order.value(u"tourists"_s).toArray(), {}));
    order = withTouristCounts(order);
    order.insert(u"created_at"_s, nowText());
    order.insert(u"updated_at"_s, order.value(u"created_at"_s));
    // Versions start at 1; update and the ledger writes raise it from here.
    order.insert(u"version"_s, 1);

    Fen paid = 0;
    // All lines are summed and their keys checked before anything is written, so one reused
    // payment key rejects the whole create.
    for (const QJsonObject& line : lines) {
        paid += fenField(line, u"amount"_s);
        if (m_ledger.paymentByIdempotencyKey(text(line, u"idempotency_key"_s))) {
            throw ApiError::conflict(u"收款记录已存在，请勿重复提交"_s);
        }
    }
    // E.g., a total of 500.00 with lines of 300.00 and 250.00 fails here.
    if (paid > fenField(order, u"total_amount"_s)) {
        throw ApiError::invalid(u"收款金额不能超过订单金额"_s);
    }
    // The order is stored first with amounts from empty totals, then rewritten once its payments
    // exist, using totals read back from the ledger.
    m_orders.insert(withLedgerAmounts(order, {}));
    // Every line becomes a payment whose review status depends on the caller.
    for (const QJsonObject& line : lines) {
        m_ledger.insertPayment(paymentFromLine(line, order, fenField(line, u"amount"_s),
                                               reviewStatusFor(caller), userName));
    }
    order = withLedgerAmounts(order, m_ledger.totals(id));
    m_orders.replace(order);
    transaction.commit();
    return {present(order), false};
}

// Only the fields writableOrderFields takes from the body are applied, replacing stored values key
// by key; a nested value such as tourists is replaced whole.
QJsonObject OrderService::update(const QString& orderId, const QJsonObject& body) const {
    FieldErrors errors;
    const QJsonObject changes = writableOrderFields(body, errors);
    errors.throwIfAny();

    Database::Transaction transaction(m_db);
    const QJsonObject previous = existing(orderId);
    const QJsonValue sentVersion = body.value(u"version"_s);
    // The version check runs only when the body sends a number; a missing version skips it. A
    // stored order without a version counts as version 1.
    if (sentVersion.isDouble() && sentVersion.toInt() != previous.value(u"version"_s).toInt(1)) {
        throw ApiError::conflict(u"订单已被其他操作更新，请刷新后重新提交"_s);
    }
    QJsonObject order = previous;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        order.insert(it.key(), it.value());
    }
    // Tourist ids are assigned against the previous list, and counts re-derived, only when
    // tourists were sent.
    if (changes.contains(u"tourists"_s)) {
        order.insert(u"tourists"_s, withTouristIds(changes.value(u"tourists"_s).toArray(),
                                                   previous.value(u"tourists"_s).toArray()));
        order = withTouristCounts(order);
    }
    // Only references that differ from the stored order are looked up again.
    resolveReferences(order, previous, errors);
    requireField(order, u"customer_name"_s, u"客户姓名"_s, errors);
    requireField(order, u"product_name"_s, u"线路名称"_s, errors);
    errors.throwIfAny();
    order.insert(u"updated_at"_s, nowText());
    order.insert(u"version"_s, previous.value(u"version"_s).toInt(1) + 1);
    // Amounts are then set from the current ledger totals, after the body's fields were merged.
    order = withLedgerAmounts(order, m_ledger.totals(orderId));
    m_orders.replace(order);
    transaction.commit();
    return present(order);
}

// Any live payment or refund blocks deletion with 409.
void OrderService::remove(const QString& orderId) const {
    Database::Transaction transaction(m_db);
    // Throws 404 for an unknown order before the ledger is read.
    existing(orderId);
    if (m_ledger.totals(orderId).hasLiveRecords) {
        throw ApiError::conflict(u"订单已有收款或退款记录，不能删除"_s);
    }
    m_orders.remove(orderId);
    transaction.commit();
}

// The key check runs before the amount is validated, so replaying a request succeeds even if this
// copy of the body would now fail; a key used by another order's payment is a conflict.
WriteOutcome OrderService::registerPayment(const Caller& caller, const QString& orderId,
                                           const QJsonObject& body) const {
    const QString key = text(body, u"idempotency_key"_s);
    Database::Transaction transaction(m_db);
    QJsonObject order = existing(orderId);
    if (const std::optional<QJsonObject> first = m_ledger.paymentByIdempotencyKey(key)) {
        if (text(*first, u"order_id"_s) != orderId) {
            throw ApiError::conflict(u"该收款请求已用于其他订单，请重新提交"_s);
        }
        transaction.commit();
        return {*first, true};
    }
    const std::optional<Fen> amount = fenOf(body.value(u"amount"_s));
    if (!amount || *amount <= 0) {
        throw ApiError::invalid(u"收款金额必须大于 0"_s);
    }
    if (refusesPayments(text(order, u"status"_s))) {
        throw ApiError::invalid(u"当前订单不能登记收款"_s);
    }
    const Fen total = fenField(order, u"total_amount"_s);
    const LedgerTotals before = m_ledger.totals(orderId);
    // The room left is total minus received minus refunded, floored at 0: a total of 1000, 600
    // received and 100 refunded allows at most 300.
    if (*amount > std::max<Fen>(0, total - before.received() - before.refunded)) {
        throw ApiError::invalid(u"收款金额不能超过订单未收金额"_s);
    }
    const std::optional<UserAccount> user = m_users.findById(caller.userId);
    const QJsonObject payment = paymentFromLine(body, order, *amount, reviewStatusFor(caller),
                                                user ? user->realName : QString());
    m_ledger.insertPayment(payment);
    // Totals are read again after the insert, so the new payment counts both in the order amounts
    // and in the status decision.
    const LedgerTotals after = m_ledger.totals(orderId);
    order = withLedgerAmounts(order, after);
    order.insert(u"status"_s,
                 statusAfterPayment(text(order, u"status"_s), after.received(), total));
    order.insert(u"updated_at"_s, nowText());
    // Raising the version makes an update still holding the old version fail its check.
    order.insert(u"version"_s, order.value(u"version"_s).toInt(1) + 1);
    m_orders.replace(order);
    transaction.commit();
    return {payment, false};
}

// Read-only, with no transaction; the order's existence is checked before the ledger is read.
QJsonObject OrderService::refundEligibilityOf(const QString& orderId) const {
    const QJsonObject order = existing(orderId);
    return refundEligibility(order, m_ledger.totals(orderId)).toJson();
}

// Scope and disposition are validated before the transaction opens. Only order scope has a
// disposition, defaulting to full_cancel; a tourist-scope refund ignores any disposition sent.
WriteOutcome OrderService::requestRefund(const Caller& caller, const QString& orderId,
                                         const QJsonObject& body) const {
    const QString scope = text(body, u"refund_scope"_s);
    if (scope != u"tourist"_s && scope != u"order"_s) {
        throw refundInvalid(u"退款范围不正确，请选择按游客或整单退款"_s);
    }
    QString disposition = text(body, u"order_disposition"_s);
    if (scope == u"order"_s) {
        if (disposition.isEmpty()) {
            disposition = u"full_cancel"_s;
        }
        if (disposition != u"full_cancel"_s && disposition != u"financial_only"_s) {
            throw refundInvalid(u"退款处理方式不正确"_s);
        }
    }
    const QString key = text(body, u"idempotency_key"_s);

    Database::Transaction transaction(m_db);
    QJsonObject order = existing(orderId);
    // As with payments, a known key returns the first refund as replayed, or conflicts when it
    // belongs to another order.
    if (const std::optional<QJsonObject> first = m_ledger.refundByIdempotencyKey(key)) {
        if (text(*first, u"order_id"_s) != orderId) {
            throw ApiError::conflict(u"该退款请求已用于其他订单，请重新提交"_s);
        }
        transaction.commit();
        return {*first, true};
    }
    if (text(order, u"status"_s) == u"refunded"_s) {
        throw refundInvalid(u"订单已退款，不能再次发起退款"_s);
    }
    const RefundEligibility eligibility = refundEligibility(order, m_ledger.totals(orderId));
    const Fen available = eligibility.available;
    // Payments pending review block a refund only when nothing confirmed is left to refund.
    if (eligibility.pendingReview > 0 && available <= 0) {
        throw refundInvalid(u"存在待财务确认的收款，确认后才可退款"_s);
    }

    QJsonObject refund;
    Fen amount = 0;
    if (scope == u"tourist"_s) {
        const QJsonArray items = body.value(u"tourist_items"_s).toArray();
        if (items.isEmpty()) {
            throw refundInvalid(u"请至少选择一名游客并填写退款金额"_s);
        }
        QList<QJsonObject> stored;
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            const QString touristId = text(item, u"tourist_id"_s);
            const std::optional<Fen> itemAmount = fenOf(item.value(u"amount"_s));
            // A tourist unknown to the eligibility result has no limit and is rejected.
            const TouristRefundLimit* limit = eligibility.tourist(touristId);
            if (touristId.isEmpty() || !itemAmount || *itemAmount < 0 || !limit) {
                throw refundInvalid(u"请至少选择一名游客并填写退款金额"_s);
            }
            // Each item is capped both by that tourist's own limit and by the order-wide available
            // amount; the sum is checked below.
            if (*itemAmount > std::min(limit->available, available)) {
                throw refundInvalid(u"游客退款金额不能超过该游客可退金额，且合计不能超过已收款"_s);
            }
            amount += *itemAmount;
            stored.append(QJsonObject{{u"tourist_id"_s, touristId},
                                      {u"tourist_name"_s, limit->touristName},
                                      {u"amount"_s, yuanOf(*itemAmount)}});
        }
        // Items are stored sorted by tourist_id, whatever order the body sent them in.
        std::sort(stored.begin(), stored.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value(u"tourist_id"_s).toString() < b.value(u"tourist_id"_s).toString();
        });
        // E.g., 300.00 available with items of 200.00 and 150.00 passes each item check but fails
        // here.
        if (amount > available) {
            throw refundInvalid(
                u"退款金额不能超过已收款可退金额 %1 元"_s.arg(availableText(available)));
        }
        // Items of 0 are allowed one by one, but while money is available their sum must be
        // positive.
        if (available > 0 && amount <= 0) {
            throw refundInvalid(
                u"请填写退款金额，最多 %1 元（已收款可退）"_s.arg(availableText(available)));
        }
        QJsonArray storedItems;
        for (const QJsonObject& item : stored) {
            storedItems.append(item);
        }
        refund.insert(u"tourist_items"_s, storedItems);
    } else {
        const QJsonValue sent = body.value(u"amount"_s);
        const std::optional<Fen> orderAmount =
            sent.isUndefined() || sent.isNull() ? std::optional<Fen>(0) : fenOf(sent);
        if (!orderAmount) {
            throw refundInvalid(u"退款金额格式不正确"_s);
        }
        amount = *orderAmount;
        // Without a confirmed receipt only a full cancel for 0 passes; with one, the amount must
        // be above 0 and no more than available.
        if (!eligibility.hasConfirmedReceipt()) {
            // Nothing was received: the order can only be called off, with nothing paid back.
            if (amount != 0 || disposition != u"full_cancel"_s) {
                throw refundInvalid(u"当前订单无已确认收款，只能发起退单，退款金额为 0"_s);
            }
        } else if (amount < 0) {
            throw refundInvalid(u"退款金额不能小于 0"_s);
        } else if (amount > available) {
            throw refundInvalid(
                u"退款金额不能超过已收款可退金额 %1 元"_s.arg(availableText(available)));
        } else if (amount <= 0) {
            throw refundInvalid(
                u"请填写退款金额，最多 %1 元（已收款可退）"_s.arg(availableText(available)));
        }
        // Only order-scope refunds store a disposition.
        refund.insert(u"order_disposition"_s, disposition);
    }

    QString reason = text(body, u"reason"_s);
    if (reason.isEmpty()) {
        reason = u"客户申请退款"_s;
    }
    QString date = text(body, u"refund_date"_s);
    if (date.isEmpty()) {
        date = dayText(businessToday());
    }
    QString method = text(body, u"refund_method"_s);
    if (method.isEmpty()) {
        method = u"other"_s;
    }
    const std::optional<UserAccount> user = m_users.findById(caller.userId);
    const QString id = newId();
    refund.insert(u"refund_id"_s, id);
    refund.insert(u"id"_s, id);
    refund.insert(u"order_id"_s, orderId);
    refund.insert(u"order_no"_s, text(order, u"order_no"_s));
    refund.insert(u"amount"_s, yuanOf(amount));
    refund.insert(u"refund_scope"_s, scope);
    refund.insert(u"reason"_s, reason);
    refund.insert(u"refund_method"_s, method);
    refund.insert(u"refund_date"_s, date);
    // Every new refund starts pending.
    refund.insert(u"status"_s, kRefundPending);
    refund.insert(u"created_at"_s, nowText());
    refund.insert(u"created_by_name"_s, user ? user->realName : QString());
    if (!key.isEmpty()) {
        refund.insert(u"idempotency_key"_s, key);
    }
    m_ledger.insertRefund(refund);

    // Only a full-cancel order refund changes the order status: refunding when money is owed back,
    // cancelled when the amount is 0. financial_only and tourist refunds leave the status as it
    // was.
    if (scope == u"order"_s && disposition == u"full_cancel"_s) {
        order.insert(u"status"_s, amount > 0 ? u"refunding"_s : u"cancelled"_s);
    }
    // Totals are read after the insert so the new refund counts in the order amounts.
    order = withLedgerAmounts(order, m_ledger.totals(orderId));
    order.insert(u"updated_at"_s, nowText());
    order.insert(u"version"_s, order.value(u"version"_s).toInt(1) + 1);
    m_orders.replace(order);
    transaction.commit();
    return {refund, false};
}

}  // namespace xianyue::service::orders
