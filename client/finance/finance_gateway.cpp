/*
 * Runs the named finance actions and routes them by window: the main window runs them directly
 * against its stores, and any other window relays them to the main window over a request and
 * result event topic pair. On the main window, financeActionRelayRoute's handler feeds relayed
 * requests back into runFinanceAction, so both routes go through the same whitelist check,
 * permission check and per-action branch. Errors, including failed checks and incomplete input,
 * are raised as core::ApiRequestError. The query helpers turn a JSON query into string pairs for
 * list requests and back again, and announceFinanceUpdate forwards updated rows from secondary
 * windows to the main window.
 */
#include "client/finance/finance_gateway.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/orders/order_store.h"
#include "host/app_config.h"
#include "host/event_hub.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

constexpr QStringView kRequestTopic = u"finance-action:request";
constexpr QStringView kResultTopic = u"finance-action:result";

// Check failures use the same exception type as failed API calls, so callers handle both in one
// catch.
[[noreturn]] void refuse(const QString& message) {
    throw core::ApiRequestError(message, 0);
}

// The non-empty text of `key`, else a refusal "缺少{what}".
QString required(const QJsonObject& payload, const QString& key, const QString& what) {
    // Numbers are formatted with no decimals, so 42 gives "42" and 42.6 rounds to "43". Strings
    // are trimmed, so "  " counts as missing. Booleans, arrays and objects give an empty text and
    // are refused.
    const QJsonValue value = payload.value(key);
    const QString text =
        value.isDouble() ? QString::number(value.toDouble(), 'f', 0) : value.toString().trimmed();
    if (text.isEmpty())
        refuse(u"缺少"_s + what);
    return text;
}

// What changing actions need of the user; the main window checks again for a dialog window.
const QHash<QString, QString>& permissionOfAction() {
    // Actions not listed here map to an empty code, so runFinanceAction makes no permission check
    // for them; these are all the read and list actions.
    static const QHash<QString, QString> codes = {
        {u"upload-controlled-file"_s, u"finance.payment_voucher.upload"_s},
        {u"create-financial-record"_s, u"finance.create"_s},
        {u"update-reconciliation-order"_s, u"finance.audit"_s},
        {u"create-order-payment"_s, u"finance.audit"_s},
        {u"create-payable-bill"_s, u"finance.create"_s},
        {u"create-payable-bill-payment"_s, u"finance.payable.pay"_s},
        {u"confirm-financial-refund"_s, u"finance.audit"_s},
        {u"create-invoice-application"_s, u"invoice.create"_s},
        {u"approve-invoice-application"_s, u"invoice.update"_s},
        {u"issue-invoice-application"_s, u"invoice.update"_s},
        {u"void-invoice-application"_s, u"invoice.update"_s},
    };
    return codes;
}

VoucherFile transferredFile(const QJsonObject& file) {
    const QString name = file.value(u"fileName"_s).toString();
    const QString type = file.value(u"fileType"_s).toString();
    const QString data = file.value(u"fileDataBase64"_s).toString();
    // Name and type must be non-blank, and the data must be non-empty before it is decoded.
    if (name.trimmed().isEmpty() || type.trimmed().isEmpty() || data.isEmpty())
        refuse(u"付款凭证数据不完整"_s);
    const auto decoded =
        QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        refuse(u"付款凭证数据无效"_s);
    return {name, type, decoded.decoded};
}

QJsonArray arrayOf(const QList<QPair<QString, QString>>& stores) {
    QJsonArray list;
    // Each pair becomes an object with snake_case keys: store_id from the first member and
    // store_name from the second.
    for (const auto& [id, name] : stores)
        list.append(QJsonObject{{u"store_id"_s, id}, {u"store_name"_s, name}});
    return list;
}

// Steps of a ledger registration in the window that owns the store: the store the draft names
// when it is one of the user's, else the user's first store.
QCoro::Task<QJsonValue> createRecord(QPointer<core::WindowContext> context, QJsonObject draft) {
    // Only the key's presence is checked here; the key stays in the draft that is sent.
    required(draft, u"idempotency_key"_s, u"登记请求标识"_s);
    FinanceStore& store = context->store<FinanceStore>();
    auto stores = co_await store.currentStores();
    // The window may have closed during the await; the QPointer is then null and the coroutine
    // ends without registering.
    if (!context)
        co_return QJsonValue();
    const QString wanted = draft.value(u"store_id"_s).toString();
    QPair<QString, QString> chosen;
    // Stores with an empty id are skipped. The first usable store becomes the fallback, and a
    // match on the wanted id replaces it and stops the loop. With stores s1 and s2, asking for s2
    // gives s2, while asking for s9 or nothing gives s1.
    for (const auto& candidate : stores) {
        if (candidate.first.isEmpty())
            continue;
        if (chosen.first.isEmpty() || candidate.first == wanted)
            chosen = candidate;
        if (candidate.first == wanted)
            break;
    }
    if (chosen.first.isEmpty())
        refuse(u"未获取到当前门店，无法登记收支"_s);
    // The store id and a snapshot of its name are overwritten with the chosen store, whatever the
    // draft held.
    draft.insert(u"store_id"_s, chosen.first);
    draft.insert(u"store_name_snapshot"_s, chosen.second);
    auto created = co_await store.createFinancialRecord(draft);
    co_return created;
}

// The correction, then the order store's copy and the ledger; both refreshes may fail.
QCoro::Task<QJsonValue> correctOrder(QPointer<core::WindowContext> context, QString orderId,
                                     QJsonObject update) {
    FinanceStore& finance = context->store<FinanceStore>();
    // A failed correction throws from here, before any refresh is tried.
    co_await finance.correctOrder(orderId, update);
    if (!context)
        co_return QJsonValue();
    try {
        co_await context->store<orders::OrderStore>().refreshRemoteOrder(orderId);
    } catch (const core::ApiRequestError&) {
        // The order list reloads the order when it is next shown.
    }
    // Checked again because the window may have closed during the order refresh.
    if (context)
        Q_EMIT context->store<FinanceStore>().ledgerReloadRequested();
    co_return QJsonValue();
}

class StoreGateway final : public FinanceGateway {
public:
    explicit StoreGateway(core::WindowContext& context) : m_context(&context) {}
    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) override {
        // The raw pointer becomes a QPointer, so the running coroutine can find out whether the
        // window has been destroyed.
        return runFinanceAction(m_context, std::move(action), std::move(payload));
    }

private:
    QPointer<core::WindowContext> m_context;
};

class RelayGateway final : public FinanceGateway {
public:
    explicit RelayGateway(core::WindowContext& context) : m_context(&context) {}
    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) override {
        return send(m_context, std::move(action), std::move(payload));
    }

private:
    static QCoro::Task<QJsonValue> send(QPointer<core::WindowContext> context, QString action,
                                        QJsonObject payload) {
        // Relaying needs an event hub on the window; without one the action is refused instead of
        // being run locally.
        if (!context || !context->events())
            refuse(u"当前窗口不支持主窗口财务操作"_s);
        core::RelayRequest request;
        request.requestTopic = kRequestTopic.toString();
        request.resultTopic = kResultTopic.toString();
        request.requestIdPrefix = u"finance-action"_s;
        request.payload = QJsonObject{{u"action"_s, action}, {u"payload"_s, payload}};
        request.timeLimit = kFinanceRelayTimeLimit;
        // Only a result that carries a boolean success counts as the answer to this request.
        request.acceptsResult = [](const QJsonObject& result) {
            return result.value(u"success"_s).isBool();
        };
        request.timeoutMessage = u"主窗口未完成本次财务操作，请关闭后重新打开页面核对数据"_s;
        request.connectionMessage = u"无法连接主窗口，请关闭后重新打开页面"_s;
        const QJsonObject result =
            co_await core::requestFromMainWindow(*context, std::move(request));
        if (const std::optional<QString> failure = core::relayFailure(result, u"财务操作失败"_s))
            refuse(*failure);
        // On success the caller gets only the data member of the main window's reply.
        co_return result.value(u"data"_s);
    }

    QPointer<core::WindowContext> m_context;
};

QCoro::Task<QJsonObject> answerRelay(core::RelayCall call) {
    // Only the inner payload reaches the action; the outer action and payload wrapper are the
    // relay envelope. Any exception from the action leaves this coroutine without building the
    // success object.
    const QJsonValue data = co_await runFinanceAction(call.context, call.action,
                                                      call.payload.value(u"payload"_s).toObject());
    co_return QJsonObject{{u"success"_s, true}, {u"message"_s, QString()}, {u"data"_s, data}};
}

}  // namespace

std::unique_ptr<FinanceGateway> makeFinanceGateway(core::WindowContext& context) {
    // The main window talks to its stores directly; every other window has to go through the
    // relay.
    if (context.isMainWindow())
        return std::make_unique<StoreGateway>(context);
    return std::make_unique<RelayGateway>(context);
}

QStringList financeActionNames() {
    // The whitelist that runFinanceAction enforces and that the relay route advertises as its
    // actions.
    return {u"list-receiving-accounts"_s,     u"list-tour-departures"_s,
            u"list-ground-agents"_s,          u"list-ground-agent-bank-accounts"_s,
            u"list-goods-suppliers"_s,        u"list-goods-supplier-bank-accounts"_s,
            u"get-goods-purchase"_s,          u"get-controlled-file-scan-status"_s,
            u"upload-controlled-file"_s,      u"list-current-stores"_s,
            u"create-financial-record"_s,     u"get-financial-record"_s,
            u"get-reconciliation-order"_s,    u"update-reconciliation-order"_s,
            u"create-order-payment"_s,        u"create-payable-bill"_s,
            u"create-payable-bill-payment"_s, u"confirm-financial-refund"_s,
            u"create-invoice-application"_s,  u"approve-invoice-application"_s,
            u"issue-invoice-application"_s,   u"void-invoice-application"_s};
}

QCoro::Task<QJsonValue> runFinanceAction(QPointer<core::WindowContext> context, QString action,
                                         QJsonObject payload) {
    // A closed window and an unknown action get the same generic refusal.
    if (!context || !financeActionNames().contains(action))
        refuse(u"财务操作失败"_s);
    if (const QString code = permissionOfAction().value(action); !code.isEmpty()) {
        if (!core::hasPermission(context->store<core::SessionStore>().user(), code))
            refuse(u"当前账号暂无该财务操作权限"_s);
    }
    FinanceStore& store = context->store<FinanceStore>();
    // Parsed for every action, but only the generic list branch uses it.
    const QueryList query = queryListOf(payload.value(u"query"_s).toObject());
    // These four list actions share one store call and differ only in the path segment.
    const QHash<QString, QString> listPaths = {
        {u"list-receiving-accounts"_s, u"receiving-accounts"_s},
        {u"list-tour-departures"_s, u"tour-departures"_s},
        {u"list-ground-agents"_s, u"ground-agents"_s},
        {u"list-goods-suppliers"_s, u"goods-suppliers"_s},
    };
    if (listPaths.contains(action)) {
        auto rows = co_await store.list(listPaths.value(action), query);
        co_return rows;
    }
    if (action == u"list-ground-agent-bank-accounts") {
        auto rows = co_await store.groundAgentBankAccounts(
            required(payload, u"agentID"_s, u"供应商标识"_s));
        co_return rows;
    }
    if (action == u"list-goods-supplier-bank-accounts") {
        auto rows = co_await store.goodsSupplierBankAccounts(
            required(payload, u"supplierID"_s, u"商品供应商标识"_s));
        co_return rows;
    }
    if (action == u"get-goods-purchase") {
        auto purchase =
            co_await store.goodsPurchase(required(payload, u"purchaseID"_s, u"商品采购单标识"_s));
        co_return purchase;
    }
    if (action == u"get-controlled-file-scan-status") {
        const QString status =
            co_await store.scanStatus(required(payload, u"fileID"_s, u"凭证文件标识"_s));
        // The bare status string is wrapped so that the result is a JSON object like the other
        // answers.
        co_return QJsonObject{{u"scan_status"_s, status}};
    }
    if (action == u"upload-controlled-file") {
        const QString scene = required(payload, u"scene"_s, u"上传场景"_s);
        VoucherFile file = transferredFile(payload.value(u"file"_s).toObject());
        auto answer = co_await store.uploadControlledFile(std::move(file), scene);
        co_return answer;
    }
    if (action == u"list-current-stores") {
        auto stores = co_await store.currentStores();
        co_return arrayOf(stores);
    }
    if (action == u"create-financial-record") {
        auto created = co_await createRecord(context, payload.value(u"draft"_s).toObject());
        co_return created;
    }
    if (action == u"get-financial-record") {
        auto record =
            co_await store.financialRecord(required(payload, u"recordID"_s, u"财务记录标识"_s));
        co_return record;
    }
    if (action == u"get-reconciliation-order") {
        auto order =
            co_await store.reconciliationOrder(required(payload, u"orderID"_s, u"订单标识"_s));
        co_return order;
    }
    if (action == u"update-reconciliation-order") {
        const QString orderId = required(payload, u"orderID"_s, u"订单标识"_s);
        auto done = co_await correctOrder(context, orderId, payload.value(u"update"_s).toObject());
        co_return done;
    }
    if (action == u"create-order-payment") {
        const QString orderId = required(payload, u"orderID"_s, u"订单标识"_s);
        co_await store.createOrderPayment(orderId, payload.value(u"payment"_s).toObject());
        co_return QJsonValue();
    }
    if (action == u"create-payable-bill") {
        co_await store.createPayableBill(payload.value(u"payable"_s).toObject());
        co_return QJsonValue();
    }
    if (action == u"create-payable-bill-payment") {
        const QString billId = required(payload, u"billID"_s, u"应付单标识"_s);
        co_await store.createPayableBillPayment(billId, payload.value(u"payment"_s).toObject());
        co_return QJsonValue();
    }
    if (action == u"confirm-financial-refund") {
        const QString recordId = required(payload, u"recordID"_s, u"退款记录标识"_s);
        co_await store.confirmFinancialRefund(recordId,
                                              payload.value(u"confirmation"_s).toObject());
        co_return QJsonValue();
    }
    if (action == u"create-invoice-application") {
        co_await store.createInvoiceApplication(payload.value(u"invoice"_s).toObject());
        co_return QJsonValue();
    }
    // Only the three invoice actions are left by this point, since every other whitelisted name
    // has returned above. A missing application id refuses all three before any call is made.
    const QString applicationId = required(payload, u"applicationID"_s, u"开票申请标识"_s);
    if (action == u"approve-invoice-application")
        co_await store.approveInvoiceApplication(applicationId,
                                                 payload.value(u"approval"_s).toObject());
    else if (action == u"issue-invoice-application")
        co_await store.issueInvoiceApplication(applicationId, payload.value(u"issue"_s).toObject());
    else
        co_await store.voidInvoiceApplication(applicationId,
                                              payload.value(u"voidRequest"_s).toObject());
    co_return QJsonValue();
}

core::RelayRoute financeActionRelayRoute() {
    core::RelayRoute route;
    route.requestTopic = kRequestTopic.toString();
    route.resultTopic = kResultTopic.toString();
    route.actions = financeActionNames();
    // Requests whose payload member is not an object are turned away before the handler runs.
    route.acceptsRequest = [](const QJsonObject& request) {
        return request.value(u"payload"_s).isObject();
    };
    route.failureMessage = u"财务操作失败"_s;
    route.handler = &answerRelay;
    return route;
}

QJsonObject scalarMembers(const QJsonObject& query) {
    QJsonObject kept;
    for (auto it = query.begin(); it != query.end(); ++it) {
        // Arrays and nested objects are dropped; null is kept here and skipped by queryListOf.
        if (it->isString() || it->isDouble() || it->isBool() || it->isNull())
            kept.insert(it.key(), *it);
    }
    return kept;
}

QJsonObject queryObject(const QueryList& query) {
    QJsonObject object;
    // A key that appears more than once keeps its last value, because insert replaces the earlier
    // one.
    for (const auto& [key, value] : query)
        object.insert(key, value);
    return object;
}

QueryList queryListOf(const QJsonObject& query) {
    QueryList list;
    const QJsonObject kept = scalarMembers(query);
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->isNull())
            continue;
        // Booleans become "true" or "false", and numbers use up to 15 significant digits, so 3
        // gives "3", 0.1 gives "0.1" and 1e20 gives "1e+20".
        const QString text = it->isString() ? it->toString()
                             : it->isBool() ? (it->toBool() ? u"true"_s : u"false"_s)
                                            : QString::number(it->toDouble(), 'g', 15);
        list.append({it.key(), text});
    }
    return list;
}

QCoro::Task<QJsonArray> listThrough(FinanceGateway& gateway, QString action, QueryList query) {
    const QJsonObject payload{{u"query"_s, queryObject(query)}};
    const QJsonValue answer = co_await gateway.call(std::move(action), payload);
    // Accepts either a bare array or an object with a data array. Any other answer gives an empty
    // array, since toArray on a non-array value returns an empty one.
    if (answer.isArray())
        co_return answer.toArray();
    co_return answer.toObject().value(u"data"_s).toArray();
}

void announceFinanceUpdate(core::WindowContext& context, const QJsonObject& row) {
    // Only secondary windows that have an event hub send the row. The main window sends nothing
    // from here.
    if (host::EventHub* events = context.events(); events && !context.isMainWindow())
        events->emitTo(host::kMainWindowLabel, core::windowEventName(kFinanceUpdateTopic), row,
                       context.label());
}

}  // namespace xianyue::finance
