/*
 * Turns the merchant form's state into the fields it shows, the checks it runs, the body it sends
 * and the key that goes with it, and reads the service's merchant and platform records into
 * structs and back. integrationFields decides the form for a platform, mode and new/edit state.
 * integrationRefusal checks an IntegrationDraft against the same platform and mode rules and
 * returns the first warning. integrationBody builds the request from a draft that passes.
 * draftToValues and draftFromValues flatten a draft so it can cross between windows, and
 * canActivate and activationHint decide the new-order switch from an existing merchant's
 * eligibility or else the platform capability.
 */
#include "client/finance/setup/payment_integration_rules.h"

#include "client/core/common/json_read.h"
#include "client/finance/setup/payment_labels.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

namespace json = core::json;

// Each of these helpers accepts a long and, for WeChat and Jialian, a short platform code, and
// every platform test below goes through them, so an alias added here reaches every rule in the
// file at once.
bool isWechat(const QString& platform) {
    return platform == u"wechatpay" || platform == u"wechat";
}
bool isAlipay(const QString& platform) {
    return platform == u"alipay";
}
bool isJialian(const QString& platform) {
    return platform == u"jialianpay" || platform == u"jialian";
}

// Every credential field is secret and never marked required; only `pem` varies, choosing file
// loading and a masked summary over a typed password.
IntegrationField credential(const QString& key, const QString& label, bool pem) {
    return {key, label, u"仅本次提交"_s, FieldRole::Credential, false, true, pem};
}

// The keys here must match the ones credentialSetRefusal looks up, because it finds the typed
// values in IntegrationDraft::credentials by these same keys; an unknown platform gets no
// credential fields.
QList<IntegrationField> credentialFields(const QString& platform) {
    if (isWechat(platform))
        return {credential(u"api_v3_key"_s, u"API v3 密钥"_s, false),
                credential(u"merchant_private_key_pem"_s, u"商户私钥"_s, true),
                credential(u"merchant_certificate_pem"_s, u"商户证书"_s, true)};
    if (isAlipay(platform))
        return {credential(u"app_private_key_pem"_s, u"支付宝应用私钥"_s, true),
                credential(u"alipay_public_key_or_certificate"_s, u"支付宝公钥或证书"_s, true)};
    if (isJialian(platform))
        return {credential(u"api_key"_s, u"嘉联接口密钥"_s, false),
                credential(u"sign_public_certificate_pem"_s, u"嘉联签名公钥或证书"_s, true),
                credential(u"sign_private_key_pem"_s, u"嘉联签名私钥"_s, true)};
    return {};
}

// A value made only of whitespace counts as not given.
bool given(const QMap<QString, QString>& credentials, const QString& key) {
    return !credentials.value(key).trimmed().isEmpty();
}

// The whole set of the platform, or its warning.
std::optional<QString> credentialSetRefusal(const IntegrationDraft& draft) {
    // WeChat needs all three of its keys and Alipay both of its keys, but Jialian needs only one
    // of api_key or sign_private_key_pem, and its certificate key is never checked; an unknown
    // platform passes. Example: a WeChat draft with the v3 key and private key but no certificate
    // returns the WeChat warning.
    const auto& c = draft.credentials;
    if (isWechat(draft.platform) &&
        !(given(c, u"api_v3_key"_s) && given(c, u"merchant_private_key_pem"_s) &&
          given(c, u"merchant_certificate_pem"_s)))
        return u"请完整填写微信支付的 API v3 密钥、商户私钥和商户证书"_s;
    if (isAlipay(draft.platform) &&
        !(given(c, u"app_private_key_pem"_s) && given(c, u"alipay_public_key_or_certificate"_s)))
        return u"请完整填写支付宝应用私钥和支付宝公钥或证书"_s;
    if (isJialian(draft.platform) && !given(c, u"api_key"_s) &&
        !given(c, u"sign_private_key_pem"_s))
        return u"请至少填写嘉联接口密钥或签名私钥"_s;
    return std::nullopt;
}

// Shared by the edit and create paths of integrationRefusal, both of which return it when a
// partner draft carries any credential or a serial.
const QString kPartnerRefusal = u"服务商特约商户模式不需要上传证书或密钥"_s;

}  // namespace

// firstText takes the first key found, so alternate names such as application_id,
// enable_new_orders, merchant_id_masked and terminal_no_masked fill the same fields; a missing
// display name falls back to the platform label and a missing mode to "direct".
ChannelApplication channelApplicationFromJson(const QJsonObject& object) {
    ChannelApplication application;
    application.id = json::firstText(object, {u"integration_account_id", u"application_id"});
    application.platformCode = json::firstText(object, {u"platform_code"});
    application.platformName = json::firstText(object, {u"platform_name"});
    application.displayName =
        json::firstText(object, {u"display_name"}, platformLabel(application.platformCode));
    application.merchantMode = json::firstText(object, {u"merchant_mode"}, u"direct"_s);
    application.status = json::firstText(object, {u"status"});
    // firstPresent yields the first present key; when neither exists toFlag gets a null value, and
    // whatever toFlag cannot read ends as false.
    application.newOrderEnabled =
        json::toFlag(json::firstPresent(object, {u"new_order_enabled", u"enable_new_orders"})
                         .value_or(QJsonValue()))
            .value_or(false);
    application.receivingAccountMasked = json::firstText(object, {u"receiving_account_masked"});
    application.merchantIdentityMasked =
        json::firstText(object, {u"merchant_identity_masked", u"merchant_id_masked"});
    application.appIdMasked = json::firstText(object, {u"app_id_masked", u"terminal_no_masked"});
    application.querySupported = json::toFlag(object.value(u"query_supported"_s)).value_or(false);
    application.credentialConfigured =
        json::toFlag(object.value(u"credential_configured"_s)).value_or(false);
    application.validationMessage = json::firstText(object, {u"validation_message"});
    // eligibility stays empty unless the key holds an object, which lets canActivate and
    // activationHint tell "nothing came back" apart from an answer that says no.
    if (object.value(u"activation_eligibility"_s).isObject())
        application.eligibility = object.value(u"activation_eligibility"_s).toObject();
    application.createdAt = json::firstText(object, {u"created_at"});
    application.updatedAt = json::firstText(object, {u"updated_at"});
    return application;
}

// Writes each field under the first key channelApplicationFromJson looks for, and adds
// activation_eligibility only when eligibility is set.
QJsonObject toJson(const ChannelApplication& a) {
    QJsonObject object{{u"integration_account_id"_s, a.id},
                       {u"platform_code"_s, a.platformCode},
                       {u"platform_name"_s, a.platformName},
                       {u"display_name"_s, a.displayName},
                       {u"merchant_mode"_s, a.merchantMode},
                       {u"status"_s, a.status},
                       {u"new_order_enabled"_s, a.newOrderEnabled},
                       {u"receiving_account_masked"_s, a.receivingAccountMasked},
                       {u"merchant_identity_masked"_s, a.merchantIdentityMasked},
                       {u"app_id_masked"_s, a.appIdMasked},
                       {u"query_supported"_s, a.querySupported},
                       {u"credential_configured"_s, a.credentialConfigured},
                       {u"validation_message"_s, a.validationMessage},
                       {u"created_at"_s, a.createdAt},
                       {u"updated_at"_s, a.updatedAt}};
    if (a.eligibility)
        object.insert(u"activation_eligibility"_s, *a.eligibility);
    return object;
}

// runtimeAdapterAvailable defaults to false, so a platform record without it makes canActivate
// refuse for a merchant with no eligibility.
PlatformCapability platformCapabilityFromJson(const QJsonObject& object) {
    PlatformCapability platform;
    platform.code = json::firstText(object, {u"platform_code"});
    platform.displayName = json::firstText(object, {u"display_name"}, platformLabel(platform.code));
    platform.merchantModes = json::toTextList(object.value(u"merchant_modes"_s));
    platform.runtimeAdapterAvailable =
        json::toFlag(object.value(u"runtime_adapter_available"_s)).value_or(false);
    platform.eligibilityReason = json::firstText(object, {u"activation_eligibility_reason"});
    return platform;
}

QJsonObject toJson(const PlatformCapability& p) {
    return {{u"platform_code"_s, p.code},
            {u"display_name"_s, p.displayName},
            {u"merchant_modes"_s, QJsonArray::fromStringList(p.merchantModes)},
            {u"runtime_adapter_available"_s, p.runtimeAdapterAvailable},
            {u"activation_eligibility_reason"_s, p.eligibilityReason}};
}

// The short codes "wechat" and "jialian" are accepted by the platform helpers but never offered
// here.
QStringList offeredPlatforms() {
    return {u"wechatpay"_s, u"alipay"_s, u"jialianpay"_s};
}

bool offersPartnerMode(const QString& platform) {
    return isWechat(platform);
}

QList<IntegrationField> integrationFields(const QString& platform, const QString& mode,
                                          bool editing) {
    // Partner counts only for WeChat here, so an Alipay draft with a partner mode gets the direct
    // field set; integrationRefusal and integrationBody judge partner by the mode alone.
    const bool partner = isPartnerMode(mode) && isWechat(platform);
    QList<IntegrationField> fields;
    // Required only on create, because an edit may leave the identity empty.
    IntegrationField identity{u"merchant_id"_s, u"商户身份"_s, u"请输入商户号或合作伙伴身份"_s,
                              FieldRole::Identity, !editing};
    // Jialian and direct WeChat only relabel the field; partner replaces it whole to change the
    // placeholder as well.
    if (isJialian(platform))
        identity.label = u"嘉联商户号"_s;
    else if (partner)
        identity = {u"merchant_id"_s, u"特约商户号"_s, u"请输入特约商户号"_s, FieldRole::Identity,
                    !editing};
    else if (isWechat(platform))
        identity.label = u"微信商户号"_s;
    fields.append(identity);
    // Jialian has no app field; the app ID is required only for a new direct merchant, and partner
    // mode marks it optional.
    if (!isJialian(platform)) {
        IntegrationField app{u"app_id"_s, u"微信 AppID"_s, QString(), FieldRole::AppId,
                             !editing && !partner};
        if (isAlipay(platform))
            app.label = u"支付宝应用 ID"_s;
        else if (partner)
            app.label = u"特约商户 AppID（选填）"_s;
        fields.append(app);
    }
    // The serial is offered only for direct WeChat, as a secret input required on create; when
    // editing the placeholder says an empty value keeps the saved serial.
    if (isWechat(platform) && !partner)
        fields.append({u"merchant_certificate_serial"_s, u"微信商户证书序列号"_s,
                       editing ? u"留空则保留；轮换凭据时可填写新序列号"_s : QString(),
                       FieldRole::Serial, !editing, true});
    // The terminal number is never required.
    if (isJialian(platform))
        fields.append({u"terminal_no"_s, u"嘉联终端号"_s, QString(), FieldRole::Terminal, false});
    // Partner mode shows no credential fields, matching kPartnerRefusal. Example: WeChat direct
    // yields six fields (identity, app ID, serial, three credentials), Jialian five, WeChat
    // partner two.
    if (!partner)
        fields.append(credentialFields(platform));
    return fields;
}

// Uses the same trimmed-emptiness test as given(), so a map holding only blank entries has no
// credential.
bool IntegrationDraft::hasAnyCredential() const {
    for (auto it = credentials.cbegin(); it != credentials.cend(); ++it) {
        if (!it.value().trimmed().isEmpty())
            return true;
    }
    return false;
}

// Checks run in order and the first failure wins. On edit nothing about the identity or app is
// required and credentials are checked only when some are given; on create the merchant identity
// comes first, then partner limits, the app ID, the WeChat serial and the full credential set.
std::optional<QString> integrationRefusal(const IntegrationDraft& draft, bool editing) {
    if (draft.platform.trimmed().isEmpty() || draft.displayName.trimmed().isEmpty())
        return u"请选择支付方式并填写接入名称"_s;
    const bool partner = isPartnerMode(draft.mode);
    const bool wechatDirect = isWechat(draft.platform) && !partner;
    const bool serialGiven = !draft.serial.trimmed().isEmpty();
    if (editing) {
        // Example: editing a partner merchant with only a serial filled in returns
        // kPartnerRefusal.
        if (partner && (draft.hasAnyCredential() || serialGiven))
            return kPartnerRefusal;
        // A new serial alone is refused; once any credential is given, the next check requires the
        // platform's whole set.
        if (wechatDirect && serialGiven && !draft.hasAnyCredential())
            return u"变更微信商户证书序列号时，请同时提交完整的微信凭据轮换"_s;
        if (draft.hasAnyCredential())
            return credentialSetRefusal(draft);
        return std::nullopt;
    }
    if (draft.merchantId.trimmed().isEmpty())
        return partner ? u"请填写特约商户号"_s : u"请填写商户身份"_s;
    if (partner) {
        if (draft.hasAnyCredential() || serialGiven)
            return kPartnerRefusal;
        return std::nullopt;
    }
    // Jialian skips the app ID check.
    if ((isWechat(draft.platform) || isAlipay(draft.platform)) && draft.appId.trimmed().isEmpty())
        return u"请填写应用标识"_s;
    if (wechatDirect && !serialGiven)
        return u"请填写微信商户证书序列号"_s;
    // Example: a new Alipay draft with merchant ID, app ID and only the private key returns the
    // Alipay warning.
    return credentialSetRefusal(draft);
}

// enable_new_orders is always written; partner mode leaves out the serial and every credential
// even when the draft holds them.
QJsonObject integrationBody(const IntegrationDraft& draft) {
    const bool partner = isPartnerMode(draft.mode);
    QJsonObject body;
    // Trims each text and drops it when empty, so blank fields are absent from the body rather
    // than sent as empty strings.
    const auto put = [&body](const QString& key, const QString& value) {
        if (!value.trimmed().isEmpty())
            body.insert(key, value.trimmed());
    };
    put(u"platform_code"_s, draft.platform);
    put(u"display_name"_s, draft.displayName);
    put(u"merchant_mode"_s, draft.mode);
    put(u"merchant_id"_s, draft.merchantId);
    put(u"app_id"_s, draft.appId);
    if (!partner)
        put(u"merchant_certificate_serial"_s, draft.serial);
    put(u"terminal_no"_s, draft.terminalNo);
    body.insert(u"enable_new_orders"_s, draft.enableNewOrders);
    if (!partner) {
        QJsonObject credentials;
        // Only emptiness is tested on the trimmed value; the credential itself is inserted exactly
        // as typed.
        for (auto it = draft.credentials.cbegin(); it != draft.credentials.cend(); ++it) {
            if (!it.value().trimmed().isEmpty())
                credentials.insert(it.key(), it.value());
        }
        if (!credentials.isEmpty())
            body.insert(u"credentials"_s, credentials);
    }
    return body;
}

// The module-action relay carries flat values only (texts, numbers, switches, lists), so each
// credential travels as its own text under this prefix.
constexpr QStringView kCredentialPrefix = u"credential:";

// Unlike integrationBody this writes every field, empty or not, so draftFromValues gets back the
// same draft. Example: credential api_v3_key travels as "credential:api_v3_key".
QJsonObject draftToValues(const IntegrationDraft& draft) {
    QJsonObject values{
        {u"platform_code"_s, draft.platform}, {u"display_name"_s, draft.displayName},
        {u"merchant_mode"_s, draft.mode},     {u"merchant_id"_s, draft.merchantId},
        {u"app_id"_s, draft.appId},           {u"merchant_certificate_serial"_s, draft.serial},
        {u"terminal_no"_s, draft.terminalNo}, {u"enable_new_orders"_s, draft.enableNewOrders}};
    for (auto it = draft.credentials.cbegin(); it != draft.credentials.cend(); ++it)
        values.insert(kCredentialPrefix.toString() + it.key(), it.value());
    return values;
}

// A missing key yields an empty string rather than the IntegrationDraft default, except the mode,
// which falls back to "direct"; a missing enable_new_orders reads as false.
IntegrationDraft draftFromValues(const QJsonObject& values) {
    IntegrationDraft draft;
    draft.platform = values.value(u"platform_code"_s).toString();
    draft.displayName = values.value(u"display_name"_s).toString();
    draft.mode = values.value(u"merchant_mode"_s).toString(u"direct"_s);
    draft.merchantId = values.value(u"merchant_id"_s).toString();
    draft.appId = values.value(u"app_id"_s).toString();
    draft.serial = values.value(u"merchant_certificate_serial"_s).toString();
    draft.terminalNo = values.value(u"terminal_no"_s).toString();
    // Only prefixed keys holding strings become credentials, with the prefix cut off; prefixed
    // values of other types are skipped.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.key().startsWith(kCredentialPrefix) && it.value().isString())
            draft.credentials.insert(it.key().mid(kCredentialPrefix.size()), it.value().toString());
    }
    draft.enableNewOrders = values.value(u"enable_new_orders"_s).toBool();
    return draft;
}

// Each call makes a fresh UUID, so a retried request must reuse the key it was first given.
// Example: purpose "save merchant!" becomes "save-merchant-", giving
// "payment-configuration-save-merchant--" followed by the UUID.
QString paymentIdempotencyKey(const QString& purpose) {
    static const QRegularExpression other(u"[^A-Za-z0-9_-]"_s);
    // Cutting before replacing is safe for the length because each disallowed character becomes
    // exactly one "-".
    QString cleaned = purpose.left(32);
    cleaned.replace(other, u"-"_s);
    const QString key = u"payment-configuration-"_s + cleaned + u'-' +
                        QUuid::createUuid().toString(QUuid::WithoutBraces);
    return key.left(128);
}

// An existing merchant's eligibility decides alone, even when it says no and the platform adapter
// is available.
bool canActivate(const std::optional<ChannelApplication>& existing,
                 const std::optional<PlatformCapability>& platform) {
    if (existing && existing->eligibility)
        return eligibilityAllowsActivation(*existing->eligibility);
    return platform && platform->runtimeAdapterAvailable;
}

// The order matters: an already enabled merchant gets the stop hint first; then a ready one gets
// the partner or direct text, chosen by mode; then the eligibility's reason, the platform's
// reason, and finally the adapter-unavailable default.
QString activationHint(const std::optional<ChannelApplication>& existing,
                       const std::optional<PlatformCapability>& platform, const QString& mode) {
    if (existing && existing->newOrderEnabled)
        return u"当前支付接入已启用新订单收款；如需停止，请返回列表使用“停用”操作。"_s;
    if (canActivate(existing, platform))
        return isPartnerMode(mode)
                   ? u"平台微信服务商通道已就绪，填写特约商户号后即可启用订单收款。"_s
                   : u"当前平台运行能力已就绪，可在保存后用于新订单收款。"_s;
    if (existing && existing->eligibility) {
        // "reason" is preferred over "message" when both are present.
        const QString reason = json::firstText(*existing->eligibility, {u"reason", u"message"});
        if (!reason.isEmpty())
            return reason;
    }
    if (platform && !platform->eligibilityReason.isEmpty())
        return platform->eligibilityReason;
    return u"当前支付平台 Adapter 尚未可用，暂不能开启新订单收款。"_s;
}

}  // namespace xianyue::finance::setup
