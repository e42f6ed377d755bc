#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The merchant form's rules: which fields a platform, mode and new/edit form shows, the checks in
// their order, the body it sends and its idempotency key.
namespace xianyue::finance::setup {

// One merchant connection as the service lists it (never with credentials).
struct ChannelApplication {
    QString id;
    QString platformCode;
    QString platformName;
    QString displayName;
    QString merchantMode;
    QString status;
    bool newOrderEnabled = false;
    QString receivingAccountMasked;
    QString merchantIdentityMasked;
    QString appIdMasked;
    bool querySupported = false;
    bool credentialConfigured = false;
    QString validationMessage;
    std::optional<QJsonObject> eligibility;
    QString createdAt;
    QString updatedAt;
};

ChannelApplication channelApplicationFromJson(const QJsonObject& object);
QJsonObject toJson(const ChannelApplication& application);

struct PlatformCapability {
    QString code;
    QString displayName;
    QStringList merchantModes;
    bool runtimeAdapterAvailable = false;
    QString eligibilityReason;
};

PlatformCapability platformCapabilityFromJson(const QJsonObject& object);
QJsonObject toJson(const PlatformCapability& platform);

// The platforms offered for new merchants, in order.
QStringList offeredPlatforms();  // wechatpay, alipay, jialianpay
// Only WeChat Pay offers partner mode.
bool offersPartnerMode(const QString& platform);

enum class FieldRole { Identity, AppId, Serial, Terminal, Credential };

struct IntegrationField {
    QString key;
    QString label;
    QString placeholder;
    FieldRole role = FieldRole::Identity;
    bool required = false;
    bool secret = false;   // a password input, never shown back
    bool pemFile = false;  // loaded from a file and shown as a masked summary
};

// The identity, app, serial, terminal and credential fields of a platform and mode.
QList<IntegrationField> integrationFields(const QString& platform, const QString& mode,
                                          bool editing);

// What the user typed. Masked identifiers of an edited merchant are placeholders, so an empty
// `merchantId` or `appId` keeps the saved one.
struct IntegrationDraft {
    QString platform = QStringLiteral("wechatpay");
    QString displayName = QStringLiteral("微信支付");
    QString mode = QStringLiteral("direct");
    QString merchantId;
    QString appId;
    QString serial;
    QString terminalNo;
    QMap<QString, QString> credentials;  // non-empty ones only count
    bool enableNewOrders = false;

    bool hasAnyCredential() const;
};

// The first failing check's warning, or nothing.
std::optional<QString> integrationRefusal(const IntegrationDraft& draft, bool editing);

// The create or update body: texts only when not empty, credentials only when given (none and
// no serial in partner mode).
QJsonObject integrationBody(const IntegrationDraft& draft);

// Draft as values crossing from the form's window to the main window, and back.
QJsonObject draftToValues(const IntegrationDraft& draft);
IntegrationDraft draftFromValues(const QJsonObject& values);

// "payment-configuration-{purpose}-{uuid}": the purpose cut to 32 characters of letters,
// digits, "_" and "-" (others become "-"), the key to 128.
QString paymentIdempotencyKey(const QString& purpose);

// Whether new-order collection can be switched on: an existing merchant's eligibility says so,
// else the platform's runtime adapter is available.
bool canActivate(const std::optional<ChannelApplication>& existing,
                 const std::optional<PlatformCapability>& platform);
// The hint under the switch.
QString activationHint(const std::optional<ChannelApplication>& existing,
                       const std::optional<PlatformCapability>& platform, const QString& mode);

}  // namespace xianyue::finance::setup
