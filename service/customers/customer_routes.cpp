/*
 * Registers the customer HTTP endpoints and implements each one as a thin handler. A handler reads
 * the request, builds a CustomerService from the context's database, record store and user store,
 * and turns the result into an ApiResponse. Failures are thrown as ApiError values, not returned
 * as statuses. The batch handlers share bodyIds, which reads and de-duplicates the customer_ids
 * array under a limit set for each route. registerCustomerRoutes first ensures the customer tables
 * exist, then adds each route with the permission codes that open it, and hands over to the detail
 * routes last.
 */
#include "service/customers/customer_routes.h"

#include "service/collections/list_query.h"
#include "service/customers/customer_detail_routes.h"
#include "service/customers/customer_export.h"
#include "service/customers/customer_list_filter.h"
#include "service/customers/customer_service.h"
#include "service/customers/customer_tables.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using customers::CustomerService;

// Caps on distinct ids per request. Batch delete, batch assign and store moves share the first
// cap; export only reads rows and accepts a much longer list.
constexpr int kMaxBatchIds = 10'000;
constexpr int kMaxExportIds = 200'000;
// Cap on rows in one import body. It is checked before any row is processed.
constexpr int kMaxImportRows = 10'000;

// A new service value is built for every request from the context's database, record store and
// user store.
CustomerService customerService(ServiceContext& ctx) {
    return CustomerService(ctx.database(), ctx.records(), ctx.users());
}

// The {id} segment of the matched route path, as in customers/{id}.
QString idOf(const ApiRequest& request) {
    return request.param(u"id"_s);
}

// Trims each entry and drops blanks and repeats, keeping the order in which ids first appear.
// Non-string items read as empty and are dropped too. A missing or non-array field gives the same
// invalid error as an array with nothing left after cleaning. More distinct ids than limit is
// rejected, for example 10,001 ids against kMaxBatchIds.
QStringList bodyIds(const QJsonObject& body, int limit) {
    const QJsonValue value = body.value(u"customer_ids"_s);
    if (!value.isArray())
        throw ApiError::invalid(u"请先选择客户"_s);
    QStringList ids;
    for (const QJsonValue item : value.toArray()) {
        const QString id = item.toString().trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        throw ApiError::invalid(u"请先选择客户"_s);
    if (ids.size() > limit)
        throw ApiError::invalid(u"一次最多处理 %1 位客户"_s.arg(limit));
    return ids;
}

// Missing or non-string values come back as an empty string, which the handlers treat as not
// given.
QString bodyText(const QJsonObject& body, const QString& key) {
    return body.value(key).toString().trimmed();
}

// The statistics branch and the paged list use one filter condition built from the query string,
// so both describe the same set of customers.
ApiResponse listCustomers(ServiceContext& ctx, const ApiRequest& request) {
    const customers::SqlCondition condition =
        customers::customerListCondition(customers::readCustomerListFilter(request));
    const CustomerService service = customerService(ctx);
    const QString statisticsOnly = request.queryValue(u"statistics_only"_s).toLower();
    // Only true or 1, in any letter case, turns a flag on; any other value, or no parameter, gives
    // the paged list.
    if (statisticsOnly == u"true"_s || statisticsOnly == u"1"_s) {
        const customers::CustomerCounts counts = service.repository().counts(condition);
        QJsonObject statistics{{u"customer_count"_s, counts.customers}};
        // Order count and spending are added only when asked for; otherwise the response holds
        // just customer_count.
        const QString consumption =
            request.queryValue(u"include_consumption_statistics"_s).toLower();
        if (consumption == u"true"_s || consumption == u"1"_s) {
            statistics.insert(u"ordered_customer_count"_s, counts.ordered);
            // Spending is counted in fen and reported in yuan: 123456 fen becomes 1234.56.
            statistics.insert(u"total_spent"_s, double(counts.spentFen) / 100.0);
        }
        return ApiResponse::ok(statistics);
    }
    const Paging paging = readPaging(request);
    const customers::CustomerPage page =
        service.repository().list(condition, paging.page, paging.perPage);
    // Copies the repository page into the shared paged-response shape, keeping the repository's
    // row order and total.
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = page.total;
    for (const QJsonObject& row : page.rows)
        slice.rows.append(row);
    return ApiResponse::page(slice);
}

ApiResponse getCustomer(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(customerService(ctx).detail(idOf(request)));
}

ApiResponse createCustomer(ServiceContext& ctx, const ApiRequest& request) {
    // A created customer answers 201; the service makes the signed-in caller the owner when the
    // body names none.
    return ApiResponse::ok(customerService(ctx).create(request.signedIn(), request.jsonObject()),
                           201);
}

ApiResponse updateCustomer(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(customerService(ctx).update(idOf(request), request.jsonObject()));
}

ApiResponse deleteCustomer(ServiceContext& ctx, const ApiRequest& request) {
    // An unknown id comes back as a not-found error from the service. Success returns an empty
    // response.
    customerService(ctx).remove(idOf(request));
    return ApiResponse::noContent();
}

ApiResponse deleteCustomers(ServiceContext& ctx, const ApiRequest& request) {
    const QStringList ids = bodyIds(request.jsonObject(), kMaxBatchIds);
    // deleted_count counts only ids that existed; unknown ids in the list are passed over without
    // an error.
    return ApiResponse::ok(QJsonObject{{u"deleted_count"_s, customerService(ctx).removeMany(ids)}});
}

ApiResponse assignCustomers(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QStringList ids = bodyIds(body, kMaxBatchIds);
    // owner_id takes precedence. owner_ids is read only when owner_id is absent or blank, and then
    // only its first element is used.
    QString owner = bodyText(body, u"owner_id"_s);
    if (owner.isEmpty() && body.value(u"owner_ids"_s).isArray())
        owner = body.value(u"owner_ids"_s).toArray().first().toString().trimmed();
    const qint64 assigned =
        customerService(ctx).assignMany(ids, owner, bodyText(body, u"store_id"_s));
    return ApiResponse::ok(QJsonObject{{u"assigned_count"_s, assigned}});
}

ApiResponse moveCustomersToStore(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QStringList ids = bodyIds(body, kMaxBatchIds);
    // updated_count counts only ids that were found; the service rejects an empty or unknown store
    // before changing anything.
    const qint64 updated = customerService(ctx).moveToStore(ids, bodyText(body, u"store_id"_s));
    return ApiResponse::ok(QJsonObject{{u"updated_count"_s, updated}});
}

ApiResponse abandonCustomer(ServiceContext& ctx, const ApiRequest& request) {
    customerService(ctx).abandon(idOf(request));
    // Echoes the id from the path. The service has already thrown if the customer is missing or
    // already in the pool.
    return ApiResponse::ok(QJsonObject{{u"customer_id"_s, idOf(request)}});
}

ApiResponse assignCustomer(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(
        customerService(ctx).assign(idOf(request), bodyText(request.jsonObject(), u"owner_id"_s)));
}

ApiResponse mergeCustomer(ServiceContext& ctx, const ApiRequest& request) {
    // The {id} customer is kept as the target; the customer named by source_customer_id is folded
    // into it and deleted.
    return ApiResponse::ok(customerService(ctx).merge(
        idOf(request), bodyText(request.jsonObject(), u"source_customer_id"_s)));
}

ApiResponse importCustomers(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    // A missing or non-array customers field reads as an empty array and is rejected like an empty
    // upload.
    const QJsonArray rows = body.value(u"customers"_s).toArray();
    if (rows.isEmpty())
        throw ApiError::invalid(u"导入文件没有有效客户数据"_s);
    if (rows.size() > kMaxImportRows)
        throw ApiError::invalid(u"单次最多导入 %1 位客户"_s.arg(kMaxImportRows));
    QString owner = bodyText(body, u"owner_id"_s);
    // Imported customers default to the signed-in caller as owner.
    if (owner.isEmpty())
        owner = request.signedIn().userId;
    const customers::ImportCounts counts =
        customerService(ctx).import(rows, owner, bodyText(body, u"store_id"_s));
    // Rows that fail validation count as skipped and rows that hit a database error count as
    // errors; neither stops the other rows.
    return ApiResponse::ok(QJsonObject{{u"imported"_s, counts.imported},
                                       {u"skipped"_s, counts.skipped},
                                       {u"errors"_s, counts.errors}});
}

ApiResponse exportCustomers(ServiceContext& ctx, const ApiRequest& request) {
    const QStringList ids = bodyIds(request.jsonObject(), kMaxExportIds);
    // Rows come back in the order of the submitted ids. Ids that match no customer are dropped,
    // and an error is raised only when none match.
    const QList<QJsonObject> rows = customerService(ctx).repository().findInOrder(ids);
    if (rows.isEmpty())
        throw ApiError::badRequest(u"没有可导出的客户"_s);
    // The date in the file name uses a fixed UTC+8 offset. At 17:00 UTC it is 01:00 at UTC+8, so
    // the name already carries the next day's date.
    const QString day = QDateTime::currentDateTimeUtc()
                            .toTimeZone(QTimeZone(8 * 3600))
                            .date()
                            .toString(u"yyyy-MM-dd"_s);
    return ApiResponse::file(customers::kCsvContentType, customers::customerCsv(rows),
                             u"客户列表-"_s + day + u".csv"_s, false);
}

ApiResponse addFollowUp(ServiceContext& ctx, const ApiRequest& request) {
    // This handler serves both the customer route and the pool route, which differ only in the
    // permissions they need.
    return ApiResponse::ok(
        customerService(ctx).addFollowUp(request.signedIn(), idOf(request), request.jsonObject()),
        201);
}

ApiResponse listFollowUps(ServiceContext& ctx, const ApiRequest& request) {
    const CustomerService service = customerService(ctx);
    service.detail(idOf(request));  // 404 for an unknown customer
    // Follow-ups are returned whole as a single page.
    const QJsonArray rows = service.repository().followUps(idOf(request));
    PageSlice slice;
    slice.rows = rows;
    slice.total = rows.size();
    // The page size is the row count but at least 1, so an empty list still reports a positive
    // page size.
    slice.perPage = int(qMax<qsizetype>(1, rows.size()));
    return ApiResponse::page(slice);
}

ApiResponse listRelatives(ServiceContext& ctx, const ApiRequest& request) {
    const CustomerService service = customerService(ctx);
    // Called only for its not-found error; the detail it builds is discarded.
    service.detail(idOf(request));
    return ApiResponse::ok(service.repository().relatives(idOf(request)));
}

ApiResponse claimCustomer(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(customerService(ctx).claim(request.signedIn(), idOf(request)));
}

// Returns every record of a reference collection ordered by its numeric sort field. Records
// without sort count as 0, and stable_sort keeps the store's order among equal values.
ApiResponse collection(ServiceContext& ctx, const QString& name) {
    QList<QJsonObject> rows = ctx.records().all(name);
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"sort"_s).toInt() < b.value(u"sort"_s).toInt();
    });
    QJsonArray list;
    for (const QJsonObject& row : rows)
        list.append(row);
    return ApiResponse::ok(list);
}

ApiResponse listTags(ServiceContext& ctx, const ApiRequest&) {
    return collection(ctx, customers::tagsCollection());
}

ApiResponse listCategories(ServiceContext& ctx, const ApiRequest&) {
    return collection(ctx, customers::categoriesCollection());
}

ApiResponse listFields(ServiceContext& ctx, const ApiRequest&) {
    return collection(ctx, customers::fieldsCollection());
}

// Column positions follow the SELECT in ownerCandidates: 0 user_id, 1 username, 2 real_name, 3
// phone, 4 store_id, 5 employee_id, 6 status. Any change to that column list must be mirrored
// here.
QJsonObject employeeOf(const QSqlQuery& row) {
    // A blank real_name falls back to the username, and the result fills both name and
    // employee_name.
    const QString name =
        row.value(2).toString().isEmpty() ? row.value(1).toString() : row.value(2).toString();
    return {{u"user_id"_s, row.value(0).toString()},
            {u"employee_id"_s, row.value(5).toString()},
            {u"username"_s, row.value(1).toString()},
            {u"name"_s, name},
            {u"employee_name"_s, name},
            {u"phone"_s, row.value(3).toString()},
            {u"store_id"_s, row.value(4).toString()},
            {u"status"_s, row.value(6).toString()}};
}

ApiResponse ownerCandidates(ServiceContext& ctx, const ApiRequest&) {
    // Only active users are listed, oldest accounts first, with username breaking ties.
    QSqlQuery rows = ctx.database().run(
        u"SELECT user_id, username, real_name, phone, store_id, employee_id, status FROM users"
        " WHERE status = 'active' ORDER BY created_at, username"_s);
    QJsonArray list;
    while (rows.next())
        list.append(employeeOf(rows));
    return ApiResponse::ok(list);
}

RouteOptions needs(const QStringList& codes) {
    // The caller must be signed in and hold at least one of the listed permission codes.
    return {.access = Access::SignedIn, .anyPermission = codes};
}

}  // namespace

void registerCustomerRoutes(ServiceContext& ctx) {
    // The tables are ensured before any route can run a query against them.
    customers::ensureCustomerTables(ctx.database());
    Router& router = ctx.router();
    const QString view = u"customer.view"_s;
    // Binds each handler to the context and attaches its permission codes.
    const auto add = [&](HttpMethod method, const QString& path, Endpoint endpoint,
                         const QStringList& codes) {
        router.add(method, path, bindEndpoint(ctx, endpoint), needs(codes));
    };
    add(HttpMethod::Get, u"customers"_s, listCustomers, {view});
    add(HttpMethod::Post, u"customers"_s, createCustomer, {u"customer.create"_s});
    // Reference lists and single-customer reads open to either customer viewers or pool viewers.
    add(HttpMethod::Get, u"customers/tags"_s, listTags, {view, u"customer_pool.view"_s});
    add(HttpMethod::Get, u"customers/categories"_s, listCategories,
        {view, u"customer_pool.view"_s});
    add(HttpMethod::Get, u"customer-fields"_s, listFields, {view, u"customer_pool.view"_s});
    add(HttpMethod::Delete, u"customers/batch"_s, deleteCustomers, {u"customer.batch_delete"_s});
    add(HttpMethod::Post, u"customers/batch-assign"_s, assignCustomers,
        {u"customer.batch_assign"_s});
    add(HttpMethod::Post, u"customers/batch-update-store"_s, moveCustomersToStore,
        {u"customer.batch_update_store"_s});
    add(HttpMethod::Post, u"customers/batch-import"_s, importCustomers, {u"customer.import"_s});
    add(HttpMethod::Post, u"customers/export"_s, exportCustomers, {u"customer.export"_s});
    add(HttpMethod::Get, u"customers/{id}"_s, getCustomer, {view, u"customer_pool.view"_s});
    add(HttpMethod::Put, u"customers/{id}"_s, updateCustomer, {u"customer.update"_s});
    add(HttpMethod::Delete, u"customers/{id}"_s, deleteCustomer, {u"customer.delete"_s});
    // Abandoning is open to holders of either the create or the update permission.
    add(HttpMethod::Post, u"customers/{id}/abandon"_s, abandonCustomer,
        {u"customer.create"_s, u"customer.update"_s});
    add(HttpMethod::Post, u"customers/{id}/assign"_s, assignCustomer,
        {u"customer.update"_s, u"customer.batch_assign"_s});
    add(HttpMethod::Post, u"customers/{id}/merge"_s, mergeCustomer, {u"customer.update"_s});
    add(HttpMethod::Get, u"customers/{id}/follow-ups"_s, listFollowUps, {view});
    add(HttpMethod::Post, u"customers/{id}/follow-ups"_s, addFollowUp, {u"customer.follow_up"_s});
    add(HttpMethod::Get, u"customers/{id}/relatives"_s, listRelatives, {view});
    // Claiming uses the pool path and needs only the pool claim permission.
    add(HttpMethod::Post, u"customer-pool/{id}/claim"_s, claimCustomer, {u"customer_pool.claim"_s});
    // Adding a follow-up through the pool path reuses the same handler, so pool viewers can record
    // follow-ups on pooled customers.
    add(HttpMethod::Post, u"customer-pool/{id}/follow-ups"_s, addFollowUp,
        {u"customer_pool.view"_s, u"customer.follow_up"_s});
    // Owner choices of the customer forms come from the employee register (GET employees).
    router.add(HttpMethod::Get, u"users/intent-customer-owner-candidates"_s,
               bindEndpoint(ctx, ownerCandidates), needs({}));
    // The detail routes are registered last, after tables and base routes exist.
    registerCustomerDetailRoutes(ctx);
}

}  // namespace xianyue::service
