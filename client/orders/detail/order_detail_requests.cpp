/*
 * Loads a tour order's detail and runs its settlement actions, either straight against the service
 * or, in a dialog window, by relaying the request to the main window. loadOrderDetail and
 * runSettlement pick the path with usesMainWindow: outside a dialog they call fetchOrderDetail or
 * callSettlementService on the window's API client. Inside a dialog they post a RelayRequest on
 * the order-detail or order-settlement topics, and any relay failure is rethrown as an
 * ApiRequestError with status 0. registerOrderDetailRelays installs the main window's handlers for
 * those topics. The handlers check the session user's permission, call the same service functions,
 * and answer with success and message fields.
 */
#include "client/orders/detail/order_detail_requests.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace json = core::json;

namespace {

// The time limit handed to each relay request sent to the main window, for both order detail and
// settlement.
constexpr std::chrono::milliseconds kDetailRelayLimit{30'000};
// Rows asked for per commission page; a page shorter than this also ends the reading in
// fetchOrderCommissions.
constexpr int kCommissionPageSize = 100;
// A bound on the pages read, so a service that keeps answering full pages cannot loop forever.
constexpr int kMaxCommissionPages = 50;

// POST options with the object encoded as the JSON body; used by precheck with an empty object,
// and by finalize and revise with the caller's payload.
core::RequestOptions postJson(const QJsonObject& body) {
    core::RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = core::jsonBody(body);
    return options;
}

// Dialog windows reach the service through the main window's relay; every other window calls the
// API itself.
bool usesMainWindow(core::WindowContext& context) {
    return context.isDialogWindow();
}

// Enterprise info is optional: an ApiRequestError yields an empty object so the order detail still
// loads, while any other exception propagates.
QCoro::Task<QJsonObject> enterpriseOrEmpty(core::ApiClient& api) {
    try {
        const QJsonValue data = co_await api.json(u"enterprises/info"_s);
        co_return json::toObject(data);
    } catch (const core::ApiRequestError&) {
        co_return QJsonObject();
    }
}

// Answers the load action with {history, commissions}. A failure of the versions request
// propagates. From the commission request only a 403 is absorbed, which leaves commissions empty,
// even if earlier pages had been read.
QCoro::Task<QJsonObject> loadSettlement(core::ApiClient& api, QString orderId) {
    const QString versionsPath = core::apiPath({u"order-settlements", u"orders", orderId});
    const QJsonValue versions = co_await api.json(versionsPath);
    QJsonArray commissions;
    try {
        const QList<QJsonObject> records = co_await fetchOrderCommissions(api, orderId);
        for (const QJsonObject& record : records) {
            commissions.append(record);
        }
    } catch (const core::ApiRequestError& error) {
        // Without access to commissions alone the panel still shows the settlement.
        if (error.status() != 403) {
            // Any other status fails the whole settlement load.
            throw;
        }
    }
    co_return QJsonObject{{u"history"_s, json::toArray(versions)}, {u"commissions"_s, commissions}};
}

// --- the main window's answers

bool userHolds(const QPointer<core::WindowContext>& context, const QString& code) {
    // A null context, once the window is gone, counts as not holding the permission.
    return context && core::hasPermission(context->store<core::SessionStore>().user(), code);
}

// Main-window handler for order-detail:request. It refuses without order.view, and turns a service
// error into success false with the error's message, or a default text when that message is empty.
QCoro::Task<QJsonObject> answerOrderDetail(core::RelayCall call) {
    const QString orderId = json::firstText(call.payload, {u"orderID"});
    if (!userHolds(call.context, u"order.view"_s)) {
        co_return QJsonObject{{u"success"_s, false}, {u"message"_s, u"当前账号暂无查看订单权限"_s}};
    }
    try {
        const OrderDetailAnswer answer = co_await fetchOrderDetail(call.context->api(), orderId);
        co_return QJsonObject{{u"success"_s, true},
                              {u"message"_s, QString()},
                              {u"detail"_s, answer.detail},
                              {u"enterpriseInfo"_s, answer.enterprise}};
    } catch (const core::ApiRequestError& error) {
        co_return QJsonObject{
            {u"success"_s, false},
            {u"message"_s, error.message().isEmpty() ? u"订单详情加载失败"_s : error.message()}};
    }
}

QCoro::Task<QJsonObject> answerSettlement(core::RelayCall call) {
    SettlementCall settlement{
        .action = call.action,
        .orderId = json::firstText(call.payload, {u"orderID"}),
        .settlementId = json::firstText(call.payload, {u"settlementID"}),
        .payload = call.payload.value(u"payload"_s).toObject(),
    };
    // A dialog window treats every settlement right as held; the main window decides.
    if (!userHolds(call.context, settlementPermission(settlement.action))) {
        co_return QJsonObject{{u"success"_s, false},
                              {u"message"_s, settlementRefusal(settlement.action)}};
    }
    try {
        // success and message are set over the service's answer, replacing any keys of those names
        // it carried.
        QJsonObject answer = co_await callSettlementService(call.context->api(), settlement);
        answer.insert(u"success"_s, true);
        answer.insert(u"message"_s, QString());
        co_return answer;
    } catch (const core::ApiRequestError& error) {
        QString message = error.message().isEmpty() ? u"经营结算操作失败"_s : error.message();
        // A 403 on load gets the same text as the view refusal from settlementRefusal, so both
        // paths read alike to the user.
        if (settlement.action == kSettlementLoad && error.status() == 403) {
            message = u"无订单最终结算查看权限"_s;
        }
        co_return QJsonObject{{u"success"_s, false}, {u"message"_s, message}};
    }
}

// Acceptance check for both relays: the payload's orderID must be a JSON string; a number or a
// missing key is not accepted.
bool hasOrderId(const QJsonObject& payload) {
    return payload.value(u"orderID"_s).isString();
}

}  // namespace

// The detail request runs first and its errors propagate; the enterprise request follows only
// after it succeeds.
QCoro::Task<OrderDetailAnswer> fetchOrderDetail(core::ApiClient& api, QString orderId) {
    const QString path = core::apiPath({u"orders", orderId});
    const QJsonValue detail = co_await api.json(path);
    QJsonObject enterprise = co_await enterpriseOrEmpty(api);
    co_return OrderDetailAnswer{json::toObject(detail), std::move(enterprise)};
}

// Reads pages from 1 up to kMaxCommissionPages. With total 230: page 1 returns 100 rows and 100 <
// 230, so reading continues; page 2 returns 100 rows and 200 < 230, so it continues again; page 3
// returns 30 rows, which is fewer than 100, so it stops.
QCoro::Task<QList<QJsonObject>> fetchOrderCommissions(core::ApiClient& api, QString orderId) {
    QList<QJsonObject> records;
    for (int page = 1; page <= kMaxCommissionPages; ++page) {
        core::RequestOptions options;
        options.query = {
            {u"order_id"_s, orderId}, {u"page"_s, page}, {u"per_page"_s, kCommissionPageSize}};
        const QJsonValue answer = co_await api.json(u"commission-records"_s, std::move(options));
        const QJsonObject object = answer.toObject();
        // The service may answer either with a bare array or with an object whose data field holds
        // the rows.
        const QJsonArray rows =
            answer.isArray() ? answer.toArray() : json::toArray(object.value(u"data"_s));
        for (const QJsonValue& row : rows) {
            const QJsonObject record = row.toObject();
            // The service may ignore the filter; only this order's records count.
            if (json::firstText(record, {u"order_id"}) == orderId) {
                records.append(record);
            }
        }
        // A missing total counts as 0, so page * 100 >= 0 holds and only the first page is read.
        const qint64 total = json::toInteger(object.value(u"total"_s)).value_or(0);
        if (rows.size() < kCommissionPageSize || qint64(page) * kCommissionPageSize >= total) {
            break;
        }
    }
    co_return records;
}

// Dispatches on action and wraps each service answer under a key, precheck or settlement, except
// load, which returns its combined object. An unknown action throws with status 0.
QCoro::Task<QJsonObject> callSettlementService(core::ApiClient& api, SettlementCall call) {
    if (call.action == kSettlementLoad) {
        co_return co_await loadSettlement(api, call.orderId);
    }
    if (call.action == kSettlementPrecheck) {
        const QString path =
            core::apiPath({u"order-settlements", u"orders", call.orderId, u"precheck"});
        // Precheck sends an empty body and ignores call.payload.
        core::RequestOptions options = postJson({});
        const QJsonValue precheck = co_await api.json(path, std::move(options));
        co_return QJsonObject{{u"precheck"_s, precheck}};
    }
    if (call.action == kSettlementFinalize) {
        const QString path =
            core::apiPath({u"order-settlements", u"orders", call.orderId, u"finalize"});
        core::RequestOptions options = postJson(call.payload);
        const QJsonValue settlement = co_await api.json(path, std::move(options));
        co_return QJsonObject{{u"settlement"_s, settlement}};
    }
    if (call.action == kSettlementRevise) {
        // Revise addresses the settlement version, not the order, so a blank settlementId is
        // rejected before any request is sent.
        if (call.settlementId.trimmed().isEmpty()) {
            throw core::ApiRequestError(u"缺少待修订的结算版本"_s, 0);
        }
        const QString path = core::apiPath({u"order-settlements", call.settlementId, u"revise"});
        core::RequestOptions options = postJson(call.payload);
        const QJsonValue settlement = co_await api.json(path, std::move(options));
        co_return QJsonObject{{u"settlement"_s, settlement}};
    }
    throw core::ApiRequestError(u"经营结算操作失败"_s, 0);
}

// In a dialog, the relayed answer must carry a non-empty detail object. A missing enterpriseInfo
// simply becomes an empty object.
QCoro::Task<OrderDetailAnswer> loadOrderDetail(core::WindowContext& context, QString orderId) {
    if (!usesMainWindow(context)) {
        co_return co_await fetchOrderDetail(context.api(), orderId);
    }
    core::RelayRequest request;
    request.requestTopic = u"order-detail:request"_s;
    request.resultTopic = u"order-detail:result"_s;
    request.requestIdPrefix = u"order-detail"_s;
    request.payload = {{u"orderID"_s, orderId}};
    request.timeLimit = kDetailRelayLimit;
    request.timeoutMessage = u"主窗口未返回订单详情，请关闭后重新打开页面"_s;
    request.connectionMessage = u"无法连接主窗口，请关闭后重新打开页面"_s;
    const QJsonObject result = co_await core::requestFromMainWindow(context, std::move(request));
    // Relayed failures are thrown with status 0, so callers in a dialog never see the service's
    // HTTP status.
    if (const auto failure = core::relayFailure(result, u"订单详情加载失败"_s)) {
        throw core::ApiRequestError(*failure, 0);
    }
    const QJsonObject detail = result.value(u"detail"_s).toObject();
    if (detail.isEmpty()) {
        const QString message = result.value(u"message"_s).toString();
        throw core::ApiRequestError(message.isEmpty() ? u"订单详情加载失败"_s : message, 0);
    }
    co_return OrderDetailAnswer{detail, result.value(u"enterpriseInfo"_s).toObject()};
}

// The relayed result is returned whole, including the success and message keys that
// answerSettlement added.
QCoro::Task<QJsonObject> runSettlement(core::WindowContext& context, SettlementCall call) {
    if (!usesMainWindow(context)) {
        co_return co_await callSettlementService(context.api(), std::move(call));
    }
    core::RelayRequest request;
    request.requestTopic = u"order-settlement:request"_s;
    request.resultTopic = u"order-settlement:result"_s;
    request.requestIdPrefix = u"order-settlement"_s;
    request.payload = {{u"action"_s, call.action}, {u"orderID"_s, call.orderId}};
    // settlementID and payload are left out of the relay payload when they are empty.
    if (!call.settlementId.isEmpty()) {
        request.payload.insert(u"settlementID"_s, call.settlementId);
    }
    if (!call.payload.isEmpty()) {
        request.payload.insert(u"payload"_s, call.payload);
    }
    request.timeLimit = kDetailRelayLimit;
    request.timeoutMessage = u"主窗口未返回经营结算结果，请关闭后重新打开订单详情"_s;
    request.connectionMessage = u"无法连接主窗口，请关闭后重新打开订单详情"_s;
    const QJsonObject result = co_await core::requestFromMainWindow(context, std::move(request));
    if (const auto failure = core::relayFailure(result, u"经营结算操作失败"_s)) {
        throw core::ApiRequestError(*failure, 0);
    }
    co_return result;
}

// Maps an action to the permission code it needs. Load, and any action not listed, falls back to
// the view permission.
QString settlementPermission(const QString& action) {
    if (action == kSettlementPrecheck) {
        return u"finance.order_settlement.precheck"_s;
    }
    if (action == kSettlementFinalize) {
        return u"finance.order_settlement.finalize"_s;
    }
    if (action == kSettlementRevise) {
        return u"finance.order_settlement.revise"_s;
    }
    return u"finance.order_settlement.view"_s;
}

// Refusal texts that parallel settlementPermission case by case; load and unknown actions share
// the view refusal.
QString settlementRefusal(const QString& action) {
    if (action == kSettlementPrecheck) {
        return u"当前账号没有执行结算预检的权限"_s;
    }
    if (action == kSettlementFinalize) {
        return u"当前账号没有确认最终结算的权限"_s;
    }
    if (action == kSettlementRevise) {
        return u"当前账号没有创建结算修订的权限"_s;
    }
    return u"无订单最终结算查看权限"_s;
}

// Installs the main window's side of both relays. The topic strings must match those used in
// loadOrderDetail and runSettlement, and the settlement relay lists exactly the four actions that
// callSettlementService handles.
void registerOrderDetailRelays() {
    core::registerShellRelay({
        .requestTopic = u"order-detail:request"_s,
        .resultTopic = u"order-detail:result"_s,
        .acceptsRequest = hasOrderId,
        .failureMessage = u"订单详情加载失败"_s,
        .handler = &answerOrderDetail,
    });
    core::registerShellRelay({
        .requestTopic = u"order-settlement:request"_s,
        .resultTopic = u"order-settlement:result"_s,
        .actions = {kSettlementLoad.toString(), kSettlementPrecheck.toString(),
                    kSettlementFinalize.toString(), kSettlementRevise.toString()},
        .acceptsRequest = hasOrderId,
        .failureMessage = u"经营结算操作失败"_s,
        .handler = &answerSettlement,
    });
}

}  // namespace xianyue::orders::detail
