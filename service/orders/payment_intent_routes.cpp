/*
 * Serves online collection for orders: a fixed list of payment channels, the receivable nodes
 * derived from an order's total, deposit and ledger, and payment intents stored in the
 * payment_intents table. Creating an intent checks the idempotency key, the channel, the amount
 * cap and any still-open intent, then inserts a pending row with a generated QR link. Every read
 * of an intent goes through advance, which plays the customer: once the configured delay passes it
 * books the payment through OrderService, and past expiry it closes the intent. ensureTables must
 * run before the routes serve, and registerPaymentIntentRoutes calls it first.
 */
#include "service/orders/payment_intent_routes.h"

#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/orders/business_day.h"
#include "service/orders/order_money.h"
#include "service/orders/order_service.h"
#include "service/orders/order_vocabulary.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using orders::Fen;
using orders::OrderService;

// The permission every route here accepts; the channel list also accepts order.create.
const QString kCreate = u"payment.order.create"_s;
// An intent stays payable for 15 minutes after creation; advance closes it on the first read at or
// after expiresMs.
constexpr qint64 kIntentLifetimeMs = 15 * 60 * 1000;
// Delay before the simulated customer pays, used when XIANYUE_DEMO_PAYMENT_DELAY_MS is unset or
// unusable.
constexpr qint64 kDefaultPaidAfterMs = 8'000;

// A tenant payment binding as the client sees it; querySupported is not sent by toJson, but it
// decides whether an intent can be queried and is echoed on each intent as query_supported.
struct Channel {
    QString bindingId;
    QString platformCode;
    QString displayName;
    QString platformName;
    bool newOrderEnabled;
    QString businessType;
    QString accountMode;
    QString merchantMasked;
    QString accountMasked;
    bool querySupported;

    QJsonObject toJson() const {
        return QJsonObject{{u"callback_binding_id"_s, bindingId},
                           {u"platform_code"_s, platformCode},
                           {u"display_name"_s, displayName},
                           {u"platform_name"_s, platformName},
                           {u"new_order_enabled"_s, newOrderEnabled},
                           {u"business_type"_s, businessType},
                           {u"account_mode"_s, accountMode},
                           {u"merchant_identity_masked"_s, merchantMasked},
                           {u"receiving_account_masked"_s, accountMasked}};
    }
    // A channel may back an order intent only if it is not the local simulated one (judged by
    // platform code or display name), is enabled for new orders, and serves order collection or
    // every business type. Of the four listed channels, only the first two pass.
    bool usableForOrders() const {
        return platformCode.toLower() != u"fakepay" && displayName != u"本地模拟支付" &&
               displayName != u"本地测试支付" && newOrderEnabled &&
               (businessType == u"order_collection" || businessType == u"*");
    }
};

// The demo agency's channels: two that collect orders, and two the client must not offer.
const QList<Channel>& channels() {
    static const QList<Channel> all{
        {u"5f0c1d2e-8a4b-4c6d-9e1f-2a3b4c5d6e01"_s, u"wechatpay"_s, u"门店微信收款"_s,
         u"微信支付"_s, true, u"order_collection"_s, u"direct"_s, u"1650****8821"_s, QString(),
         true},
        {u"5f0c1d2e-8a4b-4c6d-9e1f-2a3b4c5d6e02"_s, u"alipay"_s, u"支付宝当面付"_s, u"支付宝"_s,
         true, u"*"_s, u"partner"_s, QString(), u"2088****1034"_s, false},
        {u"5f0c1d2e-8a4b-4c6d-9e1f-2a3b4c5d6e03"_s, u"fakepay"_s, u"本地模拟支付"_s, u"模拟"_s,
         true, u"*"_s, u"direct"_s, QString(), QString(), true},
        {u"5f0c1d2e-8a4b-4c6d-9e1f-2a3b4c5d6e04"_s, u"wechatpay"_s, u"商城微信收款"_s,
         u"微信支付"_s, false, u"goods_sale"_s, u"service_provider"_s, u"1650****0096"_s, QString(),
         true},
    };
    return all;
}

// Linear lookup by binding id; an unknown id gives null, which toJson turns into an empty channel
// name and createIntent into a validation error.
const Channel* channelOf(const QString& bindingId) {
    for (const Channel& channel : channels()) {
        if (channel.bindingId == bindingId)
            return &channel;
    }
    return nullptr;
}

// Reads the variable on every call, so the delay also applies to intents already stored. A
// non-numeric or negative value falls back to 8000 ms; 0 makes an intent paid on its first read.
qint64 paidAfterMs() {
    bool ok = false;
    const qint64 configured = qEnvironmentVariable("XIANYUE_DEMO_PAYMENT_DELAY_MS").toLongLong(&ok);
    return ok && configured >= 0 ? configured : kDefaultPaidAfterMs;
}

// Idempotent schema setup; the UNIQUE idempotency_key lets createIntent's replay lookup find at
// most one row per key.
void ensureTables(const Database& db) {
    db.run(
        u"CREATE TABLE IF NOT EXISTS payment_intents (payment_order_id TEXT PRIMARY KEY, "
        u"order_id TEXT NOT NULL, binding_id TEXT NOT NULL, node_id TEXT, amount_fen INTEGER "
        u"NOT NULL, status TEXT NOT NULL, code_url TEXT NOT NULL, idempotency_key TEXT NOT NULL "
        u"UNIQUE, created_ms INTEGER NOT NULL, expires_ms INTEGER NOT NULL, created_by TEXT)"_s);
    db.run(u"CREATE INDEX IF NOT EXISTS payment_intents_order ON payment_intents (order_id)"_s);
}

OrderService orderService(ServiceContext& ctx) {
    return OrderService(ctx.database(), ctx.records(), ctx.users());
}

QString isoOf(qint64 ms) {
    return timestampText(QDateTime::fromMSecsSinceEpoch(ms));
}

// One stored payment intent, mirroring a payment_intents row; amount is in fen and times are epoch
// milliseconds.
struct Intent {
    QString id;
    QString orderId;
    QString bindingId;
    QString nodeId;
    Fen amount = 0;
    QString status;
    QString codeUrl;
    QString key;
    qint64 createdMs = 0;
    qint64 expiresMs = 0;
    QString createdBy;

    // status is sent twice, as status and payment_status, and the channel name comes from the
    // current channel list rather than from the row.
    QJsonObject toJson() const {
        const Channel* channel = channelOf(bindingId);
        return QJsonObject{{u"payment_order_id"_s, id},
                           {u"order_id"_s, orderId},
                           {u"code_url"_s, codeUrl},
                           {u"query_supported"_s, channel && channel->querySupported},
                           {u"status"_s, status},
                           {u"payment_status"_s, status},
                           {u"amount_fen"_s, amount},
                           {u"channel"_s, channel ? channel->displayName : QString()},
                           {u"receivable_node_id"_s, nodeId},
                           {u"created_at"_s, isoOf(createdMs)},
                           {u"expires_at"_s, isoOf(expiresMs)},
                           {u"currency"_s, u"CNY"_s}};
    }
};

const QString kIntentColumns =
    u"payment_order_id, order_id, binding_id, node_id, amount_fen, status, code_url, "
    u"idempotency_key, created_ms, expires_ms, created_by"_s;

// Positional read: the indices follow kIntentColumns, so a column added there must be added here
// in the same place.
Intent intentFrom(const QSqlQuery& row) {
    return Intent{row.value(0).toString(),   row.value(1).toString(),   row.value(2).toString(),
                  row.value(3).toString(),   row.value(4).toLongLong(), row.value(5).toString(),
                  row.value(6).toString(),   row.value(7).toString(),   row.value(8).toLongLong(),
                  row.value(9).toLongLong(), row.value(10).toString()};
}

// column is spliced into the SQL text while value is bound; only the first matching row is
// returned.
std::optional<Intent> findIntent(const Database& db, const QString& column, const QString& value) {
    QSqlQuery row = db.run(
        u"SELECT "_s + kIntentColumns + u" FROM payment_intents WHERE "_s + column + u" = ?"_s,
        {value});
    if (!row.next())
        return std::nullopt;
    return intentFrom(row);
}

void setStatus(const Database& db, const QString& id, const QString& status) {
    db.run(u"UPDATE payment_intents SET status = ? WHERE payment_order_id = ?"_s, {status, id});
}

bool isOpen(const Intent& intent) {
    return intent.status == u"pending";
}

// The customer's side of the demo: an open intent is paid once its delay has passed, which books
// a confirmed online payment on the order; one left past its expiry closes.
Intent advance(ServiceContext& ctx, Intent intent) {
    // Paid, closed and failed intents are final and come back unchanged.
    if (!isOpen(intent))
        return intent;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Expiry is checked before payment, so an intent first read after both its delay and its
    // lifetime have passed closes rather than pays.
    if (now >= intent.expiresMs) {
        setStatus(ctx.database(), intent.id, u"closed"_s);
        intent.status = u"closed"_s;
        return intent;
    }
    // Example: an intent created at 1,000,000 ms with the default delay stays pending on any read
    // before 1,008,000 ms.
    if (now < intent.createdMs + paidAfterMs())
        return intent;
    Caller provider;  // the channel's notification: confirmed without a finance review
    provider.userId = intent.createdBy;
    provider.isRoot = true;
    // The payment books the intent's whole amount on the current business day, with an idempotency
    // key derived from the intent id, so every attempt for one intent sends the same key.
    const QJsonObject payment{
        {u"amount"_s, orders::yuanOf(intent.amount)},
        {u"payment_method"_s, u"online_qr"_s},
        {u"receipt_no"_s, intent.id},
        {u"payment_date"_s, orders::dayText(orders::businessToday())},
        {u"remark"_s, u"线上二维码收款"_s},
        {u"idempotency_key"_s, u"online-intent:"_s + intent.id},
    };
    try {
        orderService(ctx).registerPayment(provider, intent.orderId, payment);
        intent.status = u"paid"_s;
    } catch (const ApiError&) {
        // The order no longer takes the payment (cancelled, collected otherwise): the provider
        // refunds it and the intent fails.
        intent.status = u"failed"_s;
    }
    // The final status is stored only after the booking attempt, so an exception other than
    // ApiError propagates and leaves the row pending for the next read.
    setStatus(ctx.database(), intent.id, intent.status);
    return intent;
}

// One receivable node: an id made of the order id plus :deposit or :final, its type, the amount in
// fen still open, and a due date text that is empty when the departure date is unreadable.
struct Node {
    QString id;
    QString type;
    Fen remaining = 0;
    QString dueDate;
};

// What is still to be collected on the order, split into the deposit still open and the rest.
QList<Node> nodesOf(ServiceContext& ctx, const QString& orderId) {
    const OrderService service = orderService(ctx);
    const QJsonObject order = service.detail(orderId);
    const Fen total = orders::fenOf(order.value(u"total_amount"_s)).value_or(0);
    const Fen deposit = orders::fenOf(order.value(u"deposit_amount"_s)).value_or(0);
    const orders::LedgerTotals ledger = service.ledger().totals(orderId);
    const Fen received = ledger.received();
    // A cancelled or refunded order takes no payment, so nothing is left to collect on it.
    const Fen outstanding = orders::refusesPayments(order.value(u"status"_s).toString())
                                ? 0
                                : std::max<Fen>(0, total - received - ledger.refunded);
    const QString departure = order.value(u"departure_date"_s).toString().left(10);
    const QDate departureDay = QDate::fromString(departure, u"yyyy-MM-dd"_s);
    QList<Node> nodes;
    Fen depositOpen = 0;
    // A deposit node appears only while the deposit is partial (below the total) and not yet
    // covered by receipts. Example: total 100000 fen, deposit 30000, received 10000, refunded 0
    // gives outstanding 90000, a deposit node of 20000 and a final node of 70000; with 30000
    // received there is a single full node of 70000.
    if (deposit > 0 && deposit < total && received < deposit) {
        // Clipped to outstanding, so the two nodes never sum past it; on an order that refuses
        // payments, both hold 0.
        depositOpen = std::min(deposit - received, outstanding);
        nodes.append({orderId + u":deposit"_s, u"deposit"_s, depositOpen,
                      orders::dayText(orders::businessToday())});
    }
    // The final node is always present, even at 0, and falls due seven days before departure; it
    // is typed full when no deposit is open.
    nodes.append({orderId + u":final"_s, depositOpen > 0 ? u"final"_s : u"full"_s,
                  outstanding - depositOpen,
                  departureDay.isValid() ? orders::dayText(departureDay.addDays(-7)) : QString()});
    return nodes;
}

// Lists every channel, including the two that usableForOrders rejects, with the count as total.
ApiResponse listChannels(ServiceContext&, const ApiRequest&) {
    QJsonArray items;
    for (const Channel& channel : channels())
        items.append(channel.toJson());
    return ApiResponse::ok(QJsonObject{{u"items"_s, items}, {u"total"_s, items.size()}});
}

// Amounts are converted from fen to yuan for the client; an unknown order fails inside nodesOf.
ApiResponse receivableNodes(ServiceContext& ctx, const ApiRequest& request) {
    QJsonArray nodes;
    for (const Node& node : nodesOf(ctx, request.param(u"id"_s))) {
        nodes.append(QJsonObject{{u"node_id"_s, node.id},
                                 {u"node_type"_s, node.type},
                                 {u"remaining_amount"_s, orders::yuanOf(node.remaining)},
                                 {u"due_date"_s, node.dueDate}});
    }
    return ApiResponse::ok(nodes);
}

// Builds a QR link from a fresh random UUID: 20 hex digits in the alipay form, 12 in the form used
// for every other platform.
QString codeUrlFor(const Channel& channel) {
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    if (channel.platformCode == u"alipay")
        return u"https://qr.alipay.com/bax"_s + token.left(20);
    return u"weixin://wxpay/bizpayurl?pr="_s + token.left(12);
}

ApiResponse createIntent(ServiceContext& ctx, const ApiRequest& request) {
    const QString orderId = request.param(u"id"_s);
    const QJsonObject body = request.jsonObject();
    // A blank or whitespace-only key is rejected before anything is read.
    const QString key = body.value(u"idempotency_key"_s).toString().trimmed();
    if (key.isEmpty())
        throw ApiError::badRequest(u"缺少幂等键，请刷新后重试"_s);
    // The service handles one request at a time, so the checks below and the insert cannot
    // interleave with another create; paying an open intent books a payment in a transaction
    // of its own.
    const Database& db = ctx.database();
    // A replay with a known key returns that intent, advanced, with 200 instead of 201; the order
    // is the only body field checked against it.
    if (const std::optional<Intent> first = findIntent(db, u"idempotency_key"_s, key)) {
        if (first->orderId != orderId)
            throw ApiError::conflict(u"该收款请求已用于其他订单，请重新生成"_s);
        return ApiResponse::ok(advance(ctx, *first).toJson());
    }
    const Channel* channel = channelOf(body.value(u"callback_binding_id"_s).toString());
    if (!channel || !channel->usableForOrders())
        throw ApiError::invalid(u"所选支付配置不能用于订单收款"_s);
    const std::optional<Fen> amount = orders::fenOf(body.value(u"amount"_s));
    if (!amount || *amount <= 0)
        throw ApiError::invalid(u"收款金额必须大于 0"_s);
    const QList<Node> nodes = nodesOf(ctx, orderId);  // 404 for an unknown order
    // The cap is the whole outstanding sum unless a node is named. For example, nodes of 20000 and
    // 70000 fen allow up to 90000, or only 20000 when the deposit node is named.
    Fen cap = 0;
    for (const Node& node : nodes)
        cap += node.remaining;
    const QString nodeId = body.value(u"receivable_node_id"_s).toString().trimmed();
    if (!nodeId.isEmpty()) {
        const auto found = std::find_if(nodes.cbegin(), nodes.cend(),
                                        [&](const Node& node) { return node.id == nodeId; });
        if (found == nodes.cend() || found->remaining <= 0)
            throw ApiError::invalid(u"回款节点无效或已收齐"_s);
        cap = found->remaining;
    }
    if (*amount > cap)
        throw ApiError::invalid(u"收款金额不能超过待收款上限"_s);
    // Still-pending intents of the order are advanced first, so one that has expired or has just
    // been paid no longer blocks a new QR code.
    QSqlQuery open =
        db.run(u"SELECT "_s + kIntentColumns +
                   u" FROM payment_intents WHERE order_id = ? AND status = 'pending'"_s,
               {orderId});
    QList<Intent> openIntents;
    while (open.next())
        openIntents.append(intentFrom(open));
    for (const Intent& current : openIntents) {
        if (isOpen(advance(ctx, current)))
            throw ApiError::conflict(u"该订单已有待支付二维码，请先关闭旧二维码后再生成"_s);
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Intent intent;
    // The id is PO, then the local time to the second, then a random number from 100000 to 999998.
    intent.id = u"PO"_s + QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss"_s) +
                QString::number(QRandomGenerator::global()->bounded(100000, 999999));
    intent.orderId = orderId;
    intent.bindingId = channel->bindingId;
    intent.nodeId = nodeId;
    intent.amount = *amount;
    intent.status = u"pending"_s;
    intent.codeUrl = codeUrlFor(*channel);
    intent.key = key;
    intent.createdMs = now;
    intent.expiresMs = now + kIntentLifetimeMs;
    // The signed-in caller becomes the creator, whose id advance later uses as the paying caller's
    // user.
    intent.createdBy = request.signedIn().userId;
    db.run(
        u"INSERT INTO payment_intents ("_s + kIntentColumns +
            u") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {intent.id, intent.orderId, intent.bindingId, intent.nodeId, intent.amount, intent.status,
         intent.codeUrl, intent.key, intent.createdMs, intent.expiresMs, intent.createdBy});
    // 201 marks a new intent; the replay path answers 200.
    return ApiResponse::ok(intent.toJson(), 201);
}

// Closes every pending intent of the order and reports how many, which clears the way for a new
// one; paid, failed and closed rows stay as they are.
ApiResponse replaceIntent(ServiceContext& ctx, const ApiRequest& request) {
    const QString orderId = request.param(u"id"_s);
    orderService(ctx).detail(orderId);  // 404 for an unknown order
    QSqlQuery closed = ctx.database().run(
        u"UPDATE payment_intents SET status = 'closed' WHERE order_id = ? AND status = "
        u"'pending'"_s,
        {orderId});
    return ApiResponse::ok(QJsonObject{{u"closed"_s, closed.numRowsAffected()}});
}

// Looks up the intent by the payment_order_id in the path; the read and query routes share it.
Intent existingIntent(ServiceContext& ctx, const ApiRequest& request) {
    const std::optional<Intent> intent =
        findIntent(ctx.database(), u"payment_order_id"_s, request.param(u"id"_s));
    if (!intent)
        throw ApiError::notFound(u"支付订单不存在"_s);
    return *intent;
}

ApiResponse readIntent(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(advance(ctx, existingIntent(ctx, request)).toJson());
}

// Same as readIntent, but refused for channels without active query support, such as the alipay
// binding in the list.
ApiResponse queryIntent(ServiceContext& ctx, const ApiRequest& request) {
    const Intent intent = existingIntent(ctx, request);
    const Channel* channel = channelOf(intent.bindingId);
    if (!channel || !channel->querySupported)
        throw ApiError::invalid(u"该支付渠道不支持主动查询"_s);
    return ApiResponse::ok(advance(ctx, intent).toJson());
}

// Routes require a signed-in caller holding any one of the codes.
RouteOptions needs(const QStringList& codes) {
    return {.access = Access::SignedIn, .anyPermission = codes};
}

}  // namespace

// Creates the intent table before adding routes, so the first request finds it.
void registerPaymentIntentRoutes(ServiceContext& ctx) {
    ensureTables(ctx.database());
    Router& router = ctx.router();
    router.add(HttpMethod::Get, u"payments/tenant/payment-channels"_s,
               bindEndpoint(ctx, listChannels), needs({u"order.create"_s, kCreate}));
    router.add(HttpMethod::Get, u"orders/{id}/receivable-nodes"_s,
               bindEndpoint(ctx, receivableNodes), needs({kCreate}));
    router.add(HttpMethod::Post, u"orders/{id}/payment-intents"_s, bindEndpoint(ctx, createIntent),
               needs({kCreate}));
    router.add(HttpMethod::Post, u"orders/{id}/payment-intents/replace"_s,
               bindEndpoint(ctx, replaceIntent), needs({kCreate}));
    router.add(HttpMethod::Get, u"payments/tenant/payment-orders/{id}"_s,
               bindEndpoint(ctx, readIntent), needs({kCreate}));
    router.add(HttpMethod::Post, u"payments/tenant/payment-orders/{id}/query"_s,
               bindEndpoint(ctx, queryIntent), needs({kCreate}));
}

}  // namespace xianyue::service
