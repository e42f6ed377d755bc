/*
 * Registers the order settlement and commission endpoints, and keeps settlement versions and
 * commission records in two tables whose rows hold the record as compact JSON plus a seq giving
 * insertion order. A precheck computes an order's figures and check items from its detail and
 * stores them on the order's open prechecked or precheck_failed version, creating one when none is
 * open. Finalize runs the checks again, applies waivers to waivable items, turns that open version
 * into settled and adds a commission record. Revise marks a settled version revised, reverses its
 * commissions and writes a new settled version with a fresh commission; finalize and revise both
 * require the client to send the version counter currently stored on the version they act on.
 */
#include "service/orders/order_settlement_routes.h"

#include "service/basecost/base_cost_book.h"

#include "service/auth/user_store.h"
#include "service/collections/list_query.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/orders/order_money.h"
#include "service/orders/order_service.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using orders::Fen;

// Needed to list versions; the commission listing also accepts salary.view.
const QString kView = u"finance.order_settlement.view"_s;
// Commission rule of the demo: a share of the order's net profit for its handler.
constexpr Fen kCommissionPercent = 5;

// Safe to repeat thanks to IF NOT EXISTS; registerOrderSettlementRoutes runs it before adding
// routes. A settlement's status lives in its column as well as in body, and saveVersion writes
// both; a commission's status lives only in body.
void ensureTables(const Database& db) {
    db.run(
        u"CREATE TABLE IF NOT EXISTS order_settlements (settlement_id TEXT PRIMARY KEY, "
        u"order_id TEXT NOT NULL, status TEXT NOT NULL, body TEXT NOT NULL, "
        u"seq INTEGER NOT NULL)"_s);
    db.run(
        u"CREATE INDEX IF NOT EXISTS order_settlements_order ON order_settlements "
        u"(order_id, seq)"_s);
    db.run(
        u"CREATE TABLE IF NOT EXISTS commission_records (commission_id TEXT PRIMARY KEY, "
        u"order_id TEXT NOT NULL, body TEXT NOT NULL, seq INTEGER NOT NULL)"_s);
}

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A body that is not a JSON object reads as an empty object.
QJsonObject parsed(const QVariant& text) {
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

// One past the highest seq in the table, so an empty table starts at 1. The table name is joined
// into the SQL text, and only the two fixed table names of this file are passed.
qint64 nextSeq(const Database& db, const QString& table) {
    QSqlQuery row = db.run(u"SELECT COALESCE(MAX(seq), 0) + 1 FROM "_s + table);
    return row.next() ? row.value(0).toLongLong() : 1;
}

// Newest first.
QList<QJsonObject> versionsOf(const Database& db, const QString& orderId) {
    QList<QJsonObject> versions;
    // Ordering by seq means newest by insertion; an updated version keeps its original seq and so
    // its place.
    QSqlQuery rows = db.run(
        u"SELECT body FROM order_settlements WHERE order_id = ? ORDER BY seq DESC"_s, {orderId});
    while (rows.next()) {
        versions.append(parsed(rows.value(0)));
    }
    return versions;
}

// Returns the first match in list order, which for a versionsOf list is the newest version in any
// of the statuses.
std::optional<QJsonObject> firstWithStatus(const QList<QJsonObject>& versions,
                                           const QStringList& statuses) {
    for (const QJsonObject& version : versions) {
        if (statuses.contains(version.value(u"status"_s).toString())) {
            return version;
        }
    }
    return std::nullopt;
}

// isNew chooses an insert with a new seq or an in-place update of status and body; order_id and
// seq never change on update.
void saveVersion(const Database& db, const QJsonObject& version, bool isNew) {
    const QString id = version.value(u"settlement_id"_s).toString();
    if (isNew) {
        db.run(
            u"INSERT INTO order_settlements (settlement_id, order_id, status, body, seq) "
            u"VALUES (?, ?, ?, ?, ?)"_s,
            {id, version.value(u"order_id"_s).toString(), version.value(u"status"_s).toString(),
             compact(version), nextSeq(db, u"order_settlements"_s)});
    } else {
        db.run(u"UPDATE order_settlements SET status = ?, body = ? WHERE settlement_id = ?"_s,
               {version.value(u"status"_s).toString(), compact(version), id});
    }
}

// Counts every version whatever its status; with none it returns 0, so an order's first
// settlement_version is 1.
int maxSettlementVersion(const QList<QJsonObject>& versions) {
    int highest = 0;
    for (const QJsonObject& version : versions) {
        highest = std::max(highest, version.value(u"settlement_version"_s).toInt());
    }
    return highest;
}

// A missing or unreadable amount counts as zero.
Fen fenValue(const QJsonObject& record, const QString& key) {
    return orders::fenOf(record.value(key)).value_or(0);
}

// Money figures of one order taken from its detail, plus flags for the checks they fail.
struct Figures {
    Fen revenue = 0;
    Fen coupon = 0;
    Fen refunds = 0;
    Fen directCost = 0;
    bool unconfirmedPayments = false;
    bool openRefunds = false;

    // E.g., revenue 10000, coupon 500, refunds 1000 and direct cost 2000 give 6500; the result can
    // be negative.
    Fen netProfit() const { return revenue - coupon - refunds - directCost; }
};

// Only confirmed payments count as revenue; rejected and voided ones are ignored, and any other
// review status, a missing one included, marks revenue as unconfirmed. Only completed refunds are
// subtracted; pending or approved ones mark refunds open, and other statuses are ignored. The
// direct cost is the order's vehicle_fee alone.
Figures figuresOf(const QJsonObject& order) {
    Figures figures;
    for (const QJsonValue& entry : order.value(u"payments"_s).toArray()) {
        const QJsonObject payment = entry.toObject();
        const QString review = payment.value(u"review_status"_s).toString();
        if (review == u"confirmed") {
            figures.revenue += fenValue(payment, u"amount"_s);
        } else if (review != u"rejected" && review != u"voided") {
            figures.unconfirmedPayments = true;
        }
    }
    for (const QJsonValue& entry : order.value(u"refunds"_s).toArray()) {
        const QJsonObject refund = entry.toObject();
        const QString status = refund.value(u"status"_s).toString();
        if (status == u"completed") {
            figures.refunds += fenValue(refund, u"amount"_s);
        } else if (status == u"pending" || status == u"approved") {
            figures.openRefunds = true;
        }
    }
    figures.coupon = fenValue(order, u"coupon_discount"_s);
    figures.directCost = fenValue(order, u"vehicle_fee"_s);
    return figures;
}

// Every item is marked required; failStatus is what a failure shows, and a passed item shows 已满足
// as its message.
QJsonObject item(const QString& code, const QString& name, bool passed, const QString& failStatus,
                 const QString& message, bool waivable) {
    return QJsonObject{{u"code"_s, code},
                       {u"name"_s, name},
                       {u"status"_s, passed ? u"passed"_s : failStatus},
                       {u"message"_s, passed ? u"已满足"_s : message},
                       {u"required"_s, true},
                       {u"waivable"_s, waivable}};
}

// False while a confirmed base-cost sheet of the order's product no longer matches the
// product's orders: the order's share of that cost is not settled until it is re-allocated.
bool baseCostFresh(ServiceContext& ctx, const QJsonObject& order) {
    // An order without a product has no base cost to check.
    const QString productId = order.value(u"product_id"_s).toString();
    if (productId.isEmpty())
        return true;
    // Tables are ensured before reading, so the check works before any base-cost sheet exists.
    basecost::BaseCostBook::ensureTables(ctx.database());
    const basecost::BaseCostBook book(ctx.database());
    // The fingerprint of the product's valid orders as they are now; a sheet already stale fails
    // at once, an active sheet fails when refreshing it against this fingerprint reports stale,
    // and other statuses are ignored.
    const QString fingerprint =
        basecost::fingerprintOf(basecost::validOrdersOf(ctx.database(), productId));
    for (const QJsonObject& pool : book.ofProduct(productId)) {
        const QString status = pool.value(u"status"_s).toString();
        if (status == u"stale")
            return false;
        if (status == u"active" &&
            book.refreshed(pool, fingerprint).value(u"status"_s).toString() == u"stale")
            return false;
    }
    return true;
}

// can_finalize needs every item passed, so the warning of revenue_confirmed also makes it false;
// finalize instead lets waivable items through when a reason is given.
QJsonObject precheckOf(const QJsonObject& order, bool costFresh) {
    const Figures figures = figuresOf(order);
    static const QStringList finished = {u"completed"_s, u"paid"_s, u"full_paid"_s, u"closed"_s};
    const QJsonArray items = {
        item(u"order_completed"_s, u"订单完成状态"_s,
             finished.contains(order.value(u"status"_s).toString()), u"failed"_s, u"订单尚未完成"_s,
             true),
        item(u"revenue_confirmed"_s, u"财务确认收入"_s, !figures.unconfirmedPayments, u"warning"_s,
             u"存在待财务确认的收款"_s, true),
        item(u"refunds_closed"_s, u"退款处理"_s, !figures.openRefunds, u"failed"_s,
             u"存在处理中的退款"_s, false),
        item(u"product_base_cost_fresh"_s, u"线路基础成本分摊"_s, costFresh, u"failed"_s,
             u"线路基础成本待重新分摊"_s, false),
    };
    bool canFinalize = true;
    for (const QJsonValue& entry : items) {
        canFinalize = canFinalize && entry.toObject().value(u"status"_s).toString() == u"passed";
    }
    return QJsonObject{{u"can_finalize"_s, canFinalize},
                       {u"gross_revenue"_s, orders::yuanOf(figures.revenue)},
                       {u"coupon_cost"_s, orders::yuanOf(figures.coupon)},
                       {u"direct_cost_total"_s, orders::yuanOf(figures.directCost)},
                       {u"refund_amount"_s, orders::yuanOf(figures.refunds)},
                       {u"net_profit"_s, orders::yuanOf(figures.netProfit())},
                       {u"items"_s, items}};
}

// The revenue line is always present, even at 0; coupon, refund and vehicle cost lines appear only
// when positive.
QJsonArray linesOf(const QJsonObject& order) {
    const Figures figures = figuresOf(order);
    QJsonArray lines;
    auto add = [&lines](const QString& type, Fen amount, const QString& subject,
                        const QString& source) {
        lines.append(QJsonObject{{u"line_type"_s, type},
                                 {u"amount"_s, orders::yuanOf(amount)},
                                 {u"subject_name"_s, subject},
                                 {u"source_type"_s, source},
                                 {u"remark"_s, QString()}});
    };
    add(u"revenue"_s, figures.revenue, u"财务确认收款"_s, u"order_payment"_s);
    if (figures.coupon > 0) {
        add(u"coupon_cost"_s, figures.coupon, order.value(u"coupon_code"_s).toString(),
            u"coupon"_s);
    }
    if (figures.refunds > 0) {
        add(u"refund"_s, figures.refunds, u"已完成退款"_s, u"order_refund"_s);
    }
    if (figures.directCost > 0) {
        add(u"vehicle_cost"_s, figures.directCost, u"派车费用"_s, u"order"_s);
    }
    return lines;
}

// Real name, else username, else empty when the account is not found.
QString callerName(ServiceContext& ctx, const ApiRequest& request) {
    const auto account = ctx.users().findById(request.signedIn().userId);
    return account ? (account->realName.isEmpty() ? account->username : account->realName)
                   : QString();
}

// Full order detail through OrderService, throwing 404 for an unknown order; its payments and
// refunds feed figuresOf.
QJsonObject orderOf(ServiceContext& ctx, const QString& orderId) {
    return orders::OrderService(ctx.database(), ctx.records(), ctx.users()).detail(orderId);
}

// Must be a JSON number with no fraction: 3 passes, while 3.5, "3" or a missing value fail with
// 400.
qint64 expectedVersionOf(const QJsonObject& body) {
    const QJsonValue value = body.value(u"expected_version"_s);
    if (!value.isDouble() || value.toDouble() != double(qint64(value.toDouble()))) {
        throw ApiError::invalid(u"缺少结算版本号"_s);
    }
    return qint64(value.toDouble());
}

[[noreturn]] void staleVersion() {
    throw ApiError::conflict(u"结算版本已变化，请刷新后重新执行预检"_s);
}

// The figures are recomputed from the order as passed in rather than copied from the stored
// precheck, and the settlement lines are added.
QJsonObject settledVersionOf(const QJsonObject& base, const QJsonObject& order,
                             const QString& settler, int settlementVersion, bool costFresh) {
    const QJsonObject precheck = precheckOf(order, costFresh);
    QJsonObject version = base;
    version.insert(u"status"_s, u"settled"_s);
    version.insert(u"settlement_version"_s, settlementVersion);
    version.insert(u"settled_at"_s, nowText());
    version.insert(u"settled_by_name"_s, settler);
    for (const QString& key : {u"gross_revenue"_s, u"coupon_cost"_s, u"direct_cost_total"_s,
                               u"refund_amount"_s, u"net_profit"_s}) {
        version.insert(key, precheck.value(key));
    }
    version.insert(u"lines"_s, linesOf(order));
    return version;
}

// Commission is 5 percent of the settlement's net profit, floored at 0: a profit of 20000 gives
// 1000 and a loss gives 0. A missing handler name is stored as "-".
void addCommission(ServiceContext& ctx, const QJsonObject& order, const QJsonObject& settlement) {
    const Fen profit = orders::fenOf(settlement.value(u"net_profit"_s)).value_or(0);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString orderId = order.value(u"order_id"_s).toString();
    const QJsonObject record{
        {u"commission_id"_s, id},
        {u"id"_s, id},
        {u"order_id"_s, orderId},
        {u"order_no"_s, order.value(u"order_no"_s)},
        {u"settlement_id"_s, settlement.value(u"settlement_id"_s)},
        {u"employee_name_snapshot"_s, order.value(u"handler_name"_s).toString().isEmpty()
                                          ? u"-"_s
                                          : order.value(u"handler_name"_s)},
        {u"rule_name_snapshot"_s, u"订单利润提成 5%"_s},
        {u"calculation_method"_s, u"profit_percent"_s},
        {u"amount"_s, orders::yuanOf(std::max<Fen>(0, profit * kCommissionPercent / 100))},
        {u"status"_s, u"eligible"_s},
        {u"created_at"_s, nowText()},
    };
    ctx.database().run(
        u"INSERT INTO commission_records (commission_id, order_id, body, seq) "
        u"VALUES (?, ?, ?, ?)"_s,
        {id, orderId, compact(record), nextSeq(ctx.database(), u"commission_records"_s)});
}

// Reads every commission row and marks those whose body names this settlement as reversed; rows of
// other settlements are left untouched.
void reverseCommissions(ServiceContext& ctx, const QString& settlementId) {
    QSqlQuery rows = ctx.database().run(u"SELECT commission_id, body FROM commission_records"_s);
    while (rows.next()) {
        QJsonObject record = parsed(rows.value(1));
        if (record.value(u"settlement_id"_s).toString() == settlementId) {
            record.insert(u"status"_s, u"reversed"_s);
            ctx.database().run(u"UPDATE commission_records SET body = ? WHERE commission_id = ?"_s,
                               {compact(record), rows.value(0)});
        }
    }
}

// Every version of the order, newest first, after checking that the order exists.
ApiResponse listVersions(ServiceContext& ctx, const ApiRequest& request) {
    const QString orderId = request.param(u"id"_s);
    orderOf(ctx, orderId);  // 404 for an unknown order
    QJsonArray list;
    for (const QJsonObject& version : versionsOf(ctx.database(), orderId)) {
        list.append(version);
    }
    return ApiResponse::ok(list);
}

// The checks run before the transaction opens; only the version bookkeeping happens inside it.
ApiResponse precheck(ServiceContext& ctx, const ApiRequest& request) {
    const QString orderId = request.param(u"id"_s);
    const QJsonObject order = orderOf(ctx, orderId);
    const QJsonObject result = precheckOf(order, baseCostFresh(ctx, order));
    Database::Transaction transaction(ctx.database());
    const QList<QJsonObject> versions = versionsOf(ctx.database(), orderId);
    // An open version is reused, so repeated prechecks update one row instead of adding rows.
    std::optional<QJsonObject> current =
        firstWithStatus(versions, {u"prechecked"_s, u"precheck_failed"_s});
    const bool isNew = !current;
    // A new version starts at 0 so the increment below makes it 1, and takes the next
    // settlement_version across all of the order's versions.
    QJsonObject version = current.value_or(QJsonObject{
        {u"settlement_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {u"order_id"_s, orderId},
        {u"version"_s, 0},
        {u"settlement_version"_s, maxSettlementVersion(versions) + 1},
    });
    // Each precheck raises the counter by one; finalize must be sent this number as
    // expected_version.
    version.insert(u"version"_s, version.value(u"version"_s).toInt() + 1);
    // Status follows can_finalize, so a mere warning leaves the version precheck_failed, which
    // finalize still accepts.
    version.insert(u"status"_s, result.value(u"can_finalize"_s).toBool() ? u"prechecked"_s
                                                                         : u"precheck_failed"_s);
    version.insert(u"precheck"_s, result);
    version.insert(u"prechecked_at"_s, nowText());
    for (const QString& key : {u"gross_revenue"_s, u"coupon_cost"_s, u"direct_cost_total"_s,
                               u"refund_amount"_s, u"net_profit"_s}) {
        version.insert(key, result.value(key));
    }
    saveVersion(ctx.database(), version, isNew);
    transaction.commit();
    return ApiResponse::ok(result);
}

// expected_version is read first, so a body without it fails with 400 before the order is looked
// up.
ApiResponse finalize(ServiceContext& ctx, const ApiRequest& request) {
    const QString orderId = request.param(u"id"_s);
    const QJsonObject body = request.jsonObject();
    const qint64 expected = expectedVersionOf(body);
    const QJsonObject order = orderOf(ctx, orderId);
    Database::Transaction transaction(ctx.database());
    const QList<QJsonObject> versions = versionsOf(ctx.database(), orderId);
    // Any settled version blocks a second finalize; a revised one does not, since revise has
    // changed its status.
    if (firstWithStatus(versions, {u"settled"_s})) {
        throw ApiError::conflict(u"订单已完成最终结算，更正请创建修订版本"_s);
    }
    std::optional<QJsonObject> current =
        firstWithStatus(versions, {u"prechecked"_s, u"precheck_failed"_s});
    if (!current) {
        throw ApiError::conflict(u"请先执行结算预检"_s);
    }
    // The counter sent must match the open version's, else 409.
    if (current->value(u"version"_s).toInteger() != expected) {
        staleVersion();
    }
    QHash<QString, QString> exceptions;
    // Only exceptions with a non-empty reason count; a later entry with the same code replaces an
    // earlier one.
    for (const QJsonValue& entry : body.value(u"exceptions"_s).toArray()) {
        const QJsonObject exception = entry.toObject();
        const QString reason = exception.value(u"reason"_s).toString().trimmed();
        if (!reason.isEmpty()) {
            exceptions.insert(exception.value(u"code"_s).toString(), reason);
        }
    }
    // The precheck is run again on the order as it is now.
    const bool costFresh = baseCostFresh(ctx, order);
    const QJsonObject fresh = precheckOf(order, costFresh);
    // A failed item passes only when it is waivable and an exception names its code;
    // refunds_closed and product_base_cost_fresh are not waivable, so their failures always block.
    for (const QJsonValue& entry : fresh.value(u"items"_s).toArray()) {
        const QJsonObject check = entry.toObject();
        const bool passed = check.value(u"status"_s).toString() == u"passed";
        const bool waived = check.value(u"waivable"_s).toBool() &&
                            exceptions.contains(check.value(u"code"_s).toString());
        if (check.value(u"required"_s).toBool() && !passed && !waived) {
            throw ApiError::invalid(
                u"预检项“%1”未通过，不能最终结算"_s.arg(check.value(u"name"_s).toString()));
        }
    }
    QJsonObject settled =
        settledVersionOf(*current, order, callerName(ctx, request),
                         current->value(u"settlement_version"_s).toInt(), costFresh);
    // The settled version's counter is one above the one the client sent.
    settled.insert(u"version"_s, expected + 1);
    settled.insert(u"remark"_s, body.value(u"remark"_s).toString().trimmed());
    QJsonArray exceptionList;
    // Every recorded exception is stored, codes of passed items included; QHash iteration leaves
    // their order unspecified.
    for (auto it = exceptions.cbegin(); it != exceptions.cend(); ++it) {
        exceptionList.append(QJsonObject{{u"code"_s, it.key()}, {u"reason"_s, it.value()}});
    }
    settled.insert(u"exceptions"_s, exceptionList);
    saveVersion(ctx.database(), settled, false);
    // The commission is written in the same transaction as the settled version.
    addCommission(ctx, order, settled);
    transaction.commit();
    return ApiResponse::ok(settled);
}

// The path id here is a settlement id, not an order id. The reason is required and at most 200
// characters as QString counts them.
ApiResponse revise(ServiceContext& ctx, const ApiRequest& request) {
    const QString settlementId = request.param(u"id"_s);
    const QJsonObject body = request.jsonObject();
    const qint64 expected = expectedVersionOf(body);
    const QString reason = body.value(u"reason"_s).toString().trimmed();
    if (reason.isEmpty()) {
        throw ApiError::invalid(u"请填写结算修订原因"_s);
    }
    if (reason.size() > 200) {
        throw ApiError::invalid(u"修订原因不能超过 200 个字符"_s);
    }
    Database::Transaction transaction(ctx.database());
    QSqlQuery row = ctx.database().run(
        u"SELECT body FROM order_settlements WHERE settlement_id = ?"_s, {settlementId});
    if (!row.next()) {
        throw ApiError::notFound(u"结算版本不存在"_s);
    }
    QJsonObject old = parsed(row.value(0));
    if (old.value(u"status"_s).toString() != u"settled") {
        throw ApiError::conflict(u"只有已最终结算的版本可以修订"_s);
    }
    // The counter sent must match the settled version's, else 409.
    if (old.value(u"version"_s).toInteger() != expected) {
        staleVersion();
    }
    const QString orderId = old.value(u"order_id"_s).toString();
    const QJsonObject order = orderOf(ctx, orderId);
    // Versions are read before the new one is saved, so its settlement_version is one past every
    // existing one, the revised one included.
    const QList<QJsonObject> versions = versionsOf(ctx.database(), orderId);
    // The old version stays on record as revised with its counter raised, and its commissions are
    // reversed before the replacement's commission is added.
    old.insert(u"status"_s, u"revised"_s);
    old.insert(u"version"_s, expected + 1);
    saveVersion(ctx.database(), old, false);
    reverseCommissions(ctx, settlementId);
    // The replacement starts at version 1 and points back through revised_from; unlike finalize,
    // no check item is enforced here, only the figures are recomputed.
    QJsonObject base{{u"settlement_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {u"order_id"_s, orderId},
                     {u"version"_s, 1},
                     {u"revision_reason"_s, reason},
                     {u"remark"_s, body.value(u"remark"_s).toString().trimmed()},
                     {u"revised_from"_s, settlementId}};
    const QJsonObject revised =
        settledVersionOf(base, order, callerName(ctx, request), maxSettlementVersion(versions) + 1,
                         baseCostFresh(ctx, order));
    saveVersion(ctx.database(), revised, true);
    addCommission(ctx, order, revised);
    transaction.commit();
    // Answers 201, since a new settlement version was created.
    return ApiResponse::ok(revised, 201);
}

// The same where clause and filter value serve both the count and the page query; LIMIT and OFFSET
// values are appended after the filter so the placeholders line up. Page 3 with 20 per page reads
// from offset 40.
ApiResponse listCommissions(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString orderId = request.queryValue(u"order_id"_s).trimmed();
    const QString where = orderId.isEmpty() ? QString() : u" WHERE order_id = ?"_s;
    QVariantList values;
    if (!orderId.isEmpty()) {
        values.append(orderId);
    }
    QSqlQuery count =
        ctx.database().run(u"SELECT COUNT(*) FROM commission_records"_s + where, values);
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = count.next() ? count.value(0).toLongLong() : 0;
    values.append(paging.perPage);
    values.append(qint64(paging.page - 1) * paging.perPage);
    QSqlQuery rows = ctx.database().run(
        u"SELECT body FROM commission_records"_s + where + u" ORDER BY seq DESC LIMIT ? OFFSET ?"_s,
        values);
    while (rows.next()) {
        slice.rows.append(parsed(rows.value(0)));
    }
    return ApiResponse::page(slice);
}

// Signed in and holding the given permission code.
RouteOptions needs(const QString& code) {
    return {.access = Access::SignedIn, .anyPermission = {code}};
}

}  // namespace

void registerOrderSettlementRoutes(ServiceContext& ctx) {
    ensureTables(ctx.database());
    Router& router = ctx.router();
    router.add(HttpMethod::Get, u"order-settlements/orders/{id}"_s, bindEndpoint(ctx, listVersions),
               needs(kView));
    router.add(HttpMethod::Post, u"order-settlements/orders/{id}/precheck"_s,
               bindEndpoint(ctx, precheck), needs(u"finance.order_settlement.precheck"_s));
    router.add(HttpMethod::Post, u"order-settlements/orders/{id}/finalize"_s,
               bindEndpoint(ctx, finalize), needs(u"finance.order_settlement.finalize"_s));
    router.add(HttpMethod::Post, u"order-settlements/{id}/revise"_s, bindEndpoint(ctx, revise),
               needs(u"finance.order_settlement.revise"_s));
    // Commission listing accepts either the settlement view permission or salary.view.
    router.add(HttpMethod::Get, u"commission-records"_s, bindEndpoint(ctx, listCommissions),
               {.access = Access::SignedIn, .anyPermission = {kView, u"salary.view"_s}});
}

}  // namespace xianyue::service
