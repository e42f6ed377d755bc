/*
 * Sends a batch order and loads a customer's coupons. In the main window it calls the service
 * directly; any other window relays the request to the main window. On the relay side,
 * PendingGuard allows at most one pending request of each kind per window label, and each request
 * carries a generated id, a time limit and a rule for which results it accepts.
 * registerOrderBatchRelays installs the main window's handlers, which unwrap the relayed payload,
 * run the same main-window code and wrap the answer back.
 */
#include "client/orders/views/order_batch_services.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_store.h"
#include "client/orders/order_store.h"
#include "host/event_hub.h"

#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
namespace {

using namespace std::chrono_literals;

// Gives prefix-milliseconds-hex, where the hex part is a random 32-bit value, so two ids made in
// the same millisecond still differ.
QString timedId(const QString& prefix) {
    return u"%1-%2-%3"_s.arg(prefix)
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(QRandomGenerator::global()->generate(), 0, 16);
}

// Takes the coupons either as a bare array or from the first of items, data, list or coupons that
// holds an array. Any other shape gives an empty list, which reads as no coupons rather than as an
// error.
QJsonArray couponList(const QJsonValue& data) {
    if (data.isArray())
        return data.toArray();
    const QJsonObject object = data.toObject();
    for (QStringView key : {u"items", u"data", u"list", u"coupons"}) {
        if (object.value(key).isArray())
            return object.value(key).toArray();
    }
    return {};
}

// One pending exchange of each kind per window: a second one is refused with `busy`.
class PendingGuard {
public:
    // Throws before inserting, so a refused request leaves the first request's entry in place; no
    // destructor runs for a constructor that throws.
    PendingGuard(QSet<QString>& pending, const QString& label, const QString& busy)
        : pending_(pending), label_(label) {
        if (pending_.contains(label_))
            throw core::ApiRequestError(busy, 0);
        pending_.insert(label_);
    }
    // Runs when the owning coroutine ends, by return or by exception, which frees the label for
    // the next request of that kind.
    ~PendingGuard() { pending_.remove(label_); }
    PendingGuard(const PendingGuard&) = delete;
    PendingGuard& operator=(const PendingGuard&) = delete;

private:
    QSet<QString>& pending_;
    QString label_;
};

// Kept apart from the coupon set, so one window can submit and load coupons at the same time.
QSet<QString>& pendingSubmissions() {
    static QSet<QString> labels;
    return labels;
}

QSet<QString>& pendingCouponLoads() {
    static QSet<QString> labels;
    return labels;
}

// A result without an error key passes. One with it throws with status 0, and a non-string or
// empty error falls back to the given message, since toString gives an empty string for it.
void relayFailureToError(const QJsonObject& result, const QString& fallback) {
    if (!result.contains(u"error"_s))
        return;
    const QString error = result.value(u"error"_s).toString();
    throw core::ApiRequestError(error.isEmpty() ? fallback : error, 0);
}

// The permission is checked before any request, failing with 403. If the window context is
// destroyed during either await, the answer is still returned but the gone window's stores and
// events are left alone.
QCoro::Task<QJsonValue> submitFromMainWindow(core::WindowContext& context, QJsonObject request) {
    QPointer<core::WindowContext> window(&context);
    if (!core::hasPermission(context.store<core::SessionStore>().user(), u"order.create"_s))
        throw core::ApiRequestError(u"当前账号暂无批量下单权限"_s, 403);
    core::RequestOptions options;
    options.method = "POST";
    options.body = core::jsonBody(request);
    const QJsonValue answer = co_await context.api().json(u"orders/batch-create"_s, options);
    if (!window)
        co_return answer;
    context.store<customers::CustomerStore>().invalidateLists();
    try {
        co_await context.store<OrderStore>().loadOrders(true);
    } catch (const core::ApiRequestError& error) {
        // The orders exist; the list reloads on its next visit.
        qWarning("批量下单后刷新订单失败: %s", qUtf8Printable(error.message()));
    }
    if (!window)
        co_return answer;
    if (host::EventHub* events = context.events())
        events->emitTo(u"main"_s, core::windowEventName(u"order-list:reload"), QJsonObject(),
                       context.label());
    co_return answer;
}

// The batch sits under payload, where submitOrderBatch puts it. The answer goes back under
// response, the key the requester's acceptsResult looks for.
QCoro::Task<QJsonObject> answerSubmit(core::RelayCall call) {
    if (!call.context)
        throw core::ApiRequestError(u"批量下单失败"_s, 0);
    const QJsonObject request = call.payload.value(u"payload"_s).toObject();
    const QJsonValue answer = co_await submitFromMainWindow(*call.context, request);
    co_return QJsonObject{{u"response"_s, answer}};
}

// Echoes customerID so the requesting window can tell this answer from one meant for another
// customer.
QCoro::Task<QJsonObject> answerCoupons(core::RelayCall call) {
    if (!call.context)
        throw core::ApiRequestError(u"加载可用优惠券失败"_s, 0);
    const QString customerId = call.payload.value(u"customerID"_s).toString();
    const QJsonArray coupons = co_await loadBatchCoupons(*call.context, customerId);
    co_return QJsonObject{{u"customerID"_s, customerId}, {u"coupons"_s, coupons}};
}

}  // namespace

QCoro::Task<QJsonValue> submitOrderBatch(core::WindowContext& context, QJsonObject request) {
    if (context.isMainWindow())
        co_return co_await submitFromMainWindow(context, std::move(request));
    // A window other than the main one must have a label to be addressed by, and fails at once
    // without one.
    if (context.label().isEmpty())
        throw core::ApiRequestError(u"桌面窗口通信尚未就绪，请稍后重试"_s, 0);
    // Refuses a second submit from the same window while one is pending; the guard lives until
    // this coroutine ends.
    PendingGuard pending(pendingSubmissions(), context.label(), u"批量下单正在提交，请稍后重试"_s);
    core::RelayRequest relay;
    relay.requestTopic = u"order-batch-create:submit"_s;
    relay.resultTopic = u"order-batch-create:result"_s;
    relay.requestId = timedId(u"batch-order"_s);
    relay.payload = {{u"payload"_s, request}};
    relay.timeLimit = 60s;
    relay.timeoutMessage = u"批量下单请求超时，请检查网络后重试"_s;
    relay.connectionMessage = u"无法提交批量下单，请检查桌面端连接后重试"_s;
    relay.acceptsResult = [](const QJsonObject& result) {
        return result.contains(u"response"_s) || result.value(u"error"_s).isString();
    };
    try {
        const QJsonObject result = co_await core::requestFromMainWindow(context, std::move(relay));
        relayFailureToError(result, u"批量下单失败"_s);
        co_return result.value(u"response"_s);
    } catch (const core::RelayError& error) {
        if (error.reason() == core::RelayError::Reason::WindowClosed)
            throw core::ApiRequestError(u"批量下单窗口已关闭"_s, 0);
        throw;
    }
}

// The main window queries the service directly and normalises its answer with couponList. Other
// windows relay, with a 30-second limit, half that of a submit.
QCoro::Task<QJsonArray> loadBatchCoupons(core::WindowContext& context, QString customerId) {
    if (context.isMainWindow()) {
        core::RequestOptions options;
        options.query = {{u"customer_id"_s, customerId}};
        const QJsonValue data =
            co_await context.api().json(u"coupons/available"_s, std::move(options));
        co_return couponList(data);
    }
    if (context.label().isEmpty())
        throw core::ApiRequestError(u"桌面窗口通信尚未就绪，请稍后重试"_s, 0);
    PendingGuard pending(pendingCouponLoads(), context.label(), u"优惠券正在加载，请稍后重试"_s);
    core::RelayRequest relay;
    relay.requestTopic = u"order-batch-create:coupons:request"_s;
    relay.resultTopic = u"order-batch-create:coupons:result"_s;
    relay.requestId = timedId(u"batch-coupons"_s);
    relay.payload = {{u"customerID"_s, customerId}};
    relay.timeLimit = 30s;
    relay.timeoutMessage = u"加载可用优惠券超时，请稍后重试"_s;
    relay.connectionMessage = u"无法加载可用优惠券，请检查桌面端连接后重试"_s;
    // Captures the id by value and accepts only an error or an answer echoing this customer, so an
    // answer for an earlier customer is not taken.
    relay.acceptsResult = [customerId](const QJsonObject& result) {
        return result.value(u"error"_s).isString() ||
               result.value(u"customerID"_s).toString() == customerId;
    };
    try {
        const QJsonObject result = co_await core::requestFromMainWindow(context, std::move(relay));
        relayFailureToError(result, u"加载可用优惠券失败"_s);
        co_return result.value(u"coupons"_s).toArray();
    } catch (const core::RelayError& error) {
        if (error.reason() == core::RelayError::Reason::WindowClosed)
            throw core::ApiRequestError(u"批量下单窗口已关闭"_s, 0);
        throw;
    }
}

// Each acceptsRequest screens out malformed requests: a submit needs an object common and an array
// rows under payload, and a coupon request needs a string customerID.
void registerOrderBatchRelays() {
    core::registerShellRelay(
        {.requestTopic = u"order-batch-create:submit"_s,
         .resultTopic = u"order-batch-create:result"_s,
         .acceptsRequest =
             [](const QJsonObject& request) {
                 const QJsonObject batch = request.value(u"payload"_s).toObject();
                 return batch.value(u"common"_s).isObject() && batch.value(u"rows"_s).isArray();
             },
         .failureMessage = u"批量下单失败"_s,
         .failureForm = core::RelayRoute::FailureForm::ErrorText,
         .handler = &answerSubmit});
    core::registerShellRelay(
        {.requestTopic = u"order-batch-create:coupons:request"_s,
         .resultTopic = u"order-batch-create:coupons:result"_s,
         .acceptsRequest =
             [](const QJsonObject& request) { return request.value(u"customerID"_s).isString(); },
         .failureMessage = u"加载可用优惠券失败"_s,
         .failureForm = core::RelayRoute::FailureForm::ErrorText,
         .handler = &answerCoupons});
}

}  // namespace xianyue::orders::views
