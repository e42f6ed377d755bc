/*
 * Registers the tenant payment routes under payments/tenant/ and a demo seeder. The routes cover
 * the platform catalogue, a readiness flag, create, update, disable and delete of payment channel
 * applications, and paged lists of transactions and callback events. Every create or update body
 * passes through readApplication, which validates it, rejects a duplicate merchant id, seals
 * credentials and the merchant id with the data directory's secret box, and derives the status.
 * Every response shows an application only after publicApplication has removed its sealed fields.
 * Writes need an x-idempotency-key header, but only create records the key so that a retry gets
 * the earlier result.
 */
#include "service/payments/payment_tenant_routes.h"

#include "service/collections/list_query.h"
#include "service/finance/finance_data.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/payments/secret_box.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/record_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using finance::text;

// Record-store collection names shared by the handlers, the delete guard and the seeder.
const QString kApplications = u"payment_channel_applications"_s;
const QString kTransactions = u"payment_transactions"_s;
const QString kCallbacks = u"payment_callback_events"_s;
// Prefix joined to each route path in registerPaymentTenantRoutes.
const QString kBase = u"payments/tenant/"_s;

// The demo can show an enterprise whose payment platform is not initialised yet.
bool platformReady() {
    // Only the exact value "1" turns the platform off; an unset or any other value counts as
    // ready.
    return qEnvironmentVariable("XIANYUE_PAYMENT_PLATFORM_OFF") != u"1"_s;
}

// One supported payment platform as a fixed catalogue entry.
struct Platform {
    QString code;
    QString name;
    QStringList modes;
    // When false, new orders cannot be enabled and `reason` is what callers are told instead.
    bool adapter;
    QString reason;
    // Keys a full credential set must carry; readApplication checks each for a non-empty value.
    QStringList credentialKeys;
};

const QList<Platform>& platforms() {
    // Built once as a function-local static, so the pointers platformOf returns stay valid for the
    // program's lifetime.
    static const QList<Platform> all = {
        {u"wechatpay"_s,
         u"微信支付"_s,
         {u"direct"_s, u"partner"_s},
         true,
         QString(),
         {u"api_v3_key"_s, u"merchant_private_key_pem"_s, u"merchant_certificate_pem"_s}},
        {u"alipay"_s,
         u"支付宝"_s,
         {u"direct"_s},
         true,
         QString(),
         {u"app_private_key_pem"_s, u"alipay_public_key_or_certificate"_s}},
        {u"jialianpay"_s,
         u"嘉联支付"_s,
         {u"direct"_s},
         false,
         u"嘉联支付运行 Adapter 尚在接入中，暂不能开启新订单收款。"_s,
         {u"api_key"_s, u"sign_public_certificate_pem"_s, u"sign_private_key_pem"_s}},
    };
    return all;
}

const Platform* platformOf(const QString& code) {
    for (const Platform& platform : platforms()) {
        if (platform.code == code)
            return &platform;
    }
    // An unknown code yields null; readApplication turns that into "choose a payment method", and
    // eligibilityOf into waiting_for_adapter.
    return nullptr;
}

// Keeps up to four leading and exactly four trailing characters. For example, "16501234568821"
// gives "1650****8821", a six-character "abcdef" keeps only two in front and gives "ab****cdef",
// and anything of four or fewer becomes "****". The same masked form is also compared in the
// duplicate check.
QString masked(const QString& value) {
    if (value.size() <= 4)
        return u"****"_s;
    return value.left(qMin(4, value.size() - 4)) + u"****"_s + value.right(4);
}

// Throws 503 so the listing and write handlers stop before touching storage while the platform is
// off.
void requireReady(ServiceContext&) {
    if (!platformReady())
        throw ApiError(503, u"支付平台尚未完成初始化"_s);
}

// Reports whether an application may take new orders.
QJsonObject eligibilityOf(const QJsonObject& application) {
    const Platform* platform = platformOf(text(application, u"platform_code"_s));
    // Checked before the adapter, so a disabled application reads as disabled even on a platform
    // without an adapter.
    if (text(application, u"status"_s) == u"disabled"_s)
        return {{u"status"_s, u"disabled"_s},
                {u"can_activate"_s, false},
                {u"reason"_s, u"支付接入已停用，请重新保存后再启用"_s}};
    if (!platform || !platform->adapter)
        return {{u"status"_s, u"waiting_for_adapter"_s},
                {u"can_activate"_s, false},
                {u"reason"_s, platform ? platform->reason : u"等待平台 Adapter"_s}};
    // Eligible only needs a known platform with an adapter; credentials are not looked at here.
    return {{u"status"_s, u"eligible"_s}, {u"can_activate"_s, true}};
}

// What callers see: masked identifiers, whether credentials are kept, never the sealed parts.
QJsonObject publicApplication(const QJsonObject& stored) {
    // The merchant id, credentials and digest are never copied; only the listed keys plus derived
    // fields go out.
    QJsonObject shown;
    for (const QString& key :
         {u"platform_code"_s, u"display_name"_s, u"merchant_mode"_s, u"status"_s,
          u"merchant_identity_masked"_s, u"app_id_masked"_s, u"receiving_account_masked"_s,
          u"validation_message"_s, u"created_at"_s, u"updated_at"_s})
        shown.insert(key, stored.value(key));
    shown.insert(u"integration_account_id"_s, text(stored, u"id"_s));
    // An application whose code is no longer in the catalogue shows its raw code as the name.
    shown.insert(u"platform_name"_s, platformOf(text(stored, u"platform_code"_s))
                                         ? platformOf(text(stored, u"platform_code"_s))->name
                                         : text(stored, u"platform_code"_s));
    shown.insert(u"new_order_enabled"_s, stored.value(u"new_order_enabled"_s).toBool());
    shown.insert(u"query_supported"_s, text(stored, u"platform_code"_s) != u"jialianpay"_s);
    // Partner mode counts as configured with no sealed set, because readApplication forbids
    // credentials in that mode.
    shown.insert(u"credential_configured"_s, !text(stored, u"credentials_sealed"_s).isEmpty() ||
                                                 text(stored, u"merchant_mode"_s) == u"partner"_s);
    shown.insert(u"activation_eligibility"_s, eligibilityOf(stored));
    return shown;
}

// Answers 200 even when off, so the client can show the reason and hint instead of failing.
ApiResponse configurationStatus(ServiceContext&, const ApiRequest&) {
    if (!platformReady())
        return ApiResponse::ok(
            QJsonObject{{u"enabled"_s, false},
                        {u"reason"_s, u"支付平台尚未完成初始化"_s},
                        {u"operator_hint"_s, u"请联系平台管理员完成支付平台初始化后重试"_s}});
    return ApiResponse::ok(QJsonObject{
        {u"enabled"_s, true}, {u"reason"_s, QString()}, {u"operator_hint"_s, QString()}});
}

// Eligibility here comes from the adapter flag alone, with no stored application involved.
ApiResponse listPlatforms(ServiceContext&, const ApiRequest&) {
    QJsonArray items;
    for (const Platform& p : platforms()) {
        items.append(QJsonObject{{u"platform_code"_s, p.code},
                                 {u"display_name"_s, p.name},
                                 {u"merchant_modes"_s, QJsonArray::fromStringList(p.modes)},
                                 {u"credential_schema_version"_s, u"v1"_s},
                                 {u"tenant_configuration_supported"_s, true},
                                 {u"runtime_adapter_available"_s, p.adapter},
                                 {u"activation_eligibility_status"_s,
                                  p.adapter ? u"eligible"_s : u"waiting_for_adapter"_s},
                                 {u"activation_eligibility_reason"_s, p.reason}});
    }
    return ApiResponse::ok(QJsonObject{{u"items"_s, items}});
}

// Loads every application, masks each, then slices the page in memory, unlike the transaction and
// callback lists, which page in the store.
ApiResponse listApplications(ServiceContext& ctx, const ApiRequest& request) {
    requireReady(ctx);
    const Paging paging = readPaging(request, PageStyle::Payment);
    QList<QJsonObject> rows;
    for (const QJsonObject& row : ctx.records().all(kApplications))
        rows.append(publicApplication(row));
    return ApiResponse::page(finance::sliceOf(rows, paging.page, paging.perPage),
                             PageStyle::Payment);
}

// Shared 404 lookup for the handlers that take an {id} path parameter.
QJsonObject applicationOr404(ServiceContext& ctx, const QString& id) {
    const auto found = ctx.records().find(kApplications, id);
    if (!found)
        throw ApiError::notFound(u"支付接入不存在或已被删除"_s);
    return *found;
}

// Reads a create or update body into the stored application; `existing` is empty on create.
QJsonObject readApplication(ServiceContext& ctx, const QJsonObject& body, QJsonObject stored,
                            bool creating) {
    // On create the platform and mode come from the body; on update the stored ones are kept, so
    // neither can change after creation.
    const QString platformCode =
        creating ? text(body, u"platform_code"_s) : text(stored, u"platform_code"_s);
    const Platform* platform = platformOf(platformCode);
    if (!platform)
        throw ApiError::invalid(u"请选择支付方式"_s);
    const QString name = text(body, u"display_name"_s);
    if (name.isEmpty() || name.size() > 50)
        throw ApiError::invalid(u"请填写接入名称（不超过 50 个字符）"_s);
    // A create body with no mode defaults to direct, which every catalogue platform supports.
    const QString mode = creating ? text(body, u"merchant_mode"_s).isEmpty()
                                        ? u"direct"_s
                                        : text(body, u"merchant_mode"_s)
                                  : text(stored, u"merchant_mode"_s);
    if (!platform->modes.contains(mode))
        throw ApiError::invalid(u"该支付方式不支持所选商户模式"_s);
    const bool partner = mode == u"partner"_s;
    const QJsonObject credentials = body.value(u"credentials"_s).toObject();
    // Partner mode rejects any credentials or certificate serial, so such an application never
    // gains a sealed set.
    if (partner && (!credentials.isEmpty() || body.contains(u"merchant_certificate_serial"_s)))
        throw ApiError::invalid(u"服务商特约商户模式不需要上传证书或密钥"_s);
    const QString merchantId = text(body, u"merchant_id"_s);
    // The merchant id is required on create; on update an empty one leaves the stored id, digest
    // and mask untouched.
    if (creating && merchantId.isEmpty())
        throw ApiError::invalid(u"请填写商户身份"_s);
    // Scans every application of the same platform. A match needs both the masked form and the
    // SHA-256 hex digest to agree, and the application being edited is skipped by id. On create
    // `stored` has no id, so each existing row is compared.
    if (!merchantId.isEmpty()) {
        for (const QJsonObject& other : ctx.records().all(kApplications)) {
            if (text(other, u"id"_s) != text(stored, u"id"_s) &&
                text(other, u"platform_code"_s) == platformCode &&
                text(other, u"merchant_identity_masked"_s) == masked(merchantId) &&
                text(other, u"merchant_id_digest"_s) ==
                    QString::fromLatin1(
                        QCryptographicHash::hash(merchantId.toUtf8(), QCryptographicHash::Sha256)
                            .toHex()))
                throw ApiError::conflict(u"该商户号已接入，请勿重复配置"_s);
        }
    }
    // A create in direct mode must bring a full set. An update re-seals only when credentials are
    // sent, so an empty object keeps the earlier sealed set.
    const bool wholeSetNeeded = creating && !partner;
    if (!credentials.isEmpty() || wholeSetNeeded) {
        for (const QString& key : platform->credentialKeys) {
            // For jialianpay, once the set holds api_key or sign_private_key_pem, no key in the
            // list is checked for emptiness.
            const bool jialianOptional = platformCode == u"jialianpay"_s &&
                                         (credentials.contains(u"api_key"_s) ||
                                          credentials.contains(u"sign_private_key_pem"_s));
            if (text(credentials, key).isEmpty() && !jialianOptional)
                throw ApiError::invalid(u"请提交完整的支付凭据"_s);
        }
        // The certificate serial rotates with the set and is kept sealed beside it.
        QJsonObject kept = credentials;
        if (!text(body, u"merchant_certificate_serial"_s).isEmpty())
            kept.insert(u"merchant_certificate_serial"_s,
                        text(body, u"merchant_certificate_serial"_s));
        // The whole set is sealed as one compact JSON blob, replacing any earlier one.
        stored.insert(u"credentials_sealed"_s,
                      payments::secretBoxFor(ctx.options().dataDir)
                          .seal(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
    }
    stored.insert(u"platform_code"_s, platformCode);
    stored.insert(u"display_name"_s, name);
    stored.insert(u"merchant_mode"_s, mode);
    // The sealed id, its digest and its mask are written together, which keeps the duplicate check
    // consistent with what it compares.
    if (!merchantId.isEmpty()) {
        stored.insert(u"merchant_id_sealed"_s,
                      payments::secretBoxFor(ctx.options().dataDir).seal(merchantId.toUtf8()));
        stored.insert(
            u"merchant_id_digest"_s,
            QString::fromLatin1(
                QCryptographicHash::hash(merchantId.toUtf8(), QCryptographicHash::Sha256).toHex()));
        stored.insert(u"merchant_identity_masked"_s, masked(merchantId));
    }
    const QString appId = text(body, u"app_id"_s);
    if (!appId.isEmpty())
        stored.insert(u"app_id_masked"_s, masked(appId));
    const QString terminal = text(body, u"terminal_no"_s);
    if (!terminal.isEmpty() && !appId.isEmpty())
        stored.insert(u"app_id_masked"_s, masked(appId));
    else if (!terminal.isEmpty())
        stored.insert(u"app_id_masked"_s, masked(terminal));
    // This check runs after the fields are set on the local copy, but the copy is only stored by
    // the caller, so a rejected enable persists nothing.
    const bool enable = body.value(u"enable_new_orders"_s).toBool();
    if (enable && !platform->adapter)
        throw ApiError::invalid(platform->reason);
    // Once enabled, new_order_enabled stays true through later updates even without the flag; only
    // disable clears it. An update also overwrites a disabled status.
    if (enable || stored.value(u"new_order_enabled"_s).toBool()) {
        stored.insert(u"new_order_enabled"_s, true);
        stored.insert(u"status"_s, u"active"_s);
    } else {
        stored.insert(u"new_order_enabled"_s, false);
        stored.insert(u"status"_s,
                      platform->adapter ? u"pending_validation"_s : u"waiting_adapter"_s);
    }
    // Rewritten on every save, so an earlier validation result is replaced by the pending text or
    // the platform's reason.
    stored.insert(u"validation_message"_s,
                  platform->adapter ? u"凭据已加密保存，等待首笔交易校验"_s : platform->reason);
    return stored;
}

// Maps an idempotency key to the id of the application its create produced.
const QString kIdempotency = u"payment_idempotency_keys"_s;

QString idempotencyKeyOf(const ApiRequest& request) {
    const QString key = request.header("x-idempotency-key");
    // An empty key or one longer than 128 characters is rejected before any lookup or write.
    if (key.isEmpty() || key.size() > 128)
        throw ApiError::invalid(u"缺少有效的幂等键"_s);
    return key;
}

// The application a create with this key already made, if any: a retry answers it again.
std::optional<QJsonObject> createdWith(ServiceContext& ctx, const QString& key) {
    // Only the first matching row is needed, so one row is fetched.
    const RecordQuery query{.filters = {{u"key"_s, key}}, .perPage = 1};
    const RecordPage page = ctx.records().list(kIdempotency, query);
    if (page.rows.isEmpty())
        return std::nullopt;
    // If the recorded application has since been deleted, find yields nothing and the caller runs
    // the create again.
    return ctx.records().find(kApplications, text(page.rows.first(), u"application_id"_s));
}

ApiResponse createApplication(ServiceContext& ctx, const ApiRequest& request) {
    requireReady(ctx);
    const QString key = idempotencyKeyOf(request);
    // A replay answers 201 with the earlier application and ignores the new body entirely.
    if (const auto earlier = createdWith(ctx, key))
        return ApiResponse::ok(publicApplication(*earlier), 201);
    QJsonObject stored = readApplication(ctx, request.jsonObject(), {}, true);
    // The store's returned record is kept because its id is needed for the idempotency row and the
    // response.
    stored = ctx.records().insert(kApplications, stored);
    // The key is recorded only after the insert succeeds, so a create that fails validation leaves
    // the key free for a retry.
    ctx.records().insert(kIdempotency,
                         {{u"key"_s, key}, {u"application_id"_s, text(stored, u"id"_s)}});
    return ApiResponse::ok(publicApplication(stored), 201);
}

ApiResponse updateApplication(ServiceContext& ctx, const ApiRequest& request) {
    requireReady(ctx);
    // The key is required here but not recorded, so a repeated update simply applies the body
    // again.
    idempotencyKeyOf(request);
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    stored = readApplication(ctx, request.jsonObject(), stored, false);
    stored = ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    return ApiResponse::ok(publicApplication(stored));
}

ApiResponse disableApplication(ServiceContext& ctx, const ApiRequest& request) {
    requireReady(ctx);
    idempotencyKeyOf(request);
    QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    // The record is kept with its sealed data; eligibilityOf then reports it as disabled until a
    // later update resets the status.
    stored.insert(u"status"_s, u"disabled"_s);
    stored.insert(u"new_order_enabled"_s, false);
    ctx.records().update(kApplications, text(stored, u"id"_s), stored);
    return ApiResponse::noContent();
}

ApiResponse deleteApplication(ServiceContext& ctx, const ApiRequest& request) {
    requireReady(ctx);
    idempotencyKeyOf(request);
    const QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    const QString id = text(stored, u"id"_s);
    // Only the total matters, so each collection is asked for a single row.
    const RecordQuery used{.filters = {{u"integration_account_id"_s, id}}, .perPage = 1};
    // An application referenced by any transaction or callback event cannot be removed and must be
    // disabled instead.
    if (ctx.records().list(kTransactions, used).total > 0 ||
        ctx.records().list(kCallbacks, used).total > 0)
        throw ApiError::conflict(u"该支付接入已有收款或回调记录，不能删除，请改用停用"_s);
    ctx.records().remove(kApplications, id);
    return ApiResponse::noContent();
}

ApiResponse callbackUrl(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject stored = applicationOr404(ctx, request.param(u"id"_s));
    const QString id = text(stored, u"id"_s);
    // A record without a version field counts as version 1; an id starting "3f2a9c1e" gives
    // "3f2a9c1e-v1".
    const QString version = QString::number(stored.value(u"version"_s).toInt(1));
    return ApiResponse::ok(QJsonObject{
        {u"callback_url"_s, u"https://pay.xianyue.example/api/payments/callbacks/%1/%2"_s.arg(
                                text(stored, u"platform_code"_s), id)},
        {u"status"_s, text(stored, u"status"_s) == u"disabled"_s ? u"disabled"_s : u"active"_s},
        {u"callback_url_version_id"_s, id.left(8) + u"-v"_s + version}});
}

ApiResponse listTransactions(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request, PageStyle::Payment);
    RecordQuery query;
    query.page = paging.page;
    query.perPage = paging.perPage;
    // business_no is a keyword search over that one field, while platform and status below are
    // exact filters added only when present.
    query.keyword = request.queryValue(u"business_no"_s).trimmed();
    query.keywordFields = {u"business_no"_s};
    const QString platform = request.queryValue(u"platform"_s).trimmed();
    if (!platform.isEmpty())
        query.filters.append({u"platform_code"_s, platform});
    const QString status = request.queryValue(u"status"_s).trimmed();
    if (!status.isEmpty())
        query.filters.append({u"payment_status"_s, status});
    const RecordPage page = ctx.records().list(kTransactions, query);
    QJsonArray rows;
    for (const QJsonObject& row : page.rows)
        rows.append(row);
    // Paging runs in the store, so the total comes from the store rather than from the rows
    // returned.
    return ApiResponse::page({rows, page.total, paging.page, paging.perPage}, PageStyle::Payment);
}

ApiResponse listCallbacks(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request, PageStyle::Payment);
    RecordQuery query;
    query.page = paging.page;
    query.perPage = paging.perPage;
    // No filters are read, so every callback event is paged in store order.
    const RecordPage page = ctx.records().list(kCallbacks, query);
    QJsonArray rows;
    for (const QJsonObject& row : page.rows)
        rows.append(row);
    return ApiResponse::page({rows, page.total, paging.page, paging.perPage}, PageStyle::Payment);
}

void seedPayments(SeedContext& seed) {
    // A stable id lets the seeded transactions and callbacks point at this application across
    // runs.
    const QString merchantId = SeedContext::stableId(u"payment-application:demo"_s);
    seed.records.insert(kApplications, {{u"id"_s, merchantId},
                                        {u"platform_code"_s, u"wechatpay"_s},
                                        {u"display_name"_s, u"总部微信收款"_s},
                                        {u"merchant_mode"_s, u"direct"_s},
                                        {u"merchant_identity_masked"_s, u"1650****8821"_s},
                                        {u"app_id_masked"_s, u"wx8f****21ab"_s},
                                        {u"receiving_account_masked"_s, u"6214 **** **** 3021"_s},
                                        {u"status"_s, u"active"_s},
                                        {u"new_order_enabled"_s, true},
                                        {u"credentials_sealed"_s, u"demo"_s},
                                        {u"validation_message"_s, u"最近一笔交易验签通过"_s}});
    // Statuses and currencies both cycle by the same index, so i = 2 is always a closed hkd
    // transaction.
    const QStringList statuses = {u"paid"_s,      u"pending"_s, u"closed"_s,
                                  u"succeeded"_s, u"failed"_s,  u"manual_review"_s};
    const QStringList currencies = {u"cny"_s, u"cny"_s, u"hkd"_s, u"cny"_s, u"usd"_s, u"cny"_s};
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    // Performance work seeds many more (XIANYUE_SEED_PAYMENT_TRANSACTIONS).
    bool counted = false;
    const int asked = qEnvironmentVariableIntValue("XIANYUE_SEED_PAYMENT_TRANSACTIONS", &counted);
    // A positive environment value wins; otherwise it is 36 per scale step, and a scale below 1
    // counts as 1.
    const int count = counted && asked > 0 ? asked : 36 * qMax(1, seed.scale);
    // Amounts grow by 997 fen per row (i = 2 gives 14339), and every fifth row (i = 4, 9, ...) is
    // an alipay transaction.
    for (int i = 0; i < count; ++i) {
        const QString status = statuses.at(i % statuses.size());
        // Oldest first, so the newest-first list shows the latest at the top.
        const QString created =
            timestampText(start.addSecs(qint64(i) * 30 * 86400 / qMax(1, count)));
        seed.records.insert(
            kTransactions,
            {{u"business_no"_s, u"XY%1"_s.arg(20260000 + i)},
             {u"integration_account_id"_s, merchantId},
             {u"platform_code"_s, i % 5 == 4 ? u"alipay"_s : u"wechatpay"_s},
             {u"amount_fen"_s, 12345 + 997 * i},
             {u"currency"_s, currencies.at(i % currencies.size())},
             {u"transaction_no_masked"_s, u"4200****%1"_s.arg(1000 + i)},
             {u"receiving_account_masked"_s, u"6214 **** **** 3021"_s},
             {u"payment_status"_s, status},
             {u"business_sync_status"_s,
              status == u"paid"_s || status == u"succeeded"_s ? u"succeeded"_s : u"pending"_s},
             {u"paid_at"_s, status == u"paid"_s || status == u"succeeded"_s ? created : QString()},
             {u"created_at"_s, created}});
    }
    // One callback per row of this table, each with its verification, processing, match and
    // failure values.
    const QList<std::tuple<QString, QString, QString, QString>> events = {
        {u"verified"_s, u"succeeded"_s, u"matched"_s, QString()},
        {u"failed"_s, u"dead_letter"_s, u"unmatched"_s, u"invalid_signature"_s},
        {u"verified"_s, u"retry_wait"_s, u"mismatch"_s, u"amount_mismatch"_s},
        {u"pending"_s, u"received"_s, u"pending"_s, QString()}};
    for (int i = 0; i < events.size(); ++i) {
        const auto& [verification, processing, match, failure] = events.at(i);
        seed.records.insert(kCallbacks, {{u"integration_account_id"_s, merchantId},
                                         {u"platform_code"_s, u"wechatpay"_s},
                                         {u"verification_status"_s, verification},
                                         {u"processing_status"_s, processing},
                                         {u"match_status"_s, match},
                                         {u"failure_category"_s, failure},
                                         {u"received_at"_s, timestampText(start.addDays(i + 1))}});
    }
}

}  // namespace

void registerPaymentTenantRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    // Each route is bound to the context and guarded by anyPermission, so holding any one listed
    // permission admits the caller.
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, kBase + path, bindEndpoint(ctx, endpoint),
                   {.anyPermission = permissions});
    };
    // The status and platform catalogue accept any of the three view permissions.
    const QStringList viewers = {u"payment.channel.view"_s, u"payment.transaction.view"_s,
                                 u"payment.callback.view"_s};
    const QStringList configure = {u"payment.channel.configure"_s};
    add(HttpMethod::Get, u"payment-configuration-status"_s, configurationStatus, viewers);
    add(HttpMethod::Get, u"payment-channel-platforms"_s, listPlatforms, viewers);
    add(HttpMethod::Get, u"payment-channel-applications"_s, listApplications,
        {u"payment.channel.view"_s});
    add(HttpMethod::Post, u"payment-channel-applications"_s, createApplication, configure);
    add(HttpMethod::Put, u"payment-channel-applications/{id}"_s, updateApplication, configure);
    // HTTP DELETE only disables; real removal is the POST to .../delete, which refuses
    // applications that have records.
    add(HttpMethod::Delete, u"payment-channel-applications/{id}"_s, disableApplication, configure);
    add(HttpMethod::Post, u"payment-channel-applications/{id}/delete"_s, deleteApplication,
        configure);
    add(HttpMethod::Get, u"payment-channel-applications/{id}/callback-url"_s, callbackUrl,
        {u"payment.channel.view"_s});
    add(HttpMethod::Get, u"payment-transactions"_s, listTransactions,
        {u"payment.transaction.view"_s});
    add(HttpMethod::Get, u"payment-callback-events"_s, listCallbacks, {u"payment.callback.view"_s});
}

void addPaymentTenantSeeders(SeedRegistry& seeds) {
    // Runs seedPayments under the payment-tenant-demo name.
    seeds.add(u"payment-tenant-demo"_s, 76, seedPayments);
}

}  // namespace xianyue::service
