#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The rules of the WeChat sub-merchant application: statuses, the form's defaults and side
// effects, required documents, upload checks, the draft auto-save schedule, the signing QR
// address check and the payment readiness texts.
namespace xianyue::finance::setup {

inline constexpr QStringView kOnboardingSchemaVersion = u"v20260730";
inline constexpr QStringView kOnboardingConsentVersion = u"wechat-merchant-onboarding-v20260730";

QString onboardingStatusLabel(const QString& status);  // "暂无申请" when empty
// "success", "danger", "warn" or "info".
QString onboardingStatusTone(const QString& status);
// Only these accept draft saves, uploads and submission.
bool isEditableOnboardingStatus(const QString& status);

// The form's starting payload: enterprise subject, settlement 716 on a corporate account,
// offline-free scenes, the legal person as administrator.
QJsonObject defaultOnboardingPayload();
// Choosing the subject type also sets the settlement ("719"/"716") and the account type
// ("personal"/"corporate").
void applySubjectType(QJsonObject& payload, const QString& subjectType);

// A value at a dotted path ("contact_info.contact_name") and its setter.
QJsonValue valueAt(const QJsonObject& payload, const QString& path);
void setValueAt(QJsonObject& payload, const QString& path, const QJsonValue& value);

// A saved sensitive value the service withholds arrives as {"has_value": true}.
bool isWithheldValue(const QJsonValue& value);
inline QString withheldPlaceholder() {
    return QStringLiteral("已保存，留空可保持不变");
}

// A new application is only created once one of these is filled: the short name, the contact
// name, the mobile phone or the legal person's name.
bool hasApplicationKeyFields(const QJsonObject& payload);

struct RequiredMaterial {
    QString fieldPath;
    QString label;

    bool operator==(const RequiredMaterial&) const = default;
};
QList<RequiredMaterial> requiredMaterials(const QJsonObject& payload);

// The refusal of a document before upload, or nothing.
std::optional<QString> uploadRefusal(const QString& fileName, qint64 sizeBytes);
// "{n} KB" rounded up below 1 MiB, else MB with two decimals.
QString documentSizeText(qint64 sizeBytes);
QString scanStatusLabel(const QString& status);

// The draft auto-save schedule: a save 900 ms after the last change, never two at once, none for
// an existing application with nothing new, and a new application only once it has its key
// fields. Times are milliseconds of any clock the caller drives.
class DraftAutoSave {
public:
    static constexpr qint64 kDelayMs = 900;

    void markChanged(qint64 nowMs);
    // When the next save is due, if one is.
    std::optional<qint64> dueAt() const { return m_dueAt; }
    bool isDirty() const { return m_dirty; }
    bool isSaving() const { return m_saving; }
    // Whether a save starts at `nowMs`. Skipped (and not rescheduled) while another runs; that
    // one reschedules when it ends if the form changed meanwhile.
    bool shouldSave(qint64 nowMs, bool applicationExists, bool editable, bool hasKeyFields);
    void saveStarted();
    // After a save the form stays dirty if it changed during the save, and is saved again.
    void saveFinished(bool succeeded, qint64 nowMs);

private:
    std::optional<qint64> m_dueAt;
    bool m_dirty = false;
    bool m_saving = false;
    bool m_changedWhileSaving = false;
};

// Whether the service's signing QR address may be shown: https, the configured host, the path
// "/cgi-bin/showqrcode", a non-empty `ticket` and at most 4096 characters.
bool isAcceptedSigningQrAddress(const QString& address, const QString& expectedHost);

struct ReadinessText {
    QString title;
    QString text;
    QString tone;
};
// The readiness of a finished application; the service's detail replaces the default text.
ReadinessText paymentReadinessText(const QString& readiness, const QString& detail);
// Whether the page offers "已完成微信授权" for this readiness.
bool offersNativeAuthorisationConfirm(const QString& readiness);

}  // namespace xianyue::finance::setup
