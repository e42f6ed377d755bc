/*
 * Serves the HTTP routes for product base cost sheets: listing and reading them, creating and
 * editing drafts, previewing and confirming an allocation of the sheet's items over the product's
 * valid orders, reallocating, voiding, and reporting settlement impact. Every handler loads the
 * sheet through BaseCostBook and works on it as a QJsonObject. A sheet moves from draft to
 * allocated to voided. Confirm and reallocate each need a preview token issued earlier, tied to
 * the sheet's version and to a fingerprint of the product's order set. Writes run inside a
 * Database::Transaction and drop the sheet's outstanding previews before committing, so a token
 * cannot outlive the state it was issued for.
 */
#include "service/basecost/base_cost_routes.h"

#include "service/auth/user_store.h"
#include "service/basecost/base_cost_book.h"
#include "service/collections/list_query.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QJsonArray>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using basecost::BaseCostBook;
using basecost::ValidOrder;

// Permission codes. The read routes pass all four codes to the route options, and each write route
// names only the one code for its action.
const QString kView = u"finance.product_base_cost.view"_s;
const QString kManage = u"finance.product_base_cost.manage"_s;
const QString kReallocate = u"finance.product_base_cost.reallocate"_s;
const QString kVoid = u"finance.product_base_cost.void"_s;
const QStringList kReaders = {kView, kManage, kReallocate, kVoid};

// Lengths are counted in QString units, which are UTF-16 code units. The error messages spell out
// 100 and 500 as literal text, so changing these limits also means changing those messages.
constexpr int kMaxNameLength = 100;
constexpr int kMaxRemarkLength = 500;

// `total` is the count over the whole set, not `rows.size()`, so the client can work out how many
// pages there are.
QJsonObject pageOf(const QJsonArray& rows, int total) {
    return QJsonObject{{u"data"_s, rows}, {u"total"_s, total}};
}

// Turns a missing sheet into a not-found API error, so callers can use the result without checking
// for empty.
QJsonObject findPool(const BaseCostBook& book, const QString& poolId) {
    const std::optional<QJsonObject> pool = book.find(poolId);
    if (!pool) {
        throw ApiError::notFound(u"线路基础成本单不存在"_s);
    }
    return *pool;
}

QString productOf(const QJsonObject& pool) {
    return pool.value(u"product_id"_s).toString();
}

// The sheet with its staleness brought up to date with the product's orders.
QJsonObject currentPool(ServiceContext& ctx, const BaseCostBook& book, const QString& poolId) {
    const QJsonObject pool = findPool(book, poolId);
    if (pool.value(u"status"_s).toString() != u"active") {
        return pool;
    }
    const QString fingerprint =
        basecost::fingerprintOf(basecost::validOrdersOf(ctx.database(), productOf(pool)));
    return book.refreshed(pool, fingerprint);
}

// The sheet as answered: one page of its items and their number.
QJsonObject sheetAnswer(QJsonObject pool, const Paging& itemPage) {
    const QJsonArray items = pool.value(u"items"_s).toArray();
    QJsonArray slice;
    const int offset = (itemPage.page - 1) * itemPage.perPage;
    for (int index = offset; index < items.size() && index < offset + itemPage.perPage; ++index) {
        slice.append(items.at(index));
    }
    pool.insert(u"items"_s, slice);
    pool.insert(u"items_total"_s, int(items.size()));
    pool.remove(u"order_fingerprint"_s);
    return pool;
}

// With no paging given, the answer holds only the first 500 items.
QJsonObject sheetAnswer(const QJsonObject& pool) {
    return sheetAnswer(pool, Paging{1, 500});
}

// Uses the real name when it is non-empty and the username otherwise. If no account matches the
// signed-in user id, the result is an empty string.
QString callerName(ServiceContext& ctx, const ApiRequest& request) {
    const auto account = ctx.users().findById(request.signedIn().userId);
    return account ? (account->realName.isEmpty() ? account->username : account->realName)
                   : QString();
}

QString trimmedText(const QJsonObject& object, const QString& key) {
    return object.value(key).toString().trimmed();
}

// The items of a draft body, checked one by one; the message names the item's position.
QJsonArray draftItems(const QJsonObject& body) {
    const QJsonArray given = body.value(u"items"_s).toArray();
    if (given.isEmpty()) {
        throw ApiError::invalid(u"请至少保留一条成本项"_s);
    }
    QJsonArray items;
    int position = 0;
    for (const QJsonValue& entry : given) {
        ++position;
        const QJsonObject item = entry.toObject();
        const QString name = trimmedText(item, u"category_name"_s);
        if (name.isEmpty()) {
            throw ApiError::invalid(u"请填写第 %1 条成本项名称"_s.arg(position));
        }
        if (name.size() > kMaxNameLength) {
            throw ApiError::invalid(u"第 %1 条成本项名称不能超过 100 个字符"_s.arg(position));
        }
        // The amount is parsed to fen and then formatted back, so every stored amount is in the
        // formatter's form. Zero, negative values, signs and more than two decimals are all
        // rejected by the same message.
        const std::optional<qint64> fen =
            basecost::fenOfAmountText(item.value(u"amount"_s).toString());
        if (!fen || *fen <= 0) {
            throw ApiError::invalid(
                u"第 %1 条成本项金额必须为正数，且最多保留两位小数"_s.arg(position));
        }
        const QString remark = trimmedText(item, u"remark"_s);
        if (remark.size() > kMaxRemarkLength) {
            throw ApiError::invalid(u"第 %1 条成本项备注不能超过 500 个字符"_s.arg(position));
        }
        items.append(QJsonObject{{u"item_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                 {u"category_name"_s, name},
                                 {u"amount"_s, basecost::amountTextOf(*fen)},
                                 {u"remark"_s, remark},
                                 {u"sort"_s, position}});
    }
    return items;
}

// Validates the sheet-level remark with the same 500-unit limit that item remarks use.
QString draftRemark(const QJsonObject& body) {
    const QString remark = trimmedText(body, u"remark"_s);
    if (remark.size() > kMaxRemarkLength) {
        throw ApiError::invalid(u"成本单备注不能超过 500 个字符"_s);
    }
    return remark;
}

// Replaces the items, the remark and the total all together. The total is always recomputed from
// the checked items, and any total sent in the body is ignored.
void fillDraft(QJsonObject& pool, const QJsonObject& body) {
    const QJsonArray items = draftItems(body);
    pool.insert(u"items"_s, items);
    pool.insert(u"remark"_s, draftRemark(body));
    pool.insert(u"total_amount"_s, basecost::amountTextOf(basecost::itemsTotal(items)));
}

// The sheets are paged in memory after loading all of a product's sheets, newest first. The order
// fingerprint is computed once, because every sheet listed belongs to the same product. Only the
// sheets on the requested page are refreshed.
ApiResponse listPools(ServiceContext& ctx, const ApiRequest& request) {
    const QString productId = request.queryValue(u"product_id"_s).trimmed();
    if (productId.isEmpty()) {
        throw ApiError::invalid(u"缺少线路编号"_s);
    }
    const Paging paging = readPaging(request);
    const BaseCostBook book(ctx.database());
    const QList<QJsonObject> pools = book.ofProduct(productId);
    const QString fingerprint =
        basecost::fingerprintOf(basecost::validOrdersOf(ctx.database(), productId));
    QJsonArray rows;
    const int offset = (paging.page - 1) * paging.perPage;
    for (int index = offset; index < pools.size() && index < offset + paging.perPage; ++index) {
        const QJsonObject pool = book.refreshed(pools.at(index), fingerprint);
        const QString status = pool.value(u"status"_s).toString();
        // A draft has no allocation, so the settlement lookup is skipped for drafts.
        const bool referenced = status != u"draft" && book.settledOrderNo(pool).has_value();
        rows.append(QJsonObject{{u"pool_id"_s, pool.value(u"pool_id"_s)},
                                {u"pool_no"_s, pool.value(u"pool_no"_s)},
                                {u"total_amount"_s, pool.value(u"total_amount"_s)},
                                {u"item_count"_s, int(pool.value(u"items"_s).toArray().size())},
                                {u"current_order_count"_s, pool.value(u"current_order_count"_s)},
                                {u"current_run_no"_s, pool.value(u"current_run_no"_s)},
                                {u"status"_s, status},
                                {u"is_settlement_referenced"_s, referenced},
                                {u"created_by_name"_s, pool.value(u"created_by_name"_s)},
                                {u"created_at"_s, pool.value(u"created_at"_s)}});
    }
    return ApiResponse::ok(pageOf(rows, int(pools.size())));
}

// Refreshes staleness before answering, so an active sheet whose orders have changed is shown as
// refreshed() now reports it.
ApiResponse getPool(ServiceContext& ctx, const ApiRequest& request) {
    const BaseCostBook book(ctx.database());
    return ApiResponse::ok(
        sheetAnswer(currentPool(ctx, book, request.param(u"id"_s)), readPaging(request)));
}

// The product must exist among the tour product records before a sheet can be made for it.
ApiResponse createPool(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QString productId = trimmedText(body, u"product_id"_s);
    if (productId.isEmpty()) {
        throw ApiError::invalid(u"缺少线路编号"_s);
    }
    if (!ctx.records().find(tours::productsCollection(), productId)) {
        throw ApiError::notFound(u"旅游线路不存在或已被删除"_s);
    }
    const BaseCostBook book(ctx.database());
    // The next pool number and the insert share one transaction, so a failed validation inside
    // fillDraft never reaches commit.
    Database::Transaction transaction(ctx.database());
    QJsonObject pool{{u"pool_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {u"pool_no"_s, book.nextPoolNo()},
                     {u"product_id"_s, productId},
                     {u"status"_s, u"draft"_s},
                     {u"version"_s, 1},
                     {u"current_run_no"_s, 0},
                     {u"current_order_count"_s, 0},
                     {u"runs"_s, QJsonArray()},
                     {u"created_by"_s, request.signedIn().userId},
                     {u"created_by_name"_s, callerName(ctx, request)},
                     {u"created_at"_s, nowText()}};
    // A new sheet starts at version 1 with no runs (run number 0). Its items are validated only at
    // this point, after the number has been drawn.
    fillDraft(pool, body);
    book.insert(pool);
    transaction.commit();
    return ApiResponse::ok(sheetAnswer(pool), 201);
}

// Every draft-only handler relies on this check, so once a sheet is confirmed its items can no
// longer be edited.
void requireDraft(const QJsonObject& pool) {
    if (pool.value(u"status"_s).toString() != u"draft") {
        throw ApiError::conflict(u"成本单已确认，不能再修改草稿"_s);
    }
}

// The version must be a JSON number. Under QJsonValue::toInteger, a number that is not a whole
// number reads as 0.
qint64 versionOf(const QJsonObject& body) {
    const QJsonValue value = body.value(u"version"_s);
    if (!value.isDouble()) {
        throw ApiError::invalid(u"缺少成本单版本号"_s);
    }
    return value.toInteger();
}

// An optimistic lock. For example, if the stored version is 3 and the client sends 3, the draft is
// saved as 4, and a second client that still sends 3 then gets a conflict.
ApiResponse updateDraft(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const BaseCostBook book(ctx.database());
    Database::Transaction transaction(ctx.database());
    QJsonObject pool = findPool(book, request.param(u"id"_s));
    requireDraft(pool);
    if (versionOf(body) != pool.value(u"version"_s).toInteger()) {
        throw ApiError::conflict(u"基础成本草稿已被他人修改"_s);
    }
    fillDraft(pool, body);
    pool.insert(u"version"_s, pool.value(u"version"_s).toInteger() + 1);
    book.save(pool);
    // Previews carry the old version, so they would fail the version check anyway. Dropping them
    // also clears them from storage.
    book.dropPreviews(pool.value(u"pool_id"_s).toString());
    transaction.commit();
    return ApiResponse::ok(sheetAnswer(pool));
}

// Has no transaction and writes only the preview record. It issues a "confirm" token bound to the
// current version and order fingerprint, and answers the first allocation page computed in memory,
// without storing any allocation.
ApiResponse preview(ServiceContext& ctx, const ApiRequest& request) {
    const BaseCostBook book(ctx.database());
    const Paging paging = readPaging(request);
    const QJsonObject pool = findPool(book, request.param(u"id"_s));
    requireDraft(pool);
    const QList<ValidOrder> orders = basecost::validOrdersOf(ctx.database(), productOf(pool));
    const QString fingerprint = basecost::fingerprintOf(orders);
    const qint64 version = pool.value(u"version"_s).toInteger();
    const QString token =
        book.issuePreview(pool.value(u"pool_id"_s).toString(), u"confirm"_s, version, fingerprint);
    const QJsonArray items = pool.value(u"items"_s).toArray();
    return ApiResponse::ok(
        QJsonObject{{u"eligible_order_count"_s, int(orders.size())},
                    {u"total_amount"_s, basecost::amountTextOf(basecost::itemsTotal(items))},
                    {u"version"_s, version},
                    {u"order_fingerprint"_s, fingerprint},
                    {u"preview_token"_s, token},
                    {u"allocation_page"_s,
                     pageOf(basecost::previewRows(items, orders, (paging.page - 1) * paging.perPage,
                                                  paging.perPage),
                            int(orders.size()))}});
}

// Every preview mismatch gives this same conflict, so the client cannot tell which check failed.
[[noreturn]] void previewExpired() {
    throw ApiError::conflict(u"分摊预览已失效"_s);
}

// The preview named by `token` for this sheet and kind, still matching the sheet's version and
// the product's current orders; answers those orders.
QList<ValidOrder> checkedPreview(ServiceContext& ctx, const BaseCostBook& book,
                                 const QJsonObject& pool, const QString& token, const QString& kind,
                                 const QString& sentFingerprint = {},
                                 std::optional<qint64> sentVersion = std::nullopt) {
    const std::optional<BaseCostBook::Preview> found = book.findPreview(token);
    if (!found || found->poolId != pool.value(u"pool_id"_s).toString() || found->kind != kind) {
        previewExpired();
    }
    if (found->version != pool.value(u"version"_s).toInteger() ||
        (sentVersion && *sentVersion != found->version)) {
        previewExpired();
    }
    if (!sentFingerprint.isEmpty() && sentFingerprint != found->fingerprint) {
        previewExpired();
    }
    QList<ValidOrder> orders = basecost::validOrdersOf(ctx.database(), productOf(pool));
    if (basecost::fingerprintOf(orders) != found->fingerprint) {
        previewExpired();
    }
    return orders;
}

// Does not require a draft. It pages over the same order set that the token vouches for, and
// passes no sent version or fingerprint, so only the stored checks apply.
ApiResponse previewAllocations(ServiceContext& ctx, const ApiRequest& request) {
    const BaseCostBook book(ctx.database());
    const Paging paging = readPaging(request);
    const QJsonObject pool = findPool(book, request.param(u"id"_s));
    const QString token = request.queryValue(u"preview_token"_s).trimmed();
    if (token.isEmpty()) {
        throw ApiError::invalid(u"缺少预览令牌"_s);
    }
    const QList<ValidOrder> orders = checkedPreview(ctx, book, pool, token, u"confirm"_s);
    return ApiResponse::ok(
        pageOf(basecost::previewRows(pool.value(u"items"_s).toArray(), orders,
                                     (paging.page - 1) * paging.perPage, paging.perPage),
               int(orders.size())));
}

// The client's echo of the preview: the sheet version, the order fingerprint and the token it saw.
struct ConfirmArgs {
    qint64 version;
    QString fingerprint;
    QString token;
};

// All three values are required. A missing version fails inside versionOf, before the empty checks
// run.
ConfirmArgs confirmArgsOf(const QJsonObject& body) {
    ConfirmArgs args{versionOf(body), trimmedText(body, u"order_fingerprint"_s),
                     trimmedText(body, u"preview_token"_s)};
    if (args.fingerprint.isEmpty() || args.token.isEmpty()) {
        throw ApiError::invalid(u"缺少分摊确认参数"_s);
    }
    return args;
}

// The preview check runs inside the transaction, so the order set cannot change between the check
// and the allocation. The empty-order check comes after it, which means a preview over zero orders
// can still be issued but cannot be confirmed.
ApiResponse confirm(ServiceContext& ctx, const ApiRequest& request) {
    const ConfirmArgs args = confirmArgsOf(request.jsonObject());
    const BaseCostBook book(ctx.database());
    Database::Transaction transaction(ctx.database());
    const QJsonObject pool = findPool(book, request.param(u"id"_s));
    requireDraft(pool);
    const QList<ValidOrder> orders =
        checkedPreview(ctx, book, pool, args.token, u"confirm"_s, args.fingerprint, args.version);
    if (orders.isEmpty()) {
        throw ApiError::invalid(u"当前线路没有可参与分摊的有效订单"_s);
    }
    const QJsonObject confirmed = book.allocate(pool, orders);
    // Drops the sheet's previews so that the token just used cannot confirm a second time.
    book.dropPreviews(pool.value(u"pool_id"_s).toString());
    transaction.commit();
    return ApiResponse::ok(sheetAnswer(confirmed));
}

// A voided sheet, or one that has never been allocated (run number 0), answers an empty page.
// Otherwise only the rows of the current run are paged.
ApiResponse listAllocations(ServiceContext& ctx, const ApiRequest& request) {
    const BaseCostBook book(ctx.database());
    const Paging paging = readPaging(request);
    const QJsonObject pool = findPool(book, request.param(u"id"_s));
    const QString poolId = pool.value(u"pool_id"_s).toString();
    const int runNo = pool.value(u"current_run_no"_s).toInt();
    if (pool.value(u"status"_s).toString() == u"voided" || runNo <= 0) {
        return ApiResponse::ok(pageOf({}, 0));
    }
    return ApiResponse::ok(pageOf(
        book.allocationPage(poolId, runNo, (paging.page - 1) * paging.perPage, paging.perPage),
        book.allocationCount(poolId, runNo)));
}

// Rejects only drafts and voided sheets. Every other status passes.
void requireAllocated(const QJsonObject& pool) {
    const QString status = pool.value(u"status"_s).toString();
    if (status == u"draft" || status == u"voided") {
        throw ApiError::conflict(u"只有已生效或待重新分摊的成本单可以执行此操作"_s);
    }
}

// Names the current run as V<number>. For example, run 2 referenced by order A1 gives a reason
// that cites order A1 and V2.
QString impactReason(const QJsonObject& pool, const QString& orderNo) {
    return u"订单 %1 的最终结算已引用分摊版本 V%2，需要结算修订后才能重新分摊或作废"_s.arg(
        orderNo, QString::number(pool.value(u"current_run_no"_s).toInt()));
}

// Blocks the caller when any order of the current allocation has a completed final settlement.
void refuseWhenReferenced(const BaseCostBook& book, const QJsonObject& pool) {
    if (const std::optional<QString> orderNo = book.settledOrderNo(pool)) {
        throw ApiError::conflict(impactReason(pool, *orderNo));
    }
}

// Runs in a transaction because refreshing the sheet and issuing the token both write. The
// "reallocate" kind keeps confirm tokens and reallocate tokens from being used for each other.
ApiResponse reallocationPreview(ServiceContext& ctx, const ApiRequest& request) {
    const BaseCostBook book(ctx.database());
    Database::Transaction transaction(ctx.database());
    const QJsonObject pool = currentPool(ctx, book, request.param(u"id"_s));
    requireAllocated(pool);
    const QList<ValidOrder> orders = basecost::validOrdersOf(ctx.database(), productOf(pool));
    const QString fingerprint = basecost::fingerprintOf(orders);
    const qint64 version = pool.value(u"version"_s).toInteger();
    // Compares the product's orders now with the fingerprint stored for the current allocation.
    const bool stale = fingerprint != pool.value(u"order_fingerprint"_s).toString();
    const QString token = book.issuePreview(pool.value(u"pool_id"_s).toString(), u"reallocate"_s,
                                            version, fingerprint);
    transaction.commit();
    return ApiResponse::ok(
        QJsonObject{{u"is_stale"_s, stale},
                    {u"current_order_count"_s, pool.value(u"current_order_count"_s)},
                    {u"eligible_order_count"_s, int(orders.size())},
                    {u"version"_s, version},
                    {u"order_fingerprint"_s, fingerprint},
                    {u"preview_token"_s, token}});
}

// The settlement reference is checked before the token, so a referenced sheet is refused even when
// its preview is still valid.
ApiResponse reallocate(ServiceContext& ctx, const ApiRequest& request) {
    const ConfirmArgs args = confirmArgsOf(request.jsonObject());
    const BaseCostBook book(ctx.database());
    Database::Transaction transaction(ctx.database());
    const QJsonObject pool = currentPool(ctx, book, request.param(u"id"_s));
    requireAllocated(pool);
    refuseWhenReferenced(book, pool);
    const QList<ValidOrder> orders = checkedPreview(ctx, book, pool, args.token, u"reallocate"_s,
                                                    args.fingerprint, args.version);
    if (orders.isEmpty()) {
        throw ApiError::invalid(u"当前线路没有可参与分摊的有效订单"_s);
    }
    const QJsonObject reallocated = book.allocate(pool, orders);
    book.dropPreviews(pool.value(u"pool_id"_s).toString());
    transaction.commit();
    return ApiResponse::ok(sheetAnswer(reallocated));
}

// The reason is checked before any database work. Unlike reallocate, this handler loads the sheet
// without refreshing its staleness.
ApiResponse voidPool(ServiceContext& ctx, const ApiRequest& request) {
    const QString reason = trimmedText(request.jsonObject(), u"reason"_s);
    if (reason.isEmpty()) {
        throw ApiError::invalid(u"必须填写作废原因"_s);
    }
    if (reason.size() > kMaxRemarkLength) {
        throw ApiError::invalid(u"作废原因不能超过 500 个字符"_s);
    }
    const BaseCostBook book(ctx.database());
    Database::Transaction transaction(ctx.database());
    QJsonObject pool = findPool(book, request.param(u"id"_s));
    requireAllocated(pool);
    refuseWhenReferenced(book, pool);
    // Only the current run is marked voided. Earlier runs keep their status.
    QJsonArray runs;
    for (const QJsonValue& entry : pool.value(u"runs"_s).toArray()) {
        QJsonObject run = entry.toObject();
        if (run.value(u"status"_s).toString() == u"current") {
            run.insert(u"status"_s, u"voided"_s);
        }
        runs.append(run);
    }
    pool.insert(u"runs"_s, runs);
    pool.insert(u"status"_s, u"voided"_s);
    pool.insert(u"void_reason"_s, reason);
    pool.insert(u"voided_at"_s, nowText());
    pool.insert(u"voided_by_name"_s, callerName(ctx, request));
    // The version bump makes any preview issued before the void fail the version check.
    pool.insert(u"version"_s, pool.value(u"version"_s).toInteger() + 1);
    book.save(pool);
    book.dropPreviews(pool.value(u"pool_id"_s).toString());
    transaction.commit();
    return ApiResponse::ok(sheetAnswer(pool));
}

// A draft never reports an impact. When there is no impact, the reason is an empty string.
ApiResponse settlementImpact(ServiceContext& ctx, const ApiRequest& request) {
    const BaseCostBook book(ctx.database());
    const QJsonObject pool = findPool(book, request.param(u"id"_s));
    const std::optional<QString> orderNo =
        pool.value(u"status"_s).toString() == u"draft" ? std::nullopt : book.settledOrderNo(pool);
    return ApiResponse::ok(
        QJsonObject{{u"has_settled_impact"_s, orderNo.has_value()},
                    {u"reason"_s, orderNo ? impactReason(pool, *orderNo) : QString()}});
}

// Every route requires a signed-in user plus the listed permission codes.
RouteOptions needs(const QStringList& codes) {
    return RouteOptions{Access::SignedIn, codes, {}};
}

}  // namespace

// Creates the tables before any route is added, so no handler can run against a missing table. All
// the sheet routes hang off one collection path plus /{id}.
void registerBaseCostRoutes(ServiceContext& ctx) {
    BaseCostBook::ensureTables(ctx.database());
    Router& router = ctx.router();
    const QString pools = u"product-base-cost-pools"_s;
    const QString pool = pools + u"/{id}"_s;
    router.add(HttpMethod::Get, pools, bindEndpoint(ctx, listPools), needs(kReaders));
    router.add(HttpMethod::Post, pools, bindEndpoint(ctx, createPool), needs({kManage}));
    router.add(HttpMethod::Get, pool, bindEndpoint(ctx, getPool), needs(kReaders));
    router.add(HttpMethod::Put, pool + u"/draft"_s, bindEndpoint(ctx, updateDraft),
               needs({kManage}));
    router.add(HttpMethod::Post, pool + u"/preview"_s, bindEndpoint(ctx, preview),
               needs({kManage}));
    router.add(HttpMethod::Get, pool + u"/preview-allocations"_s,
               bindEndpoint(ctx, previewAllocations), needs({kManage}));
    router.add(HttpMethod::Post, pool + u"/confirm"_s, bindEndpoint(ctx, confirm),
               needs({kManage}));
    router.add(HttpMethod::Get, pool + u"/allocations"_s, bindEndpoint(ctx, listAllocations),
               needs(kReaders));
    router.add(HttpMethod::Post, pool + u"/reallocation-preview"_s,
               bindEndpoint(ctx, reallocationPreview), needs({kReallocate}));
    router.add(HttpMethod::Post, pool + u"/reallocate"_s, bindEndpoint(ctx, reallocate),
               needs({kReallocate}));
    router.add(HttpMethod::Post, pool + u"/void"_s, bindEndpoint(ctx, voidPool), needs({kVoid}));
    router.add(HttpMethod::Get, pool + u"/settlement-impact"_s, bindEndpoint(ctx, settlementImpact),
               needs(kReaders));
}

}  // namespace xianyue::service
