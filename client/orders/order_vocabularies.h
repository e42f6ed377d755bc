#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The words of a tour order: its statuses, payment statuses, order types, tourist types and
// relations, and the payment methods the service accepts. The service speaks codes; the client
// shows labels; older records carry older codes, which are read as their current meaning.
namespace xianyue::orders {

struct CodeLabel {
    QString code;
    QString label;
};

// --- Order status -------------------------------------------------------------------------

struct OrderStatusEntry {
    QString code;
    QString label;
    QString filterCode;  // what the list's status filter groups the code under
};

// In service order: where two codes share a label, the first one is the label's code.
const QList<OrderStatusEntry>& orderStatuses();

std::optional<QString> orderStatusLabel(QStringView code);
std::optional<QString> orderStatusFilterCode(QStringView code);

// The code to send for a status given as code or label: a label of the status table gives its
// first code, a few further labels their codes; any other text goes as it is; nothing -> pending.
QString orderStatusCodeToSend(QStringView codeOrLabel);

// --- Payment (collection) status ----------------------------------------------------------

std::optional<QString> paymentStatusLabel(QStringView code);

// --- Order type ---------------------------------------------------------------------------

enum class OrderType { Confirmed, Reserved, OfflineAdjustment };

QString orderTypeCode(OrderType type);   // confirmed, reserved, offline_adjustment
QString orderTypeLabel(OrderType type);  // 确认订单, 预留订单, 线下补录订单

// Where an order-type code is read: the list groups a few more old codes under "confirmed", the
// order form reads the old `custom` as an offline adjustment.
enum class OrderTypeReading { List, Form };

// The type a code, old code or label names; nothing for a value no vocabulary knows.
std::optional<OrderType> knownOrderType(QStringView value, OrderTypeReading reading);

// Like knownOrderType, but anything unknown (and nothing) is a confirmed order.
OrderType orderTypeOf(QStringView value, OrderTypeReading reading);

// The order type as the service stores it: the three labels (and the old team/personal labels)
// become their codes, nothing becomes `confirmed`, any other value goes unchanged.
QString orderTypeCodeToSend(QStringView value);

// --- Tourists -----------------------------------------------------------------------------

const QList<CodeLabel>& touristTypes();      // adult, child, baby
const QList<CodeLabel>& touristRelations();  // self, spouse, father, mother, son, daughter, other
std::optional<QString> touristTypeLabel(QStringView code);
std::optional<QString> touristRelationLabel(QStringView code);

// --- Payment methods ----------------------------------------------------------------------

// The method code the service expects for a method given as code or label: online QR codes,
// the mixed forms, the Chinese labels and `balance` become their codes; anything else (trimmed)
// goes unchanged.
QString normalizePaymentMethod(QStringView method);

// The method to send for a chosen method: normalised, with the forms' "-" (none chosen) as empty.
QString paymentMethodToSend(QStringView method);

// The client's own balance methods; a payment line paid from the balance has no receiving account.
bool isBalancePaymentMethod(QStringView normalizedMethod);

}  // namespace xianyue::orders
