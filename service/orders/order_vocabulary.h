#pragma once

#include <QString>
#include <QStringList>

// The order codes the service stores and what the lists derive from them. Codes are compared
// trimmed and in lower case, because older clients and imports wrote them in mixed case.
namespace xianyue::service::orders {

// The list tabs an order type falls under.
inline const QString kTabConfirmed = QStringLiteral("confirmed");
inline const QString kTabReserved = QStringLiteral("reserved");
inline const QString kTabOfflineAdjustment = QStringLiteral("offline_adjustment");

// `confirmed`, `reserved` or `offline_adjustment` for an order type code, its older aliases
// and its labels; anything unknown is a confirmed order.
QString listTabOfOrderType(const QString& orderType);
QString orderTypeLabel(const QString& orderType);

bool isKnownOrderStatus(const QString& status);
// The status label the lists show ("预留" for pending, confirmed and processing, ...).
QString orderStatusLabel(const QString& status);
// The code the status filter of the order list uses: statuses that share a label share it.
QString statusFilterCode(const QString& status);
// The stored codes a workbench link's status text stands for: the code itself, or every code
// whose label is that text.
QStringList statusCodesMatching(const QString& text);

// Status groups of the order statistics.
const QStringList& confirmedStatusGroup();
const QStringList& cancelledStatusGroup();
// Orders that owe nothing any more: the unpaid total leaves them out.
bool isClosedWithoutDebt(const QString& status);
// Orders that may take no further payment.
bool refusesPayments(const QString& status);

QString paymentStatusLabel(const QString& paymentStatus);
QString paymentMethodLabel(const QString& method);

// Payment review states and refund states as stored.
inline const QString kReviewPending = QStringLiteral("pending");
inline const QString kReviewConfirmed = QStringLiteral("confirmed");
inline const QString kReviewRejected = QStringLiteral("rejected");
inline const QString kRefundPending = QStringLiteral("pending");
inline const QString kRefundApproved = QStringLiteral("approved");
inline const QString kRefundCompleted = QStringLiteral("completed");
inline const QString kRefundRejected = QStringLiteral("rejected");
inline const QString kRefundVoided = QStringLiteral("voided");

QString reviewStatusLabel(const QString& reviewStatus);
QString refundStatusLabel(const QString& refundStatus);

}  // namespace xianyue::service::orders
