/*
 * Maps goods action names to service requests and carries them out in one of two ways.
 * DirectGateway calls the API of its own window. BridgeGateway sends each action over the relay to
 * the main window, where answerGoodsRequest looks the action up, checks the session user's
 * permission and calls the same callGoodsEndpoint. requestOf turns an action and its payload into
 * a path and request options, throwing ApiRequestError before sending when the id or body is
 * unusable. Relay answers carry success, message and data, which BridgeGateway turns back into
 * data or a thrown ApiRequestError.
 */
#include "client/goods/goods_gateway.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/api/request_options.h"
#include "client/core/dialogs/desktop_confirmation.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "host/app_config.h"
#include "host/event_hub.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

const QString kRequestTopic = u"goods-dialog:request"_s;
const QString kResultTopic = u"goods-dialog:result"_s;
const QString kDefaultFailure = u"商品请求失败"_s;
const QString kUnknownAction = u"不支持的商品请求"_s;
const QString kNoRight = u"当前账号没有该商品操作权限"_s;

// Numeric ids become text, so 42 gives "42", and strings are trimmed. A missing or blank id, or
// one of any other JSON kind, throws before any request.
QString idOf(const QJsonObject& payload) {
    const QJsonValue value = payload.value(u"id"_s);
    const QString id =
        (value.isDouble() ? QString::number(value.toInteger()) : value.toString()).trimmed();
    if (id.isEmpty())
        throw core::ApiRequestError(u"业务对象ID缺失"_s, 0);
    return id;
}

// Writes need body to be a JSON object; anything else throws before sending.
QJsonObject bodyOf(const QJsonObject& payload) {
    const QJsonValue value = payload.value(u"body"_s);
    if (!value.isObject())
        throw core::ApiRequestError(u"商品请求数据不完整"_s, 0);
    return value.toObject();
}

// List queries keep only the plain members (never `id` or `body`).
core::QueryItems queryOf(const QJsonObject& payload) {
    core::QueryItems items;
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
        if (it.key() == u"id" || it.key() == u"body")
            continue;
        const QJsonValue value = it.value();
        // Texts, numbers and booleans go out as their values, and null keeps its key with an empty
        // value, while arrays and objects are dropped. For example, {page: 1, keyword: null, tags:
        // [...]} gives page=1 and an empty keyword.
        if (value.isString() || value.isDouble() || value.isBool())
            items.append({it.key(), value.toVariant()});
        else if (value.isNull())
            items.append({it.key(), QString()});
    }
    return items;
}

// Only the query is set; the method stays at whatever RequestOptions holds by default.
core::RequestOptions get(core::QueryItems query) {
    core::RequestOptions options;
    options.query = std::move(query);
    return options;
}

// DELETE also passes its default empty object through jsonBody.
core::RequestOptions send(const QByteArray& method, const QJsonObject& body = {}) {
    core::RequestOptions options;
    options.method = method;
    options.body = core::jsonBody(body);
    return options;
}

// List actions and create-category are matched before idOf runs, so they need no id. Every other
// action must carry a usable id first, so an unknown action without one fails with the missing-id
// message rather than kUnknownAction.
std::pair<QString, core::RequestOptions> requestOf(const QString& action,
                                                   const QJsonObject& payload) {
    if (action == u"list-goods")
        return {u"goods"_s, get(queryOf(payload))};
    if (action == u"list-categories")
        return {u"goods/categories"_s, get(queryOf(payload))};
    if (action == u"list-skus")
        return {u"goods-skus"_s, get(queryOf(payload))};
    if (action == u"list-goods-sales-fulfillment")
        return {u"goods-orders/sales-summary"_s, get(queryOf(payload))};
    if (action == u"list-employees")
        return {u"employees"_s, get(queryOf(payload))};
    if (action == u"create-category") {
        const QJsonObject body = bodyOf(payload);
        // Only the trimmed name and, when present, sort are forwarded; other body members are left
        // out.
        QJsonObject sent{{u"name"_s, body.value(u"name"_s).toString().trimmed()}};
        if (body.contains(u"sort"_s))
            sent.insert(u"sort"_s, body.value(u"sort"_s));
        return {u"goods/categories"_s, send("POST", sent)};
    }
    const QString id = idOf(payload);
    if (action == u"get-goods")
        return {core::apiPath({u"goods", id}), get({})};
    if (action == u"update-goods")
        return {core::apiPath({u"goods", id}), send("PUT", bodyOf(payload))};
    if (action == u"update-goods-status")
        return {core::apiPath({u"goods", id, u"status"}), send("POST", bodyOf(payload))};
    if (action == u"delete-category")
        return {core::apiPath({u"goods", u"categories", id}), send("DELETE")};
    if (action == u"list-goods-inventory")
        return {core::apiPath({u"goods", id, u"inventory"}), get(queryOf(payload))};
    if (action == u"list-goods-movements")
        return {core::apiPath({u"goods", id, u"movements"}), get(queryOf(payload))};
    if (action == u"list-goods-purchases")
        return {core::apiPath({u"goods", id, u"purchases"}), get(queryOf(payload))};
    throw core::ApiRequestError(kUnknownAction, 0);
}

// Calls the API of the window it was made for. The QPointer clears when that context is destroyed,
// so a later call throws the closed-window error instead of touching it.
class DirectGateway final : public GoodsGateway {
public:
    explicit DirectGateway(core::WindowContext& context) : m_context(&context) {}

    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) override {
        if (!m_context)
            throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
        auto value =
            co_await callGoodsEndpoint(m_context->api(), std::move(action), std::move(payload));
        co_return value;
    }

    QCoro::Task<std::optional<bool>> confirmRisk(RiskConfirmation confirmation) override {
        // A closed window yields nothing, which tells the page to ask the user itself.
        if (!m_context)
            co_return std::nullopt;
        core::DesktopConfirmationRequest request;
        request.title = confirmation.title;
        request.message = confirmation.message;
        request.confirmText = confirmation.confirmText;
        request.cancelText = confirmation.cancelText;
        request.danger = confirmation.danger;
        auto answer = co_await core::askDesktopConfirmation(*m_context, std::move(request));
        co_return answer;
    }

private:
    QPointer<core::WindowContext> m_context;
};

// Serves as the relay's acceptsResult test: a result counts only when its success member is a
// boolean.
bool isGoodsResult(const QJsonObject& result) {
    return result.value(u"success"_s).isBool();
}

class BridgeGateway final : public GoodsGateway {
public:
    explicit BridgeGateway(core::WindowContext& context) : m_context(&context) {}

    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) override {
        // Ordinary calls are limited to kGoodsRequestTimeLimit, which is 30 seconds.
        auto result = co_await ask(std::move(action), std::move(payload), kGoodsRequestTimeLimit);
        co_return result;
    }

    QCoro::Task<std::optional<bool>> confirmRisk(RiskConfirmation confirmation) override {
        QJsonObject payload{{u"title"_s, confirmation.title},
                            {u"message"_s, confirmation.message},
                            {u"confirmText"_s, confirmation.confirmText},
                            {u"cancelText"_s, confirmation.cancelText},
                            {u"danger"_s, confirmation.danger}};
        // The user may take their time over a confirmation.
        const QJsonValue data =
            co_await ask(u"confirm-risk"_s, std::move(payload), core::kConfirmationTimeLimit);
        // A null data value, which answerConfirmation sends when no window could be shown, comes
        // back as nothing.
        if (data.isBool())
            co_return data.toBool();
        co_return std::nullopt;
    }

private:
    // Wraps the action and payload in one relay request and unwraps the answer. A missing or false
    // success throws with the trimmed message, or kDefaultFailure when that is blank, together
    // with the status member, which reads 0 when the failure omitted it.
    QCoro::Task<QJsonValue> ask(QString action, QJsonObject payload,
                                std::chrono::milliseconds limit) {
        if (!m_context)
            throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
        core::RelayRequest request;
        request.requestTopic = kRequestTopic;
        request.resultTopic = kResultTopic;
        request.requestIdPrefix = u"goods-dialog"_s;
        request.payload = {{u"action"_s, action}, {u"payload"_s, payload}};
        request.timeLimit = limit;
        request.acceptsResult = &isGoodsResult;
        request.timeoutMessage = u"主窗口未返回商品结果，请关闭后重新打开页面"_s;
        request.connectionMessage = u"无法连接主窗口"_s;
        const QJsonObject result =
            co_await core::requestFromMainWindow(*m_context, std::move(request));
        if (!result.value(u"success"_s).toBool()) {
            const QString message = result.value(u"message"_s).toString().trimmed();
            throw core::ApiRequestError(message.isEmpty() ? kDefaultFailure : message,
                                        result.value(u"status"_s).toInt());
        }
        co_return result.value(u"data"_s);
    }

    QPointer<core::WindowContext> m_context;
};

// The relay's acceptsRequest test: action must be text and payload an object.
bool hasPayloadObject(const QJsonObject& request) {
    return request.value(u"action"_s).isString() && request.value(u"payload"_s).isObject();
}

}  // namespace

// The main window checks permissions against this table. confirm-risk has no permission and no
// route in requestOf. The sales fulfilment list needs goods_order.view rather than a goods right.
const QList<GatewayAction>& gatewayActions() {
    static const QList<GatewayAction> actions = {
        {u"confirm-risk"_s, QString()},
        {u"list-goods"_s, u"goods.view"_s},
        {u"get-goods"_s, u"goods.view"_s},
        {u"list-categories"_s, u"goods.view"_s},
        {u"create-category"_s, u"goods.create"_s},
        {u"delete-category"_s, u"goods.delete"_s},
        {u"update-goods"_s, u"goods.update"_s},
        {u"update-goods-status"_s, u"goods.update"_s},
        {u"list-skus"_s, u"goods.view"_s},
        {u"list-goods-inventory"_s, u"goods.view"_s},
        {u"list-goods-movements"_s, u"goods.view"_s},
        {u"list-goods-purchases"_s, u"goods.view"_s},
        {u"list-goods-sales-fulfillment"_s, u"goods_order.view"_s},
        {u"list-employees"_s, u"goods.view"_s},
    };
    return actions;
}

// An exact, case-sensitive search over the table.
std::optional<GatewayAction> gatewayAction(const QString& action) {
    for (const GatewayAction& known : gatewayActions()) {
        if (known.action == action)
            return known;
    }
    return std::nullopt;
}

// requestOf runs inside the coroutine, so its errors reach the awaiting caller just as service
// errors do.
QCoro::Task<QJsonValue> callGoodsEndpoint(core::ApiClient& api, QString action,
                                          QJsonObject payload) {
    std::pair<QString, core::RequestOptions> request = requestOf(action, payload);
    auto value = co_await api.json(std::move(request.first), std::move(request.second));
    co_return value;
}

std::unique_ptr<GoodsGateway> directGoodsGateway(core::WindowContext& context) {
    return std::make_unique<DirectGateway>(context);
}

std::unique_ptr<GoodsGateway> bridgeGoodsGateway(core::WindowContext& context) {
    return std::make_unique<BridgeGateway>(context);
}

// Does nothing when the context has no event hub. Otherwise the scope goes to the main window as a
// window event, with this window's label passed along.
void announceGoodsReload(core::WindowContext& context, const QString& scope) {
    if (host::EventHub* events = context.events())
        events->emitTo(host::kMainWindowLabel, core::windowEventName(kReloadTopic),
                       QJsonObject{{u"scope"_s, scope}}, context.label());
}

namespace {

// A blank message becomes kDefaultFailure, and status is added only when positive, so
// BridgeGateway's ask reads 0 otherwise.
QJsonObject failure(const QString& message, int status = 0) {
    QJsonObject answer{{u"success"_s, false},
                       {u"message"_s, message.trimmed().isEmpty() ? kDefaultFailure : message},
                       {u"data"_s, QJsonValue::Null}};
    if (status > 0)
        answer.insert(u"status"_s, status);
    return answer;
}

QCoro::Task<QJsonObject> answerConfirmation(QPointer<core::WindowContext> context,
                                            QJsonObject payload) {
    core::DesktopConfirmationRequest request;
    const QString title = payload.value(u"title"_s).toString().trimmed();
    const QString confirmText = payload.value(u"confirmText"_s).toString().trimmed();
    const QString cancelText = payload.value(u"cancelText"_s).toString().trimmed();
    // Blank title and button texts get defaults, while the message is passed untrimmed. An
    // unanswered confirmation (nothing) is sent back as null data.
    request.title = title.isEmpty() ? u"请确认操作"_s : title;
    request.message = payload.value(u"message"_s).toString();
    request.confirmText = confirmText.isEmpty() ? u"确认"_s : confirmText;
    request.cancelText = cancelText.isEmpty() ? u"取消"_s : cancelText;
    request.danger = payload.value(u"danger"_s).toBool();
    const std::optional<bool> answer =
        co_await core::askDesktopConfirmation(*context, std::move(request));
    co_return QJsonObject{{u"success"_s, true},
                          {u"message"_s, QString()},
                          {u"data"_s, answer ? QJsonValue(*answer) : QJsonValue(QJsonValue::Null)}};
}

}  // namespace

// Checks run in a fixed order: the sending window's context is still alive, the action is known,
// and the main window's session user holds the permission (403 when not). Only then come
// confirm-risk or the endpoint call. Only ApiRequestError is turned into a failure answer; a
// success answer carries the endpoint's data unchanged.
QCoro::Task<QJsonObject> answerGoodsRequest(core::RelayCall call) {
    QPointer<core::WindowContext> context = call.context;
    const QJsonObject payload = call.payload.value(u"payload"_s).toObject();
    const std::optional<GatewayAction> action = gatewayAction(call.action);
    if (!context)
        co_return failure(kDefaultFailure);
    if (!action)
        co_return failure(kUnknownAction);
    const core::CurrentUser& user = context->store<core::SessionStore>().user();
    if (!action->permission.isEmpty() && !core::hasPermission(user, action->permission))
        co_return failure(kNoRight, 403);
    // confirm-risk must be caught here, because requestOf has no route for it and would fail on
    // the missing id.
    if (action->action == u"confirm-risk") {
        auto answer = co_await answerConfirmation(context, payload);
        co_return answer;
    }
    try {
        auto data = co_await callGoodsEndpoint(context->api(), call.action, payload);
        co_return QJsonObject{{u"success"_s, true}, {u"message"_s, QString()}, {u"data"_s, data}};
    } catch (const core::ApiRequestError& error) {
        co_return failure(error.message(), error.status());
    }
}

void registerGoodsRelay() {
    // Every action is answered: unknown ones with a refusal instead of a silent time-out.
    core::registerShellRelay({.requestTopic = kRequestTopic,
                              .resultTopic = kResultTopic,
                              .acceptsRequest = &hasPayloadObject,
                              .failureMessage = kDefaultFailure,
                              .handler = &answerGoodsRequest});
}

}  // namespace xianyue::goods
