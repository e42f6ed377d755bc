/*
 * Loads and submits order-form data from either the main window or a separate order window. Each
 * public loader checks context.isMainWindow(). The main window calls the API directly; any other
 * window sends a relay request to the main window and turns an error field in the reply into an
 * ApiRequestError. registerOrderFormRelays installs the main window's side of these relays, and
 * its answer handlers call the same public functions with the context the relay supplies.
 * Submitting a new order also invalidates customer lists, may open the QR collection, and asks the
 * main window to reload its order list.
 */
#include "client/orders/views/order_form_services.h"

#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_store.h"
#include "client/orders/order_amounts.h"
#include "client/orders/order_store.h"
#include "client/orders/payment/order_online_payment_window.h"
#include "client/orders/views/order_batch_services.h"
#include "client/orders/views/order_create_window.h"
#include "host/event_hub.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
namespace json = core::json;
namespace {

using namespace std::chrono_literals;

// Accepts a bare array, or an object that wraps the list under the first listed key holding an
// array; anything else gives an empty array. For example, {"data": {}, "list": [1]} skips data
// because it is not an array and returns [1].
QJsonArray listOf(const QJsonValue& data) {
    if (data.isArray())
        return data.toArray();
    const QJsonObject object = data.toObject();
    for (QStringView key : {u"items", u"data", u"list", u"relatives", u"coupons"}) {
        if (object.value(key).isArray())
            return object.value(key).toArray();
    }
    return {};
}

// Reads from the object itself, or from its data object when one is present, and takes a number
// under available, available_balance or balance. A missing, non-finite or negative value is
// rejected as a format error rather than shown as zero; a valid yuan value is converted with
// roundedCents.
core::Fen balanceFrom(const QJsonValue& data) {
    const QJsonObject object = data.toObject();
    const QJsonObject source =
        object.value(u"data"_s).isObject() ? object.value(u"data"_s).toObject() : object;
    const std::optional<double> value =
        json::firstNumber(source, {u"available", u"available_balance", u"balance"});
    if (!value || !std::isfinite(*value) || *value < 0)
        throw core::ApiRequestError(u"客户余额数据格式无效"_s, 0);
    return roundedCents(*value);
}

// Wraps one request/result round trip to the main window. The topics get the :request and :result
// suffixes, matching the routes registered below, with a 30-second limit and the caller's timeout
// and connection messages.
QCoro::Task<QJsonObject> relay(core::WindowContext& context, QString topic, QString idPrefix,
                               QJsonObject payload, QString timeout, QString notSent) {
    core::RelayRequest request;
    request.requestTopic = topic + u":request"_s;
    request.resultTopic = topic + u":result"_s;
    request.requestIdPrefix = idPrefix;
    request.payload = payload;
    request.timeLimit = 30s;
    request.timeoutMessage = timeout;
    request.connectionMessage = notSent;
    co_return co_await core::requestFromMainWindow(context, std::move(request));
}

// Returns an empty string when the reply has no error key, which callers read as success. When the
// key exists but yields no text, the fallback is returned, so an error reply still counts as a
// failure.
QString errorOf(const QJsonObject& result, const QString& fallback) {
    if (result.contains(u"error"_s))
        return json::toText(result.value(u"error"_s)).value_or(QString()).isEmpty()
                   ? fallback
                   : result.value(u"error"_s).toString();
    return {};
}

// --- the main window's answers

QCoro::Task<QJsonObject> answerRelatives(core::RelayCall call) {
    const QString id = call.payload.value(u"customerID"_s).toString();
    const QJsonArray relatives = co_await loadCustomerRelatives(*call.context, id);
    co_return QJsonObject{{u"customerID"_s, id}, {u"relatives"_s, relatives}};
}

// Converts the Fen balance back to a yuan number under balance.available, which balanceFrom reads
// again on the requesting side.
QCoro::Task<QJsonObject> answerBalance(core::RelayCall call) {
    const QString id = call.payload.value(u"customerID"_s).toString();
    const core::Fen balance = co_await loadCustomerBalance(*call.context, id);
    co_return QJsonObject{{u"customerID"_s, id},
                          {u"balance"_s, QJsonObject{{u"available"_s, yuanNumber(balance)}}}};
}

// An empty reply object means success; errors from submitOrderRecord propagate out of the handler.
QCoro::Task<QJsonObject> answerComplete(core::RelayCall call) {
    const QJsonObject record = call.payload.value(u"record"_s).toObject();
    const QString editId = call.payload.value(u"editOrderID"_s).toString();
    co_await submitOrderRecord(*call.context, record, editId);
    co_return QJsonObject{};
}

// Opens the form with no anchor and no record, so no toast is shown if loading fails.
QCoro::Task<QJsonObject> answerOpen(core::RelayCall call) {
    if (call.context)
        co_await openOrderCreate(nullptr, *call.context, call.payload, std::nullopt);
    co_return QJsonObject{};
}

// A new order that asked for online collection opens the QR collection for its online part.
void openRequestedCollection(core::WindowContext& context, const QJsonObject& record,
                             const QJsonObject& created) {
    // Only the exact text true counts as a request. The amount may be absent and is passed on as
    // an empty optional. A missing order id or a failed open only logs a warning, because the
    // order already exists.
    if (json::firstText(record, {u"online_payment_requested"}) != u"true")
        return;
    const QString orderId = json::firstText(created, {u"order_id", u"id"});
    std::optional<double> amount = json::firstNumber(record, {u"online_payment_amount"});
    const QString binding = json::firstText(record, {u"online_payment_binding_id"});
    if (orderId.isEmpty() ||
        !payment::openOnlinePaymentAfterCreation(context, orderId, amount, binding))
        qWarning("订单已创建，但无法打开线上收款");
}

}  // namespace

QCoro::Task<QJsonArray> loadCustomerRelatives(core::WindowContext& context, QString customerId) {
    if (context.isMainWindow()) {
        const QJsonValue data =
            co_await context.api().json(u"customers/%1/relatives"_s.arg(customerId));
        co_return listOf(data);
    }
    const QJsonObject request{{u"customerID"_s, customerId}};
    const QString topic = u"customer:relatives:load"_s;
    const QString prefix = u"relatives"_s;
    const QString timeout = u"加载客户关系人超时，请稍后重试"_s;
    const QString notSent = u"无法加载客户关系人，请检查桌面端连接后重试"_s;
    const QJsonObject result = co_await relay(context, topic, prefix, request, timeout, notSent);
    // A reply with an error key becomes an ApiRequestError with code 0, the same exception type
    // the direct API path raises, so callers handle both paths alike.
    const QString error = errorOf(result, u"加载客户关系人失败"_s);
    if (!error.isEmpty())
        throw core::ApiRequestError(error, 0);
    co_return result.value(u"relatives"_s).toArray();
}

QCoro::Task<core::Fen> loadCustomerBalance(core::WindowContext& context, QString customerId) {
    // An empty id is rejected before any request is sent, so a balance lookup needs a customer
    // with an id.
    if (customerId.isEmpty())
        throw core::ApiRequestError(u"余额支付仅支持已选择的正式客户。"_s, 0);
    if (context.isMainWindow()) {
        const QJsonValue data =
            co_await context.api().json(u"customer-balances/%1"_s.arg(customerId));
        co_return balanceFrom(data);
    }
    const QJsonObject request{{u"customerID"_s, customerId}};
    const QString topic = u"customer:balance:load"_s;
    const QString prefix = u"balance"_s;
    const QString timeout = u"加载客户可用余额超时，请稍后重试"_s;
    const QString notSent = u"无法加载客户可用余额，请检查桌面端连接后重试"_s;
    const QJsonObject result = co_await relay(context, topic, prefix, request, timeout, notSent);
    const QString error = errorOf(result, u"加载客户可用余额失败"_s);
    if (!error.isEmpty())
        throw core::ApiRequestError(error, 0);
    // The reply nests the balance object exactly as answerBalance builds it, so the same parser
    // and the same checks apply on both paths.
    co_return balanceFrom(result.value(u"balance"_s));
}

QCoro::Task<QJsonArray> loadAvailableCoupons(core::WindowContext& context, QString customerId) {
    // A customer chosen in the order window has coupons too: the main window answers coupon
    // loads for both order windows over the one coupon relay.
    if (!context.isMainWindow())
        co_return co_await loadBatchCoupons(context, customerId);
    // In the main window, coupons come straight from the API, filtered by customer_id, and are
    // unwrapped with listOf.
    core::RequestOptions options;
    options.query = {{u"customer_id"_s, customerId}};
    const QJsonValue data = co_await context.api().json(u"coupons/available"_s, std::move(options));
    co_return listOf(data);
}

QCoro::Task<void> submitOrderRecord(core::WindowContext& context, QJsonObject record,
                                    QString editOrderId) {
    // From another window, the record goes to the main window's order-create:complete route. The
    // request id joins the current milliseconds with a random hex number, so two submissions are
    // unlikely to share an id. resultReplyTo names this window, the limit is 60 seconds rather
    // than 30, and any result object is accepted, with an error key turned into an exception.
    if (!context.isMainWindow()) {
        core::RelayRequest request;
        request.requestTopic = u"order-create:complete"_s;
        request.resultTopic = u"order-create:result"_s;
        request.requestId = u"create-order-%1-%2"_s.arg(QDateTime::currentMSecsSinceEpoch())
                                .arg(QRandomGenerator::global()->generate(), 0, 16);
        request.payload = {{u"record"_s, record},
                           {u"editOrderID"_s, editOrderId},
                           {u"resultReplyTo"_s, context.label()}};
        request.timeLimit = 60s;
        request.timeoutMessage = u"订单提交超时，请检查网络后使用原表单重试"_s;
        request.connectionMessage = u"无法提交订单，请检查桌面端连接后重试"_s;
        request.acceptsResult = [](const QJsonObject&) { return true; };
        const QJsonObject result =
            co_await core::requestFromMainWindow(context, std::move(request));
        if (result.contains(u"error"_s)) {
            const QString error = result.value(u"error"_s).toString();
            throw core::ApiRequestError(error.isEmpty() ? u"订单保存失败"_s : error, 0);
        }
        co_return;
    }
    OrderStore& store = context.store<OrderStore>();
    // An edit requires the record's id (or order_id) to match editOrderId, so the form cannot save
    // over a different order.
    if (!editOrderId.isEmpty()) {
        if (json::firstText(record, {u"id", u"order_id"}) != editOrderId)
            throw core::ApiRequestError(u"编辑订单标识不一致，请重新打开订单"_s, 0);
        co_await store.updateRemote(record);
    } else {
        // Only new orders invalidate customer lists and may open the online collection; edits
        // never do.
        const QJsonObject created = co_await store.createRemote(record);
        context.store<customers::CustomerStore>().invalidateLists();
        openRequestedCollection(context, record, created);
    }
    // Both main-window paths end by asking the main window to reload its order list, tagged with
    // this context's label. Nothing is sent when the context has no event hub.
    if (host::EventHub* events = context.events())
        events->emitTo(u"main"_s, core::windowEventName(u"order-list:reload"), QJsonObject(),
                       context.label());
}

// Installs the main-window side of the relays used above. The two loaders accept only requests
// whose customerID is a string, and completion accepts only a record with a string id and title.
// order-create:open requires an originWindowLabel and registers no result topic.
void registerOrderFormRelays() {
    const auto hasCustomer = [](const QJsonObject& request) {
        return request.value(u"customerID"_s).isString();
    };
    core::registerShellRelay({.requestTopic = u"customer:relatives:load:request"_s,
                              .resultTopic = u"customer:relatives:load:result"_s,
                              .acceptsRequest = hasCustomer,
                              .failureMessage = u"加载客户关系人失败"_s,
                              .failureForm = core::RelayRoute::FailureForm::ErrorText,
                              .handler = &answerRelatives});
    core::registerShellRelay({.requestTopic = u"customer:balance:load:request"_s,
                              .resultTopic = u"customer:balance:load:result"_s,
                              .acceptsRequest = hasCustomer,
                              .failureMessage = u"加载客户可用余额失败"_s,
                              .failureForm = core::RelayRoute::FailureForm::ErrorText,
                              .handler = &answerBalance});
    core::registerShellRelay(
        {.requestTopic = u"order-create:complete"_s,
         .resultTopic = u"order-create:result"_s,
         .acceptsRequest =
             [](const QJsonObject& request) {
                 const QJsonObject record = request.value(u"record"_s).toObject();
                 return record.value(u"id"_s).isString() && record.value(u"title"_s).isString();
             },
         .failureMessage = u"订单保存失败"_s,
         .failureForm = core::RelayRoute::FailureForm::ErrorText,
         .handler = &answerComplete});
    core::registerShellRelay({.requestTopic = u"order-create:open"_s,
                              .acceptsRequest =
                                  [](const QJsonObject& request) {
                                      return request.value(u"originWindowLabel"_s).isString();
                                  },
                              .handler = &answerOpen});
}

}  // namespace xianyue::orders::views
