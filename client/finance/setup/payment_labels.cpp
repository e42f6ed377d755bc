/*
 * Maps the status and category codes the payment service returns to display text, and formats
 * amounts and times for the payment screens. Most maps go through lookup, which trims and
 * lowercases the code before matching, so table keys must be lowercase. An unknown code gets a
 * fixed fallback text, except in businessSyncLabel, processingLabel and matchLabel, which show the
 * raw code, or "-" when it is empty. eligibilityAllowsActivation is also what canActivate relies
 * on, so the switch and the condition text read eligibility the same way.
 */
#include "client/finance/setup/payment_labels.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

// Example: " WeChatPay" is normalised to "wechatpay" and found.
QString lookup(const QHash<QString, QString>& table, const QString& key, const QString& fallback) {
    return table.value(key.trimmed().toLower(), fallback);
}

}  // namespace

QString platformLabel(const QString& code) {
    static const QHash<QString, QString> labels = {
        {u"wechatpay"_s, u"微信支付"_s}, {u"wechat"_s, u"微信支付"_s},
        {u"alipay"_s, u"支付宝"_s},      {u"jialianpay"_s, u"嘉联支付"_s},
        {u"jialian"_s, u"嘉联支付"_s},   {u"fakepay"_s, u"本地测试支付"_s}};
    return lookup(labels, code, u"其它支付渠道"_s);
}

// Matched exactly, without the trimming and lowercasing the label lookups do.
bool isPartnerMode(const QString& mode) {
    return mode == u"partner" || mode == u"service_provider";
}

QString merchantModeLabel(const QString& mode) {
    // Anything not partner, including an empty mode, is labelled as a direct merchant.
    return isPartnerMode(mode) ? u"服务商/特约商户"_s : u"直连商户"_s;
}

// Trims and lowercases itself, since it returns a Tag rather than going through lookup; an unknown
// status gets the unknown text with the "info" tone.
Tag applicationStatusTag(const QString& status) {
    const QString s = status.trimmed().toLower();
    if (s == u"active" || s == u"enabled")
        return {u"已启用"_s, u"success"_s};
    if (s == u"draft")
        return {u"草稿"_s, u"warn"_s};
    if (s == u"waiting_adapter" || s == u"adapter_unavailable")
        return {u"等待平台 Adapter"_s, u"warn"_s};
    if (s == u"pending" || s == u"pending_validation" || s == u"validating")
        return {u"待校验"_s, u"warn"_s};
    if (s == u"validation_failed" || s == u"failed")
        return {u"校验失败"_s, u"danger"_s};
    if (s == u"rejected")
        return {u"已驳回"_s, u"danger"_s};
    if (s == u"disabled" || s == u"blocked")
        return {u"已停用"_s, u"info"_s};
    return {u"状态未知"_s, u"info"_s};
}

// Either key being true is enough; keys that are absent or unreadable count as false.
bool eligibilityAllowsActivation(const QJsonObject& eligibility) {
    return core::json::toFlag(eligibility.value(u"can_activate"_s)).value_or(false) ||
           core::json::toFlag(eligibility.value(u"eligible"_s)).value_or(false);
}

// Order: no eligibility means still waiting for the server, an allowing one is met, then listed
// reasons and missing fields, then the waiting-for-adapter statuses, then reason or message, then
// a generic text. Example: reasons ["未验证"] with missing_fields ["app_id"] gives "未验证；缺少app_id".
QString activationConditionText(const std::optional<QJsonObject>& eligibility) {
    if (!eligibility)
        return u"等待服务端核验"_s;
    if (eligibilityAllowsActivation(*eligibility))
        return u"满足启用条件"_s;
    QStringList parts = core::json::toTextList(eligibility->value(u"reasons"_s));
    for (const QString& field : core::json::toTextList(eligibility->value(u"missing_fields"_s)))
        parts.append(u"缺少"_s + field);
    // Dropping empty entries keeps a blank reason from producing an empty segment between
    // separators.
    parts.removeAll(QString());
    if (!parts.isEmpty())
        return parts.join(u"；"_s);
    const QString status = core::json::firstText(*eligibility, {u"status"});
    const QString reason = core::json::firstText(*eligibility, {u"reason"});
    if (status == u"waiting_for_adapter" || status == u"pending_runtime_adapter")
        return reason.isEmpty() ? u"等待平台 Adapter"_s : reason;
    const QString said = core::json::firstText(*eligibility, {u"reason", u"message"});
    return said.isEmpty() ? u"尚未满足启用条件"_s : said;
}

QString paymentStatusLabel(const QString& status) {
    static const QHash<QString, QString> labels = {{u"initiating"_s, u"创建中"_s},
                                                   {u"created"_s, u"已创建"_s},
                                                   {u"pending"_s, u"待支付"_s},
                                                   {u"processing"_s, u"支付处理中"_s},
                                                   {u"provider_paid"_s, u"渠道已支付"_s},
                                                   {u"business_sync_pending"_s, u"业务同步中"_s},
                                                   {u"succeeded"_s, u"已完成"_s},
                                                   {u"paid"_s, u"已完成"_s},
                                                   {u"closed"_s, u"已关闭"_s},
                                                   {u"replaced"_s, u"已替换"_s},
                                                   {u"failed"_s, u"处理失败"_s},
                                                   {u"manual_review"_s, u"待人工处置"_s}};
    return lookup(labels, status, u"状态未知"_s);
}

QString businessSyncLabel(const QString& status) {
    static const QHash<QString, QString> labels = {
        {u"not_required"_s, u"无需同步"_s}, {u"pending"_s, u"等待同步"_s},
        {u"processing"_s, u"同步中"_s},     {u"succeeded"_s, u"已同步"_s},
        {u"failed"_s, u"同步失败"_s},       {u"manual_review"_s, u"待人工处置"_s}};
    // An unknown status is shown as received, untrimmed; an empty one as "-".
    return lookup(labels, status, status.isEmpty() ? u"-"_s : status);
}

QString currencyLabel(const QString& currency) {
    static const QHash<QString, QString> labels = {
        {u"cny"_s, u"人民币"_s}, {u"usd"_s, u"美元"_s}, {u"hkd"_s, u"港币"_s}};
    // An empty currency is treated as CNY.
    return lookup(labels, currency.isEmpty() ? u"cny"_s : currency, u"其它币种"_s);
}

// Works on whole fen with integer division, so no rounding occurs. Example: -12345 with "usd"
// gives "-US$123.45"; 5 with an empty currency gives "¥0.05"; 7 with "eur" gives "EUR 0.07".
QString transactionAmountText(qint64 amountFen, const QString& currency) {
    const QString code = currency.trimmed().toLower();
    QString sign;
    if (code.isEmpty() || code == u"cny")
        sign = u"¥"_s;
    else if (code == u"usd")
        sign = u"US$"_s;
    else if (code == u"hkd")
        sign = u"HK$"_s;
    else
        sign = currency.trimmed().toUpper() + u' ';
    const qint64 magnitude = amountFen < 0 ? -amountFen : amountFen;
    return (amountFen < 0 ? u"-"_s : QString()) + sign + QString::number(magnitude / 100) + u'.' +
           QString::number(magnitude % 100).rightJustified(2, u'0');
}

QString verificationLabel(const QString& status) {
    static const QHash<QString, QString> labels = {{u"verified"_s, u"验签通过"_s},
                                                   {u"failed"_s, u"验签失败"_s},
                                                   {u"rejected"_s, u"验签失败"_s},
                                                   {u"ambiguous"_s, u"验签无法确认"_s},
                                                   {u"pending"_s, u"等待验签"_s}};
    return lookup(labels, status, u"验签状态未知"_s);
}

QString processingLabel(const QString& status) {
    static const QHash<QString, QString> labels = {
        {u"received"_s, u"已接收"_s},          {u"pending"_s, u"待处理"_s},
        {u"processing"_s, u"处理中"_s},        {u"succeeded"_s, u"已处理"_s},
        {u"retry_wait"_s, u"等待重试"_s},      {u"dead_letter"_s, u"待人工处置"_s},
        {u"manual_review"_s, u"待人工处置"_s}, {u"failed"_s, u"处理失败"_s}};
    return lookup(labels, status, status.isEmpty() ? u"-"_s : status);
}

QString matchLabel(const QString& status) {
    static const QHash<QString, QString> labels = {
        {u"matched"_s, u"已匹配"_s},           {u"pending"_s, u"待匹配"_s},
        {u"unmatched"_s, u"未匹配"_s},         {u"mismatch"_s, u"匹配异常"_s},
        {u"manual_review"_s, u"待人工处置"_s}, {u"failed"_s, u"匹配失败"_s}};
    return lookup(labels, status, status.isEmpty() ? u"-"_s : status);
}

QString failureCategoryLabel(const QString& category) {
    // A blank category shows "-" before any lookup.
    if (category.trimmed().isEmpty())
        return u"-"_s;
    static const QHash<QString, QString> labels = {
        {u"invalid_signature"_s, u"签名校验失败"_s},
        {u"invalid_payload"_s, u"通知内容无效"_s},
        {u"account_ambiguous"_s, u"收款账户无法确认"_s},
        {u"account_mismatch"_s, u"收款账户不匹配"_s},
        {u"amount_mismatch"_s, u"金额不匹配"_s},
        {u"currency_mismatch"_s, u"币种不匹配"_s},
        {u"unmatched"_s, u"未关联支付订单"_s},
        {u"duplicate_transaction_id"_s, u"渠道交易号冲突"_s},
        {u"terminal_conflict"_s, u"订单状态冲突"_s},
        {u"consumer_conflict"_s, u"业务同步冲突"_s}};
    return lookup(labels, category, u"其它异常"_s);
}

QString paymentTimeText(const QString& text) {
    // A blank time shows "-" instead of being passed to the formatter.
    return text.trimmed().isEmpty() ? u"-"_s : core::formatShanghaiDateTime(text);
}

}  // namespace xianyue::finance::setup
