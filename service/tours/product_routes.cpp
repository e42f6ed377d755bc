/*
 * Serves the tour product and tour type endpoints over the record store. Products are read through
 * `text`, which trims strings and turns numbers into text, so filters and checks compare plain
 * strings whatever JSON type a field was saved with. Listing filters all stored products in
 * memory, sorts them by `sort` and cuts out one page. Create and update both pass the body through
 * `checkedProduct`, which validates it, merges it over the earlier record and writes the name and
 * duration under both of their keys. Type writes go through `checkedType`, which keeps type codes
 * unique.
 */
#include "service/tours/product_routes.h"

#include "service/collections/list_query.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QJsonArray>
#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Reading the lists is part of the product and departure pages, and of every order form.
const QStringList kProductReaders = {u"product.view"_s, u"order.view"_s, u"order.create"_s,
                                     u"tour_departure.view"_s};
// Managing types needs only the right to create or to update products; no separate type permission
// is checked.
const QStringList kTypeManagers = {u"product.create"_s, u"product.update"_s};

// A string is returned trimmed and a number as `QString::number` prints it, so 5.0 becomes "5".
// Booleans, arrays, objects, null and missing keys all give an empty string.
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

// Returns the first key's value that is non-empty after `text`, so a blank `product_name` falls
// through to `name`; it returns empty when every key is blank.
QString firstText(const QJsonObject& object, const QStringList& keys) {
    for (const QString& key : keys) {
        if (const QString value = text(object, key); !value.isEmpty())
            return value;
    }
    return {};
}

QJsonObject findProduct(ServiceContext& ctx, const QString& id) {
    const std::optional<QJsonObject> product = ctx.records().find(tours::productsCollection(), id);
    // Every product handler that takes an id calls this first, so an unknown id fails with 404
    // before anything else is read or written.
    if (!product)
        throw ApiError::notFound(u"旅游线路不存在或已被删除"_s);
    return *product;
}

// The status a product is listed under: `draft`, `active` or `inactive`.
QString statusCode(const QJsonObject& product) {
    const QString status = text(product, u"status"_s);
    // A saved status matches either its code or a label that contains the word, so both spellings
    // are listed under the same code.
    if (status == u"draft"_s || status.contains(u"草稿"_s))
        return u"draft"_s;
    if (status == u"inactive"_s || status.contains(u"下架"_s))
        return u"inactive"_s;
    // Any status that is neither draft nor inactive, including an empty or missing one, counts as
    // active.
    return u"active"_s;
}

// The type codes and names that name the same type, so a filter by code finds products whose
// type was saved by name, and the other way round.
QStringList typeAliases(ServiceContext& ctx, const QString& value) {
    // Example: a type saved as name "Beach" with code "beach" turns a filter of "beach" into
    // ["beach", "Beach", "beach"]. A value that matches no type keeps only itself.
    QStringList aliases{value};
    for (const QJsonObject& type : ctx.records().all(tours::tourTypesCollection())) {
        const QString name = text(type, u"name"_s);
        const QString code = text(type, u"code"_s);
        if (name == value || code == value) {
            aliases << name << code;
        }
    }
    return aliases;
}

// An empty keyword matches every product. Otherwise a product matches when its name, code,
// destination, leader name or id contains the keyword, ignoring case.
bool matchesKeyword(const QJsonObject& product, const QString& keyword) {
    if (keyword.isEmpty())
        return true;
    for (const QString& key : {u"product_name"_s, u"product_code"_s, u"destination"_s,
                               u"leader_name"_s, u"id"_s}) {
        if (text(product, key).contains(keyword, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

ApiResponse listProducts(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    const QString status = request.queryValue(u"status"_s).trimmed();
    const QString type = request.queryValue(u"tour_type"_s).trimmed();
    const QString destination = request.queryValue(u"destination"_s).trimmed();
    // The type filter is expanded once before the loop, so the type collection is read only once
    // per request.
    const QStringList types = type.isEmpty() ? QStringList() : typeAliases(ctx, type);
    QList<QJsonObject> rows;
    for (const QJsonObject& product : ctx.records().all(tours::productsCollection())) {
        // The status filter compares against the normalized code, so a query must send `draft`,
        // `active` or `inactive`.
        if (!status.isEmpty() && statusCode(product) != status)
            continue;
        if (!types.isEmpty() && !types.contains(text(product, u"tour_type"_s)))
            continue;
        if (!destination.isEmpty() &&
            !text(product, u"destination"_s).contains(destination, Qt::CaseInsensitive))
            continue;
        if (!matchesKeyword(product, keyword))
            continue;
        rows.append(product);
    }
    // The sort is ascending and stable. New products get a negative creation time as `sort`, so
    // later products come first, and products without `sort` read as 0 and follow them in stored
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"sort"_s).toDouble() < b.value(u"sort"_s).toDouble();
    });
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = rows.size();
    // Page N covers indexes (N-1)*perPage up to N*perPage; with perPage 20, page 2 yields rows 20
    // to 39, and a page past the end yields no rows while `total` still counts every match.
    for (qsizetype i = qsizetype(paging.page - 1) * paging.perPage;
         i < rows.size() && i < qsizetype(paging.page) * paging.perPage; ++i) {
        slice.rows.append(rows[i]);
    }
    return ApiResponse::page(slice);
}

ApiResponse getProduct(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(findProduct(ctx, request.param(u"id"_s)));
}

// Checks a product body and completes the names the service answers with.
QJsonObject checkedProduct(QJsonObject body, const std::optional<QJsonObject>& previous) {
    FieldErrors errors;
    // The name may arrive as `product_name` or `name`; whichever is used, both keys are written
    // back below.
    const QString name = firstText(body, {u"product_name"_s, u"name"_s});
    if (name.isEmpty())
        errors.add(u"name"_s, u"线路名称：不能为空"_s);
    if (name.size() > 100)
        errors.add(u"name"_s, u"线路名称：不能超过 100 个字符"_s);
    for (const auto& [key, label] :
         {std::pair{u"departure_city"_s, u"出发城市"_s}, std::pair{u"destination"_s, u"目的地"_s}}) {
        if (text(body, key).isEmpty())
            errors.add(key, label + u"：不能为空"_s);
    }
    // `duration_days` wins; when it is missing or not a number, `duration` is used, and with
    // neither the days are 0 and fail the check. The cast truncates, so 3.7 becomes 3.
    const int days = int(body.value(u"duration_days"_s).toDouble(body.value(u"duration"_s).toDouble()));
    if (days < 1 || days > 60)
        errors.add(u"duration_days"_s, u"行程天数：需为 1 到 60 的整数"_s);
    const QString cover = text(body, u"cover_image"_s);
    // Inline data URIs and long addresses are refused, so only the address of an already uploaded
    // image is stored.
    if (cover.startsWith(u"data:"_s, Qt::CaseInsensitive) || cover.size() > 2048)
        errors.add(u"cover_image"_s, u"封面图片：请先上传图片后保存其地址"_s);
    if (body.value(u"description"_s).toString().size() > 2'000'000)
        errors.add(u"description"_s, u"线路描述：内容过长"_s);
    // All field errors are collected first and thrown together, so one response reports every
    // invalid field.
    errors.throwIfAny();
    QJsonObject product = previous.value_or(QJsonObject());
    // Body fields overwrite the earlier record key by key; keys the body leaves out keep their
    // stored values.
    for (auto it = body.begin(); it != body.end(); ++it)
        product.insert(it.key(), it.value());
    product.insert(u"name"_s, name);
    product.insert(u"product_name"_s, name);
    product.insert(u"duration_days"_s, days);
    product.insert(u"duration"_s, days);
    const QString status = text(body, u"status"_s);
    // The status comes only from the body, so an update that omits `status` stores `active` rather
    // than the earlier status.
    product.insert(u"status"_s, status.isEmpty() ? u"active"_s : status);
    return product;
}

// An empty id or an id with no employee record both give an empty leader name rather than an
// error.
QString leaderName(ServiceContext& ctx, const QString& leaderId) {
    if (leaderId.isEmpty())
        return {};
    const std::optional<QJsonObject> employee =
        ctx.records().find(tours::employeesCollection(), leaderId);
    return employee ? text(*employee, u"name"_s) : QString();
}

ApiResponse createProduct(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject product = checkedProduct(request.jsonObject(), std::nullopt);
    product.insert(u"leader_name"_s, leaderName(ctx, text(product, u"leader_id"_s)));
    product.insert(u"share_view_count"_s, 0);
    // Negating the creation time in seconds makes a newer product sort before an older one in the
    // ascending list sort.
    product.insert(u"sort"_s, -double(QDateTime::currentSecsSinceEpoch()));
    product.insert(u"product_code"_s,
                   u"XL"_s + QString::number(QRandomGenerator::global()->bounded(100000, 999999)));
    // The id exists only after the insert, so the record is written a second time to copy it into
    // `product_id`.
    QJsonObject stored = ctx.records().insert(tours::productsCollection(), product);
    stored.insert(u"product_id"_s, stored.value(u"id"_s));
    stored = ctx.records().update(tours::productsCollection(), text(stored, u"id"_s), stored);
    return ApiResponse::ok(stored, 201);
}

ApiResponse updateProduct(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    const QJsonObject previous = findProduct(ctx, id);
    QJsonObject product = checkedProduct(request.jsonObject(), previous);
    // An update body without `leader_id` clears both the leader id and the leader name, even when
    // the earlier record had a leader.
    if (!request.jsonObject().contains(u"leader_id"_s)) {
        product.remove(u"leader_id"_s);
        product.remove(u"leader_name"_s);
    } else {
        product.insert(u"leader_name"_s, leaderName(ctx, text(product, u"leader_id"_s)));
    }
    product.insert(u"product_id"_s, id);
    return ApiResponse::ok(ctx.records().update(tours::productsCollection(), id, product));
}

ApiResponse deleteProduct(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    // Called only for its 404 on an unknown product.
    findProduct(ctx, id);
    RecordQuery query;
    query.filters.append({u"product_id"_s, id});
    // Only the total is needed, so one row per page is enough to learn whether any departure uses
    // this product.
    query.perPage = 1;
    if (ctx.records().list(tours::departuresCollection(), query).total > 0)
        throw ApiError::conflict(u"该线路已有团期，不能删除"_s);
    ctx.records().remove(tours::productsCollection(), id);
    return ApiResponse::noContent();
}

ApiResponse shareProduct(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    QJsonObject product = findProduct(ctx, id);
    // Both a draft and an inactive product are refused with 409.
    if (statusCode(product) != u"active"_s)
        throw ApiError::conflict(u"仅上架中的线路可以分享"_s);
    QString token = text(product, u"share_token"_s);
    // A token is made and stored only on the first share. Later calls return the same token and
    // URL without writing, and still answer 201.
    if (token.isEmpty()) {
        token = QUuid::createUuid().toString(QUuid::Id128);
        product.insert(u"share_token"_s, token);
        product.insert(u"share_url"_s, u"/share/products/"_s + token);
        product = ctx.records().update(tours::productsCollection(), id, product);
    }
    return ApiResponse::ok(QJsonObject{{u"product_id"_s, id},
                                       {u"share_token"_s, token},
                                       {u"share_url"_s, product.value(u"share_url"_s)},
                                       {u"share_view_count"_s, product.value(u"share_view_count"_s)}},
                           201);
}

// --- tour types

QJsonObject typeRecord(const QJsonObject& stored) {
    // The stored record gains `tour_type_id` equal to its `id`.
    QJsonObject type = stored;
    type.insert(u"tour_type_id"_s, stored.value(u"id"_s));
    return type;
}

ApiResponse listTypes(ServiceContext& ctx, const ApiRequest&) {
    QList<QJsonObject> types = ctx.records().all(tours::tourTypesCollection());
    // Types are listed in ascending `sort`, with ties kept in stored order.
    std::stable_sort(types.begin(), types.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"sort"_s).toDouble() < b.value(u"sort"_s).toDouble();
    });
    QJsonArray list;
    for (const QJsonObject& type : types)
        list.append(typeRecord(type));
    return ApiResponse::ok(list);
}

// `exceptId` leaves the type being updated out of the uniqueness check, so it can keep its own
// code. A create passes an empty id.
QJsonObject checkedType(ServiceContext& ctx, const QJsonObject& body, const QString& exceptId) {
    FieldErrors errors;
    const QString name = text(body, u"name"_s);
    const QString code = text(body, u"code"_s);
    if (name.isEmpty() || name.size() > 30)
        errors.add(u"name"_s, u"类型名称：不能为空且不超过 30 个字符"_s);
    if (code.isEmpty() || code.size() > 100)
        errors.add(u"code"_s, u"类型编码：不能为空且不超过 100 个字符"_s);
    if (!code.isEmpty() &&
        ctx.records().hasValue(tours::tourTypesCollection(), u"code"_s, code, exceptId))
        errors.add(u"code"_s, u"类型编码：已被其他类型使用"_s);
    errors.throwIfAny();
    // Only name, code and sort are kept from the body. `sort` is truncated and clamped at zero, so
    // -3 becomes 0 and 2.9 becomes 2.
    return {{u"name"_s, name},
            {u"code"_s, code},
            {u"sort"_s, std::max(0, int(body.value(u"sort"_s).toDouble()))}};
}

ApiResponse createType(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject stored =
        ctx.records().insert(tours::tourTypesCollection(), checkedType(ctx, request.jsonObject(), {}));
    return ApiResponse::ok(typeRecord(stored), 201);
}

ApiResponse updateType(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    // The existence check comes before validation, so an unknown id answers 404 even when the body
    // is invalid.
    if (!ctx.records().find(tours::tourTypesCollection(), id))
        throw ApiError::notFound(u"线路类型不存在或已被删除"_s);
    const QJsonObject stored = ctx.records().update(tours::tourTypesCollection(), id,
                                                    checkedType(ctx, request.jsonObject(), id));
    return ApiResponse::ok(typeRecord(stored));
}

ApiResponse deleteType(ServiceContext& ctx, const ApiRequest& request) {
    // The result of `remove` decides between 404 and 204.
    if (!ctx.records().remove(tours::tourTypesCollection(), request.param(u"id"_s)))
        throw ApiError::notFound(u"线路类型不存在或已被删除"_s);
    return ApiResponse::noContent();
}

}  // namespace

void registerProductRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    router.add(HttpMethod::Get, u"products"_s, bindEndpoint(ctx, listProducts),
               {.anyPermission = kProductReaders});
    router.add(HttpMethod::Post, u"products"_s, bindEndpoint(ctx, createProduct),
               {.anyPermission = {u"product.create"_s}});
    router.add(HttpMethod::Get, u"products/tour-types"_s, bindEndpoint(ctx, listTypes),
               {.anyPermission = kProductReaders});
    router.add(HttpMethod::Post, u"products/tour-types"_s, bindEndpoint(ctx, createType),
               {.anyPermission = kTypeManagers});
    router.add(HttpMethod::Put, u"products/tour-types/{id}"_s, bindEndpoint(ctx, updateType),
               {.anyPermission = kTypeManagers});
    router.add(HttpMethod::Delete, u"products/tour-types/{id}"_s, bindEndpoint(ctx, deleteType),
               {.anyPermission = kTypeManagers});
    router.add(HttpMethod::Get, u"products/{id}"_s, bindEndpoint(ctx, getProduct),
               {.anyPermission = kProductReaders});
    router.add(HttpMethod::Put, u"products/{id}"_s, bindEndpoint(ctx, updateProduct),
               {.anyPermission = {u"product.update"_s}});
    router.add(HttpMethod::Delete, u"products/{id}"_s, bindEndpoint(ctx, deleteProduct),
               {.anyPermission = {u"product.delete"_s}});
    // Creating a share link needs only the product view permission.
    router.add(HttpMethod::Post, u"products/{id}/share"_s, bindEndpoint(ctx, shareProduct),
               {.anyPermission = {u"product.view"_s}});
}

}  // namespace xianyue::service
