#pragma once

#include "client/core/common/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What a refund may return and how the refund dialog checks what the user entered. Pure
// functions over the service's refund eligibility and the order detail, so each rule can be
// checked without a window.
namespace xianyue::orders::refund {

struct RefundTourist {
    QString id;
    QString name;
    QString type;  // code
    core::Fen available = 0;
};

struct RefundEligibility {
    core::Fen available = 0;  // what may still be refunded
    core::Fen paid = 0;
    core::Fen processing = 0;
    core::Fen pendingReview = 0;
    QList<RefundTourist> tourists;

    // Nothing paid, processing, waiting for review or available: the order can only be
    // cancelled, with a refund of 0.
    bool noConfirmedReceipt() const;
    // A receipt waits for finance and nothing is available yet.
    bool blockedByPendingReview() const { return pendingReview > 0 && available <= 0; }
};

RefundEligibility readEligibility(const QJsonObject& eligibility);

struct RefundPackage {
    QString id;
    QString name;
    QString content;
    int quantity = 1;
    core::Fen amount = 0;
};

// The add-on packages of an order detail that can be refunded: the order's
// `selected_fee_packages`, else those of its `items`; unnamed and free packages are left out and
// repeated ids get "-2", "-3" ... appended.
QList<RefundPackage> refundPackages(const QJsonObject& orderDetail);

// The dialog's input: the order, the eligibility as the service sent it and the packages.
struct RefundPayload {
    QString orderId;
    QString orderNo;
    QJsonObject eligibility;
    QList<RefundPackage> packages;

    QJsonObject toJson() const;
    static RefundPayload fromJson(const QJsonObject& json);
};

// The cap of one item: its own refundable amount, but no more than what the order still has
// after the other selected items of the scope (`othersTotal`); never below 0.
core::Fen itemCap(core::Fen own, core::Fen available, core::Fen othersTotal);

enum class RefundScope { Tourists, Packages, WholeOrder };

// One selected tourist or package with its entered amount, in the order of selection.
struct SelectedItem {
    QString id;
    core::Fen own = 0;     // the item's own refundable amount
    core::Fen amount = 0;  // what the user entered
};

// Each selected item's cap given the others' amounts.
core::Fen capOf(const QList<SelectedItem>& selected, qsizetype index, core::Fen available);
// Lowers every amount above its cap to it, in selection order.
void lowerToCaps(QList<SelectedItem>& selected, core::Fen available);

struct RefundEntry {
    RefundScope scope = RefundScope::Tourists;
    QList<SelectedItem> selected;  // tourists or packages
    QString reason;
    QString method;
    QString date;
};

// The dialog total: the selected amounts, or the available amount for the whole order.
core::Fen refundTotal(const RefundEntry& entry, const RefundEligibility& eligibility);

// The first refusal of "提交退款", in the order the user meets them; empty when it may be sent.
QString refundRefusal(const RefundEntry& entry, const RefundEligibility& eligibility);

// The submission the dialog hands to the order store (or the main window): orderId,
// refundScope, amount, touristItems, reason (package names in front for packages),
// refundMethod, refundDate, orderDisposition and the dialog's idempotencyKey.
QJsonObject refundSubmission(const RefundPayload& payload, const RefundEntry& entry,
                             const QList<RefundPackage>& packages, const QString& idempotencyKey);

// The refund methods offered: cash, WeChat (the default), Alipay, other, and "退到余额" for
// users who may refund to the customer's balance.
struct RefundMethodOption {
    QString label;
    QString value;
};
QList<RefundMethodOption> refundMethods(bool mayRefundToBalance);

QString touristTypeLabel(const QString& code);
// "¥1234.50": money as the refund dialog shows it.
QString refundMoney(core::Fen fen);

// The shape the main window requires of a window's submission.
bool isRefundSubmission(const QJsonObject& submission);

}  // namespace xianyue::orders::refund
