/*
 * Issues the tenant payment API calls for the setup screens through the window context's API
 * client, every path relative to kBase. Read calls decode answers into ConfigurationStatus,
 * platform capabilities, callback addresses or row pages, accepting either a bare array or an
 * object with items. Changing calls go through change(), which sets the method, the
 * X-Idempotency-Key header and an optional JSON body, so each needs a key from the caller, such as
 * one from paymentIdempotencyKey. Only status() catches request errors, turning them into the
 * uninitialised status; every other call lets them reach the awaiting caller.
 */
#include "client/finance/setup/payment_requests.h"

#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/api/request_options.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

const QString kBase = u"payments/tenant/"_s;

// Example: id "42" with suffix "delete" gives
// "payments/tenant/payment-channel-applications/42/delete"; an empty suffix adds no trailing
// slash.
QString applicationPath(const QString& id, const QString& suffix = {}) {
    QString path = kBase + u"payment-channel-applications/"_s + id;
    if (!suffix.isEmpty())
        path += u'/' + suffix;
    return path;
}

// For a bare array toObject yields an empty object, so total falls back to the number of rows; for
// an object, total falls back the same way when absent.
PaymentRowsPage pageOf(const QJsonValue& answer) {
    PaymentRowsPage page;
    const QJsonObject object = answer.toObject();
    const QJsonArray items =
        answer.isArray() ? answer.toArray() : core::json::toArray(object.value(u"items"_s));
    for (const QJsonValue& item : items)
        page.rows.append(core::json::toObject(item));
    page.total = core::json::toInteger(object.value(u"total"_s)).value_or(page.rows.size());
    return page;
}

// Page numbers travel as query text, in the base of whatever the caller passes.
core::RequestOptions paged(int page, int pageSize) {
    core::RequestOptions options;
    options.query = {{u"page"_s, QString::number(page)},
                     {u"page_size"_s, QString::number(pageSize)}};
    return options;
}

// The idempotency header is always set; the body is attached only when given, so disable and
// delete send none.
core::RequestOptions change(const QByteArray& method, const QString& key,
                            std::optional<QJsonObject> body = std::nullopt) {
    core::RequestOptions options;
    options.method = method;
    options.headers.append({QByteArrayLiteral("X-Idempotency-Key"), key.toUtf8()});
    if (body)
        options.body = core::jsonBody(*body);
    return options;
}

}  // namespace

ConfigurationStatus uninitialisedStatus() {
    return {false, u"支付平台尚未完成初始化"_s, u"请联系平台管理员完成支付平台初始化后重试"_s};
}

// A disabled answer without a reason gets the uninitialised reason, while its operator hint is
// kept as sent, even if empty; any ApiRequestError yields the full uninitialised status instead of
// failing.
QCoro::Task<ConfigurationStatus> PaymentRequests::status() {
    try {
        const QJsonValue answer =
            co_await m_context.api().json(kBase + u"payment-configuration-status"_s);
        const QJsonObject object = answer.toObject();
        ConfigurationStatus status;
        status.enabled = core::json::toFlag(object.value(u"enabled"_s)).value_or(false);
        status.reason = core::json::firstText(object, {u"reason"});
        status.operatorHint = core::json::firstText(object, {u"operator_hint"});
        if (!status.enabled && status.reason.isEmpty())
            status.reason = uninitialisedStatus().reason;
        co_return status;
    } catch (const core::ApiRequestError&) {
        co_return uninitialisedStatus();
    }
}

// Request errors are not caught here and reach the caller.
QCoro::Task<QList<PlatformCapability>> PaymentRequests::platforms() {
    const QJsonValue answer = co_await m_context.api().json(kBase + u"payment-channel-platforms"_s);
    QList<PlatformCapability> platforms;
    const QJsonArray items = answer.isArray()
                                 ? answer.toArray()
                                 : core::json::toArray(answer.toObject().value(u"items"_s));
    for (const QJsonValue& item : items)
        platforms.append(platformCapabilityFromJson(core::json::toObject(item)));
    co_return platforms;
}

QCoro::Task<PaymentRowsPage> PaymentRequests::applications(int page, int pageSize) {
    const QJsonValue answer = co_await m_context.api().json(
        kBase + u"payment-channel-applications"_s, paged(page, pageSize));
    co_return pageOf(answer);
}

QCoro::Task<void> PaymentRequests::saveApplication(QString id, QJsonObject body,
                                                   QString idempotencyKey) {
    // An empty id means create, a POST to the collection; otherwise a PUT to that application's
    // path.
    const bool updating = !id.isEmpty();
    const core::RequestOptions options = change(updating ? "PUT" : "POST", idempotencyKey, body);
    // Named first: GCC 12 mishandles a conditional's temporary in an awaited call's arguments.
    const QString path =
        updating ? applicationPath(id) : kBase + u"payment-channel-applications"_s;
    co_await m_context.api().json(path, options);
}

// Disabling is a DELETE on the application itself, whereas deleteApplication posts to its "delete"
// sub-path.
QCoro::Task<void> PaymentRequests::disableApplication(QString id, QString idempotencyKey) {
    const core::RequestOptions options = change("DELETE", idempotencyKey);
    co_await m_context.api().json(applicationPath(id), options);
}

QCoro::Task<void> PaymentRequests::deleteApplication(QString id, QString idempotencyKey) {
    const core::RequestOptions options = change("POST", idempotencyKey);
    co_await m_context.api().json(applicationPath(id, u"delete"_s), options);
}

// Each of the three fields is empty when the answer lacks its key.
QCoro::Task<CallbackAddress> PaymentRequests::callbackAddress(QString id) {
    const QJsonValue answer = co_await m_context.api().json(applicationPath(id, u"callback-url"_s));
    const QJsonObject object = answer.toObject();
    co_return CallbackAddress{core::json::firstText(object, {u"callback_url"}),
                              core::json::firstText(object, {u"status"}),
                              core::json::firstText(object, {u"callback_url_version_id"})};
}

QCoro::Task<PaymentRowsPage> PaymentRequests::transactions(int page, int pageSize,
                                                           QString businessNo, QString platform,
                                                           QString status) {
    // Filters are appended only when non-empty; the business number is trimmed, while platform and
    // status are sent as given.
    core::RequestOptions options = paged(page, pageSize);
    if (!businessNo.trimmed().isEmpty())
        options.query.append({u"business_no"_s, businessNo.trimmed()});
    if (!platform.isEmpty())
        options.query.append({u"platform"_s, platform});
    if (!status.isEmpty())
        options.query.append({u"status"_s, status});
    const QJsonValue answer =
        co_await m_context.api().json(kBase + u"payment-transactions"_s, options);
    co_return pageOf(answer);
}

QCoro::Task<PaymentRowsPage> PaymentRequests::callbackEvents(int page, int pageSize) {
    const QJsonValue answer =
        co_await m_context.api().json(kBase + u"payment-callback-events"_s, paged(page, pageSize));
    co_return pageOf(answer);
}

}  // namespace xianyue::finance::setup
