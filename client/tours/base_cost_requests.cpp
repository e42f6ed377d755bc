/*
 * Maps each base-cost action to a service request and sends it either straight through the
 * window's API client or through the main window's relay. requestOf turns an action and its
 * payload into a path under the pools endpoint plus a method and a query or JSON body, and throws
 * before anything is sent when an identifier or body is missing. DirectGateway awaits
 * callBaseCostEndpoint itself. BridgeGateway wraps action and payload in a relay request; on the
 * main window answerBaseCostRequest checks the user's permission for the action, calls the same
 * endpoint and folds the outcome into a success/message/status/data object, which BridgeGateway
 * turns back into data or an ApiRequestError.
 */
#include "client/tours/base_cost_requests.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/api/request_options.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace xianyue::tours {
namespace {

// Both the sending gateway and registerBaseCostRelay use these two topics, so the pair has to stay
// the same on both sides.
const QString kRequestTopic = u"product-base-cost:request"_s;
const QString kResultTopic = u"product-base-cost:result"_s;
// Fallback text for any failure whose own message is blank, and the error for an action requestOf
// does not know.
const QString kDefaultFailure = u"线路基础成本操作失败"_s;
const QString kPools = u"product-base-cost-pools"_s;

// Status 0 marks a check that failed locally, before any request, as opposed to a status the
// service answered.
[[noreturn]] void missing(const QString& what) {
    throw core::ApiRequestError(u"缺少"_s + what, 0);
}

// Accepts a string or a number; a whole number such as poolID 42 becomes "42". Booleans, null,
// arrays, missing keys and whitespace-only text all end up empty and throw; the trimmed text is
// returned.
QString requiredText(const QJsonObject& payload, const QString& key, const QString& what) {
    const QJsonValue value = payload.value(key);
    QString text = value.isDouble() ? QString::number(value.toInteger()) : value.toString();
    text = text.trimmed();
    if (text.isEmpty())
        missing(what);
    return text;
}

// Only a JSON object passes; a missing key, null or an array throws, while an empty object {} is
// accepted.
QJsonObject requiredBody(const QJsonObject& payload, const QString& key, const QString& what) {
    const QJsonValue value = payload.value(key);
    if (!value.isObject())
        missing(what);
    return value.toObject();
}

// Copies each member of the payload's "query" object into query items; a missing or non-object
// "query" gives an empty list. Values go through toVariant, so numbers and booleans keep their
// JSON type.
core::QueryItems queryOf(const QJsonObject& payload) {
    core::QueryItems items;
    const QJsonObject query = payload.value(u"query"_s).toObject();
    for (auto it = query.constBegin(); it != query.constEnd(); ++it)
        items.append({it.key(), it.value().toVariant()});
    return items;
}

// The id is percent-encoded so a slash or space in it stays inside one path segment, e.g. id "a/b"
// gives "product-base-cost-pools/a%2Fb" followed by the tail.
QString poolPath(const QJsonObject& payload, const QString& tail = {}) {
    const QString id = requiredText(payload, u"poolID"_s, u"成本单编号"_s);
    return kPools + u'/' + QString::fromUtf8(QUrl::toPercentEncoding(id)) + tail;
}

core::RequestOptions withBody(const QByteArray& method, const QJsonObject& body) {
    core::RequestOptions options;
    options.method = method;
    options.body = core::jsonBody(body);
    return options;
}

core::RequestOptions withQuery(const QByteArray& method, core::QueryItems query) {
    core::RequestOptions options;
    options.method = method;
    options.query = std::move(query);
    return options;
}

// The request of an action: its path and options; throws "缺少…" first.
std::pair<QString, core::RequestOptions> requestOf(const QString& action,
                                                   const QJsonObject& payload) {
    // list-pools and create-pool are matched before the pool id is read because they have no pool;
    // placed after that read they would fail with the missing-id message. product_id is prepended
    // so it comes ahead of the caller's query items.
    if (action == u"list-pools") {
        core::QueryItems query = queryOf(payload);
        query.prepend({u"product_id"_s, requiredText(payload, u"productID"_s, u"线路编号"_s)});
        return {kPools, withQuery("GET", std::move(query))};
    }
    if (action == u"create-pool")
        return {kPools, withBody("POST", requiredBody(payload, u"draft"_s, u"基础成本草稿"_s))};
    // Every action from here on, an unknown one included, needs poolID, so an unknown action
    // without it reports the missing id rather than the generic failure.
    const QString base = poolPath(payload);
    if (action == u"get-pool")
        return {base, withQuery("GET", queryOf(payload))};
    if (action == u"update-draft")
        return {base + u"/draft"_s,
                withBody("PUT", requiredBody(payload, u"draft"_s, u"基础成本草稿"_s))};
    // Preview is a POST whose options travel in the query string, with no body.
    if (action == u"preview")
        return {base + u"/preview"_s, withQuery("POST", queryOf(payload))};
    // The token comes from an earlier preview; without it the call throws before sending.
    if (action == u"preview-allocations") {
        core::QueryItems query = queryOf(payload);
        query.prepend(
            {u"preview_token"_s, requiredText(payload, u"previewToken"_s, u"预览令牌"_s)});
        return {base + u"/preview-allocations"_s, withQuery("GET", std::move(query))};
    }
    // Confirm and reallocate share the "confirm" body key; the action name itself becomes the last
    // path segment, e.g. ".../<id>/reallocate".
    if (action == u"confirm" || action == u"reallocate")
        return {base + u'/' + action,
                withBody("POST", requiredBody(payload, u"confirm"_s, u"分摊确认参数"_s))};
    if (action == u"list-allocations")
        return {base + u"/allocations"_s, withQuery("GET", queryOf(payload))};
    // Sends an empty JSON object as the body rather than no body.
    if (action == u"reallocation-preview")
        return {base + u"/reallocation-preview"_s, withBody("POST", QJsonObject())};
    if (action == u"void")
        return {base + u"/void"_s,
                withBody("POST", requiredBody(payload, u"void"_s, u"作废参数"_s))};
    if (action == u"settlement-impact")
        return {base + u"/settlement-impact"_s, withQuery("GET", {})};
    throw core::ApiRequestError(kDefaultFailure, 0);
}

// Used where the window can reach the service itself; no permission check happens on this path.
class DirectGateway final : public BaseCostGateway {
public:
    explicit DirectGateway(core::WindowContext& context) : m_context(&context) {}

    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) override {
        if (!m_context)
            throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
        auto value =
            co_await callBaseCostEndpoint(m_context->api(), std::move(action), std::move(payload));
        co_return value;
    }

private:
    // A QPointer, so a destroyed window context reads as null instead of dangling.
    QPointer<core::WindowContext> m_context;
};

// Any answer carrying a boolean success is taken as this relay's result.
bool isBaseCostResult(const QJsonObject& result) {
    return result.value(u"success"_s).isBool();
}

class BridgeGateway final : public BaseCostGateway {
public:
    explicit BridgeGateway(core::WindowContext& context) : m_context(&context) {}

    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) override {
        if (!m_context)
            throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
        core::RelayRequest request;
        request.requestTopic = kRequestTopic;
        request.resultTopic = kResultTopic;
        request.requestIdPrefix = u"product-base-cost"_s;
        // The action and its payload are nested under "action" and "payload", the shape
        // answerBaseCostRequest reads and hasPayloadObject requires.
        request.payload = {{u"action"_s, action}, {u"payload"_s, payload}};
        request.timeLimit = core::kPoolRelayTimeLimit;
        request.acceptsResult = &isBaseCostResult;
        request.timeoutMessage = u"主窗口未返回线路基础成本结果，请关闭后重新打开页面"_s;
        request.connectionMessage = u"无法连接主窗口，请关闭后重新打开线路基础成本"_s;
        const QJsonObject result =
            co_await core::requestFromMainWindow(*m_context, std::move(request));
        // A failed answer becomes an ApiRequestError with the main window's message, or the
        // fallback when blank, and its status, which is 0 when the answer carries none.
        if (!result.value(u"success"_s).toBool()) {
            const QString message = result.value(u"message"_s).toString().trimmed();
            throw core::ApiRequestError(message.isEmpty() ? kDefaultFailure : message,
                                        result.value(u"status"_s).toInt());
        }
        co_return result.value(u"data"_s);
    }

private:
    QPointer<core::WindowContext> m_context;
};

// Raised with status 403 when the current user lacks the action's permission.
const QString kNoRight = u"当前账号没有线路基础成本操作权限"_s;

}  // namespace

// Returns every ApiRequestError as an answer object rather than rethrowing it. The permission is
// checked before any request goes out, and status is added only when positive, so local "missing"
// failures (status 0) reach the bridge without one.
QCoro::Task<QJsonObject> answerBaseCostRequest(core::RelayCall call) {
    QPointer<core::WindowContext> context = call.context;
    const QJsonObject payload = call.payload.value(u"payload"_s).toObject();
    try {
        if (!context)
            throw core::ApiRequestError(kDefaultFailure, 0);
        const core::CurrentUser& user = context->store<core::SessionStore>().user();
        if (!core::hasPermission(user, baseCostPermissionOf(call.action)))
            throw core::ApiRequestError(kNoRight, 403);
        auto data = co_await callBaseCostEndpoint(context->api(), call.action, payload);
        co_return QJsonObject{{u"success"_s, true}, {u"message"_s, QString()}, {u"data"_s, data}};
    } catch (const core::ApiRequestError& error) {
        const QString message = error.message().trimmed();
        QJsonObject answer{{u"success"_s, false},
                           {u"message"_s, message.isEmpty() ? kDefaultFailure : message},
                           {u"data"_s, QJsonValue::Null}};
        if (error.status() > 0)
            answer.insert(u"status"_s, error.status());
        co_return answer;
    }
}

namespace {

bool hasPayloadObject(const QJsonObject& request) {
    return request.value(u"payload"_s).isObject();
}

}  // namespace

// Built once on first use and shared; the relay accepts only these twelve actions.
const QStringList& baseCostActions() {
    static const QStringList actions = {u"list-pools"_s,
                                        u"get-pool"_s,
                                        u"create-pool"_s,
                                        u"update-draft"_s,
                                        u"preview"_s,
                                        u"preview-allocations"_s,
                                        u"confirm"_s,
                                        u"list-allocations"_s,
                                        u"reallocation-preview"_s,
                                        u"reallocate"_s,
                                        u"void"_s,
                                        u"settlement-impact"_s};
    return actions;
}

// Any action not named here, including list-pools, get-pool, list-allocations, settlement-impact
// and unknown names, needs only the view permission.
QString baseCostPermissionOf(const QString& action) {
    if (action == u"create-pool" || action == u"update-draft" || action == u"preview" ||
        action == u"preview-allocations" || action == u"confirm")
        return u"finance.product_base_cost.manage"_s;
    if (action == u"reallocation-preview" || action == u"reallocate")
        return u"finance.product_base_cost.reallocate"_s;
    if (action == u"void")
        return u"finance.product_base_cost.void"_s;
    return u"finance.product_base_cost.view"_s;
}

QCoro::Task<QJsonValue> callBaseCostEndpoint(core::ApiClient& api, QString action,
                                             QJsonObject payload) {
    // requestOf runs before the first await, so a missing identifier or body fails without a
    // network call.
    std::pair<QString, core::RequestOptions> request = requestOf(action, payload);
    auto value = co_await api.json(std::move(request.first), std::move(request.second));
    co_return value;
}

std::unique_ptr<BaseCostGateway> directBaseCostGateway(core::WindowContext& context) {
    return std::make_unique<DirectGateway>(context);
}

std::unique_ptr<BaseCostGateway> bridgeBaseCostGateway(core::WindowContext& context) {
    return std::make_unique<BridgeGateway>(context);
}

// Requests must carry a payload object to reach answerBaseCostRequest; failures that get past it
// use the default failure text.
void registerBaseCostRelay() {
    core::registerShellRelay({.requestTopic = kRequestTopic,
                              .resultTopic = kResultTopic,
                              .actions = baseCostActions(),
                              .acceptsRequest = &hasPayloadObject,
                              .failureMessage = kDefaultFailure,
                              .handler = &answerBaseCostRequest});
}

}  // namespace xianyue::tours
