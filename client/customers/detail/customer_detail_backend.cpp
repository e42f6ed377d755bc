/*
 * Performs the customer detail's service work, or forwards it from a detail window to the main
 * window. The free functions call the API and CustomerStore directly. CustomerDetailBackend uses
 * them when its context is the main window; otherwise it sends a relay request. The relay's result
 * object carries either an "error" text or the payload, and that payload is turned back into the
 * same return types. Relayed requests allow one in flight per kind through pending_, and that
 * entry is removed on every exit path while the backend still exists.
 */
#include "client/customers/detail/customer_detail_backend.h"

#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/session/request_verbs.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_relatives.h"
#include "client/customers/customer_store.h"
#include "client/customers/detail/customer_detail_rules.h"

#include <QDebug>

#include <exception>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Each association list asks for page 1 with this many rows per page, so at most 500 rows per list
// are requested.
constexpr int kAssociationRows = 500;

// Accepts a bare array, or an object whose data, items, list or relatives holds an array, checked
// in that order. Anything else gives an empty array; for example, {"items":[…]} yields the items.
QJsonArray rowsOf(const QJsonValue& data) {
    if (data.isArray())
        return data.toArray();
    const QJsonObject object = data.toObject();
    for (QStringView key : {u"data", u"items", u"list", u"relatives"}) {
        if (object.value(key).isArray())
            return object.value(key).toArray();
    }
    return {};
}

// An empty id leaves out the customer_id filter. Follow-ups use this because their path already
// names the customer.
core::RequestOptions pageQuery(const QString& customerId) {
    core::RequestOptions options;
    if (!customerId.isEmpty())
        options.query.append({u"customer_id"_s, customerId});
    options.query.append({u"page"_s, 1});
    options.query.append({u"per_page"_s, kAssociationRows});
    return options;
}

// Awaits one of the parallel reads: its value, or empty data with the failure remembered.
QCoro::Task<QJsonValue> settle(QCoro::Task<QJsonValue> task, QString what,
                               std::exception_ptr* firstFailure, int* failures) {
    // Only ApiRequestError is absorbed here. Any other exception leaves settle and aborts
    // readCustomerAssociations.
    try {
        auto value = co_await std::move(task);
        co_return value;
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << what << error.message();
        if (!*firstFailure)
            *firstFailure = std::current_exception();
        ++*failures;
    }
    co_return QJsonValue();
}

// Returns empty when there is no "error" key, which the callers treat as success. An "error" that
// is empty or not text gives the fallback, so a present error is never shown as blank.
QString relayError(const QJsonObject& result, const QString& fallback) {
    if (!result.contains(u"error"_s))
        return {};
    const QString error = json::toText(result.value(u"error"_s)).value_or(QString());
    return error.isEmpty() ? fallback : error;
}

}  // namespace

QCoro::Task<CustomerAssociations> readCustomerAssociations(core::WindowContext& context,
                                                           QString customerId,
                                                           bool withCouponRecords) {
    core::ApiClient& api = context.api();
    const QString profilePath = core::apiPath({u"customers", customerId, u"profile"});
    const QString followUpPath = core::apiPath({u"customers", customerId, u"follow-ups"});
    const QString relativesPath = core::apiPath({u"customers", customerId, u"relatives"});
    // Every read starts before the first is awaited: they run side by side.
    auto profile = api.json(profilePath);
    auto orders = api.json(u"orders"_s, pageQuery(customerId));
    auto followUps = api.json(followUpPath, pageQuery(QString()));
    auto relatives = api.json(relativesPath);
    // Held in optionals because the coupon reads are started only when they were asked for.
    std::optional<QCoro::Task<QJsonValue>> issue;
    std::optional<QCoro::Task<QJsonValue>> usage;
    if (withCouponRecords) {
        issue.emplace(api.json(u"coupon-records/issue"_s, pageQuery(customerId)));
        usage.emplace(api.json(u"coupon-records/usage"_s, pageQuery(customerId)));
    }
    std::exception_ptr firstFailure;
    int failures = 0;
    CustomerAssociations data;
    data.customerId = customerId;
    auto profileValue =
        co_await settle(std::move(profile), u"加载客户画像失败"_s, &firstFailure, &failures);
    data.profile = profileValue.toObject();
    auto orderValue =
        co_await settle(std::move(orders), u"加载客户订单失败"_s, &firstFailure, &failures);
    data.orders = rowsOf(orderValue);
    auto followUpValue =
        co_await settle(std::move(followUps), u"加载客户跟进失败"_s, &firstFailure, &failures);
    data.followUps = rowsOf(followUpValue);
    auto relativeValue =
        co_await settle(std::move(relatives), u"加载客户关系人失败"_s, &firstFailure, &failures);
    data.relatives = rowsOf(relativeValue);
    // Counts the reads that were awaited. For example, with coupon records 5 failures out of 6
    // still return data with empty parts, while 6 out of 6 rethrow the profile's failure.
    int reads = 4;
    if (issue && usage) {
        reads += 2;
        auto issueValue =
            co_await settle(std::move(*issue), u"加载发券记录失败"_s, &firstFailure, &failures);
        data.couponIssueRecords = rowsOf(issueValue);
        auto usageValue =
            co_await settle(std::move(*usage), u"加载用券记录失败"_s, &firstFailure, &failures);
        data.couponUsageRecords = rowsOf(usageValue);
    }
    if (failures == reads && firstFailure)
        std::rethrow_exception(firstFailure);
    co_return data;
}

// Dispatches on the action. Any action other than claim, assign-owner or merge is treated as a
// save of the customer's fields.
QCoro::Task<CustomerRecord> runCustomerMutation(core::WindowContext& context,
                                                CustomerMutation mutation) {
    CustomerStore& store = context.store<CustomerStore>();
    const QString id = mutation.customer.customerId;
    if (mutation.action == u"claim") {
        auto claimed = co_await store.claim(id);
        co_return claimed;
    }
    if (mutation.action == u"assign-owner") {
        auto assigned = co_await store.assign(id, mutation.ownerId);
        co_return assigned;
    }
    if (mutation.action == u"merge") {
        auto merged = co_await store.merge(id, mutation.sourceCustomerId);
        co_return merged;
    }
    QJsonObject body = customerUpdateBody(mutation.customer);
    // Customers outside the pool are updated through the store. Pool customers are written to the
    // customer-pool path and then saved into the store here.
    if (!mutation.customer.isInPool) {
        auto updated = co_await store.update(id, std::move(body));
        co_return updated;
    }
    // The store may be destroyed during the await, so the save is skipped in that case while the
    // record is still returned.
    QPointer<CustomerStore> guard(&store);
    const QString path = core::apiPath({u"customer-pool", id});
    const QJsonValue data =
        co_await context.api().json(path, core::putRequest(core::jsonBody(body)));
    CustomerRecord record = normalizeCustomer(json::toObject(data));
    // A response without a customer id does not describe the updated customer, so it is thrown as
    // an error.
    if (record.customerId.isEmpty())
        throw core::ApiRequestError(u"未找到已更新的客户资料"_s, 0);
    if (guard)
        guard->save(record);
    co_return record;
}

QCoro::Task<CustomerRecord> createCustomerFollowUp(core::WindowContext& context, QString customerId,
                                                   QJsonObject submission) {
    CustomerStore& store = context.store<CustomerStore>();
    // A customer the store does not know is treated as not in the pool.
    const std::optional<CustomerRecord> known = store.find(customerId);
    const bool inPool = known && known->isInPool;
    QPointer<core::WindowContext> window(&context);
    co_await store.followUp(customerId, submission, inPool);
    // If the window closed during the save, this throws instead of reading the record back.
    if (!window)
        throw core::ApiRequestError(u"跟进保存失败"_s, 0);
    // The record as the service now has it: count, last follow-up, next action.
    const QString path = core::apiPath({u"customers", customerId});
    const QJsonValue data = co_await window->api().json(path);
    CustomerRecord record = normalizeCustomer(json::toObject(data));
    // The window can also close during the read, in which case the record is returned unsaved.
    if (window)
        window->store<CustomerStore>().save(record);
    co_return record;
}

QCoro::Task<QJsonArray> readRelatives(core::WindowContext& context, QString customerId) {
    const QString path = core::apiPath({u"customers", customerId, u"relatives"});
    const QJsonValue data = co_await context.api().json(path);
    co_return normalizeRelatives(rowsOf(data));
}

QCoro::Task<QJsonArray> runRelativeChange(core::WindowContext& context, RelativeChange change) {
    // Every action needs a customer id, and every action except delete needs relative data.
    if (change.customerId.isEmpty() || (change.action != u"delete" && change.relative.isEmpty()))
        throw core::ApiRequestError(u"关系人操作参数不完整"_s, 0);
    QPointer<core::WindowContext> window(&context);
    // An explicit relativeId wins; otherwise it is taken from the relative's relative_id or id.
    const QString relativeId = change.relativeId.isEmpty()
                                   ? json::firstText(change.relative, {u"relative_id", u"id"})
                                   : change.relativeId;
    if (change.action == u"create") {
        const QString path = core::apiPath({u"customers", change.customerId, u"relatives"});
        co_await context.api().json(
            path, core::postRequest(core::jsonBody(relativeWriteBody(change.relative))));
    } else if (change.action == u"update" || change.action == u"delete") {
        // Update and delete address the relative by id. Update gets its own message when no id is
        // found.
        if (relativeId.isEmpty())
            throw core::ApiRequestError(
                change.action == u"update" ? u"未找到待编辑的关系人"_s : u"关系人操作参数不完整"_s,
                0);
        const QString path =
            core::apiPath({u"customers", change.customerId, u"relatives", relativeId});
        core::RequestOptions options;
        if (change.action == u"update") {
            options = core::putRequest(core::jsonBody(relativeWriteBody(change.relative)));
        } else {
            // Delete sends no body, only the method.
            options.method = "DELETE";
        }
        co_await context.api().json(path, std::move(options));
    } else {
        throw core::ApiRequestError(u"关系人操作参数不完整"_s, 0);
    }
    // When the window closed during the write, an empty list is returned instead of reading the
    // relatives again.
    if (!window)
        co_return QJsonArray();
    auto relatives = co_await readRelatives(*window, change.customerId);
    co_return relatives;
}

QCoro::Task<QJsonObject> readRecordingPlayback(core::WindowContext& context, QString customerId,
                                               QString recordingId) {
    const QString path =
        core::apiPath({u"customers", customerId, u"call-recordings", recordingId, u"playback"});
    const QJsonValue data = co_await context.api().json(path);
    co_return data.toObject();
}

// --- the detail's side

CustomerDetailBackend::CustomerDetailBackend(core::WindowContext& context, QObject* parent)
    : QObject(parent), context_(&context) {}

// True only while the context still exists and is not the main window.
bool CustomerDetailBackend::windowMode() const {
    return context_ && !context_->isMainWindow();
}

// Builds the request and result topics from one base. For example, kind "associations" and topic
// "customer:associations" give "customer:associations:request", "customer:associations:result" and
// ids prefixed "customer-associations". A second request of the same kind is refused with
// busyText.
QCoro::Task<QJsonObject> CustomerDetailBackend::relay(QString kind, QString topic,
                                                      QJsonObject payload, QString notSentText,
                                                      QString busyText) {
    if (!context_)
        throw core::ApiRequestError(u"客户详情窗口已关闭"_s, 0);
    if (pending_.contains(kind))
        throw core::ApiRequestError(busyText, 0);
    pending_.insert(kind);
    // The backend may be destroyed while the relay is awaited, so pending_ is touched only through
    // this guard.
    const QPointer<CustomerDetailBackend> self(this);
    core::RelayRequest request;
    request.requestTopic = topic + u":request"_s;
    request.resultTopic = topic + u":result"_s;
    request.requestIdPrefix = u"customer-"_s + kind;
    request.payload = std::move(payload);
    // A lost answer must not block this kind of request for good.
    request.timeLimit = timeLimit_;
    request.connectionMessage = notSentText;
    try {
        auto result = co_await core::requestFromMainWindow(*context_, std::move(request));
        if (self)
            pending_.remove(kind);
        co_return result;
    } catch (const core::RelayError& error) {
        if (self)
            pending_.remove(kind);
        // A relay that failed because the window closed becomes the detail's closed-window error.
        // Other relay errors are rethrown unchanged.
        if (error.reason() == core::RelayError::Reason::WindowClosed)
            throw core::ApiRequestError(u"客户详情窗口已关闭"_s, 0);
        throw;
    } catch (...) {
        if (self)
            pending_.remove(kind);
        throw;
    }
}

QCoro::Task<CustomerAssociations> CustomerDetailBackend::loadAssociations(QString customerId) {
    if (!windowMode()) {
        // The direct path never asks for coupon records.
        auto data = co_await readCustomerAssociations(*context_, customerId, false);
        co_return data;
    }
    const QJsonObject payload{{u"customerID"_s, customerId}};
    const QJsonObject result = co_await relay(
        u"associations"_s, u"customer:associations"_s, payload,
        u"无法加载客户关联数据，请检查桌面端连接后重试"_s, u"客户关联数据加载中，请稍后重试"_s);
    if (const QString error = relayError(result, u"客户关联数据加载失败"_s); !error.isEmpty())
        throw core::ApiRequestError(error, 0);
    // The main window's answer is read under "associations". A missing customer id is filled in
    // from the request.
    CustomerAssociations data =
        CustomerAssociations::fromJson(result.value(u"associations"_s).toObject());
    if (data.customerId.isEmpty())
        data.customerId = customerId;
    co_return data;
}

QCoro::Task<CustomerRecord> CustomerDetailBackend::mutate(CustomerMutation mutation) {
    if (!windowMode()) {
        auto record = co_await runCustomerMutation(*context_, std::move(mutation));
        co_return record;
    }
    QJsonObject payload{{u"action"_s, mutation.action},
                        {u"customer"_s, mutation.customer.toJson()}};
    // Owner and source ids are sent only when set.
    if (!mutation.ownerId.isEmpty())
        payload.insert(u"ownerID"_s, mutation.ownerId);
    if (!mutation.sourceCustomerId.isEmpty())
        payload.insert(u"sourceCustomerID"_s, mutation.sourceCustomerId);
    // Claim has its own connection text; every other action shares one.
    const QString notSent = mutation.action == u"claim"
                                ? u"无法领取客户，请检查桌面端连接后重试"_s
                                : u"无法提交客户操作，请检查桌面端连接后重试"_s;
    const QJsonObject result = co_await relay(u"mutation"_s, u"customer:mutation"_s, payload,
                                              notSent, u"客户操作处理中，请稍后重试"_s);
    if (const QString error = relayError(result, u"客户资料保存失败"_s); !error.isEmpty())
        throw core::ApiRequestError(error, 0);
    const QJsonObject customer = result.value(u"customer"_s).toObject();
    if (customer.isEmpty())
        throw core::ApiRequestError(u"未找到已更新的客户资料"_s, 0);
    co_return normalizeCustomer(customer);
}

// Repeats the relay's bookkeeping under the kind "follow-up". It builds the request itself because
// its request and result topics do not share one base.
QCoro::Task<CustomerRecord> CustomerDetailBackend::followUp(QString customerId,
                                                            QJsonObject submission) {
    if (!windowMode()) {
        auto record = co_await createCustomerFollowUp(*context_, customerId, submission);
        co_return record;
    }
    if (!context_)
        throw core::ApiRequestError(u"客户详情窗口已关闭"_s, 0);
    if (pending_.contains(u"follow-up"_s))
        throw core::ApiRequestError(u"跟进正在提交，请稍后重试"_s, 0);
    pending_.insert(u"follow-up"_s);
    const QPointer<CustomerDetailBackend> self(this);
    core::RelayRequest request;
    request.requestTopic = u"customer:follow-up:create"_s;
    request.resultTopic = u"customer:follow-up:result"_s;
    request.requestIdPrefix = u"customer-follow-up"_s;
    request.payload = {{u"customerID"_s, customerId}, {u"submission"_s, submission}};
    request.timeLimit = timeLimit_;
    request.connectionMessage = u"无法提交跟进，请检查桌面端连接后重试"_s;
    QJsonObject result;
    try {
        auto answer = co_await core::requestFromMainWindow(*context_, std::move(request));
        result = std::move(answer);
    } catch (...) {
        if (self)
            pending_.remove(u"follow-up"_s);
        throw;
    }
    if (self)
        pending_.remove(u"follow-up"_s);
    if (const QString error = relayError(result, u"跟进保存失败"_s); !error.isEmpty())
        throw core::ApiRequestError(error, 0);
    // Unlike mutate, an answer without a customer is not checked here before it is normalized.
    co_return normalizeCustomer(result.value(u"customer"_s).toObject());
}

QCoro::Task<QJsonArray> CustomerDetailBackend::changeRelative(RelativeChange change) {
    if (!windowMode()) {
        auto relatives = co_await runRelativeChange(*context_, std::move(change));
        co_return relatives;
    }
    // Every field is sent, including empty ones; the main window answers with the customer's
    // relatives under "relatives".
    const QJsonObject payload{{u"action"_s, change.action},
                              {u"customerID"_s, change.customerId},
                              {u"relative"_s, change.relative},
                              {u"relativeID"_s, change.relativeId}};
    const QJsonObject result = co_await relay(u"relative"_s, u"customer:relative:mutation"_s,
                                              payload, u"无法保存关系人，请检查桌面端连接后重试"_s,
                                              u"关系人操作处理中，请稍后重试"_s);
    if (const QString error = relayError(result, u"关系人保存失败"_s); !error.isEmpty())
        throw core::ApiRequestError(error, 0);
    co_return normalizeRelatives(result.value(u"relatives"_s).toArray());
}

QCoro::Task<QJsonObject> CustomerDetailBackend::playback(QString customerId, QString recordingId) {
    if (!windowMode()) {
        auto answer = co_await readRecordingPlayback(*context_, customerId, recordingId);
        co_return answer;
    }
    const QJsonObject payload{{u"customerID"_s, customerId}, {u"recordingID"_s, recordingId}};
    const QJsonObject result =
        co_await relay(u"recording"_s, u"customer:call-recording:playback"_s, payload,
                       u"无法获取录音，请检查桌面端连接后重试"_s, u"录音请求处理中，请稍后重试"_s);
    if (const QString error = relayError(result, u"获取录音失败"_s); !error.isEmpty())
        throw core::ApiRequestError(error, 0);
    // Returns the relayed "playback" object, or an empty object when it is missing.
    co_return result.value(u"playback"_s).toObject();
}

}  // namespace xianyue::customers
