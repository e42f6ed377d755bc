#pragma once

#include "client/core/common/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The rules of online collection: which payment channels may collect an order, the receivable
// nodes, the collectable cap and the amount checks, intent statuses and the idempotency key.
// Pure functions, so each rule is checked without a service.
namespace xianyue::orders::payment {

struct PaymentChannel {
    QString bindingId;  // callback_binding_id: the value chosen and sent
    QString platformCode;
    QString displayName;
    QString platformName;
    bool newOrderEnabled = false;
    QString businessType;
    QString accountMode;
    QString merchantMasked;
    QString accountMasked;

    static PaymentChannel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // Not the local test channels, enabled for new orders, and meant for order collection.
    bool usableForOrders() const;
    QString name() const;  // the display name, else the platform name, else "支付渠道"
    // "服务商特约" / "直连商户" or nothing.
    QString modeLabel() const;
    QString maskedIdentity() const;
    // Name, mode and masked identity, the present ones joined with " · ".
    QString label() const;
};

struct ReceivableNode {
    QString id;
    QString type;
    core::Fen remaining = 0;
    QString dueDate;

    static ReceivableNode fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // "{type} · 待收 {amount}" and " · {due date}" when there is one.
    QString label() const;
};

QString nodeTypeLabel(const QString& type);

// Order amounts as the dialog reads them.
struct CollectionOrder {
    QString id;
    QString orderNo;
    std::optional<double> remaining;
    double total = 0;
    double paid = 0;

    static CollectionOrder fromJson(const QJsonObject& json);
    // `remaining_amount` when it is a number ≥ 0, else max(0, total − paid); whole fen.
    core::Fen outstanding() const;
};

// Only nodes with something left to collect are offered.
QList<ReceivableNode> offeredNodes(const QList<ReceivableNode>& nodes);

// The chosen node's remaining amount when it is among the offered nodes, else the order's
// outstanding amount.
core::Fen collectableCap(const CollectionOrder& order, const QList<ReceivableNode>& offered,
                         const QString& chosenNodeId);

// A positive amount of whole fen no larger than the cap.
bool isValidAmount(std::optional<core::Fen> amount, core::Fen cap);

// The amount the form starts with: the preset (rounded to fen) limited by the cap when both are
// above 0, else the cap; nothing when the cap is 0.
std::optional<core::Fen> initialAmount(std::optional<double> preset, core::Fen cap);

// The channel chosen after a load: the preferred binding when usable, else the current one when
// still usable, else the first usable; empty when none is.
QString chooseChannel(const QList<PaymentChannel>& channels, const QString& preferred,
                      const QString& current);

// Why "生成收款二维码" refuses, or empty when a code may be generated.
QString generationRefusal(bool channelUsable, std::optional<core::Fen> amount, core::Fen cap);

// "desktop-order-payment:" + a random UUID.
QString makePaymentKey();

// Status labels of intents; unknown statuses show unchanged, nothing shows "-".
QString intentStatusLabel(const QString& status);
QString intentStatus(const QJsonObject& intent);  // payment_status, else status, lower-cased
bool isIntentPaid(const QJsonObject& intent);
// Paid, closed or failed: nothing will change any more.
bool isIntentFinal(const QJsonObject& intent);
// An intent whose `expires_at` lies before `now`.
bool isIntentExpired(const QJsonObject& intent, const QDateTime& now);

// The read intent in place of the shown one, keeping the shown code link when the read one has
// none.
QJsonObject mergedIntent(const QJsonObject& shown, const QJsonObject& read);

// "￥1,234.50".
QString collectionMoney(core::Fen fen);

}  // namespace xianyue::orders::payment
