/*
 * Turns service JSON into channel, receivable-node and order values and computes the collection
 * form's decisions from them. Amounts are held as core::Fen (whole fen). Node and order amounts
 * are rounded from yuan on read, and nodes are written back with yuanNumber. For a form,
 * offeredNodes filters the nodes, collectableCap picks the cap from the chosen node or the order,
 * and initialAmount, isValidAmount and generationRefusal all measure against that cap. The intent
 * helpers read payment_status before status to decide paid, final and expired.
 */
#include "client/orders/payment/payment_rules.h"

#include "client/core/common/dates.h"
#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/orders/order_amounts.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::orders::payment {

namespace json = core::json;

// Each field is read with json::firstText; new_order_enabled goes through json::isSet. toJson
// writes back the same keys, so a channel survives a round trip through JSON.
PaymentChannel PaymentChannel::fromJson(const QJsonObject& object) {
    PaymentChannel channel;
    channel.bindingId = json::firstText(object, {u"callback_binding_id"});
    channel.platformCode = json::firstText(object, {u"platform_code"});
    channel.displayName = json::firstText(object, {u"display_name"});
    channel.platformName = json::firstText(object, {u"platform_name"});
    channel.newOrderEnabled = json::isSet(object.value(u"new_order_enabled"_s));
    channel.businessType = json::firstText(object, {u"business_type"});
    channel.accountMode = json::firstText(object, {u"account_mode"});
    channel.merchantMasked = json::firstText(object, {u"merchant_identity_masked"});
    channel.accountMasked = json::firstText(object, {u"receiving_account_masked"});
    return channel;
}

QJsonObject PaymentChannel::toJson() const {
    return QJsonObject{{u"callback_binding_id"_s, bindingId},
                       {u"platform_code"_s, platformCode},
                       {u"display_name"_s, displayName},
                       {u"platform_name"_s, platformName},
                       {u"new_order_enabled"_s, newOrderEnabled},
                       {u"business_type"_s, businessType},
                       {u"account_mode"_s, accountMode},
                       {u"merchant_identity_masked"_s, merchantMasked},
                       {u"receiving_account_masked"_s, accountMasked}};
}

// A binding id is required. The platform code "fakepay" is refused in any letter case. The two
// local test names are compared against the shown name, which is the display name or else the
// platform name. The business type must be exactly "order_collection" or the wildcard "*".
bool PaymentChannel::usableForOrders() const {
    const QString shownName = displayName.isEmpty() ? platformName : displayName;
    return !bindingId.isEmpty() && platformCode.toLower() != u"fakepay" &&
           shownName != u"本地模拟支付" && shownName != u"本地测试支付" && newOrderEnabled &&
           (businessType == u"order_collection" || businessType == u"*");
}

QString PaymentChannel::name() const {
    if (!displayName.isEmpty())
        return displayName;
    return platformName.isEmpty() ? u"支付渠道"_s : platformName;
}

// "partner" and "service_provider" share one label. Any other mode gives an empty string, so
// label() leaves it out.
QString PaymentChannel::modeLabel() const {
    if (accountMode == u"partner" || accountMode == u"service_provider")
        return u"服务商特约"_s;
    if (accountMode == u"direct")
        return u"直连商户"_s;
    return {};
}

// The merchant identity wins when both are present.
QString PaymentChannel::maskedIdentity() const {
    return merchantMasked.isEmpty() ? accountMasked : merchantMasked;
}

// Empty parts are skipped. A channel named "A" in direct mode with no masked identity gives "A ·
// 直连商户".
QString PaymentChannel::label() const {
    QStringList parts{name()};
    for (const QString& part : {modeLabel(), maskedIdentity()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(u" · "_s);
}

// Any type not in the table, including an empty one, gets the generic node label.
QString nodeTypeLabel(const QString& type) {
    static const QHash<QString, QString> labels{{u"deposit"_s, u"定金"_s},
                                                {u"final"_s, u"尾款"_s},
                                                {u"full"_s, u"全款"_s},
                                                {u"installment"_s, u"分期款"_s}};
    return labels.value(type, u"回款节点"_s);
}

// remaining_amount is rounded to whole fen here, so the node's checks and labels all work in fen.
ReceivableNode ReceivableNode::fromJson(const QJsonObject& object) {
    return ReceivableNode{json::firstText(object, {u"node_id"}),
                          json::firstText(object, {u"node_type"}),
                          roundedCents(json::firstNumber(object, {u"remaining_amount"})),
                          json::firstText(object, {u"due_date"})};
}

QJsonObject ReceivableNode::toJson() const {
    return QJsonObject{{u"node_id"_s, id},
                       {u"node_type"_s, type},
                       {u"remaining_amount"_s, yuanNumber(remaining)},
                       {u"due_date"_s, dueDate}};
}

QString ReceivableNode::label() const {
    QString text = nodeTypeLabel(type) + u" · 待收 "_s + collectionMoney(remaining);
    if (!dueDate.isEmpty())
        text += u" · "_s + dueDate;
    return text;
}

// The id comes from "id", else "order_id". remaining stays optional so that outstanding() can tell
// a missing value from zero; total and paid default to 0.
CollectionOrder CollectionOrder::fromJson(const QJsonObject& object) {
    CollectionOrder order;
    order.id = json::firstText(object, {u"id", u"order_id"});
    order.orderNo = json::firstText(object, {u"order_no"});
    order.remaining = json::toNumber(object.value(u"remaining_amount"_s));
    order.total = json::firstNumber(object, {u"total_amount"}).value_or(0);
    order.paid = json::firstNumber(object, {u"paid_amount"}).value_or(0);
    return order;
}

// A present remaining amount that is finite and at least 0 wins, even when it is 0. Otherwise the
// fallback is clamped: with remaining absent, total 100 and paid 120, the result is max(0, −20) =
// 0 fen.
core::Fen CollectionOrder::outstanding() const {
    if (remaining && std::isfinite(*remaining) && *remaining >= 0)
        return roundedCents(*remaining);
    return roundedCents(std::max(0.0, total - paid));
}

// List order is kept. Nodes with no id or nothing left (remaining ≤ 0) are dropped.
QList<ReceivableNode> offeredNodes(const QList<ReceivableNode>& nodes) {
    QList<ReceivableNode> offered;
    for (const ReceivableNode& node : nodes) {
        if (node.remaining > 0 && !node.id.isEmpty())
            offered.append(node);
    }
    return offered;
}

// Only offered nodes are searched, so choosing a node that was filtered out, or passing an empty
// id, falls back to the order's outstanding amount.
core::Fen collectableCap(const CollectionOrder& order, const QList<ReceivableNode>& offered,
                         const QString& chosenNodeId) {
    if (!chosenNodeId.isEmpty()) {
        for (const ReceivableNode& node : offered) {
            if (node.id == chosenNodeId)
                return std::max<core::Fen>(0, node.remaining);
        }
    }
    return order.outstanding();
}

// With a cap of 0 no amount is valid, because the amount must be both above 0 and no larger than
// the cap.
bool isValidAmount(std::optional<core::Fen> amount, core::Fen cap) {
    return amount && *amount > 0 && *amount <= cap;
}

// A preset that rounds to 0 or is missing gives the full cap. A preset of 5000 fen against a cap
// of 3000 fen starts the form at 3000.
std::optional<core::Fen> initialAmount(std::optional<double> preset, core::Fen cap) {
    if (cap <= 0)
        return std::nullopt;
    const core::Fen presetFen = roundedCents(preset);
    if (presetFen > 0)
        return std::min(presetFen, cap);
    return cap;
}

// An id counts only when it is non-empty and belongs to a channel that passes usableForOrders. The
// search order is preferred, then current, then the first usable channel in list order.
QString chooseChannel(const QList<PaymentChannel>& channels, const QString& preferred,
                      const QString& current) {
    const auto usable = [&](const QString& id) {
        return !id.isEmpty() &&
               std::any_of(channels.cbegin(), channels.cend(), [&](const PaymentChannel& c) {
                   return c.bindingId == id && c.usableForOrders();
               });
    };
    if (usable(preferred))
        return preferred;
    if (usable(current))
        return current;
    for (const PaymentChannel& channel : channels) {
        if (channel.usableForOrders())
            return channel.bindingId;
    }
    return {};
}

// The amount is checked before the channel, so when both are wrong the amount message is shown.
// With a cap of 0 the message says there is nothing to collect instead of asking for a smaller
// amount.
QString generationRefusal(bool channelUsable, std::optional<core::Fen> amount, core::Fen cap) {
    if (!isValidAmount(amount, cap))
        return cap > 0 ? u"请输入不超过待收款上限的金额"_s : u"当前没有可收金额"_s;
    if (!channelUsable)
        return u"请选择可用于订单收款的支付渠道"_s;
    return {};
}

QString makePaymentKey() {
    return core::makeIdempotencyKey(u"desktop-order-payment:");
}

// The lookup uses the trimmed, lower-cased status. An unknown status is returned exactly as given,
// untrimmed.
QString intentStatusLabel(const QString& status) {
    static const QHash<QString, QString> labels{
        {u"initiating"_s, u"创建中"_s},        {u"created"_s, u"已创建"_s},
        {u"pending"_s, u"待支付"_s},           {u"processing"_s, u"支付处理中"_s},
        {u"provider_paid"_s, u"渠道已支付"_s}, {u"paid"_s, u"已完成"_s},
        {u"succeeded"_s, u"已完成"_s},         {u"closed"_s, u"已关闭"_s},
        {u"failed"_s, u"创建失败"_s}};
    if (status.trimmed().isEmpty())
        return u"-"_s;
    return labels.value(status.trimmed().toLower(), status);
}

QString intentStatus(const QJsonObject& intent) {
    return json::firstText(intent, {u"payment_status", u"status"}).toLower();
}

bool isIntentPaid(const QJsonObject& intent) {
    const QString status = intentStatus(intent);
    return status == u"paid" || status == u"succeeded";
}

// "succeeded" counts as paid, just like "paid".
bool isIntentFinal(const QJsonObject& intent) {
    const QString status = intentStatus(intent);
    return isIntentPaid(intent) || status == u"closed" || status == u"failed";
}

// A missing or unparseable expires_at never counts as expired. Only a parsed time strictly before
// `now` does.
bool isIntentExpired(const QJsonObject& intent, const QDateTime& now) {
    const QString expires = json::firstText(intent, {u"expires_at"});
    if (expires.isEmpty())
        return false;
    const std::optional<QDateTime> at = core::parseServiceDateTime(expires);
    return at && *at < now;
}

// Every field comes from the read intent except code_url. That one is kept from the shown intent
// only when the read copy has no code_url text.
QJsonObject mergedIntent(const QJsonObject& shown, const QJsonObject& read) {
    QJsonObject merged = read;
    if (json::firstText(read, {u"code_url"}).isEmpty() &&
        !json::firstText(shown, {u"code_url"}).isEmpty())
        merged.insert(u"code_url"_s, shown.value(u"code_url"_s));
    return merged;
}

QString collectionMoney(core::Fen fen) {
    return core::formatFullWidthYuan(fen);
}

}  // namespace xianyue::orders::payment
