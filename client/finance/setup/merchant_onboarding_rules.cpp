/*
 * Maps application statuses to labels and tones, builds and edits the application payload through
 * dotted paths, lists the documents the payload requires, checks files before upload, schedules
 * draft auto-saves, checks the signing QR address and picks the payment readiness texts. valueAt
 * and setValueAt are the payload access used by applySubjectType, hasApplicationKeyFields and
 * requiredMaterials, so the same path strings appear in all of them. DraftAutoSave holds the only
 * state: the caller calls markChanged on each edit, polls shouldSave, and brackets each save
 * between saveStarted and saveFinished.
 */
#include "client/finance/setup/merchant_onboarding_rules.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {

QString onboardingStatusLabel(const QString& status) {
    static const QHash<QString, QString> labels = {{u"draft"_s, u"草稿待完善"_s},
                                                   {u"pending_platform_review"_s, u"平台审核中"_s},
                                                   {u"platform_rejected"_s, u"平台已驳回"_s},
                                                   {u"platform_approved"_s, u"待提交微信"_s},
                                                   {u"queued_for_wechat"_s, u"已进入微信队列"_s},
                                                   {u"submitting_wechat"_s, u"正在提交微信"_s},
                                                   {u"wechat_submit_failed"_s, u"提交微信失败"_s},
                                                   {u"wechat_submitted"_s, u"微信处理中"_s},
                                                   {u"wechat_editting"_s, u"微信要求修改"_s},
                                                   {u"wechat_auditing"_s, u"微信审核中"_s},
                                                   {u"wechat_rejected"_s, u"微信已驳回"_s},
                                                   {u"wechat_to_be_confirmed"_s, u"待账户验证"_s},
                                                   {u"wechat_to_be_signed"_s, u"待签约"_s},
                                                   {u"wechat_signing"_s, u"签约开通中"_s},
                                                   {u"wechat_finished"_s, u"进件已完成"_s},
                                                   {u"wechat_canceled"_s, u"微信已作废"_s},
                                                   {u"platform_canceled"_s, u"平台已取消"_s},
                                                   {u"wechat_unknown"_s, u"微信状态待人工处理"_s}};
    if (status.isEmpty())
        return u"暂无申请"_s;
    // An unknown status shows its raw value rather than an empty label.
    return labels.value(status, status);
}

QString onboardingStatusTone(const QString& status) {
    // The order of these tests matters. "wechat_finished" is caught before the "wechat_" rule, and
    // "wechat_rejected" or "wechat_submit_failed" become danger before the warn test. Statuses
    // without these parts, such as "draft", "platform_approved" or "platform_canceled", end as
    // info.
    if (status == u"wechat_finished")
        return u"success"_s;
    if (status.contains(u"rejected") || status.contains(u"failed") || status == u"wechat_unknown")
        return u"danger"_s;
    if (status.contains(u"pending") || status.contains(u"wechat_"))
        return u"warn"_s;
    return u"info"_s;
}

bool isEditableOnboardingStatus(const QString& status) {
    return status == u"draft" || status == u"platform_rejected" || status == u"wechat_rejected" ||
           status == u"wechat_editting" || status == u"wechat_submit_failed";
}

QJsonObject defaultOnboardingPayload() {
    // Arrays start empty and declaration_confirmed starts false, so a new form has no beneficial
    // owners, no bindings and no confirmed declaration.
    QJsonObject payload{
        {u"subject_type"_s, u"enterprise"_s},
        {u"merchant_shortname"_s, QString()},
        {u"identity_info"_s, QJsonObject{}},
        {u"ubo_info_list"_s, QJsonArray{}},
        {u"business_info"_s, QJsonObject{{u"sales_scenes_type"_s, u"ONLINE"_s}}},
        {u"app_bindings"_s, QJsonArray{}},
        {u"settlement_info"_s, QJsonObject{{u"settlement_id"_s, u"716"_s},
                                           {u"qualification_type"_s, u"休闲娱乐/旅游服务"_s}}},
        {u"bank_account_info"_s, QJsonObject{{u"bank_account_type"_s, u"corporate"_s}}},
        {u"contact_info"_s, QJsonObject{{u"contact_type"_s, u"LEGAL"_s}}},
        {u"declaration_confirmed"_s, false}};
    return payload;
}

QJsonValue valueAt(const QJsonObject& payload, const QString& path) {
    const QStringList parts = path.split(u'.');
    QJsonValue current = payload;
    // The walk returns an undefined value as soon as it meets a non-object. For example,
    // "merchant_shortname.x" stops at the string merchant_shortname.
    for (const QString& part : parts) {
        if (!current.isObject())
            return {};
        current = current.toObject().value(part);
    }
    return current;
}

namespace {

// Each level is taken out, updated and inserted back, because toObject yields a separate object. A
// missing or non-object intermediate is replaced by a new object that holds only the new path.
void setIn(QJsonObject& object, QStringList parts, const QJsonValue& value) {
    const QString head = parts.takeFirst();
    if (parts.isEmpty()) {
        object.insert(head, value);
        return;
    }
    QJsonObject child = object.value(head).toObject();
    setIn(child, parts, value);
    object.insert(head, child);
}

}  // namespace

void setValueAt(QJsonObject& payload, const QString& path, const QJsonValue& value) {
    setIn(payload, path.split(u'.'), value);
}

void applySubjectType(QJsonObject& payload, const QString& subjectType) {
    const bool individual = subjectType == u"individual_business";
    payload.insert(u"subject_type"_s, subjectType);
    // Each call rewrites the settlement id and the account type, which overwrites earlier edits to
    // those two fields. Any subject other than individual_business gets the enterprise values.
    setValueAt(payload, u"settlement_info.settlement_id"_s, individual ? u"719"_s : u"716"_s);
    setValueAt(payload, u"bank_account_info.bank_account_type"_s,
               individual ? u"personal"_s : u"corporate"_s);
}

bool isWithheldValue(const QJsonValue& value) {
    // Only an object whose has_value is true counts. A plain string, or has_value false, does not.
    return value.isObject() && value.toObject().value(u"has_value"_s).toBool();
}

bool hasApplicationKeyFields(const QJsonObject& payload) {
    for (const QString& path :
         {u"merchant_shortname"_s, u"contact_info.contact_name"_s, u"contact_info.mobile_phone"_s,
          u"identity_info.legal_person_name"_s}) {
        const QJsonValue value = valueAt(payload, path);
        // A whitespace-only string does not count, but a withheld value does. A reloaded
        // application whose only key field is withheld therefore still qualifies.
        if ((value.isString() && !value.toString().trimmed().isEmpty()) || isWithheldValue(value))
            return true;
    }
    return false;
}

QList<RequiredMaterial> requiredMaterials(const QJsonObject& payload) {
    // The three identity documents are required for every payload. Store photos and the handler's
    // documents are added only for the choices tested below.
    QList<RequiredMaterial> items = {{u"identity_info.license_copy"_s, u"营业执照"_s},
                                     {u"identity_info.id_card_copy"_s, u"身份证正面"_s},
                                     {u"identity_info.id_card_national"_s, u"身份证反面"_s}};
    const QString scenes = valueAt(payload, u"business_info.sales_scenes_type"_s).toString();
    // The default ONLINE scene adds no store photos.
    if (scenes == u"OFFLINE" || scenes == u"BOTH" || scenes == u"SALES_SCENES_STORE") {
        items.append({u"business_info.store_entrance_pic"_s, u"门店门头照"_s});
        items.append({u"business_info.indoor_pic"_s, u"门店内景照"_s});
    }
    // The default contact type LEGAL adds nothing here; only SUPER adds the two handler document
    // copies.
    if (valueAt(payload, u"contact_info.contact_type"_s).toString() == u"SUPER") {
        items.append({u"contact_info.contact_id_doc_copy"_s, u"经办人证件正面"_s});
        items.append({u"contact_info.contact_id_doc_copy_back"_s, u"经办人证件反面"_s});
    }
    return items;
}

std::optional<QString> uploadRefusal(const QString& fileName, qint64 sizeBytes) {
    // Only the file name's extension is checked, without regard to case.
    const QString lower = fileName.toLower();
    const bool pdf = lower.endsWith(u".pdf");
    const bool image = lower.endsWith(u".jpg") || lower.endsWith(u".jpeg") ||
                       lower.endsWith(u".bmp") || lower.endsWith(u".png");
    if (!pdf && !image)
        return u"仅支持 JPG、JPEG、BMP、PNG 图片或 PDF"_s;
    // The PDF limit is 7.5 MiB, which is 7864320 bytes: a file of exactly that size passes and one
    // byte more fails. The image limit is 5242880 bytes.
    if (pdf && sizeBytes > qint64(7.5 * 1024 * 1024))
        return u"PDF 文件不能超过 7.5 MB"_s;
    if (image && sizeBytes > 5 * 1024 * 1024)
        return u"图片文件不能超过 5 MB"_s;
    return std::nullopt;
}

QString documentSizeText(qint64 sizeBytes) {
    if (sizeBytes < 1024 * 1024)
        return u"%1 KB"_s.arg((sizeBytes + 1023) / 1024);
    return u"%1 MB"_s.arg(double(sizeBytes) / (1024 * 1024), 0, 'f', 2);
}

QString scanStatusLabel(const QString& status) {
    if (status == u"clean")
        return u"扫描通过"_s;
    if (status == u"pending")
        return u"等待扫描"_s;
    if (status == u"infected")
        return u"扫描异常"_s;
    // A non-empty unknown status is shown as it is.
    return status.isEmpty() ? u"未知"_s : status;
}

void DraftAutoSave::markChanged(qint64 nowMs) {
    // Each change moves the deadline to 900 ms after the latest change, so steady typing keeps
    // postponing the save. A change during a running save is also remembered so that saveFinished
    // can schedule another.
    m_dirty = true;
    if (m_saving)
        m_changedWhileSaving = true;
    m_dueAt = nowMs + kDelayMs;
}

bool DraftAutoSave::shouldSave(qint64 nowMs, bool applicationExists, bool editable,
                               bool hasKeyFields) {
    // With no deadline, or before it is reached, nothing happens and the deadline stays.
    if (!m_dueAt || nowMs < *m_dueAt)
        return false;
    // The deadline is used up here before the other checks. A refused save is not tried again
    // until the next markChanged or a saveFinished that reschedules.
    m_dueAt.reset();
    if (m_saving)
        return false;
    // An existing application saves only while its status is editable and it has unsaved changes.
    // A new one saves only once it has key fields and changes.
    if (applicationExists && (!editable || !m_dirty))
        return false;
    if (!applicationExists && (!hasKeyFields || !m_dirty))
        return false;
    return true;
}

void DraftAutoSave::saveStarted() {
    m_saving = true;
    m_changedWhileSaving = false;
    // Dirty is cleared when the save starts, so edits made during the save are tracked by
    // m_changedWhileSaving instead.
    m_dirty = false;
}

void DraftAutoSave::saveFinished(bool succeeded, qint64 nowMs) {
    m_saving = false;
    // A failed save restores dirty but sets no deadline, so it is retried only after the next
    // change. A change during the save schedules a new one 900 ms after this call.
    if (!succeeded)
        m_dirty = true;
    if (m_changedWhileSaving) {
        m_dirty = true;
        m_dueAt = nowMs + kDelayMs;
    }
    m_changedWhileSaving = false;
}

bool isAcceptedSigningQrAddress(const QString& address, const QString& expectedHost) {
    // Over-long addresses and an empty expected host are refused before any parsing.
    if (address.size() > 4096 || expectedHost.isEmpty())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    // The host is compared without regard to case, and an address carrying user info is refused
    // even when the host matches.
    if (!url.isValid() || url.scheme() != u"https" ||
        url.host().compare(expectedHost, Qt::CaseInsensitive) != 0 ||
        url.path() != u"/cgi-bin/showqrcode" || !url.userInfo().isEmpty())
        return false;
    // The ticket must be non-blank after trimming.
    return !QUrlQuery(url).queryItemValue(u"ticket"_s).trimmed().isEmpty();
}

ReadinessText paymentReadinessText(const QString& readiness, const QString& detail) {
    ReadinessText text;
    // An empty or unrecognised readiness falls through to the last branch, the in-progress text.
    if (readiness == u"native_authorization_pending")
        text = {
            u"待完成微信 Native 支付授权"_s,
            u"进件完成不等于可收款，请由商户管理员在微信支付商户平台确认服务商 Native 支付邀请。"_s,
            u"warn"_s};
    else if (readiness == u"native_authorization_confirmed")
        text = {u"已确认 Native 支付授权"_s,
                u"可在支付配置中启用收款；首次生成二维码时仍会由微信进行最终校验。"_s,
                u"success"_s};
    else if (readiness == u"native_authorization_blocked")
        text = {u"微信 Native 支付授权未生效"_s, u"微信已拒绝服务商下单，请完成授权后重新确认。"_s,
                u"danger"_s};
    else if (readiness == u"configured")
        text = {u"已自动添加至支付配置"_s, u"请完成微信 Native 支付授权并确认后，再启用收款。"_s,
                u"info"_s};
    else if (readiness == u"ready")
        text = {u"支付能力已核验"_s, u"当前商户已满足支付配置要求。"_s, u"success"_s};
    else if (readiness == u"configuration_failed")
        text = {u"支付配置自动添加未完成"_s, u"请联系平台运维检查后重试。"_s, u"danger"_s};
    else
        text = {u"正在自动添加至支付配置"_s, u"进件已完成，系统正在创建支付接入配置。"_s,
                u"info"_s};
    // A non-blank detail replaces only the body text; the title and tone still come from the
    // readiness.
    if (!detail.trimmed().isEmpty())
        text.text = detail.trimmed();
    return text;
}

bool offersNativeAuthorisationConfirm(const QString& readiness) {
    // The confirm action is offered for configured, pending and blocked; confirmed and ready do
    // not offer it.
    return readiness == u"configured" || readiness == u"native_authorization_pending" ||
           readiness == u"native_authorization_blocked";
}

}  // namespace xianyue::finance::setup
