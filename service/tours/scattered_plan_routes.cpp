/*
 * Keeps scattered-tour plans in their own SQL table, one row per order. Each row holds the whole
 * plan as compact JSON in `body`, plus copies of a few fields that are used for filtering and
 * ordering. Listing builds a WHERE clause from the query, counts the matches and then reads one
 * page with LIMIT and OFFSET. Confirm and reject both start from `pendingPlan` and rewrite only
 * the status and the body, so a plan leaves `pending` at most once. Demo rows are built from their
 * index alone, so the same index gives the same plan.
 */
#include "service/tours/scattered_plan_routes.h"

#include "service/auth/user_store.h"
#include "service/collections/list_query.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/seed/bulk_insert.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

const QString kView = u"scattered_tour_plan.view"_s;
const QString kConfirm = u"scattered_tour_plan.confirm"_s;

// Narrow columns for filtering and order; the whole plan sits in `body`.
const QStringList kSchema = {
    u"CREATE TABLE IF NOT EXISTS scattered_plans ("
    "order_id TEXT PRIMARY KEY,"
    "order_no TEXT NOT NULL,"
    "store_name TEXT NOT NULL,"
    "customer_name TEXT NOT NULL,"
    "search_text TEXT NOT NULL,"
    "departure_date TEXT NOT NULL,"
    "plan_status TEXT NOT NULL,"
    "created_at TEXT NOT NULL,"
    "body TEXT NOT NULL)"_s,
    u"CREATE INDEX IF NOT EXISTS scattered_plans_newest ON scattered_plans "
    "(created_at DESC, order_no DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS scattered_plans_by_status ON scattered_plans "
    "(plan_status, created_at DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS scattered_plans_by_store ON scattered_plans "
    "(store_name, created_at DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS scattered_plans_by_date ON scattered_plans "
    "(departure_date, created_at DESC)"_s,
};

// Lowercased so that `listPlans`, which lowercases the keyword too, matches order number,
// customer, product and destination regardless of case.
QString searchText(const QJsonObject& plan) {
    return QStringList{
        plan.value(u"order_no"_s).toString(), plan.value(u"customer_name"_s).toString(),
        plan.value(u"product_name"_s).toString(), plan.value(u"destination"_s).toString()}
        .join(u' ')
        .toLower();
}

// The values follow `kColumns` in order; `storePlan` reads them back by position. A plan without a
// status is stored as `pending`.
QVariantList rowOf(const QJsonObject& plan) {
    return {plan.value(u"order_id"_s).toString(),
            plan.value(u"order_no"_s).toString(),
            plan.value(u"store_name_snapshot"_s).toString(),
            plan.value(u"customer_name"_s).toString(),
            searchText(plan),
            plan.value(u"departure_date"_s).toString(),
            plan.value(u"scattered_plan_status"_s).toString(u"pending"_s),
            plan.value(u"created_at"_s).toString(),
            QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact))};
}

// Must match both the table's columns and the value order of `rowOf`.
const QStringList kColumns = {u"order_id"_s,      u"order_no"_s,    u"store_name"_s,
                              u"customer_name"_s, u"search_text"_s, u"departure_date"_s,
                              u"plan_status"_s,   u"created_at"_s,  u"body"_s};

std::optional<QJsonObject> findPlan(const Database& db, const QString& orderId) {
    QSqlQuery query = db.run(u"SELECT body FROM scattered_plans WHERE order_id = ?"_s, {orderId});
    if (!query.next())
        return std::nullopt;
    // A body that does not parse as JSON yields an empty object, not an error.
    return QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
}

// Only `plan_status` and `body` are rewritten, using `rowOf` positions 6, 8 and 0. The other
// indexed columns keep the values they had when the row was inserted.
void storePlan(const Database& db, const QJsonObject& plan) {
    const QVariantList row = rowOf(plan);
    db.run(u"UPDATE scattered_plans SET plan_status = ?, body = ? WHERE order_id = ?"_s,
           {row.at(6), row.at(8), row.at(0)});
}

ApiResponse listPlans(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    QStringList where;
    QVariantList values;
    const QString keyword = request.queryValue(u"keyword"_s).trimmed().toLower();
    if (!keyword.isEmpty()) {
        where.append(u"instr(search_text, ?) > 0"_s);
        values.append(keyword);
    }
    const QString customer = request.queryValue(u"customer_name"_s).trimmed();
    if (!customer.isEmpty()) {
        where.append(u"instr(customer_name, ?) > 0"_s);
        values.append(customer);
    }
    const QString store = request.queryValue(u"store_name"_s).trimmed();
    // The value "all" means no store filter, and likewise for status below.
    if (!store.isEmpty() && store != u"all") {
        where.append(u"store_name = ?"_s);
        values.append(store);
    }
    const QString date = request.queryValue(u"departure_date"_s).trimmed();
    // The date matches only exactly, as stored text.
    if (!date.isEmpty()) {
        where.append(u"departure_date = ?"_s);
        values.append(date);
    }
    const QString status = request.queryValue(u"plan_status"_s).trimmed();
    if (!status.isEmpty() && status != u"all") {
        where.append(u"plan_status = ?"_s);
        values.append(status);
    }
    const QString condition = where.isEmpty() ? QString() : u" WHERE "_s + where.join(u" AND "_s);
    QSqlQuery counted =
        ctx.database().run(u"SELECT COUNT(*) FROM scattered_plans"_s + condition, values);
    // A count query that returns no row gives a total of 0.
    const qint64 total = counted.next() ? counted.value(0).toLongLong() : 0;
    QVariantList pageValues = values;
    // LIMIT and OFFSET are appended after the filter values to match the placeholder order. Page 3
    // with 20 per page reads LIMIT 20 OFFSET 40.
    pageValues.append(paging.perPage);
    pageValues.append(qint64(paging.page - 1) * paging.perPage);
    QSqlQuery rows =
        ctx.database().run(u"SELECT body FROM scattered_plans"_s + condition +
                               u" ORDER BY created_at DESC, order_no DESC LIMIT ? OFFSET ?"_s,
                           pageValues);
    PageSlice slice{.total = total, .page = paging.page, .perPage = paging.perPage};
    while (rows.next()) {
        QJsonObject plan = QJsonDocument::fromJson(rows.value(0).toString().toUtf8()).object();
        // The list carries no tourists; the detail does.
        plan.remove(u"tourists"_s);
        slice.rows.append(plan);
    }
    return ApiResponse::page(slice);
}

ApiResponse getPlan(ServiceContext& ctx, const ApiRequest& request) {
    const auto plan = findPlan(ctx.database(), request.param(u"id"_s));
    if (!plan)
        throw ApiError::notFound(u"散客订单不存在或已被删除"_s);
    return ApiResponse::ok(*plan);
}

QString callerName(ServiceContext& ctx, const ApiRequest& request) {
    const auto user = ctx.users().findById(request.signedIn().userId);
    // The real name is preferred, then the username. A caller with no user record gives an empty
    // name.
    return user ? (user->realName.isEmpty() ? user->username : user->realName) : QString();
}

QJsonObject pendingPlan(ServiceContext& ctx, const ApiRequest& request) {
    const auto plan = findPlan(ctx.database(), request.param(u"id"_s));
    if (!plan)
        throw ApiError::notFound(u"散客订单不存在或已被删除"_s);
    // A plan that is already confirmed or rejected answers 409, so each plan can be handled only
    // once.
    if (plan->value(u"scattered_plan_status"_s).toString() != u"pending")
        throw ApiError::conflict(u"散客计划已处理，不能重复操作"_s);
    return *plan;
}

ApiResponse confirmPlan(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject plan = pendingPlan(ctx, request);
    const QJsonObject body = request.jsonObject();
    // A missing or non-numeric value reads as -1 and fails. Only whole numbers from 1 to 365 pass,
    // so 2.5 is refused.
    const double days = body.value(u"travel_days"_s).toDouble(-1);
    if (days < 1 || days > 365 || std::floor(days) != days)
        throw ApiError::invalid(u"请输入 1 至 365 天的行程天数"_s);
    // Days are checked before payment, so a bad day count is reported even on an unpaid plan. A
    // missing `is_fully_paid` counts as unpaid.
    if (!plan.value(u"is_fully_paid"_s).toBool())
        throw ApiError::conflict(u"财务尚未确认全款，不能确认散客计划"_s);
    plan.insert(u"scattered_plan_status"_s, u"confirmed"_s);
    plan.insert(u"travel_days"_s, int(days));
    plan.insert(u"scattered_plan_confirmed_by_name"_s, callerName(ctx, request));
    plan.insert(u"scattered_plan_confirmed_at"_s, nowText());
    plan.insert(u"scattered_plan_confirm_remark"_s, body.value(u"remark"_s).toString().trimmed());
    storePlan(ctx.database(), plan);
    return ApiResponse::ok(plan);
}

ApiResponse rejectPlan(ServiceContext& ctx, const ApiRequest& request) {
    // Rejecting needs no payment check and no day count; the remark is optional.
    QJsonObject plan = pendingPlan(ctx, request);
    const QJsonObject body = request.jsonObject();
    plan.insert(u"scattered_plan_status"_s, u"rejected"_s);
    plan.insert(u"scattered_plan_rejected_by_name"_s, callerName(ctx, request));
    plan.insert(u"scattered_plan_rejected_at"_s, nowText());
    plan.insert(u"scattered_plan_reject_remark"_s, body.value(u"remark"_s).toString().trimmed());
    storePlan(ctx.database(), plan);
    return ApiResponse::ok(plan);
}

// --- demo data

QJsonObject demoPlan(int i, const QStringList& storeNames) {
    static const QStringList surnames = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s,
                                         u"杨"_s, u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s};
    static const QStringList given = {u"一鸣"_s, u"思远"_s, u"若溪"_s, u"子涵"_s,
                                      u"晓彤"_s, u"嘉怡"_s, u"浩然"_s};
    static const QList<std::pair<QString, QString>> routes = {
        {u"云南昆大丽六日游"_s, u"云南"_s},
        {u"桂林阳朔四日游"_s, u"广西桂林"_s},
        {u"三亚海岛五日游"_s, u"海南三亚"_s},
        {u"西安古都三日游"_s, u"陕西西安"_s},
        {u"厦门鼓浪屿四日游"_s, u"福建厦门"_s}};
    // Each field is chosen from fixed tables by the index, so the output is the same on every run.
    const QString name = surnames.at(i % surnames.size()) + given.at((i / 3) % given.size());
    const auto& [product, destination] = routes.at(i % routes.size());
    const QDate ordered = QDate(2026, 11, 1).addDays(i % 45);
    const QDate departure = QDate(2026, 12, 1).addDays(i % 60);
    const int adults = 1 + i % 3;
    const int children = i % 4 == 0 ? 1 : 0;
    const int babies = i % 11 == 0 ? 1 : 0;
    // Example: i=1 gives 2 adults and no child, so the total is 5360.0.
    const double total = adults * 2680.0 + children * 1380.0;
    // Some are confirmed in full, some exactly a fen short, some half paid.
    double confirmed = total;
    // i=3 has 1 adult, so the total is 2680 and 2679.99 is confirmed, which is not fully paid. i=4
    // has 2 adults and 1 child, so the total is 6740 and half of it, 3370, is confirmed.
    if (i % 7 == 3)
        confirmed = total - 0.01;
    else if (i % 5 == 4)
        confirmed = std::round(total * 50) / 100;
    const bool fullyPaid = confirmed >= total;
    QString status = u"pending"_s;
    // A plan is confirmed only when it is fully paid, so i=1 (5360 paid in full) is confirmed.
    // `rejected` is tried only when the plan is not confirmed.
    if (i % 6 == 1 && fullyPaid)
        status = u"confirmed"_s;
    else if (i % 13 == 5)
        status = u"rejected"_s;
    QJsonArray tourists;
    // Tourists are ordered adults, then children, then infants. Only the first tourist carries the
    // customer's name and phone.
    for (int t = 0; t < adults + children + babies; ++t) {
        const bool adult = t < adults;
        const bool child = !adult && t < adults + children;
        tourists.append(QJsonObject{
            {u"tourist_id"_s, SeedContext::stableId(u"scattered-tourist:%1:%2"_s.arg(i).arg(t))},
            {u"name"_s, t == 0 ? name
                               : surnames.at((i + t) % surnames.size()) + u"小"_s +
                                     given.at(t % given.size()).left(1)},
            {u"gender"_s, (i + t) % 2 == 0 ? u"male"_s : u"female"_s},
            {u"type"_s, adult ? u"adult"_s : (child ? u"child_no_bed"_s : u"infant"_s)},
            {u"phone"_s, t == 0 ? u"139%1"_s.arg(20000000 + i * 37) : QString()},
            {u"id_card"_s,
             u"3301%1"_s.arg(qint64(19800101000000) + i * 101 + t, 14, 10, QChar(u'0'))},
            {u"passport"_s, i % 9 == 0 && adult ? u"E%1"_s.arg(10000000 + i * 7 + t) : QString()},
            {u"remark"_s, child ? u"需儿童餐"_s : QString()}});
    }
    const QString orderId = SeedContext::stableId(u"scattered-order:"_s + QString::number(i));
    QJsonObject plan{
        {u"order_id"_s, orderId},
        {u"order_no"_s,
         u"SK%1%2"_s.arg(ordered.toString(u"yyyyMMdd"_s)).arg(i + 1, 6, 10, QChar(u'0'))},
        {u"store_name_snapshot"_s,
         storeNames.isEmpty() ? u"总店"_s : storeNames.at(i % storeNames.size())},
        {u"customer_name"_s, name},
        {u"contact_phone"_s, u"139%1"_s.arg(20000000 + i * 37)},
        {u"contact_person"_s, i % 4 == 0 ? QString() : name},
        {u"product_name"_s, product},
        {u"destination"_s, destination},
        {u"departure_date"_s, departure.toString(Qt::ISODate)},
        {u"return_date"_s, departure.addDays(4).toString(Qt::ISODate)},
        {u"order_date"_s, ordered.toString(Qt::ISODate)},
        {u"created_at"_s,
         ordered.toString(Qt::ISODate) + u"T09:%1:00+08:00"_s.arg(i % 60, 2, 10, QChar(u'0'))},
        {u"adult_count"_s, adults},
        {u"child_count"_s, children},
        {u"baby_count"_s, babies},
        {u"total_amount"_s, total},
        {u"cost_amount"_s, std::round(total * 72) / 100},
        {u"confirmed_payment_amount"_s, confirmed},
        {u"status"_s, fullyPaid ? u"paid"_s : u"deposit_paid"_s},
        {u"finance_payment_status"_s, fullyPaid ? u"paid"_s : u"partial"_s},
        {u"is_fully_paid"_s, fullyPaid},
        {u"remark"_s, i % 8 == 0 ? u"线下补录，客户要求靠窗座位"_s : QString()},
        {u"items"_s, QJsonArray{QJsonObject{{u"cost_price"_s, 1880}, {u"quantity"_s, adults}},
                                QJsonObject{{u"cost_price"_s, 260}, {u"quantity"_s, 0}}}},
        {u"scattered_plan_status"_s, status},
        {u"tourists"_s, tourists}};
    // Handled plans also get the fields that `confirmPlan` or `rejectPlan` would write, so they
    // look the same as plans handled through the API.
    if (status == u"confirmed") {
        plan.insert(u"travel_days"_s, 5);
        plan.insert(u"scattered_plan_confirmed_by_name"_s, u"沈若溪"_s);
        plan.insert(u"scattered_plan_confirmed_at"_s,
                    ordered.addDays(2).toString(Qt::ISODate) + u"T10:00:00+08:00"_s);
        plan.insert(u"scattered_plan_confirm_remark"_s, u"资料核对无误"_s);
    } else if (status == u"rejected") {
        plan.insert(u"scattered_plan_rejected_by_name"_s, u"沈若溪"_s);
        plan.insert(u"scattered_plan_rejected_at"_s,
                    ordered.addDays(1).toString(Qt::ISODate) + u"T16:30:00+08:00"_s);
        plan.insert(u"scattered_plan_reject_remark"_s, u"游客证件信息不完整"_s);
    }
    return plan;
}

void seedPlans(SeedContext& seed) {
    QStringList storeNames;
    for (const QJsonObject& store : seed.records.all(collection_names::stores()))
        storeNames.append(store.value(u"store_name"_s).toString());
    // Writes 150 plans per scale step, and at least 150. With no stores, each plan falls back to
    // one fixed store name.
    insertScatteredPlans(seed.database, 150 * std::max(1, seed.scale), storeNames);
}

}  // namespace

// Every statement uses IF NOT EXISTS, so this can run at each start and before every seeding.
void ensureScatteredPlanTable(const Database& database) {
    for (const QString& statement : kSchema)
        database.run(statement);
}

void insertScatteredPlans(const Database& database, int count, const QStringList& storeNames) {
    // The table is ensured first, so seeding also works before the routes have been registered.
    ensureScatteredPlanTable(database);
    BulkInsert insert(database, u"scattered_plans"_s, kColumns);
    for (int i = 0; i < count; ++i)
        insert.add(rowOf(demoPlan(i, storeNames)));
    // Rows are handed to the bulk insert in `kColumns` order and flushed once after the last row
    // is added.
    insert.flush();
}

void registerScatteredPlanRoutes(ServiceContext& ctx) {
    // The table is created before any route can query it.
    ensureScatteredPlanTable(ctx.database());
    Router& router = ctx.router();
    // The lambda holds `ctx` and `router` by reference and is used only while registering routes.
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    add(HttpMethod::Get, u"orders/scattered-tour-plans"_s, listPlans, {kView});
    add(HttpMethod::Get, u"orders/{id}/scattered-tour-plan"_s, getPlan, {kView});
    add(HttpMethod::Put, u"orders/{id}/scattered-tour-plan/confirm"_s, confirmPlan, {kConfirm});
    // Confirming and rejecting share the same permission.
    add(HttpMethod::Put, u"orders/{id}/scattered-tour-plan/reject"_s, rejectPlan, {kConfirm});
}

void addScatteredPlanSeeders(SeedRegistry& seeds) {
    // Registers `seedPlans` under the name "scattered-tour-plans".
    seeds.add(u"scattered-tour-plans"_s, 470, &seedPlans);
}

}  // namespace xianyue::service
