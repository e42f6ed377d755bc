#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The labels of the payment platform's own statuses and codes; the client only maps them.
namespace xianyue::finance::setup {

struct Tag {
    QString text;
    QString tone;  // "success", "warn", "danger", "info" or empty

    bool operator==(const Tag&) const = default;
};

QString platformLabel(const QString& code);
QString merchantModeLabel(const QString& mode);
bool isPartnerMode(const QString& mode);
Tag applicationStatusTag(const QString& status);

// The activation condition of an application from its eligibility object (absent: nothing
// came back yet).
QString activationConditionText(const std::optional<QJsonObject>& eligibility);
// Whether the eligibility says the application may take new orders.
bool eligibilityAllowsActivation(const QJsonObject& eligibility);

QString paymentStatusLabel(const QString& status);
QString businessSyncLabel(const QString& status);
QString currencyLabel(const QString& currency);
// "¥123.45", "US$…", "HK$…"; another currency shows its code: "EUR 123.45".
QString transactionAmountText(qint64 amountFen, const QString& currency);

QString verificationLabel(const QString& status);
QString processingLabel(const QString& status);
QString matchLabel(const QString& status);
QString failureCategoryLabel(const QString& category);

// "YYYY-MM-DD HH:mm:ss" in Asia/Shanghai, "-" when empty.
QString paymentTimeText(const QString& text);

}  // namespace xianyue::finance::setup
