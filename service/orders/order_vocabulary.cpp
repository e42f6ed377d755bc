/*
 * Maps order, payment, payment-method, review and refund codes to Chinese display labels, and
 * groups order statuses for list filters and payment rules. Each lookup first trims and
 * lower-cases the code, so " Paid" and "paid" match. One status table gives each status a label
 * and a filter code, so several raw statuses share one filter bucket. An order's list tab comes
 * from its order_type. Unknown codes mostly get back the text they were given, but unknown order
 * types go to the confirmed tab and unknown review statuses read as awaiting finance confirmation.
 */
#include "service/orders/order_vocabulary.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

QString normalized(const QString& code) {
    return code.trimmed().toLower();
}

// filterCode is what orders.status_filter_code stores, and statuses in the same bucket share it.
struct StatusEntry {
    QString label;
    QString filterCode;
};

const QHash<QString, StatusEntry>& statusTable() {
    // Keys are lower case, to match normalized. For example, "paid" and "shipped" share the label
    // and filter code of "group_fee_paid", while "confirmed" and "processing" file under
    // "pending".
    static const QHash<QString, StatusEntry> table = {
        {u"pending"_s, {u"预留"_s, u"pending"_s}},
        {u"confirmed"_s, {u"预留"_s, u"pending"_s}},
        {u"processing"_s, {u"预留"_s, u"pending"_s}},
        {u"deposit_paid"_s, {u"已付定金"_s, u"deposit_paid"_s}},
        {u"group_fee_paid"_s, {u"已付全款"_s, u"group_fee_paid"_s}},
        {u"paid"_s, {u"已付全款"_s, u"group_fee_paid"_s}},
        {u"shipped"_s, {u"已付全款"_s, u"group_fee_paid"_s}},
        {u"in_progress"_s, {u"出团中"_s, u"in_progress"_s}},
        {u"completed"_s, {u"已完成"_s, u"completed"_s}},
        {u"cancelled"_s, {u"已取消"_s, u"cancelled"_s}},
        {u"revoked"_s, {u"已取消"_s, u"cancelled"_s}},
        {u"refunding"_s, {u"退款中"_s, u"refunding"_s}},
        {u"refunded"_s, {u"已退款"_s, u"refunded"_s}},
    };
    return table;
}

}  // namespace

QString listTabOfOrderType(const QString& orderType) {
    // The Chinese label itself is accepted as a type. Lower-casing leaves it unchanged, so it
    // still matches after normalization.
    static const QStringList reserved = {u"reserved"_s, u"reservation"_s, u"reserve"_s,
                                         u"预留订单"_s};
    static const QStringList offline = {u"offline_adjustment"_s, u"offline"_s,
                                        u"custom_tour"_s,        u"individual_service"_s,
                                        u"single_service"_s,     u"线下补录订单"_s};
    const QString code = normalized(orderType);
    if (reserved.contains(code)) {
        return kTabReserved;
    }
    if (offline.contains(code)) {
        return kTabOfflineAdjustment;
    }
    // Everything else lands here, including an empty type.
    return kTabConfirmed;
}

QString orderTypeLabel(const QString& orderType) {
    // The label follows the tab, so every alias of a tab shows the same label.
    const QString tab = listTabOfOrderType(orderType);
    if (tab == kTabReserved) {
        return u"预留订单"_s;
    }
    if (tab == kTabOfflineAdjustment) {
        return u"线下补录订单"_s;
    }
    return u"确认订单"_s;
}

bool isKnownOrderStatus(const QString& status) {
    return statusTable().contains(normalized(status));
}

QString orderStatusLabel(const QString& status) {
    const auto it = statusTable().constFind(normalized(status));
    return it == statusTable().constEnd() ? status : it->label;
}

QString statusFilterCode(const QString& status) {
    const auto it = statusTable().constFind(normalized(status));
    // An unknown status becomes its own filter code, so "On_Hold" files under "on_hold".
    return it == statusTable().constEnd() ? normalized(status) : it->filterCode;
}

// Returns the normalized text as a code, plus every status whose label equals the trimmed text,
// skipping duplicates. For example, "已付全款" yields itself plus group_fee_paid, paid and shipped, in
// hash order. Empty text yields an empty list.
QStringList statusCodesMatching(const QString& text) {
    const QString code = normalized(text);
    QStringList codes;
    if (!code.isEmpty()) {
        codes.append(code);
    }
    for (auto it = statusTable().constBegin(); it != statusTable().constEnd(); ++it) {
        if (it->label == text.trimmed() && !codes.contains(it.key())) {
            codes.append(it.key());
        }
    }
    return codes;
}

const QStringList& confirmedStatusGroup() {
    static const QStringList group = {u"confirmed"_s,      u"processing"_s, u"deposit_paid"_s,
                                      u"group_fee_paid"_s, u"paid"_s,       u"shipped"_s};
    return group;
}

const QStringList& cancelledStatusGroup() {
    static const QStringList group = {u"cancelled"_s, u"revoked"_s};
    return group;
}

// True only for cancelled, revoked and refunded; unknown statuses give false.
bool isClosedWithoutDebt(const QString& status) {
    const QString code = normalized(status);
    return cancelledStatusGroup().contains(code) || code == u"refunded"_s;
}

bool refusesPayments(const QString& status) {
    // Refuses payments for exactly the statuses isClosedWithoutDebt accepts.
    return isClosedWithoutDebt(status);
}

QString paymentStatusLabel(const QString& paymentStatus) {
    static const QHash<QString, QString> labels = {{u"unpaid"_s, u"未收款"_s},
                                                   {u"partial"_s, u"部分收款"_s},
                                                   {u"paid"_s, u"已收全款"_s},
                                                   {u"pending"_s, u"待财务确认"_s}};
    // An unknown status comes back exactly as passed in, untrimmed.
    return labels.value(normalized(paymentStatus), paymentStatus);
}

QString paymentMethodLabel(const QString& method) {
    static const QHash<QString, QString> labels = {{u"cash"_s, u"现金"_s},
                                                   {u"wechat"_s, u"微信支付"_s},
                                                   {u"alipay"_s, u"支付宝"_s},
                                                   {u"credit_card"_s, u"刷卡"_s},
                                                   {u"bank_transfer"_s, u"银行转账"_s},
                                                   {u"online_qr"_s, u"线上支付"_s},
                                                   {u"other"_s, u"其他"_s},
                                                   {u"customer_balance"_s, u"客户余额"_s},
                                                   {u"mixed"_s, u"混合支付"_s}};
    return labels.value(normalized(method), method);
}

QString reviewStatusLabel(const QString& reviewStatus) {
    const QString code = normalized(reviewStatus);
    if (code == kReviewConfirmed) {
        return u"已确认"_s;
    }
    if (code == kReviewRejected) {
        return u"已驳回"_s;
    }
    // Everything else reads as awaiting finance confirmation, including empty and unknown codes.
    return u"待财务确认"_s;
}

QString refundStatusLabel(const QString& refundStatus) {
    static const QHash<QString, QString> labels = {{kRefundPending, u"待审批"_s},
                                                   {kRefundApproved, u"待退款"_s},
                                                   {kRefundCompleted, u"已完成"_s},
                                                   {kRefundRejected, u"已驳回"_s},
                                                   {kRefundVoided, u"已作废"_s}};
    // An unknown refund status comes back as given.
    return labels.value(normalized(refundStatus), refundStatus);
}

}  // namespace xianyue::service::orders
