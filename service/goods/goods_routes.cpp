/*
 * Serves the goods catalogue over HTTP: goods and their categories, SKU lookup with per-store
 * stock, and each item's stock, movement, purchase and sales history. A goods record holds its
 * SKUs in a skus array. Each goods write calls gd::syncSkus with the stored record so the SKU
 * collection follows, inside a transaction that is committed only when nothing threw. Lists are
 * either paged by the record store (pageOf) or loaded up to a fixed size and paged in memory
 * (slicedPage), and both read page and perPage from the request the same way. registerGoodsRoutes
 * binds every endpoint behind sign-in and a list of permission codes.
 */
#include "service/goods/goods_routes.h"

#include "service/collections/list_query.h"
#include "service/goods/goods_collections.h"
#include "service/goods/goods_values.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

namespace gd = goods;
using gd::text;

// Allowed values for type, sale_mode and status; updateGoods substitutes physical and cash for a
// blank type or mode.
const QStringList kTypes = {u"physical"_s, u"service"_s, u"virtual"_s};
const QStringList kSaleModes = {u"cash"_s, u"points"_s, u"hybrid"_s};
const QStringList kStatuses = {u"draft"_s, u"active"_s, u"inactive"_s};

// Wraps a page the record store already cut: total comes from the store, while page and perPage
// are read again from the request, so they match the values the query used.
ApiResponse pageOf(const ApiRequest& request, const RecordPage& page) {
    const Paging paging = readPaging(request);
    PageSlice slice;
    slice.total = page.total;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    for (const QJsonObject& row : page.rows)
        slice.rows.append(row);
    return ApiResponse::page(slice);
}

// Pages a list held in memory: page 2 with perPage 20 takes indexes 20 to 39, and a page past the
// end yields no rows but still reports the full total.
ApiResponse slicedPage(const ApiRequest& request, const QList<QJsonObject>& rows) {
    const Paging paging = readPaging(request);
    RecordPage page;
    page.total = rows.size();
    // Widened before multiplying so a large page number does not overflow int.
    const qsizetype first = qsizetype(paging.page - 1) * paging.perPage;
    for (qsizetype i = first; i < rows.size() && i < first + paging.perPage; ++i)
        page.rows.append(rows.at(i));
    return pageOf(request, page);
}

// Returns a copy of the stored goods or throws not found; the history handlers call it only for
// that check and drop the result.
QJsonObject existingGoods(ServiceContext& ctx, const QString& id) {
    std::optional<QJsonObject> goods = ctx.records().find(gd::goodsCollection(), id);
    if (!goods)
        throw ApiError::notFound(u"商品不存在"_s);
    return *goods;
}

// --- goods

ApiResponse listGoods(ServiceContext& ctx, const ApiRequest& request) {
    RecordQuery query;
    query.keyword = request.queryValue(u"keyword"_s).trimmed();
    query.keywordFields = {u"name"_s, u"search_text"_s};
    // For both fields a blank value or all means no filter.
    for (const QString& field : {u"category_id"_s, u"status"_s}) {
        const QString value = request.queryValue(field).trimmed();
        if (!value.isEmpty() && value != u"all")
            query.filters.append({field, value});
    }
    const Paging paging = readPaging(request);
    query.page = paging.page;
    query.perPage = paging.perPage;
    RecordPage page = ctx.records().list(gd::goodsCollection(), query);
    for (QJsonObject& row : page.rows)
        row = gd::presentGoods(row);
    return pageOf(request, page);
}

ApiResponse getGoods(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(gd::presentGoods(existingGoods(ctx, request.param(u"id"_s))));
}

// Only numbers that are whole and not negative count as points and stock.
qint64 wholeAtLeastZero(const QJsonObject& body, const QString& key, const QString& message) {
    const QJsonValue value = body.value(key);
    // A missing or null value counts as 0; anything gd::wholeNumber refuses, or a negative, raises
    // the caller's message.
    if (value.isUndefined() || value.isNull())
        return 0;
    const std::optional<qint64> number = gd::wholeNumber(value);
    if (!number || *number < 0)
        throw ApiError::invalid(message);
    return *number;
}

ApiResponse updateGoods(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    const QJsonObject body = request.jsonObject();
    // Opened before the goods are read, so the read, the update and the SKU sync commit together,
    // and a throw anywhere below leaves them uncommitted.
    Database::Transaction transaction(ctx.database());
    QJsonObject goods = existingGoods(ctx, id);
    const QString name = text(body, u"name"_s);
    if (name.isEmpty())
        throw ApiError::invalid(u"请输入商品名称"_s);
    // A blank type or sale mode falls back to a default instead of failing; a non-blank value must
    // be in the allowed list.
    const QString type = text(body, u"type"_s).isEmpty() ? u"physical"_s : text(body, u"type"_s);
    const QString mode =
        text(body, u"sale_mode"_s).isEmpty() ? u"cash"_s : text(body, u"sale_mode"_s);
    if (!kTypes.contains(type) || !kSaleModes.contains(mode))
        throw ApiError::invalid(u"商品类型或售卖方式无效"_s);
    const QString categoryId = text(body, u"category_id"_s);
    // An empty category id is allowed and leaves the goods uncategorised; a non-empty one must
    // exist.
    if (!categoryId.isEmpty() && !ctx.records().find(gd::categoriesCollection(), categoryId))
        throw ApiError::invalid(u"商品分类不存在"_s);
    const QJsonObject sku = body.value(u"sku"_s).toObject();
    const std::optional<qint64> salePrice = gd::fenOf(sku.value(u"sale_price"_s));
    const std::optional<qint64> minCash = gd::fenOf(sku.value(u"min_cash_amount"_s));
    // Both money fields must parse through gd::fenOf, or the whole update fails before anything is
    // written.
    if (!salePrice || !minCash)
        throw ApiError::invalid(u"金额格式无效"_s);
    const qint64 points = wholeAtLeastZero(sku, u"points_price"_s, u"积分价需为不小于 0 的整数"_s);
    const qint64 safety =
        wholeAtLeastZero(sku, u"safety_stock"_s, u"安全库存需为不小于 0 的整数"_s);
    // Hybrid sale needs both a positive points price and a positive minimum cash amount; cash and
    // points modes accept zeros.
    if (mode == u"hybrid" && (points <= 0 || *minCash <= 0))
        throw ApiError::invalid(u"组合支付需填写积分价与最低现金额"_s);

    QJsonArray suppliers;
    QStringList supplierIds;
    // Ids are trimmed, blanks dropped and repeats kept once in first-seen order: ["a", " a", "",
    // "b"] gives a, b.
    for (const QJsonValue& value : body.value(u"supplier_ids"_s).toArray()) {
        const QString supplierId = value.toString().trimmed();
        if (supplierId.isEmpty() || supplierIds.contains(supplierId))
            continue;
        supplierIds.append(supplierId);
        suppliers.append(QJsonObject{{u"supplier_id"_s, supplierId}});
    }
    const QString defaultSupplier = text(body, u"default_supplier_id"_s);
    goods.insert(u"name"_s, name);
    goods.insert(u"type"_s, type);
    goods.insert(u"category_id"_s, categoryId);
    goods.insert(u"sale_mode"_s, mode);
    goods.insert(u"description"_s, text(body, u"description"_s));
    goods.insert(u"cover_url"_s, text(body, u"cover_url"_s));
    goods.insert(u"suppliers"_s, suppliers);
    // A default supplier that is not in the cleaned list is cleared rather than rejected.
    goods.insert(u"default_supplier_id"_s,
                 supplierIds.contains(defaultSupplier) ? defaultSupplier : QString());
    // Only the first SKU is edited and further SKUs are kept as they are; goods without any SKU
    // get one created from this body.
    QJsonArray skus = goods.value(u"skus"_s).toArray();
    QJsonObject first = skus.isEmpty() ? QJsonObject() : skus.first().toObject();
    first.insert(u"barcode"_s, text(sku, u"barcode"_s));
    first.insert(u"sale_price"_s, gd::decimalText(*salePrice));
    first.insert(u"points_price"_s, double(points));
    first.insert(u"min_cash_amount"_s, gd::decimalText(*minCash));
    first.insert(u"safety_stock"_s, double(safety));
    // track_stock defaults to true when it is absent or not a boolean.
    first.insert(u"track_stock"_s, sku.value(u"track_stock"_s).toBool(true));
    if (skus.isEmpty())
        skus.append(first);
    else
        skus.replace(0, first);
    goods.insert(u"skus"_s, skus);
    goods.insert(u"updated_at"_s, nowText());
    // Applied after every field is set, so what it derives is based on the new values.
    gd::indexGoods(goods);
    const QJsonObject stored = ctx.records().update(gd::goodsCollection(), id, goods);
    // syncSkus gets the record returned by update, so the SKU collection follows what was actually
    // written.
    gd::syncSkus(ctx.records(), stored);
    transaction.commit();
    return ApiResponse::ok(gd::presentGoods(stored));
}

ApiResponse setGoodsStatus(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    const QString status = text(request.jsonObject(), u"status"_s);
    if (!kStatuses.contains(status))
        throw ApiError::invalid(u"商品状态无效"_s);
    Database::Transaction transaction(ctx.database());
    QJsonObject goods = existingGoods(ctx, id);
    // Only publishing checks the name; draft and inactive can be set on any goods.
    if (status == u"active" && text(goods, u"name"_s).isEmpty())
        throw ApiError::invalid(u"请先完善商品名称后再上架"_s);
    goods.insert(u"status"_s, status);
    goods.insert(u"updated_at"_s, nowText());
    const QJsonObject stored = ctx.records().update(gd::goodsCollection(), id, goods);
    gd::syncSkus(ctx.records(), stored);
    transaction.commit();
    return ApiResponse::ok(gd::presentGoods(stored));
}

// --- categories

ApiResponse listCategories(ServiceContext& ctx, const ApiRequest& request) {
    RecordQuery query;
    query.keyword = request.queryValue(u"keyword"_s).trimmed();
    query.keywordFields = {u"name"_s};
    // Categories are listed by their sort field in ascending order.
    query.sortField = u"sort"_s;
    query.descending = false;
    const Paging paging = readPaging(request);
    query.page = paging.page;
    query.perPage = paging.perPage;
    return pageOf(request, ctx.records().list(gd::categoriesCollection(), query));
}

ApiResponse createCategory(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QString name = text(body, u"name"_s);
    if (name.isEmpty())
        throw ApiError::invalid(u"请输入分类名称"_s);
    // The limit counts UTF-16 code units, which for common Chinese text equals characters.
    if (name.size() > 50)
        throw ApiError::invalid(u"分类名称不能超过 50 个字"_s);
    // Duplicate names are checked inside the transaction against every category, ignoring case.
    Database::Transaction transaction(ctx.database());
    const QList<QJsonObject> categories = ctx.records().all(gd::categoriesCollection());
    for (const QJsonObject& category : categories) {
        if (text(category, u"name"_s).compare(name, Qt::CaseInsensitive) == 0)
            throw ApiError::conflict(u"该商品分类已存在"_s);
    }
    // A missing or negative sort becomes the category count plus one: with 5 categories the new
    // one gets 6.
    const std::optional<qint64> sort = gd::wholeNumber(body.value(u"sort"_s));
    // The same UUID is stored both as id and as category_id.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject stored = ctx.records().insert(
        gd::categoriesCollection(),
        {{u"id"_s, id},
         {u"category_id"_s, id},
         {u"name"_s, name},
         {u"sort"_s, double(sort && *sort >= 0 ? *sort : categories.size() + 1)}});
    transaction.commit();
    return ApiResponse::ok(stored, 201);
}

ApiResponse deleteCategory(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    Database::Transaction transaction(ctx.database());
    // An unknown id throws here, so the goods update below runs only after a category was really
    // removed.
    if (!ctx.records().remove(gd::categoriesCollection(), id))
        throw ApiError::notFound(u"商品分类不存在"_s);
    // The goods stay; they become uncategorised.
    ctx.database().run(
        u"UPDATE records SET body = json_set(body, '$.category_id', '') "
        u"WHERE collection = ? AND json_extract(body, '$.category_id') = ?"_s,
        {gd::goodsCollection(), id});
    transaction.commit();
    return ApiResponse::ok(QJsonObject{{u"category_id"_s, id}});
}

// --- SKUs and stock

// The SKU as a store sees it: `available` is that store's quantity (unknown without a store).
QJsonObject skuForStore(ServiceContext& ctx, QJsonObject sku, const QString& storeId) {
    // sku_id copies id for clients, and search_text is dropped from what is returned.
    sku.insert(u"sku_id"_s, sku.value(u"id"_s));
    sku.remove(u"search_text"_s);
    if (storeId.isEmpty())
        return sku;
    const std::optional<QJsonObject> stock =
        ctx.records().find(gd::inventoryCollection(), gd::inventoryId(text(sku, u"id"_s), storeId));
    // With a store but no inventory row the SKU shows 0 available.
    sku.insert(u"available"_s, stock ? stock->value(u"available"_s) : QJsonValue(0));
    return sku;
}

// Untracked SKUs always count as available; tracked ones need a positive available, and without a
// store_id that field is absent, reads as 0 and excludes them.
bool isAvailable(const QJsonObject& sku) {
    if (!sku.value(u"track_stock"_s).toBool(true))
        return true;
    return sku.value(u"available"_s).toDouble() > 0;
}

ApiResponse listSkus(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString storeId = request.queryValue(u"store_id"_s).trimmed();
    const QString scanCode = request.queryValue(u"scan_code"_s).trimmed();
    RecordQuery query;
    if (!scanCode.isEmpty()) {
        // A scan matches a barcode or a SKU code exactly, whatever its state: the caller says
        // why a match cannot be sold.
        QList<QJsonObject> matches;
        // Both fields are searched with up to 50 hits each, barcode hits first; a SKU matching on
        // both appears only once.
        for (const QString& field : {u"barcode"_s, u"sku_code"_s}) {
            RecordQuery exact;
            exact.filters = {{field, scanCode}};
            exact.perPage = 50;
            for (const QJsonObject& sku : ctx.records().list(gd::skusCollection(), exact).rows) {
                if (std::none_of(matches.cbegin(), matches.cend(), [&](const QJsonObject& known) {
                        return known.value(u"id"_s) == sku.value(u"id"_s);
                    }))
                    matches.append(skuForStore(ctx, sku, storeId));
            }
        }
        return slicedPage(request, matches);
    }
    query.keyword = request.queryValue(u"keyword"_s).trimmed();
    query.keywordFields = {u"search_text"_s};
    for (const QString& field : {u"status"_s, u"goods_status"_s, u"category_id"_s}) {
        const QString value = request.queryValue(field).trimmed();
        if (!value.isEmpty())
            query.filters.append({field, value});
    }
    // Only the exact string true turns the filter on.
    const bool availableOnly = request.queryValue(u"available_only"_s) == u"true";
    // Without the filter the record store pages the query itself.
    if (!availableOnly) {
        query.page = paging.page;
        query.perPage = paging.perPage;
        RecordPage page = ctx.records().list(gd::skusCollection(), query);
        for (QJsonObject& sku : page.rows)
            sku = skuForStore(ctx, sku, storeId);
        return pageOf(request, page);
    }
    // Availability depends on the store's stock, so the matches are read in chunks and counted
    // here.
    QList<QJsonObject> available;
    // Reads 500 rows at a time until a short chunk arrives; when the last chunk holds exactly 500
    // rows, one more empty read ends the loop. The total reported is the count after filtering.
    query.perPage = 500;
    for (query.page = 1;; ++query.page) {
        const RecordPage chunk = ctx.records().list(gd::skusCollection(), query);
        for (const QJsonObject& sku : chunk.rows) {
            QJsonObject shown = skuForStore(ctx, sku, storeId);
            if (isAvailable(shown))
                available.append(shown);
        }
        if (chunk.rows.size() < query.perPage)
            break;
    }
    return slicedPage(request, available);
}

// Returns at most 500 rows with this goods_id; callers sort and page these in memory.
QList<QJsonObject> ofGoods(ServiceContext& ctx, const QString& collection, const QString& goodsId) {
    RecordQuery query;
    query.filters = {{u"goods_id"_s, goodsId}};
    query.perPage = 500;
    return ctx.records().list(collection, query).rows;
}

ApiResponse goodsInventory(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    existingGoods(ctx, id);
    QList<QJsonObject> rows = ofGoods(ctx, gd::inventoryCollection(), id);
    // Ordered by plain string comparison of store names.
    std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return text(a, u"store_name"_s) < text(b, u"store_name"_s);
    });
    return slicedPage(request, rows);
}

QList<QJsonObject> newestFirst(QList<QJsonObject> rows) {
    // created_at texts are compared as strings, greatest first; stable, so rows with equal stamps
    // keep their store order.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return text(a, u"created_at"_s) > text(b, u"created_at"_s);
    });
    return rows;
}

ApiResponse goodsMovements(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    existingGoods(ctx, id);
    return slicedPage(request, newestFirst(ofGoods(ctx, gd::movementsCollection(), id)));
}

ApiResponse goodsPurchases(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    existingGoods(ctx, id);
    return slicedPage(request, newestFirst(ofGoods(ctx, gd::purchasesCollection(), id)));
}

ApiResponse salesSummary(ServiceContext& ctx, const ApiRequest& request) {
    // A SKU id is required; the summary is that SKU's order lines, newest first, from at most 500
    // rows.
    const QString skuId = request.queryValue(u"sku_id"_s).trimmed();
    if (skuId.isEmpty())
        throw ApiError::invalid(u"请选择 SKU"_s);
    RecordQuery query;
    query.filters = {{u"sku_id"_s, skuId}};
    query.perPage = 500;
    return slicedPage(request,
                      newestFirst(ctx.records().list(gd::orderLinesCollection(), query).rows));
}

RouteOptions needs(const QStringList& codes) {
    // Every goods route requires sign-in plus at least one of the listed codes.
    return {.access = Access::SignedIn, .anyPermission = codes};
}

}  // namespace

void registerGoodsRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    // Binds the endpoint to ctx and applies needs(), so each route below only gives its method,
    // path and codes.
    const auto add = [&](HttpMethod method, const QString& path, Endpoint endpoint,
                         const QStringList& codes) {
        router.add(method, path, bindEndpoint(ctx, endpoint), needs(codes));
    };
    using M = HttpMethod;
    // Every goods page and the order desk read the catalogue.
    const QStringList reading = {u"goods.view"_s,           u"goods.purchase.view"_s,
                                 u"goods.inventory.view"_s, u"goods.inventory.adjust"_s,
                                 u"goods_order.view"_s,     u"goods_order.create"_s};
    add(M::Get, u"goods"_s, listGoods, reading);
    add(M::Get, u"goods/categories"_s, listCategories, reading);
    add(M::Post, u"goods/categories"_s, createCategory, {u"goods.create"_s});
    add(M::Delete, u"goods/categories/{id}"_s, deleteCategory, {u"goods.delete"_s});
    add(M::Get, u"goods/{id}"_s, getGoods, reading);
    add(M::Put, u"goods/{id}"_s, updateGoods, {u"goods.update"_s});
    add(M::Post, u"goods/{id}/status"_s, setGoodsStatus, {u"goods.update"_s});
    // The per-item history views need goods.view itself, unlike the wider reading list.
    add(M::Get, u"goods/{id}/inventory"_s, goodsInventory, {u"goods.view"_s});
    add(M::Get, u"goods/{id}/movements"_s, goodsMovements, {u"goods.view"_s});
    add(M::Get, u"goods/{id}/purchases"_s, goodsPurchases, {u"goods.view"_s});
    add(M::Get, u"goods-skus"_s, listSkus, reading);
    add(M::Get, u"goods-orders/sales-summary"_s, salesSummary, {u"goods_order.view"_s});
}

}  // namespace xianyue::service
