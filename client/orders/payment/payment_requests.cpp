/*
 * Loads collection setup, creates or replaces payment intents and reads intent status, either by
 * calling the service directly or by relaying the request to the main window. Each public function
 * checks `context.isDialogWindow()`. Outside a dialog window it calls the matching fetch or post
 * function with the window's ApiClient. In a dialog window, askMainWindow sends an action over the
 * order-online-payment topics and the caller unpacks the answer. On the main window, answerPayment
 * is registered as that relay's handler: it checks the collect permission again and then calls the
 * same fetch and post functions, so both routes reach the same service paths.
 */
#include "client/orders/payment/payment_requests.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::orders::payment {

namespace json = core::json;

namespace {

// Upper bound for one relay round trip (30 000 ms). askMainWindow passes it as the request's time
// limit.
constexpr std::chrono::milliseconds kPaymentRelayLimit{30'000};
// Fallback text shared by both ends of the relay. askMainWindow gives it to relayFailure, and
// registration gives it as the relay's failure message.
const QString kFailure = u"线上收款操作失败"_s;

// POST options with a JSON body. Create sends the form body; replace and the provider query send
// an empty object.
core::RequestOptions postJson(const QJsonObject& body) {
    core::RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = core::jsonBody(body);
    return options;
}

// The trimmed id is both the test and the value sent, so "  po1 " becomes "po1". A blank or
// whitespace-only id throws with code 0 before any request goes out.
QString requirePaymentOrderId(const QString& id) {
    if (id.trimmed().isEmpty())
        throw core::ApiRequestError(u"缺少支付订单标识"_s, 0);
    return id.trimmed();
}

// `data` is sent with an extra "action" key, and the answer is returned whole so that each caller
// picks its own field ("setup" or "intent"). An answer for which relayFailure yields a message is
// thrown as ApiRequestError instead of being returned.
QCoro::Task<QJsonObject> askMainWindow(core::WindowContext& context, QString action,
                                       QJsonObject data) {
    core::RelayRequest request;
    request.requestTopic = u"order-online-payment:request"_s;
    request.resultTopic = u"order-online-payment:result"_s;
    request.requestIdPrefix = u"order-online-payment"_s;
    data.insert(u"action"_s, action);
    request.payload = std::move(data);
    request.timeLimit = kPaymentRelayLimit;
    request.timeoutMessage = u"主窗口未返回线上收款结果，请关闭后重新打开订单详情"_s;
    request.connectionMessage = u"无法连接主窗口，请关闭后重新打开订单详情"_s;
    // Without an event channel the request has no way to reach the main window, so this fails
    // before anything is sent.
    if (!context.events())
        throw core::ApiRequestError(u"当前窗口不支持主窗口线上收款请求"_s, 0);
    const QJsonObject result = co_await core::requestFromMainWindow(context, std::move(request));
    if (const auto failure = core::relayFailure(result, kFailure))
        throw core::ApiRequestError(*failure, 0);
    co_return result;
}

// --- the main window's answers

bool mayCollect(const QPointer<core::WindowContext>& context) {
    // The QPointer test comes first, so a window context destroyed before the call yields false
    // and is not dereferenced. Otherwise the session's current user must hold
    // payment.order.create.
    return context && core::hasPermission(context->store<core::SessionStore>().user(),
                                          u"payment.order.create"_s);
}

// Checks a relayed create body before it is posted. Both callback_binding_id and idempotency_key
// must be non-empty text. receivable_node_id may be absent, null or a string. amount may be absent
// or a finite number, so an amount sent as the string "12.5" is rejected while 12.5 passes.
bool isCreateBody(const QJsonObject& body) {
    if (json::firstText(body, {u"callback_binding_id"}).isEmpty() ||
        json::firstText(body, {u"idempotency_key"}).isEmpty())
        return false;
    const QJsonValue node = body.value(u"receivable_node_id"_s);
    if (!node.isUndefined() && !node.isNull() && !node.isString())
        return false;
    const QJsonValue amount = body.value(u"amount"_s);
    return amount.isUndefined() || (amount.isDouble() && std::isfinite(amount.toDouble()));
}

// A missing permission comes back as an answer object with success false and a message, not as a
// thrown error. load, create and replace each have their own branch. Every other action falls
// through to an intent read, and only "query" asks the provider first.
QCoro::Task<QJsonObject> answerPayment(core::RelayCall call) {
    if (!mayCollect(call.context))
        co_return QJsonObject{{u"success"_s, false}, {u"message"_s, u"当前账号暂无线上收款权限"_s}};
    const QString orderId = json::firstText(call.payload, {u"orderID"});
    const QString paymentOrderId = json::firstText(call.payload, {u"paymentOrderID"});
    // The context was already found non-null by mayCollect above.
    core::ApiClient& api = call.context->api();
    if (call.action == u"load") {
        const CollectionSetup setup = co_await fetchCollectionSetup(api, orderId);
        co_return QJsonObject{
            {u"setup"_s, QJsonObject{{u"order"_s, setup.order},
                                     {u"channels"_s, setup.channels},
                                     {u"receivableNodes"_s, setup.receivableNodes}}}};
    }
    if (call.action == u"create") {
        const QJsonObject body = call.payload.value(u"payload"_s).toObject();
        if (!isCreateBody(body))
            throw core::ApiRequestError(u"缺少线上收款参数"_s, 0);
        const QJsonObject intent = co_await postPaymentIntent(api, orderId, body);
        co_return QJsonObject{{u"intent"_s, intent}};
    }
    if (call.action == u"replace") {
        co_await postIntentReplace(api, orderId);
        co_return QJsonObject();
    }
    // The payment order id is checked again on this side, so a blank id from the dialog is
    // rejected before any read.
    const QString id = requirePaymentOrderId(paymentOrderId);
    const QJsonObject intent = co_await fetchPaymentIntent(api, id, call.action == u"query");
    co_return QJsonObject{{u"intent"_s, intent}};
}

// Registered as the relay's request acceptance test. Only the JSON type of orderID is checked, so
// an empty string still passes.
bool hasOrderId(const QJsonObject& request) {
    return request.value(u"orderID"_s).isString();
}

}  // namespace

// Makes three requests in sequence: the order, the first page of up to 100 payment channels, and
// the order's receivable nodes. The channel list is taken from the paged response's "items" field.
QCoro::Task<CollectionSetup> fetchCollectionSetup(core::ApiClient& api, QString orderId) {
    const QString orderPath = core::apiPath({u"orders", orderId});
    const QJsonValue order = co_await api.json(orderPath);
    core::RequestOptions channelQuery;
    channelQuery.query = {{u"page"_s, 1}, {u"page_size"_s, 100}};
    const QJsonValue channels =
        co_await api.json(u"payments/tenant/payment-channels"_s, std::move(channelQuery));
    const QString nodesPath = core::apiPath({u"orders", orderId, u"receivable-nodes"});
    const QJsonValue nodes = co_await api.json(nodesPath);
    co_return CollectionSetup{json::toObject(order),
                              json::toArray(json::toObject(channels).value(u"items"_s)),
                              json::toArray(nodes)};
}

QCoro::Task<QJsonObject> postPaymentIntent(core::ApiClient& api, QString orderId,
                                           QJsonObject body) {
    const QString path = core::apiPath({u"orders", orderId, u"payment-intents"});
    core::RequestOptions options = postJson(body);
    const QJsonValue intent = co_await api.json(path, std::move(options));
    co_return json::toObject(intent);
}

// The response is not looked at; the call succeeds or throws.
QCoro::Task<void> postIntentReplace(core::ApiClient& api, QString orderId) {
    const QString path = core::apiPath({u"orders", orderId, u"payment-intents", u"replace"});
    core::RequestOptions options = postJson({});
    co_await api.json(path, std::move(options));
}

// A failed provider query is swallowed only when it is an ApiRequestError; any other exception
// still propagates. The GET of the payment order always follows, and its result is what is
// returned.
QCoro::Task<QJsonObject> fetchPaymentIntent(core::ApiClient& api, QString paymentOrderId,
                                            bool queryProvider) {
    if (queryProvider) {
        try {
            const QString queryPath = core::apiPath(
                {u"payments", u"tenant", u"payment-orders", paymentOrderId, u"query"});
            core::RequestOptions options = postJson({});
            co_await api.json(queryPath, std::move(options));
        } catch (const core::ApiRequestError&) {
            // The provider query only hurries the answer along; the read below decides.
        }
    }
    const QString path = core::apiPath({u"payments", u"tenant", u"payment-orders", paymentOrderId});
    const QJsonValue intent = co_await api.json(path);
    co_return json::toObject(intent);
}

// In a dialog window the answer must hold a "setup" object, or the call throws. Inside that object
// a missing field becomes an empty object or array, because QJsonValue::toObject and toArray
// return empty values for other types.
QCoro::Task<CollectionSetup> loadCollectionSetup(core::WindowContext& context, QString orderId) {
    if (!context.isDialogWindow())
        co_return co_await fetchCollectionSetup(context.api(), std::move(orderId));
    QJsonObject data{{u"orderID"_s, orderId}};
    const QJsonObject result = co_await askMainWindow(context, u"load"_s, std::move(data));
    const QJsonValue setupValue = result.value(u"setup"_s);
    if (!setupValue.isObject())
        throw core::ApiRequestError(u"未获取到订单收款配置"_s, 0);
    const QJsonObject setup = setupValue.toObject();
    co_return CollectionSetup{setup.value(u"order"_s).toObject(),
                              setup.value(u"channels"_s).toArray(),
                              setup.value(u"receivableNodes"_s).toArray()};
}

// The relayed body travels under "payload", which answerPayment reads and checks with isCreateBody
// before posting. An answer without an "intent" object yields an empty object.
QCoro::Task<QJsonObject> createPaymentIntent(core::WindowContext& context, QString orderId,
                                             QJsonObject body) {
    if (!context.isDialogWindow())
        co_return co_await postPaymentIntent(context.api(), std::move(orderId), std::move(body));
    QJsonObject data{{u"orderID"_s, orderId}, {u"payload"_s, body}};
    const QJsonObject result = co_await askMainWindow(context, u"create"_s, std::move(data));
    co_return result.value(u"intent"_s).toObject();
}

// Over the relay only failure matters. Any other answer content is dropped.
QCoro::Task<void> replacePaymentIntent(core::WindowContext& context, QString orderId) {
    if (!context.isDialogWindow()) {
        co_await postIntentReplace(context.api(), std::move(orderId));
        co_return;
    }
    QJsonObject data{{u"orderID"_s, orderId}};
    co_await askMainWindow(context, u"replace"_s, std::move(data));
}

// The id is checked before the route is chosen, so both routes refuse a blank id without sending
// anything. queryProvider selects the "query" relay action; otherwise the action is "status".
QCoro::Task<QJsonObject> readPaymentIntent(core::WindowContext& context, QString orderId,
                                           QString paymentOrderId, bool queryProvider) {
    const QString id = requirePaymentOrderId(paymentOrderId);
    if (!context.isDialogWindow())
        co_return co_await fetchPaymentIntent(context.api(), id, queryProvider);
    QJsonObject data{{u"orderID"_s, orderId}, {u"paymentOrderID"_s, id}};
    QString action = queryProvider ? u"query"_s : u"status"_s;
    const QJsonObject result = co_await askMainWindow(context, std::move(action), std::move(data));
    co_return result.value(u"intent"_s).toObject();
}

// The topics here must match the ones in askMainWindow, and the action list covers every branch of
// answerPayment.
void registerOnlinePaymentRelay() {
    core::registerShellRelay({
        .requestTopic = u"order-online-payment:request"_s,
        .resultTopic = u"order-online-payment:result"_s,
        .actions = {u"load"_s, u"create"_s, u"replace"_s, u"status"_s, u"query"_s},
        .acceptsRequest = hasOrderId,
        .failureMessage = kFailure,
        .handler = &answerPayment,
    });
}

}  // namespace xianyue::orders::payment
