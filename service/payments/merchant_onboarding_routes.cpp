/*
 * Runs a simulated WeChat merchant onboarding for the tenant, keeping applications, uploaded
 * files, events, access tickets and an audit of sensitive access in the record store. Sensitive
 * payload fields are sealed with the data directory's SecretBox and blanked in the stored payload,
 * and publicApplication shows them only as has_value markers. An application moves from draft
 * through platform review and WeChat audit to signing and completion, and current() moves it on by
 * at most one step per read once enough time has passed. File previews need a short-lived ticket,
 * which the sensitive-access route issues after a password check.
 */
#include "service/payments/merchant_onboarding_routes.h"

#include "service/auth/password_hasher.h"
#include "service/auth/user_store.h"
#include "service/finance/finance_data.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/payments/secret_box.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/record_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using finance::text;

// Record store collections: applications, their files, the event log, preview tickets and the
// audit of sensitive access.
const QString kApplications = u"wechat_merchant_applications"_s;
const QString kFiles = u"wechat_merchant_files"_s;
const QString kEvents = u"wechat_merchant_events"_s;
const QString kTickets = u"wechat_merchant_access_tickets"_s;
const QString kAudit = u"wechat_merchant_sensitive_audit"_s;
const QString kBase = u"payments/tenant/wechat-merchant-applications"_s;
// Viewing needs view or apply, changes need apply, and the sensitive routes accept apply or
// sensitive.view.
const QStringList kViewers = {u"payment.merchant.view"_s, u"payment.merchant.apply"_s};
const QStringList kAppliers = {u"payment.merchant.apply"_s};
const QStringList kSensitiveViewers = {u"payment.merchant.apply"_s,
                                       u"payment.merchant.sensitive.view"_s};
// Values the service keeps sealed and answers only as {"has_value": true}.
const QStringList kSensitivePaths = {u"identity_info.legal_person_id_number"_s,
                                     u"identity_info.id_card_address"_s,
                                     u"bank_account_info.account_number"_s,
                                     u"contact_info.contact_id_number"_s,
                                     u"contact_info.mobile_phone"_s,
                                     u"contact_info.contact_email"_s};
// The simulated scanner's verdict shows 3 s after upload, each review step takes 5 s, and a
// preview ticket lasts 5 minutes.
constexpr qint64 kScanDelayMs = 3'000;
constexpr qint64 kDemoStepMs = 5'000;
constexpr qint64 kTicketLifetimeMs = 5 * 60'000;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The host of the provider's QR service the signing address points at.
QString qrHost() {
    // An empty or unset variable falls back to the loopback address.
    const QString configured = qEnvironmentVariable("XIANYUE_WECHAT_QR_HOST");
    return configured.isEmpty() ? u"127.0.0.1"_s : configured;
}

// Follows a dotted path; a missing level yields an undefined value, since toObject of a non-object
// is empty.
QJsonValue valueAt(const QJsonObject& object, const QString& path) {
    QJsonValue current = object;
    for (const QString& part : path.split(u'.'))
        current = current.toObject().value(part);
    return current;
}

// Writes value at the path, creating or replacing intermediate objects. QJsonObject is a value
// type, so each level is copied, changed and inserted back into its parent; a non-object on the
// way is replaced by an object.
void setAt(QJsonObject& object, QStringList parts, const QJsonValue& value) {
    const QString head = parts.takeFirst();
    if (parts.isEmpty()) {
        object.insert(head, value);
        return;
    }
    QJsonObject child = object.value(head).toObject();
    setAt(child, parts, value);
    object.insert(head, child);
}

// The states in which the applicant may edit, upload or delete files, and submit; the status
// spellings must match the stored ones exactly.
bool isEditable(const QString& status) {
    return status == u"draft"_s || status == u"platform_rejected"_s ||
           status == u"wechat_rejected"_s || status == u"wechat_editting"_s ||
           status == u"wechat_submit_failed"_s;
}

void addEvent(ServiceContext& ctx, const QString& applicationId, const QString& type) {
    ctx.records().insert(kEvents, {{u"application_id"_s, applicationId},
                                   {u"event_type"_s, type},
                                   {u"occurred_at"_s, nowText()}});
}

// Takes whichever application the record store lists first.
std::optional<QJsonObject> currentApplication(ServiceContext& ctx) {
    const RecordPage page = ctx.records().list(kApplications, RecordQuery{.perPage = 1});
    if (page.rows.isEmpty())
        return std::nullopt;
    return page.rows.first();
}

QJsonObject applicationOr404(ServiceContext& ctx, const QString& id) {
    const auto found = ctx.records().find(kApplications, id);
    if (!found)
        throw ApiError::notFound(u"微信商户申请不存在"_s);
    return *found;
}

// The demo platform and WeChat: each step a few seconds after the one before.
QJsonObject advanced(ServiceContext& ctx, QJsonObject application) {
    // Each call moves at most one step and restarts status_since_ms at the move, so a status
    // changes only when current() reads it. Example: an application submitted at t and first read
    // at t+12 s becomes platform_approved only; the next move needs a read at t+17 s or later.
    static const QStringList steps = {u"pending_platform_review"_s, u"platform_approved"_s,
                                      u"wechat_auditing"_s, u"wechat_to_be_signed"_s};
    const QString status = text(application, u"status"_s);
    const qint64 since = application.value(u"status_since_ms"_s).toInteger();
    const int at = int(steps.indexOf(status));
    QString next;
    // The listed steps advance 5 s after entering their status. wechat_to_be_signed, last in the
    // list, finishes only 5 s after sensitiveAccess first recorded signing_viewed_ms.
    if (at >= 0 && at + 1 < steps.size() && nowMs() - since >= kDemoStepMs)
        next = steps.at(at + 1);
    else if (status == u"wechat_to_be_signed"_s &&
             application.value(u"signing_viewed_ms"_s).toInteger() > 0 &&
             nowMs() - application.value(u"signing_viewed_ms"_s).toInteger() >= kDemoStepMs)
        next = u"wechat_finished"_s;
    if (next.isEmpty())
        return application;
    application.insert(u"status"_s, next);
    application.insert(u"status_since_ms"_s, nowMs());
    // Entering the WeChat audit attaches a remote case keyed by the application number, with ids
    // derived from the current time.
    if (next == u"wechat_auditing"_s)
        application.insert(u"remote_case"_s,
                           QJsonObject{{u"business_code"_s, text(application, u"application_no"_s)},
                                       {u"applyment_id"_s, u"2000002%1"_s.arg(nowMs() % 100000000)},
                                       {u"last_queried_at"_s, nowText()},
                                       {u"next_query_at"_s,
                                        timestampText(QDateTime::currentDateTime().addSecs(300))}});
    // Completion copies the merchant's public names from the stored payload into merchant_profile;
    // no sealed field is among them.
    if (next == u"wechat_finished"_s) {
        const QJsonObject payload =
            application.value(u"revision"_s).toObject().value(u"payload"_s).toObject();
        application.insert(u"sub_merchant"_s,
                           QJsonObject{{u"sub_mchid"_s, u"16%1"_s.arg(nowMs() % 100000000)},
                                       {u"wechat_finished_at"_s, nowText()},
                                       {u"payment_readiness"_s, u"configured"_s}});
        application.insert(
            u"merchant_profile"_s,
            QJsonObject{{u"merchant_name"_s, valueAt(payload, u"identity_info.merchant_name"_s)},
                        {u"merchant_shortname"_s, valueAt(payload, u"merchant_shortname"_s)},
                        {u"subject_type"_s, valueAt(payload, u"subject_type"_s)},
                        {u"store_name"_s, valueAt(payload, u"business_info.store_name"_s)}});
    }
    // Persists the moved application and logs the new status as its event type.
    const QJsonObject stored =
        ctx.records().update(kApplications, text(application, u"id"_s), application);
    addEvent(ctx, text(stored, u"id"_s), next);
    return stored;
}

// An upload reads as pending for its first 3 s, then as clean or infected according to the marker
// flag set at upload.
QString scanStatusOf(const QJsonObject& file) {
    if (file.value(u"infected"_s).toBool())
        return nowMs() - file.value(u"uploaded_ms"_s).toInteger() >= kScanDelayMs ? u"infected"_s
                                                                                  : u"pending"_s;
    return nowMs() - file.value(u"uploaded_ms"_s).toInteger() >= kScanDelayMs ? u"clean"_s
                                                                              : u"pending"_s;
}

// At most 500 files per application are listed.
QJsonArray filesOf(ServiceContext& ctx, const QString& applicationId) {
    QJsonArray files;
    const RecordQuery query{.filters = {{u"application_id"_s, applicationId}}, .perPage = 500};
    for (const QJsonObject& file : ctx.records().list(kFiles, query).rows)
        files.append(QJsonObject{{u"id"_s, text(file, u"id"_s)},
                                 {u"field_path"_s, text(file, u"field_path"_s)},
                                 {u"file_name"_s, text(file, u"file_name"_s)},
                                 {u"size_bytes"_s, file.value(u"size_bytes"_s)},
                                 {u"scan_status"_s, scanStatusOf(file)}});
    return files;
}

// What callers see: sensitive values withheld, the stored version, the documents.
QJsonObject publicApplication(ServiceContext& ctx, const QJsonObject& stored,
                              bool withSigning = false) {
    // Internal timing fields, the sealed values and the sign ticket are never sent.
    QJsonObject shown = stored;
    for (const QString& key :
         {u"sealed_values"_s, u"status_since_ms"_s, u"signing_viewed_ms"_s, u"sign_ticket"_s})
        shown.remove(key);
    QJsonObject revision = stored.value(u"revision"_s).toObject();
    QJsonObject payload = revision.value(u"payload"_s).toObject();
    const QJsonObject sealed = stored.value(u"sealed_values"_s).toObject();
    // Only paths with a sealed value get the has_value marker; the others keep the empty string
    // that sealPayload left.
    for (const QString& path : kSensitivePaths) {
        if (sealed.contains(path))
            setAt(payload, path.split(u'.'), QJsonObject{{u"has_value"_s, true}});
    }
    revision.insert(u"payload"_s, payload);
    revision.insert(u"files"_s, filesOf(ctx, text(stored, u"id"_s)));
    shown.insert(u"revision"_s, revision);
    // The file list appears twice, inside revision and at the top level.
    shown.insert(u"files"_s, revision.value(u"files"_s));
    // Only sensitiveAccess asks for signing, so the sign link with its ticket is shown only after
    // a password check.
    if (withSigning && text(stored, u"status"_s) == u"wechat_to_be_signed"_s)
        shown.insert(u"signing"_s,
                     QJsonObject{{u"sign_url"_s, u"https://%1/cgi-bin/showqrcode?ticket=%2"_s.arg(
                                                     qrHost(), text(stored, u"sign_ticket"_s))}});
    return shown;
}

// Keeps sensitive values sealed apart from the payload; an empty or withheld value keeps the
// one saved before.
QJsonObject sealPayload(ServiceContext& ctx, QJsonObject payload, QJsonObject& sealed) {
    const payments::SecretBox& box = payments::secretBoxFor(ctx.options().dataDir);
    for (const QString& path : kSensitivePaths) {
        const QJsonValue value = valueAt(payload, path);
        // Values are trimmed before sealing; an empty, blank or non-string value leaves the
        // earlier sealed entry in place. Example: an account number of '  x ' is sealed as 'x' and
        // the payload keeps ''.
        if (value.isString() && !value.toString().trimmed().isEmpty())
            sealed.insert(path, box.seal(value.toString().trimmed().toUtf8()));
        // Blanking creates the path if the client omitted it, so the stored payload holds each
        // sensitive path as an empty string.
        setAt(payload, path.split(u'.'), QString());
    }
    return payload;
}

// With no application yet, the answer is an empty object with 200; otherwise the read may first
// move the application a step.
ApiResponse current(ServiceContext& ctx, const ApiRequest&) {
    const auto application = currentApplication(ctx);
    if (!application)
        return ApiResponse::ok(QJsonObject{});
    return ApiResponse::ok(publicApplication(ctx, advanced(ctx, *application)));
}

void requireVersion(const QJsonObject& stored, const ApiRequest& request, const QJsonObject& body) {
    const QString ifMatch = request.header("if-match");
    // The If-Match header wins over the body's version, and a missing or non-numeric value reads
    // as 0. Example: If-Match 3 against a stored version of 4 is a conflict.
    const int given = ifMatch.isEmpty() ? body.value(u"version"_s).toInt() : ifMatch.toInt();
    if (given != stored.value(u"version"_s).toInt())
        throw ApiError::conflict(u"资料已被其他操作更新，请刷新后确认再保存。"_s);
}

ApiResponse createDraft(ServiceContext& ctx, const ApiRequest& request) {
    // One application at a time: a new draft is refused unless the current one has been canceled
    // by the platform.
    if (const auto existing = currentApplication(ctx);
        existing && text(*existing, u"status"_s) != u"platform_canceled"_s)
        throw ApiError::conflict(u"已存在微信商户申请，请刷新后继续编辑"_s);
    const QJsonObject body = request.jsonObject();
    QJsonObject sealed;
    const QJsonObject payload = sealPayload(ctx, body.value(u"payload"_s).toObject(), sealed);
    // application_no is WXM, today's date and a random number from 1000 to 9998.
    QJsonObject application{
        {u"application_no"_s, u"WXM%1%2"_s.arg(QDate::currentDate().toString(u"yyyyMMdd"_s))
                                  .arg(QRandomGenerator::global()->bounded(1000, 9999))},
        {u"status"_s, u"draft"_s},
        {u"schema_version"_s, text(body, u"schema_version"_s)},
        {u"consent_version"_s, text(body, u"consent_version"_s)},
        {u"sealed_values"_s, sealed},
        {u"revision"_s, QJsonObject{{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {u"payload"_s, payload}}}};
    const QJsonObject stored = ctx.records().insert(kApplications, application);
    addEvent(ctx, text(stored, u"id"_s), u"draft_created"_s);
    return ApiResponse::ok(publicApplication(ctx, stored), 201);
}

ApiResponse updateDraft(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    if (!isEditable(text(stored, u"status"_s)))
        throw ApiError::conflict(u"当前状态不能修改资料"_s);
    const QJsonObject body = request.jsonObject();
    requireVersion(stored, request, body);
    // Starting from the stored sealed values keeps any secrets that this save leaves blank or
    // omits.
    QJsonObject sealed = stored.value(u"sealed_values"_s).toObject();
    const QJsonObject payload = sealPayload(ctx, body.value(u"payload"_s).toObject(), sealed);
    QJsonObject revision = stored.value(u"revision"_s).toObject();
    revision.insert(u"payload"_s, payload);
    stored.insert(u"revision"_s, revision);
    stored.insert(u"sealed_values"_s, sealed);
    // An empty consent_version keeps the stored one; schema_version is set only at creation.
    if (!text(body, u"consent_version"_s).isEmpty())
        stored.insert(u"consent_version"_s, text(body, u"consent_version"_s));
    stored = ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    return ApiResponse::ok(publicApplication(ctx, stored));
}

ApiResponse submitReview(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    if (!isEditable(text(stored, u"status"_s)))
        throw ApiError::conflict(u"当前状态不能提交平台审核"_s);
    requireVersion(stored, request, request.jsonObject());
    // Every file must have passed the scan, so a submit within 3 s of an upload fails.
    for (const QJsonValue& file : filesOf(ctx, text(stored, u"id"_s))) {
        if (file.toObject().value(u"scan_status"_s).toString() != u"clean"_s)
            throw ApiError::invalid(u"存在未通过扫描的材料，不能提交审核"_s);
    }
    stored.insert(u"status"_s, u"pending_platform_review"_s);
    stored.insert(u"status_since_ms"_s, nowMs());
    // The sign ticket is created here and shown later in the signing link.
    stored.insert(u"sign_ticket"_s, QUuid::createUuid().toString(QUuid::Id128));
    stored = ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    addEvent(ctx, text(stored, u"id"_s), u"submitted_for_review"_s);
    return ApiResponse::ok(publicApplication(ctx, stored));
}

ApiResponse withdraw(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    if (text(stored, u"status"_s) != u"pending_platform_review"_s)
        throw ApiError::conflict(u"仅平台审核中的申请可以撤回"_s);
    // Only pending_platform_review can return to draft; once the platform has approved, the
    // application can no longer be withdrawn.
    stored.insert(u"status"_s, u"draft"_s);
    stored = ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    addEvent(ctx, text(stored, u"id"_s), u"review_withdrawn"_s);
    return ApiResponse::ok(publicApplication(ctx, stored));
}

// Marks native payment authorization on the finished sub-merchant and answers 204 with no body.
ApiResponse confirmNative(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    if (text(stored, u"status"_s) != u"wechat_finished"_s)
        throw ApiError::conflict(u"进件尚未完成"_s);
    QJsonObject sub = stored.value(u"sub_merchant"_s).toObject();
    sub.insert(u"payment_readiness"_s, u"native_authorization_confirmed"_s);
    stored.insert(u"sub_merchant"_s, sub);
    ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    addEvent(ctx, text(stored, u"id"_s), u"native_authorization_confirmed"_s);
    return ApiResponse::noContent();
}

// Resolves the id first, so an unknown application is a 404; at most 200 events are listed.
ApiResponse events(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = text(applicationOr404(ctx, request.param(u"id"_s)), u"id"_s);
    QJsonArray list;
    const RecordQuery query{.filters = {{u"application_id"_s, id}}, .perPage = 200};
    for (const QJsonObject& event : ctx.records().list(kEvents, query).rows)
        list.append(QJsonObject{{u"event_type"_s, text(event, u"event_type"_s)},
                                {u"occurred_at"_s, text(event, u"occurred_at"_s)}});
    return ApiResponse::ok(list);
}

ApiResponse sensitiveAccess(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    const QJsonObject body = request.jsonObject();
    const QString password = body.value(u"password"_s).toString();
    const QString reason = text(body, u"reason"_s);
    if (password.isEmpty() || reason.isEmpty())
        throw ApiError::invalid(u"请填写登录密码和访问原因"_s);
    const Caller& caller = request.signedIn();
    const auto user = ctx.users().findById(caller.userId);
    // The password is checked against the signed-in user's own hash; an unknown user fails the
    // same way as a wrong password.
    if (!user || !ctx.hasher().verify(user->passwordHash, password))
        throw ApiError(403, u"登录密码不正确"_s);
    const QString purpose = text(body, u"purpose"_s);
    const QString fileId = text(body, u"file_id"_s);
    // The audit row is written before the ticket, so every issued ticket has an audit entry.
    ctx.records().insert(kAudit, {{u"application_id"_s, text(stored, u"id"_s)},
                                  {u"user_id"_s, caller.userId},
                                  {u"reason"_s, reason},
                                  {u"purpose"_s, purpose},
                                  {u"file_id"_s, fileId},
                                  {u"accessed_at"_s, nowText()}});
    // Two random 128-bit UUIDs in hex make a 64-character ticket.
    const QString ticket =
        QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
    // The ticket binds the caller, the application and the file id, which is empty when none was
    // given.
    ctx.records().insert(kTickets, {{u"ticket"_s, ticket},
                                    {u"user_id"_s, caller.userId},
                                    {u"application_id"_s, text(stored, u"id"_s)},
                                    {u"file_id"_s, fileId},
                                    {u"expires_ms"_s, nowMs() + kTicketLifetimeMs}});
    // A request without a purpose on an application awaiting signature counts as opening the
    // signing page. Only the first such request is recorded, and it starts the 5 s wait in
    // advanced.
    if (purpose.isEmpty() && text(stored, u"status"_s) == u"wechat_to_be_signed"_s &&
        stored.value(u"signing_viewed_ms"_s).toInteger() == 0) {
        stored.insert(u"signing_viewed_ms"_s, nowMs());
        stored = ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    }
    return ApiResponse::ok(QJsonObject{{u"ticket"_s, ticket},
                                       {u"application"_s, publicApplication(ctx, stored, true)}});
}

ApiResponse uploadFile(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    if (!isEditable(text(stored, u"status"_s)))
        throw ApiError::conflict(u"当前状态不能上传材料"_s);
    const MultipartForm form = request.multipart();
    // The version comes from the form field, but an If-Match header still takes precedence.
    QJsonObject versionBody{{u"version"_s, form.field(u"version"_s).toInt()}};
    requireVersion(stored, request, versionBody);
    const MultipartPart* file = form.part(u"file"_s);
    const QString fieldPath = form.field(u"field_path"_s);
    if (!file || !file->isFile() || fieldPath.isEmpty())
        throw ApiError::invalid(u"请选择要上传的材料"_s);
    // The type is judged by the file name's extension only, case-insensitively; the stored content
    // type is the one the client sent.
    const QString lower = file->fileName.toLower();
    const bool pdf = lower.endsWith(u".pdf"_s);
    const bool image = lower.endsWith(u".jpg"_s) || lower.endsWith(u".jpeg"_s) ||
                       lower.endsWith(u".bmp"_s) || lower.endsWith(u".png"_s);
    if (!pdf && !image)
        throw ApiError::invalid(u"仅支持 JPG、JPEG、BMP、PNG 图片或 PDF"_s);
    // The limits are 7,864,320 bytes for PDF and 5,242,880 for images; a file of exactly the limit
    // passes.
    if (file->data.size() > (pdf ? qint64(7.5 * 1024 * 1024) : qint64(5 * 1024 * 1024)))
        throw ApiError::payloadTooLarge(pdf ? u"PDF 文件不能超过 7.5 MB"_s
                                            : u"图片文件不能超过 5 MB"_s);
    // One document per item: a new upload replaces the one before.
    const RecordQuery same{
        .filters = {{u"application_id"_s, text(stored, u"id"_s)}, {u"field_path"_s, fieldPath}},
        .perPage = 50};
    // Removal happens before the insert and covers up to 50 earlier files for the same field path.
    for (const QJsonObject& old : ctx.records().list(kFiles, same).rows)
        ctx.records().remove(kFiles, text(old, u"id"_s));
    ctx.records().insert(
        kFiles,
        {{u"application_id"_s, text(stored, u"id"_s)},
         {u"field_path"_s, fieldPath},
         {u"file_name"_s, file->fileName},
         {u"content_type"_s, QString::fromLatin1(file->contentType)},
         {u"size_bytes"_s, qint64(file->data.size())},
         {u"uploaded_ms"_s, nowMs()},
         // The test marker of the scanner.
         {u"infected"_s, file->data.contains("EICAR-STANDARD-ANTIVIRUS-TEST-FILE")},
         {u"content_sealed"_s, payments::secretBoxFor(ctx.options().dataDir).seal(file->data)}});
    // The application is written back unchanged after the file change, and the answer lists the
    // files as they now stand.
    stored = ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    return ApiResponse::ok(publicApplication(ctx, stored));
}

ApiResponse deleteFile(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    if (!isEditable(text(stored, u"status"_s)))
        throw ApiError::conflict(u"当前状态不能删除材料"_s);
    // The body version is the stored one, so only an If-Match header can make this check fail.
    requireVersion(stored, request, QJsonObject{{u"version"_s, stored.value(u"version"_s)}});
    // A file that belongs to another application is answered as not found.
    const auto file = ctx.records().find(kFiles, request.param(u"file_id"_s));
    if (!file || text(*file, u"application_id"_s) != text(stored, u"id"_s))
        throw ApiError::notFound(u"材料不存在"_s);
    ctx.records().remove(kFiles, text(*file, u"id"_s));
    stored = ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    return ApiResponse::ok(publicApplication(ctx, stored));
}

ApiResponse previewFile(ServiceContext& ctx, const ApiRequest& request) {
    const QString ticket = request.header("x-sensitive-access-ticket");
    const RecordQuery query{.filters = {{u"ticket"_s, ticket}}, .perPage = 1};
    // An empty header never queries the store and fails like an unknown ticket.
    const RecordPage found = ticket.isEmpty() ? RecordPage{} : ctx.records().list(kTickets, query);
    if (found.rows.isEmpty())
        throw ApiError(403, u"敏感访问授权无效或已过期"_s);
    const QJsonObject granted = found.rows.first();
    const QString fileId = request.param(u"file_id"_s);
    // Every mismatch gives the same 403 as a missing ticket, and a ticket expiring exactly now
    // still passes. The ticket is not removed here, so it serves repeated previews until it
    // expires.
    if (granted.value(u"expires_ms"_s).toInteger() < nowMs() ||
        text(granted, u"user_id"_s) != request.signedIn().userId ||
        text(granted, u"application_id"_s) != request.param(u"id"_s) ||
        text(granted, u"file_id"_s) != fileId)
        throw ApiError(403, u"敏感访问授权无效或已过期"_s);
    const auto file = ctx.records().find(kFiles, fileId);
    if (!file || text(*file, u"application_id"_s) != request.param(u"id"_s))
        throw ApiError::notFound(u"材料不存在"_s);
    const QByteArray content =
        payments::secretBoxFor(ctx.options().dataDir).unseal(text(*file, u"content_sealed"_s));
    // The unsealed content is returned with the client's original content type and file name.
    return ApiResponse::file(text(*file, u"content_type"_s).toUtf8(), content,
                             text(*file, u"file_name"_s), true);
}

}  // namespace

// Every route sits under kBase and needs any one permission from its list.
void registerMerchantOnboardingRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, kBase + path, bindEndpoint(ctx, endpoint),
                   {.anyPermission = permissions});
    };
    add(HttpMethod::Get, u"/current"_s, current, kViewers);
    add(HttpMethod::Post, QString(), createDraft, kAppliers);
    add(HttpMethod::Put, u"/{id}/draft"_s, updateDraft, kAppliers);
    add(HttpMethod::Post, u"/{id}/submit-review"_s, submitReview, kAppliers);
    add(HttpMethod::Post, u"/{id}/withdraw"_s, withdraw, kAppliers);
    add(HttpMethod::Post, u"/{id}/native-payment-authorization/confirm"_s, confirmNative,
        kAppliers);
    add(HttpMethod::Get, u"/{id}/events"_s, events, kViewers);
    add(HttpMethod::Post, u"/{id}/sensitive-access"_s, sensitiveAccess, kSensitiveViewers);
    add(HttpMethod::Post, u"/{id}/files"_s, uploadFile, kAppliers);
    add(HttpMethod::Delete, u"/{id}/files/{file_id}"_s, deleteFile, kAppliers);
    add(HttpMethod::Get, u"/{id}/files/{file_id}/preview"_s, previewFile, kSensitiveViewers);
}

}  // namespace xianyue::service
