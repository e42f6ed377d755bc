/*
 * Serves the marketing HTTP API over two stores: coupon batches, gifts and packages are JSON
 * documents in the record store, while every issue and usage lands as a row through the coupon
 * record functions. Document lists load the whole collection, filter it in memory with
 * matchesList, sort it with newestFirst and slice it with pageOf; record lists hand filtering and
 * paging to listRecords instead. Each distribute, issue, cancel and redeem handler opens a
 * Database::Transaction first. It then loads the item, checks the idempotency key, resolves
 * recipients, moves stock or claimed counts, inserts records, and commits only after the last
 * write. registerMarketingRoutes creates the record tables before binding any route.
 */
#include "service/marketing/marketing_routes.h"

#include "service/auth/user_store.h"
#include "service/collections/list_query.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/marketing/coupon_records.h"
#include "service/marketing/marketing_collections.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

namespace mk = marketing;

// Passed as the permission list of the record summary, page and detail routes; the per-customer
// record routes add customer.view to it.
const QStringList kAnyView = {u"coupon.view"_s, u"gift.view"_s, u"coupon_package.view"_s};

// Random UUID text without braces, used for document ids, record ids, coupon ids and package item
// ids alike.
QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Strings come back trimmed and numbers through QString::number's default format, so 3 gives "3",
// 12.5 gives "12.5" and 1234567 gives "1.23457e+06"; null, bool, array, object or a missing key
// give an empty string.
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

// Accepts a JSON number or a numeric string such as " 8.5 "; a non-finite result is rejected like
// a string that does not parse, and callers usually pick a default with value_or.
std::optional<double> number(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isDouble() && std::isfinite(value.toDouble()))
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return std::nullopt;
}

// Only integral values pass: 3 and "3" give 3, while 2.5 or "abc" give nullopt, which callers then
// treat as missing.
std::optional<qint64> wholeNumber(const QJsonObject& object, const QString& key) {
    const std::optional<double> value = number(object, key);
    if (!value || std::floor(*value) != *value)
        return std::nullopt;
    return qint64(*value);
}

// Requires the exact yyyy-MM-dd shape and a real calendar day, so a day past the end of its month
// fails; once both pass, comparing two such strings as text orders them by date.
bool isDay(const QString& value) {
    return QDate::fromString(value, u"yyyy-MM-dd"_s).isValid();
}

// Display name stored on records: the real name when set, otherwise the username, and an empty
// string when the signed-in account can no longer be found.
QString operatorName(ServiceContext& ctx, const ApiRequest& request) {
    const std::optional<UserAccount> user = ctx.users().findById(request.signedIn().userId);
    if (!user)
        return {};
    return user->realName.isEmpty() ? user->username : user->realName;
}

// The only gate on issuing to every customer at once in recipients.
bool isAdministrator(const Caller& caller) {
    return caller.isRoot || caller.roleCode == u"admin";
}

// --- list filters

// The type filter arrives as the Chinese label the page shows.
QStringList typeCodes(const QString& label) {
    // Two labels share the code fixed. An unknown label falls back to itself in lower case, so a
    // raw code such as "FIXED" still matches "fixed".
    static const QHash<QString, QStringList> codes = {
        {u"满减券"_s, {u"fixed"_s}},      {u"固定券"_s, {u"fixed"_s}},
        {u"折扣券"_s, {u"percentage"_s}}, {u"直减券"_s, {u"direct"_s}},
        {u"兑换券"_s, {u"exchange"_s}},   {u"实物礼品"_s, {u"physical"_s}},
        {u"虚拟礼品"_s, {u"virtual"_s}},  {u"文创礼品"_s, {u"cultural"_s}},
        {u"权益礼品"_s, {u"benefit"_s}},
    };
    return codes.value(label, {label.toLower()});
}

// The value "all" means no filter and comes back empty, like a missing parameter.
QString filterValue(const ApiRequest& request, const QString& key) {
    const QString value = request.queryValue(key).trimmed();
    return value == u"all" ? QString() : value;
}

// Keyword matches name or description case-insensitively. The type filter goes through typeCodes,
// status must match exactly, and the day is a prefix of created_at, read from created_date first
// and date second.
bool matchesList(const QJsonObject& record, const ApiRequest& request) {
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    if (!keyword.isEmpty() && !text(record, u"name"_s).contains(keyword, Qt::CaseInsensitive) &&
        !text(record, u"description"_s).contains(keyword, Qt::CaseInsensitive))
        return false;
    if (const QString type = filterValue(request, u"type"_s);
        !type.isEmpty() && !typeCodes(type).contains(text(record, u"type"_s)))
        return false;
    if (const QString status = filterValue(request, u"status"_s);
        !status.isEmpty() && text(record, u"status"_s) != status)
        return false;
    QString day = request.queryValue(u"created_date"_s).trimmed();
    if (day.isEmpty())
        day = request.queryValue(u"date"_s).trimmed();
    if (!day.isEmpty() && !text(record, u"created_at"_s).startsWith(day))
        return false;
    return true;
}

// Slices an in-memory list. total counts every row that passed the filters, so a page past the end
// yields no rows but a correct total. Example: 45 rows, page 3, perPage 20 gives first 40 and rows
// 40 to 44, five rows.
ApiResponse pageOf(const ApiRequest& request, QList<QJsonObject> rows) {
    const Paging paging = readPaging(request);
    PageSlice slice;
    slice.total = rows.size();
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    const qsizetype first = qsizetype(paging.page - 1) * paging.perPage;
    for (qsizetype i = first; i < rows.size() && i < first + paging.perPage; ++i)
        slice.rows.append(rows.at(i));
    return ApiResponse::page(slice);
}

// Compares created_at as text, newest first; the sort is stable, so equal timestamps keep store
// order, and documents without created_at sort last as empty text.
QList<QJsonObject> newestFirst(QList<QJsonObject> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return text(a, u"created_at"_s) > text(b, u"created_at"_s);
    });
    return rows;
}

// Loads a document or throws notFound with the given message; update and delete handlers also call
// it only to prove the id exists.
QJsonObject stored(ServiceContext& ctx, const QString& collection, const QString& id,
                   const QString& missing) {
    std::optional<QJsonObject> record = ctx.records().find(collection, id);
    if (!record)
        throw ApiError::notFound(missing);
    return *record;
}

// --- coupon batches

QJsonObject presentBatch(QJsonObject batch) {
    // Adds batch_id as an alias of id and derives available_count from total and claimed, floored
    // at zero. Example: total 100, claimed 30 gives 70; claimed 120 gives 0.
    batch.insert(u"batch_id"_s, batch.value(u"id"_s));
    const qint64 total = wholeNumber(batch, u"total_count"_s).value_or(0);
    const qint64 claimed = wholeNumber(batch, u"claimed_count"_s).value_or(0);
    batch.insert(u"claimed_count"_s, double(claimed));
    batch.insert(u"available_count"_s, double(std::max<qint64>(0, total - claimed)));
    return batch;
}

// Merges the four route lists, top-level first and then under rules, keeping first-seen order.
// Entries are trimmed and duplicates dropped; non-string entries become empty text and are dropped
// too.
QStringList routeIds(const QJsonObject& body) {
    QStringList ids;
    const QJsonObject rules = body.value(u"rules"_s).toObject();
    for (const QJsonValue& list :
         {body.value(u"applicable_products"_s), body.value(u"applicable_routes"_s),
          rules.value(u"applicable_products"_s), rules.value(u"applicable_routes"_s)}) {
        for (const QJsonValue& id : list.toArray()) {
            const QString value = id.toString().trimmed();
            if (!value.isEmpty() && !ids.contains(value))
                ids.append(value);
        }
    }
    return ids;
}

// Collects every field error before throwing once through throwIfAny, so the form sees all
// problems together. The result has no id: create adds one and update passes the id to the store.
QJsonObject batchFromBody(const QJsonObject& body, const std::optional<QJsonObject>& previous) {
    FieldErrors errors;
    const QString name = text(body, u"name"_s);
    if (name.isEmpty())
        errors.add(u"name"_s, u"请输入优惠券名称"_s);
    const QString type = text(body, u"type"_s);
    if (!QStringList{u"fixed"_s, u"percentage"_s, u"direct"_s, u"exchange"_s}.contains(type))
        errors.add(u"type"_s, u"券类型无效"_s);
    // A percentage discount must lie strictly between 0 and 1, so 0.85 passes and 85 fails; other
    // types only need a positive value.
    const double discount = number(body, u"discount_value"_s).value_or(0);
    if (discount <= 0 || (type == u"percentage" && discount >= 1))
        errors.add(u"discount_value"_s, u"优惠额度无效"_s);
    // Only fixed coupons need a positive threshold; the other types accept zero, and no type
    // accepts a negative value.
    const double threshold = number(body, u"min_order_amount"_s).value_or(0);
    if (threshold < 0 || (type == u"fixed" && threshold <= 0))
        errors.add(u"min_order_amount"_s, u"订单门槛无效"_s);
    // left(10) lets a full timestamp through as its day. The start > end text comparison is only
    // reached after both passed isDay, so it orders by date.
    const QString start = text(body, u"start_date"_s).left(10);
    const QString end = text(body, u"end_date"_s).left(10);
    if (!isDay(start) || !isDay(end))
        errors.add(u"start_date"_s, u"请填写有效期"_s);
    else if (start > end)
        errors.add(u"end_date"_s, u"开始日期不能晚于结束日期"_s);
    // On update total_count comes from the stored batch and the body's value is ignored; only a
    // new batch reads it and needs at least 1.
    qint64 total = 0;
    if (previous) {
        total = wholeNumber(*previous, u"total_count"_s).value_or(0);
    } else {
        total = wholeNumber(body, u"total_count"_s).value_or(0);
        if (total < 1)
            errors.add(u"total_count"_s, u"创建数量至少为 1"_s);
    }
    // A missing status defaults to active; anything outside the five known states is a field
    // error.
    QString status = text(body, u"status"_s);
    if (status.isEmpty())
        status = u"active"_s;
    if (!QStringList{u"active"_s, u"pending"_s, u"inactive"_s, u"sold_out"_s, u"expired"_s}
             .contains(status))
        errors.add(u"status"_s, u"状态无效"_s);
    errors.throwIfAny();

    // The merged routes are written under both names, at the top level and inside rules. An empty
    // list sets scope_mode all, and any route sets specified.
    const QStringList routes = routeIds(body);
    const QJsonArray routeArray = QJsonArray::fromStringList(routes);
    QJsonObject rules = body.value(u"rules"_s).toObject();
    rules.insert(u"scope_mode"_s, routes.isEmpty() ? u"all"_s : u"specified"_s);
    rules.insert(u"scope"_s, routes.isEmpty() ? u"全部线路"_s : u"指定线路"_s);
    rules.insert(u"applicable_products"_s, routeArray);
    rules.insert(u"applicable_routes"_s, routeArray);
    rules.insert(u"description"_s, text(rules, u"description"_s));
    return {{u"name"_s, name},
            {u"type"_s, type},
            {u"discount_value"_s, discount},
            {u"min_order_amount"_s, threshold},
            {u"total_count"_s, double(total)},
            {u"claimed_count"_s,
             double(previous ? wholeNumber(*previous, u"claimed_count"_s).value_or(0) : 0)},
            {u"start_date"_s, start},
            {u"end_date"_s, end},
            {u"status"_s, status},
            {u"applicable_products"_s, routeArray},
            {u"applicable_routes"_s, routeArray},
            {u"rules"_s, rules}};
}

// Reads the whole collection on each request; the cost grows with the number of batches, not with
// the page size.
ApiResponse listBatches(ServiceContext& ctx, const ApiRequest& request) {
    QList<QJsonObject> rows;
    for (const QJsonObject& batch : ctx.records().all(mk::batchesCollection())) {
        if (matchesList(batch, request))
            rows.append(presentBatch(batch));
    }
    return pageOf(request, newestFirst(rows));
}

ApiResponse getBatch(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(presentBatch(
        stored(ctx, mk::batchesCollection(), request.param(u"id"_s), u"优惠券批次不存在"_s)));
}

ApiResponse createBatch(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject batch = batchFromBody(request.jsonObject(), std::nullopt);
    batch.insert(u"id"_s, newId());
    return ApiResponse::ok(presentBatch(ctx.records().insert(mk::batchesCollection(), batch)), 201);
}

// The stored copy is needed so batchFromBody can keep total_count and claimed_count.
ApiResponse updateBatch(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    const QJsonObject previous = stored(ctx, mk::batchesCollection(), id, u"优惠券批次不存在"_s);
    const QJsonObject batch = batchFromBody(request.jsonObject(), previous);
    return ApiResponse::ok(presentBatch(ctx.records().update(mk::batchesCollection(), id, batch)));
}

ApiResponse deleteBatch(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    const QJsonObject batch = stored(ctx, mk::batchesCollection(), id, u"优惠券批次不存在"_s);
    // Deletion is refused while anything is claimed. Cancelling issues lowers claimed_count
    // through giveBack, so a batch whose issues were all cancelled can be deleted again.
    if (wholeNumber(batch, u"claimed_count"_s).value_or(0) > 0)
        throw ApiError::conflict(u"该优惠券批次已有发放记录，不能删除"_s);
    ctx.records().remove(mk::batchesCollection(), id);
    return ApiResponse::ok(QJsonObject{{u"id"_s, id}});
}

// --- gifts

QJsonObject presentGift(QJsonObject gift) {
    // Adds gift_id as an alias of id, as presentBatch does with batch_id.
    gift.insert(u"gift_id"_s, gift.value(u"id"_s));
    return gift;
}

// Name, type and stock share one error under name. The type is lower-cased and any non-empty code
// is accepted, and status is kept as given or defaults to active.
QJsonObject giftFromBody(const QJsonObject& body) {
    FieldErrors errors;
    const QString name = text(body, u"name"_s);
    const QString type = text(body, u"type"_s).toLower();
    const std::optional<qint64> stock = wholeNumber(body, u"stock_count"_s);
    if (name.isEmpty() || type.isEmpty() || !stock || *stock < 0)
        errors.add(u"name"_s, u"请补齐礼品名称、类型和库存"_s);
    // A fractional points_cost such as 2.5 fails wholeNumber and falls back to 0 instead of
    // raising an error; only negative whole numbers are rejected.
    const qint64 points = wholeNumber(body, u"points_cost"_s).value_or(0);
    if (points < 0)
        errors.add(u"points_cost"_s, u"兑换积分无效"_s);
    const QString claimEnd = text(body, u"claim_end_at"_s).left(10);
    if (!claimEnd.isEmpty() && !isDay(claimEnd))
        errors.add(u"claim_end_at"_s, u"领取截止日期无效"_s);
    QString status = text(body, u"status"_s);
    if (status.isEmpty())
        status = u"active"_s;
    errors.throwIfAny();
    QJsonObject gift{{u"name"_s, name},
                     {u"type"_s, type},
                     {u"stock_count"_s, double(stock.value_or(0))},
                     {u"points_cost"_s, double(points)},
                     {u"status"_s, status},
                     {u"description"_s, text(body, u"description"_s)}};
    // claim_end_at is written only when given, so an edit without it drops the old value from the
    // document.
    if (!claimEnd.isEmpty())
        gift.insert(u"claim_end_at"_s, claimEnd);
    return gift;
}

ApiResponse listGifts(ServiceContext& ctx, const ApiRequest& request) {
    QList<QJsonObject> rows;
    for (const QJsonObject& gift : ctx.records().all(mk::giftsCollection())) {
        if (matchesList(gift, request))
            rows.append(presentGift(gift));
    }
    return pageOf(request, newestFirst(rows));
}

ApiResponse getGift(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(
        presentGift(stored(ctx, mk::giftsCollection(), request.param(u"id"_s), u"礼品不存在"_s)));
}

ApiResponse createGift(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject gift = giftFromBody(request.jsonObject());
    gift.insert(u"id"_s, newId());
    return ApiResponse::ok(presentGift(ctx.records().insert(mk::giftsCollection(), gift)), 201);
}

// Edits replace the whole document from the body, including stock_count, unlike batches, which
// keep their counts.
ApiResponse updateGift(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    stored(ctx, mk::giftsCollection(), id, u"礼品不存在"_s);
    return ApiResponse::ok(presentGift(
        ctx.records().update(mk::giftsCollection(), id, giftFromBody(request.jsonObject()))));
}

// Unlike batches, gifts can be deleted whatever records point at them; giveBack and issuePackage
// then find no gift.
ApiResponse deleteGift(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    stored(ctx, mk::giftsCollection(), id, u"礼品不存在"_s);
    ctx.records().remove(mk::giftsCollection(), id);
    return ApiResponse::ok(QJsonObject{{u"id"_s, id}});
}

// --- packages

QJsonObject presentPackage(QJsonObject package) {
    package.insert(u"package_id"_s, package.value(u"id"_s));
    package.insert(u"item_count"_s, package.value(u"items"_s).toArray().size());
    return package;
}

// Needs the context to look up each item's batch or gift, copying its name into item_name when the
// package is saved. max_issue_count becomes 0 when absent, which issuePackage treats as no cap.
QJsonObject packageFromBody(ServiceContext& ctx, const QJsonObject& body,
                            const std::optional<QJsonObject>& previous) {
    FieldErrors errors;
    const QString name = text(body, u"name"_s);
    const QString start = text(body, u"start_date"_s).left(10);
    const QString end = text(body, u"end_date"_s).left(10);
    const QJsonArray given = body.value(u"items"_s).toArray();
    if (name.isEmpty() || !isDay(start) || !isDay(end) || given.isEmpty())
        errors.add(u"name"_s, u"请补齐券包名称、有效期和券包内容"_s);
    else if (start > end)
        errors.add(u"end_date"_s, u"开始日期不能晚于结束日期"_s);
    // A missing or fractional maximum counts as absent and is stored as 0; only negative whole
    // numbers are an error.
    const std::optional<qint64> maximum = wholeNumber(body, u"max_issue_count"_s);
    if (maximum && *maximum < 0)
        errors.add(u"max_issue_count"_s, u"最大发放次数无效"_s);
    // customer_limit defaults to 1 issue per customer when not given.
    const qint64 limit = wholeNumber(body, u"customer_limit"_s).value_or(1);
    if (limit < 1)
        errors.add(u"customer_limit"_s, u"单客户限制至少为 1"_s);
    QJsonArray items;
    for (const QJsonValue& value : given) {
        const QJsonObject item = value.toObject();
        // Any item_type other than "gift" is taken as a coupon and looked up among batches.
        const QString type = text(item, u"item_type"_s) == u"gift" ? u"gift"_s : u"coupon"_s;
        const QString uuid = text(item, u"item_uuid"_s);
        const qint64 quantity = wholeNumber(item, u"quantity"_s).value_or(0);
        const std::optional<QJsonObject> target = ctx.records().find(
            type == u"gift" ? mk::giftsCollection() : mk::batchesCollection(), uuid);
        // The first missing target or quantity below 1 adds one error and stops the loop, so later
        // items are not checked.
        if (!target || quantity < 1) {
            errors.add(u"items"_s, u"请完整填写券包内容"_s);
            break;
        }
        // Each line gets an id of its own, whatever the form proposed.
        items.append(QJsonObject{{u"item_id"_s, newId()},
                                 {u"item_type"_s, type},
                                 {u"item_uuid"_s, uuid},
                                 {u"item_name"_s, text(*target, u"name"_s)},
                                 {u"quantity"_s, double(quantity)},
                                 {u"sort_order"_s, double(items.size() + 1)}});
    }
    errors.throwIfAny();
    // Only "inactive" is kept; any other status, including a missing one, becomes active.
    QString status = text(body, u"status"_s);
    if (status != u"inactive")
        status = u"active"_s;
    // issued_count is carried from the stored package, so editing a package keeps its issue count.
    return {{u"name"_s, name},
            {u"type"_s, u"package"_s},
            {u"status"_s, status},
            {u"start_date"_s, start},
            {u"end_date"_s, end},
            {u"max_issue_count"_s, maximum ? QJsonValue(double(*maximum)) : QJsonValue(0)},
            {u"customer_limit"_s, double(limit)},
            {u"description"_s, text(body, u"description"_s)},
            {u"items"_s, items},
            {u"issued_count"_s,
             double(previous ? wholeNumber(*previous, u"issued_count"_s).value_or(0) : 0)}};
}

// True as soon as one item's batch or gift has a type in codes; items whose target was deleted are
// skipped rather than failing.
bool packageHasContentType(ServiceContext& ctx, const QJsonObject& package,
                           const QStringList& codes) {
    for (const QJsonValue& value : package.value(u"items"_s).toArray()) {
        const QJsonObject item = value.toObject();
        const bool gift = text(item, u"item_type"_s) == u"gift";
        const std::optional<QJsonObject> target = ctx.records().find(
            gift ? mk::giftsCollection() : mk::batchesCollection(), text(item, u"item_uuid"_s));
        if (target && codes.contains(text(*target, u"type"_s)))
            return true;
    }
    return false;
}

// The content_type label maps through typeCodes and is tested per package against its items; this
// costs a store lookup per item of each package that passed matchesList.
ApiResponse listPackages(ServiceContext& ctx, const ApiRequest& request) {
    const QString contentType = filterValue(request, u"content_type"_s);
    QList<QJsonObject> rows;
    for (const QJsonObject& package : ctx.records().all(mk::packagesCollection())) {
        QJsonObject shown = package;
        shown.remove(u"type"_s);  // the type filter of packages is their content's
        if (!matchesList(shown, request))
            continue;
        if (!contentType.isEmpty() && !packageHasContentType(ctx, package, typeCodes(contentType)))
            continue;
        rows.append(presentPackage(package));
    }
    return pageOf(request, newestFirst(rows));
}

ApiResponse getPackage(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(presentPackage(
        stored(ctx, mk::packagesCollection(), request.param(u"id"_s), u"券包不存在"_s)));
}

ApiResponse createPackage(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject package = packageFromBody(ctx, request.jsonObject(), std::nullopt);
    package.insert(u"id"_s, newId());
    return ApiResponse::ok(presentPackage(ctx.records().insert(mk::packagesCollection(), package)),
                           201);
}

ApiResponse updatePackage(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    const QJsonObject previous = stored(ctx, mk::packagesCollection(), id, u"券包不存在"_s);
    return ApiResponse::ok(presentPackage(ctx.records().update(
        mk::packagesCollection(), id, packageFromBody(ctx, request.jsonObject(), previous))));
}

ApiResponse deletePackage(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    stored(ctx, mk::packagesCollection(), id, u"券包不存在"_s);
    ctx.records().remove(mk::packagesCollection(), id);
    return ApiResponse::ok(QJsonObject{{u"id"_s, id}});
}

// Only active and inactive are accepted; the rest of the stored package is written back unchanged.
ApiResponse setPackageStatus(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    QJsonObject package = stored(ctx, mk::packagesCollection(), id, u"券包不存在"_s);
    const QString status = text(request.jsonObject(), u"status"_s);
    if (status != u"active" && status != u"inactive")
        throw ApiError::invalid(u"券包状态无效"_s);
    package.insert(u"status"_s, status);
    return ApiResponse::ok(
        presentPackage(ctx.records().update(mk::packagesCollection(), id, package)));
}

// --- distribution

struct Recipient {
    // customer_id and customer_name as read from the customers table.
    QString id;
    QString name;
};

// Scope "all" takes every customer with is_in_pool = 0 and is only open to administrators. Any
// other scope reads customer_ids, and one unknown id fails the whole request. An empty result is
// an error either way.
QList<Recipient> recipients(ServiceContext& ctx, const QJsonObject& body, const Caller& caller) {
    const QString scope = text(body, u"scope"_s);
    QList<Recipient> found;
    if (scope == u"all") {
        if (!isAdministrator(caller))
            throw ApiError::forbidden(u"当前账号仅支持发放给指定客户"_s);
        // One query returns all non-pool customers; no page or limit is applied.
        QSqlQuery query = ctx.database().run(
            u"SELECT customer_id, customer_name FROM customers WHERE is_in_pool = 0"_s);
        while (query.next())
            found.append({query.value(0).toString(), query.value(1).toString()});
    } else {
        // Ids are trimmed and deduplicated in first-seen order, so a customer listed twice is
        // issued once.
        QStringList ids;
        for (const QJsonValue& value : body.value(u"customer_ids"_s).toArray()) {
            const QString id = value.toString().trimmed();
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
        for (const QString& id : ids) {
            // One query per id; customer_id and customer_name come back as stored.
            QSqlQuery query = ctx.database().run(
                u"SELECT customer_id, customer_name FROM customers WHERE customer_id = ?"_s, {id});
            if (!query.next())
                throw ApiError::invalid(u"所选客户不存在或已被删除"_s);
            found.append({query.value(0).toString(), query.value(1).toString()});
        }
    }
    if (found.isEmpty())
        throw ApiError::invalid(u"请至少选择一位客户"_s);
    return found;
}

qint64 quantityPerCustomer(const QJsonObject& body) {
    const std::optional<qint64> quantity = wholeNumber(body, u"quantity_per_customer"_s);
    // Missing, fractional or values below 1 all fail with the same message.
    if (!quantity || *quantity < 1)
        throw ApiError::invalid(u"请输入有效的发放数量"_s);
    return *quantity;
}

// A key used before answers as the first submission did, without issuing again.
bool alreadyDone(ServiceContext& ctx, const QJsonObject& body, bool required) {
    // A missing key is an error only when required (gift distribution) and otherwise just skips
    // the check. A key seen before makes the caller answer with issued 0 and repeated true.
    const QString key = text(body, u"idempotency_key"_s);
    if (key.isEmpty()) {
        if (required)
            throw ApiError::invalid(u"礼品发放标识缺失，请重新打开窗口"_s);
        return false;
    }
    return mk::idempotencyKeySeen(ctx.database(), key);
}

// Builds an issue record from a batch, gift or package document. Coupons get status claimed, a
// fresh couponId and may be cancelled. Gifts start pending and cannot be cancelled here, since
// redeemRecord later moves them on. Packages are claimed and cancellable.
mk::CouponRecord issueRecord(const QString& type, const QJsonObject& item,
                             const Recipient& customer, qint64 quantity, const QString& scene,
                             const QString& operatorName) {
    mk::CouponRecord record;
    record.recordId = newId();
    record.recordType = type;
    record.action = u"issue"_s;
    record.itemId = text(item, u"id"_s);
    record.itemName = text(item, u"name"_s);
    record.itemType = text(item, u"type"_s);
    record.customerId = customer.id;
    record.customerName = customer.name;
    // The count is narrowed to int for the record's quantity field.
    record.quantity = int(quantity);
    record.scene = scene;
    record.operatorName = operatorName;
    record.createdAt = nowText();
    if (type == u"coupon") {
        record.status = u"claimed"_s;
        record.couponId = newId();
        record.canCancel = true;
    } else if (type == u"gift") {
        record.status = u"pending"_s;
    } else {
        record.status = u"claimed"_s;
        record.canCancel = true;
    }
    return record;
}

// Only active batches may be drawn from. Example: total 100, claimed 95, count 10 throws a
// conflict naming 5 as the most that can still be issued. The store and the caller's copy are both
// updated.
void takeFromBatch(ServiceContext& ctx, QJsonObject& batch, qint64 count) {
    if (text(batch, u"status"_s) != u"active")
        throw ApiError::conflict(u"优惠券批次「%1」未启用，不能发放"_s.arg(text(batch, u"name"_s)));
    const qint64 total = wholeNumber(batch, u"total_count"_s).value_or(0);
    const qint64 claimed = wholeNumber(batch, u"claimed_count"_s).value_or(0);
    if (claimed + count > total)
        throw ApiError::conflict(u"可发放数量不足，当前最多可发放 %1张"_s.arg(total - claimed));
    batch.insert(u"claimed_count"_s, double(claimed + count));
    ctx.records().update(mk::batchesCollection(), text(batch, u"id"_s), batch);
}

// Only active gifts may be drawn from; the stock must cover count, e.g. stock 4 and count 6 fails
// naming 4.
void takeFromGift(ServiceContext& ctx, QJsonObject& gift, qint64 count) {
    if (text(gift, u"status"_s) != u"active")
        throw ApiError::conflict(u"礼品「%1」未启用，不能发放"_s.arg(text(gift, u"name"_s)));
    const qint64 stock = wholeNumber(gift, u"stock_count"_s).value_or(0);
    if (count > stock)
        throw ApiError::conflict(u"可发放数量不足，当前最多可发放 %1份"_s.arg(stock));
    gift.insert(u"stock_count"_s, double(stock - count));
    ctx.records().update(mk::giftsCollection(), text(gift, u"id"_s), gift);
}

// Reverses takeFromBatch or takeFromGift for one record: claimed_count falls by the record's
// quantity (floored at zero) or stock rises by it. Package records, and items deleted since,
// change nothing.
void giveBack(ServiceContext& ctx, const mk::CouponRecord& record) {
    if (record.recordType == u"coupon") {
        if (std::optional<QJsonObject> batch =
                ctx.records().find(mk::batchesCollection(), record.itemId)) {
            const qint64 claimed = wholeNumber(*batch, u"claimed_count"_s).value_or(0);
            batch->insert(u"claimed_count"_s,
                          double(std::max<qint64>(0, claimed - record.quantity)));
            ctx.records().update(mk::batchesCollection(), record.itemId, *batch);
        }
    } else if (record.recordType == u"gift") {
        if (std::optional<QJsonObject> gift =
                ctx.records().find(mk::giftsCollection(), record.itemId)) {
            const qint64 stock = wholeNumber(*gift, u"stock_count"_s).value_or(0);
            gift->insert(u"stock_count"_s, double(stock + record.quantity));
            ctx.records().update(mk::giftsCollection(), record.itemId, *gift);
        }
    }
}

ApiResponse distributeBatch(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    // Opened before the first read, so the stock check, the update and the inserts happen inside
    // one transaction.
    Database::Transaction transaction(ctx.database());
    QJsonObject batch =
        stored(ctx, mk::batchesCollection(), request.param(u"id"_s), u"未找到优惠券批次"_s);
    // Checked after the batch is found, so an unknown batch still answers notFound even for a
    // repeated key.
    if (alreadyDone(ctx, body, false))
        return ApiResponse::ok(QJsonObject{{u"issued"_s, 0}, {u"repeated"_s, true}});
    const QList<Recipient> customers = recipients(ctx, body, request.signedIn());
    const qint64 quantity = quantityPerCustomer(body);
    // Takes quantity per customer for every customer at once. Example: 3 customers at 2 each take
    // 6 from the batch, then each gets one record of quantity 2 with its own couponId.
    takeFromBatch(ctx, batch, quantity * customers.size());
    const QString who = operatorName(ctx, request);
    for (const Recipient& customer : customers)
        mk::insertRecord(ctx.database(),
                         issueRecord(u"coupon"_s, batch, customer, quantity, u"定向发放"_s, who));
    transaction.commit();
    // issued counts customers, not coupons.
    return ApiResponse::ok(QJsonObject{{u"issued"_s, customers.size()}});
}

ApiResponse distributeGift(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    Database::Transaction transaction(ctx.database());
    QJsonObject gift = stored(ctx, mk::giftsCollection(), request.param(u"id"_s), u"礼品不存在"_s);
    // Gift distribution requires an idempotency key; batches and packages treat it as optional.
    if (alreadyDone(ctx, body, true))
        return ApiResponse::ok(QJsonObject{{u"issued"_s, 0}, {u"repeated"_s, true}});
    const QList<Recipient> customers = recipients(ctx, body, request.signedIn());
    const qint64 quantity = quantityPerCustomer(body);
    takeFromGift(ctx, gift, quantity * customers.size());
    const QString who = operatorName(ctx, request);
    for (const Recipient& customer : customers)
        mk::insertRecord(ctx.database(),
                         issueRecord(u"gift"_s, gift, customer, quantity, u"礼品发放"_s, who));
    transaction.commit();
    return ApiResponse::ok(QJsonObject{{u"issued"_s, customers.size()}});
}

// Checks the package's status, date window and issue cap, then for each customer inserts a parent
// record and one child record per item, drawing stock for each child. Any conflict mid-way throws
// before commit.
ApiResponse issuePackage(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    Database::Transaction transaction(ctx.database());
    QJsonObject package =
        stored(ctx, mk::packagesCollection(), request.param(u"id"_s), u"券包不存在"_s);
    if (alreadyDone(ctx, body, false))
        return ApiResponse::ok(QJsonObject{{u"issued"_s, 0}, {u"repeated"_s, true}});
    if (text(package, u"status"_s) != u"active")
        throw ApiError::conflict(u"券包已停用，不能发放"_s);
    // Today's day is compared as text with the stored start and end days, both inclusive.
    const QString today = nowText().left(10);
    if (text(package, u"start_date"_s) > today || text(package, u"end_date"_s) < today)
        throw ApiError::conflict(u"券包不在有效期内，不能发放"_s);
    // Scope is forced to specified, so packages can never be issued to every customer at once.
    QJsonObject specified = body;
    specified.insert(u"scope"_s, u"specified"_s);
    const QList<Recipient> customers = recipients(ctx, specified, request.signedIn());
    const qint64 maximum = wholeNumber(package, u"max_issue_count"_s).value_or(0);
    const qint64 issued = wholeNumber(package, u"issued_count"_s).value_or(0);
    // A positive maximum caps the total issues. Example: maximum 10, issued 8 and 3 customers
    // gives 11 and a conflict; a maximum of 0 means no cap.
    if (maximum > 0 && issued + customers.size() > maximum)
        throw ApiError::conflict(u"券包发放次数已达上限"_s);
    const qint64 limit = wholeNumber(package, u"customer_limit"_s).value_or(1);
    const QString remark = text(body, u"remark"_s);
    const QString who = operatorName(ctx, request);
    for (const Recipient& customer : customers) {
        // Counts this customer's live issues of the package through the record table. Recipients
        // are already deduplicated, so one request adds at most one issue per customer.
        if (mk::packageIssuesOf(ctx.database(), text(package, u"id"_s), customer.id) >= limit)
            throw ApiError::conflict(u"客户「%1」已达到券包领取上限"_s.arg(customer.name));
        mk::CouponRecord parent = issueRecord(u"package"_s, package, customer, 1,
                                              remark.isEmpty() ? u"券包发放"_s : remark, who);
        mk::insertRecord(ctx.database(), parent);
        for (const QJsonValue& value : package.value(u"items"_s).toArray()) {
            const QJsonObject item = value.toObject();
            // The item is looked up again for each customer, so a batch or gift taken by an
            // earlier customer, or listed twice, is seen with its updated counts.
            const qint64 quantity = wholeNumber(item, u"quantity"_s).value_or(1);
            const bool gift = text(item, u"item_type"_s) == u"gift";
            std::optional<QJsonObject> target = ctx.records().find(
                gift ? mk::giftsCollection() : mk::batchesCollection(), text(item, u"item_uuid"_s));
            if (!target)
                throw ApiError::conflict(
                    u"券包内容「%1」已不存在"_s.arg(text(item, u"item_name"_s)));
            if (gift)
                takeFromGift(ctx, *target, quantity);
            else
                takeFromBatch(ctx, *target, quantity);
            mk::CouponRecord child =
                issueRecord(gift ? u"gift"_s : u"coupon"_s, *target, customer, quantity,
                            u"券包「%1」"_s.arg(text(package, u"name"_s)), who);
            // Links the child to its parent issue, which childRecords and cancelPackageIssue rely
            // on.
            child.parentId = parent.recordId;
            child.canCancel = false;  // revoked with its package
            mk::insertRecord(ctx.database(), child);
        }
    }
    package.insert(u"issued_count"_s, double(issued + customers.size()));
    ctx.records().update(mk::packagesCollection(), text(package, u"id"_s), package);
    transaction.commit();
    return ApiResponse::ok(QJsonObject{{u"issued"_s, customers.size()}});
}

// States after which an issued item counts as consumed and can no longer be revoked.
bool settled(const QString& status) {
    return status == u"used" || status == u"redeemed" || status == u"completed";
}

// Revokes one package issue as a whole. Every child is checked first and only then changed, so a
// settled child blocks the cancel before anything is written.
ApiResponse cancelPackageIssue(ServiceContext& ctx, const ApiRequest& request) {
    Database::Transaction transaction(ctx.database());
    const std::optional<mk::CouponRecord> record =
        mk::findRecord(ctx.database(), request.param(u"id"_s));
    if (!record || record->recordType != u"package" || record->action != u"issue")
        throw ApiError::notFound(u"券包发放记录不存在"_s);
    // canCancel is true only on package issue records that were never cancelled; cancelling clears
    // it.
    if (record->status == u"cancelled" || !record->canCancel)
        throw ApiError::conflict(u"该券包发放记录不能撤销"_s);
    const QList<mk::CouponRecord> children = mk::childRecords(ctx.database(), record->recordId);
    for (const mk::CouponRecord& child : children) {
        if (settled(child.status))
            throw ApiError::conflict(u"券包内容已使用或核销，不能撤销"_s);
    }
    for (const mk::CouponRecord& child : children) {
        // Children already cancelled are skipped so their stock is not given back twice; pending
        // gifts are cancelled and their stock restored.
        if (child.status != u"cancelled") {
            mk::setStatus(ctx.database(), child.recordId, u"cancelled"_s, false);
            giveBack(ctx, child);
        }
    }
    mk::setStatus(ctx.database(), record->recordId, u"cancelled"_s, false);
    // The package's issued_count falls by one, floored at zero; if the package was deleted only
    // the records change.
    if (std::optional<QJsonObject> package =
            ctx.records().find(mk::packagesCollection(), record->itemId)) {
        const qint64 issued = wholeNumber(*package, u"issued_count"_s).value_or(0);
        package->insert(u"issued_count"_s, double(std::max<qint64>(0, issued - 1)));
        ctx.records().update(mk::packagesCollection(), record->itemId, *package);
    }
    transaction.commit();
    return ApiResponse::ok(QJsonObject{{u"record_id"_s, record->recordId}});
}

// Looks the record up by coupon id rather than record id. It refuses coupons already cancelled,
// used or expired, and those that came in a package, which must be revoked through
// cancelPackageIssue.
ApiResponse cancelCoupon(ServiceContext& ctx, const ApiRequest& request) {
    Database::Transaction transaction(ctx.database());
    const std::optional<mk::CouponRecord> record =
        mk::findIssuedCoupon(ctx.database(), request.param(u"id"_s));
    if (!record)
        throw ApiError::notFound(u"优惠券不存在"_s);
    if (record->status == u"cancelled")
        throw ApiError::conflict(u"该优惠券已撤销"_s);
    if (settled(record->status) || record->status == u"expired")
        throw ApiError::conflict(u"该优惠券已使用或已过期，不能撤销"_s);
    if (!record->parentId.isEmpty())
        throw ApiError::conflict(u"券包中的优惠券请撤销整个券包发放"_s);
    mk::setStatus(ctx.database(), record->recordId, u"cancelled"_s, false);
    giveBack(ctx, *record);
    transaction.commit();
    return ApiResponse::ok(QJsonObject{{u"coupon_id"_s, record->couponId}});
}

// Only a pending gift issue can be redeemed. The issue record becomes redeemed, and a copy with a
// new id, action use and the current operator is inserted as the usage record and returned.
ApiResponse redeemRecord(ServiceContext& ctx, const ApiRequest& request) {
    Database::Transaction transaction(ctx.database());
    const std::optional<mk::CouponRecord> record =
        mk::findRecord(ctx.database(), request.param(u"id"_s));
    if (!record || record->action != u"issue" || record->recordType != u"gift")
        throw ApiError::notFound(u"未找到礼品发放记录"_s);
    if (record->status != u"pending")
        throw ApiError::conflict(record->status == u"cancelled" ? u"该礼品发放已撤销，不能核销"_s
                                                                : u"该礼品已领取，不能重复兑换"_s);
    mk::setStatus(ctx.database(), record->recordId, u"redeemed"_s, false);
    // The copy keeps itemId, customer, quantity, couponId and parentId, so the usage record points
    // at the same gift and package issue.
    mk::CouponRecord usage = *record;
    usage.recordId = newId();
    usage.action = u"use"_s;
    usage.status = u"redeemed"_s;
    usage.scene = u"礼品核销"_s;
    usage.operatorName = operatorName(ctx, request);
    usage.createdAt = nowText();
    usage.canCancel = false;
    mk::insertRecord(ctx.database(), usage);
    transaction.commit();
    return ApiResponse::ok(usage.toJson());
}

// --- records

mk::RecordPageQuery recordQuery(const ApiRequest& request) {
    const Paging paging = readPaging(request);
    mk::RecordPageQuery query;
    query.page = paging.page;
    query.perPage = paging.perPage;
    const QString action = request.queryValue(u"action"_s).trimmed();
    // The page sends "usage" for the usage tab; the table stores use, while issue and an empty
    // value pass through unchanged.
    query.action = action == u"usage" ? u"use"_s : action;
    query.recordType = filterValue(request, u"record_type"_s);
    query.status = filterValue(request, u"status"_s);
    // Reads date first and created_date second, the reverse of matchesList.
    query.day = request.queryValue(u"date"_s).trimmed();
    if (query.day.isEmpty())
        query.day = request.queryValue(u"created_date"_s).trimmed();
    query.keyword = request.queryValue(u"keyword"_s).trimmed();
    // itemTypesGiven tells listRecords a type filter was asked for, so an empty itemTypes list is
    // not read as no filter.
    if (const QString type = filterValue(request, u"type"_s); !type.isEmpty()) {
        query.itemTypesGiven = true;
        query.itemTypes = typeCodes(type);
    }
    return query;
}

ApiResponse recordsPage(const mk::RecordPage& page, const mk::RecordPageQuery& query) {
    PageSlice slice;
    // total is the database's count of matching rows; page and perPage echo the request.
    slice.total = page.total;
    slice.page = query.page;
    slice.perPage = query.perPage;
    for (const mk::CouponRecord& record : page.rows)
        slice.rows.append(record.toJson());
    return ApiResponse::page(slice);
}

ApiResponse listRecordPage(ServiceContext& ctx, const ApiRequest& request) {
    const mk::RecordPageQuery query = recordQuery(request);
    return recordsPage(mk::listRecords(ctx.database(), query), query);
}

// Only the customer and the action filter these lists; keyword, status, type and day parameters
// are ignored, and customer_id is required.
mk::RecordPageQuery customerQuery(const ApiRequest& request, const QString& action) {
    const Paging paging = readPaging(request);
    mk::RecordPageQuery query;
    query.page = paging.page;
    query.perPage = paging.perPage;
    query.action = action;
    query.customerId = request.queryValue(u"customer_id"_s).trimmed();
    if (query.customerId.isEmpty())
        throw ApiError::invalid(u"请指定客户"_s);
    return query;
}

ApiResponse listIssueRecords(ServiceContext& ctx, const ApiRequest& request) {
    const mk::RecordPageQuery query = customerQuery(request, u"issue"_s);
    return recordsPage(mk::listRecords(ctx.database(), query), query);
}

ApiResponse listUsageRecords(ServiceContext& ctx, const ApiRequest& request) {
    const mk::RecordPageQuery query = customerQuery(request, u"use"_s);
    return recordsPage(mk::listRecords(ctx.database(), query), query);
}

ApiResponse recordDetail(ServiceContext& ctx, const ApiRequest& request) {
    const std::optional<mk::CouponRecord> record =
        mk::findRecord(ctx.database(), request.param(u"id"_s));
    if (!record)
        throw ApiError::notFound(u"记录不存在"_s);
    QJsonObject detail = record->toJson();
    // A package issue returns its children under items, each in the same shape as the parent.
    if (record->recordType == u"package") {
        QJsonArray items;
        for (const mk::CouponRecord& child : mk::childRecords(ctx.database(), record->recordId))
            items.append(child.toJson());
        detail.insert(u"items"_s, items);
    }
    return ApiResponse::ok(detail);
}

// Issued coupons are the coupon issue records, seen from the coupon.
ApiResponse listCoupons(ServiceContext& ctx, const ApiRequest& request) {
    // The page's filters are reused, but action and record type are forced, so record_type or
    // action parameters have no effect here.
    mk::RecordPageQuery query = recordQuery(request);
    query.action = u"issue"_s;
    query.recordType = u"coupon"_s;
    const mk::RecordPage page = mk::listRecords(ctx.database(), query);
    PageSlice slice;
    slice.total = page.total;
    slice.page = query.page;
    slice.perPage = query.perPage;
    for (const mk::CouponRecord& record : page.rows) {
        // id and coupon_id both carry the coupon id, which is what the coupons/{id}/cancel route
        // expects.
        slice.rows.append(QJsonObject{{u"coupon_id"_s, record.couponId},
                                      {u"id"_s, record.couponId},
                                      {u"coupon_name"_s, record.itemName},
                                      {u"coupon_type"_s, record.itemType},
                                      {u"batch_id"_s, record.itemId},
                                      {u"customer_id"_s, record.customerId},
                                      {u"customer_name"_s, record.customerName},
                                      {u"status"_s, record.status},
                                      {u"quantity"_s, record.quantity},
                                      {u"created_at"_s, record.createdAt},
                                      {u"record_id"_s, record.recordId}});
    }
    return ApiResponse::page(slice);
}

// coupons counts every batch whatever its status, gifts sums the stock of active gifts, packages
// counts active packages, and issued comes from countValidIssues.
ApiResponse summary(ServiceContext& ctx, const ApiRequest&) {
    qint64 giftStock = 0;
    for (const QJsonObject& gift : ctx.records().all(mk::giftsCollection())) {
        if (text(gift, u"status"_s) == u"active")
            giftStock += wholeNumber(gift, u"stock_count"_s).value_or(0);
    }
    qint64 packages = 0;
    for (const QJsonObject& package : ctx.records().all(mk::packagesCollection()))
        packages += text(package, u"status"_s) == u"active" ? 1 : 0;
    return ApiResponse::ok(
        QJsonObject{{u"coupons"_s, double(ctx.records().count(mk::batchesCollection()))},
                    {u"gifts"_s, double(giftStock)},
                    {u"packages"_s, double(packages)},
                    {u"issued"_s, double(mk::countValidIssues(ctx.database()))}});
}

RouteOptions needs(const QStringList& codes) {
    // Every marketing route requires a signed-in caller plus the listed permission codes as
    // anyPermission.
    return {.access = Access::SignedIn, .anyPermission = codes};
}

}  // namespace

void registerMarketingRoutes(ServiceContext& ctx) {
    // The record tables must exist before any handler runs against them.
    mk::ensureCouponRecordTables(ctx.database());
    Router& router = ctx.router();
    const auto add = [&](HttpMethod method, const QString& path, Endpoint endpoint,
                         const QStringList& codes) {
        router.add(method, path, bindEndpoint(ctx, endpoint), needs(codes));
    };
    using M = HttpMethod;
    // The package create and update permissions also open the batch and gift lists that package
    // items refer to.
    add(M::Get, u"coupon-batches"_s, listBatches,
        {u"coupon.view"_s, u"coupon_package.create"_s, u"coupon_package.update"_s});
    add(M::Post, u"coupon-batches"_s, createBatch, {u"coupon.create"_s});
    add(M::Get, u"coupon-batches/{id}"_s, getBatch, {u"coupon.view"_s, u"coupon_package.view"_s});
    add(M::Put, u"coupon-batches/{id}"_s, updateBatch, {u"coupon.update"_s});
    add(M::Delete, u"coupon-batches/{id}"_s, deleteBatch, {u"coupon.delete"_s});
    add(M::Post, u"coupon-batches/{id}/distribute"_s, distributeBatch, {u"coupon.distribute"_s});
    add(M::Get, u"coupons"_s, listCoupons, {u"coupon.view"_s});
    // Cancelling a coupon uses the distribute permission, not a cancel code of its own.
    add(M::Post, u"coupons/{id}/cancel"_s, cancelCoupon, {u"coupon.distribute"_s});
    add(M::Get, u"coupon-gifts"_s, listGifts,
        {u"gift.view"_s, u"coupon_package.create"_s, u"coupon_package.update"_s});
    add(M::Post, u"coupon-gifts"_s, createGift, {u"gift.create"_s});
    add(M::Get, u"coupon-gifts/{id}"_s, getGift, {u"gift.view"_s, u"coupon_package.view"_s});
    add(M::Put, u"coupon-gifts/{id}"_s, updateGift, {u"gift.update"_s});
    add(M::Delete, u"coupon-gifts/{id}"_s, deleteGift, {u"gift.delete"_s});
    // Gift distribution is also granted by coupon.distribute, not by a gift code.
    add(M::Post, u"coupon-gifts/{id}/distribute"_s, distributeGift, {u"coupon.distribute"_s});
    add(M::Get, u"coupon-packages"_s, listPackages, {u"coupon_package.view"_s});
    add(M::Post, u"coupon-packages"_s, createPackage, {u"coupon_package.create"_s});
    add(M::Get, u"coupon-packages/{id}"_s, getPackage, {u"coupon_package.view"_s});
    add(M::Put, u"coupon-packages/{id}"_s, updatePackage, {u"coupon_package.update"_s});
    add(M::Delete, u"coupon-packages/{id}"_s, deletePackage, {u"coupon_package.delete"_s});
    add(M::Post, u"coupon-packages/{id}/status"_s, setPackageStatus, {u"coupon_package.status"_s});
    add(M::Post, u"coupon-packages/{id}/issue"_s, issuePackage, {u"coupon_package.issue"_s});
    // Revoking a package issue needs the same permission as issuing it.
    add(M::Post, u"coupon-packages/issues/{id}/cancel"_s, cancelPackageIssue,
        {u"coupon_package.issue"_s});
    add(M::Get, u"coupon-records/summary"_s, summary, kAnyView);
    add(M::Get, u"coupon-records/page"_s, listRecordPage, kAnyView);
    add(M::Get, u"coupon-records/detail/{id}"_s, recordDetail, kAnyView);
    // The per-customer record routes also open to customer.view besides the marketing view
    // permissions.
    add(M::Get, u"coupon-records/issue"_s, listIssueRecords,
        kAnyView + QStringList{u"customer.view"_s});
    add(M::Get, u"coupon-records/usage"_s, listUsageRecords,
        kAnyView + QStringList{u"customer.view"_s});
    add(M::Post, u"coupon-records/{id}/redeem"_s, redeemRecord, {u"coupon.redeem"_s});
}

}  // namespace xianyue::service
