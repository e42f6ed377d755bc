#include "service/statistics/statistics_routes.h"

#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/orders/business_day.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/statistics/statistics_figures.h"
#include "service/statistics/todo_book.h"
#include "service/storage/database.h"

#include <QJsonArray>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using namespace statistics;

// Ranking size for the dashboard summary when `limit` is absent or unusable.
constexpr int kDefaultRankingLimit = 20;
// Upper cap on any requested ranking size.
constexpr int kMaxRankingLimit = 100;

// Reads the first column of the first row as an integer, and gives 0 when the query returns no
// row.
qint64 countOf(const Database& db, const QString& sql) {
    QSqlQuery row = db.run(sql);
    return row.next() ? row.value(0).toLongLong() : 0;
}

// A system item has no description, is due on today's business day, is never completed and is
// read-only. Its id comes from `systemTodoId`, so `completeTodo` can recognise it by
// `isSystemTodoId` and refuse it.
QJsonObject systemTodo(const QString& key, const QString& title, const QString& priority) {
    return {{u"id"_s, systemTodoId(key)}, {u"title"_s, title},
            {u"description"_s, u""_s},    {u"due_date"_s, orders::dayText(orders::businessToday())},
            {u"priority"_s, priority},    {u"completed"_s, false},
            {u"readonly"_s, true}};
}

// Work the service itself puts on the list: what waits for the caller's decision today.
QJsonArray systemTodos(ServiceContext& ctx, const ApiRequest& request) {
    const Caller& caller = request.signedIn();
    QJsonArray items;
    // An item is added only when the caller holds the permission and the count is above zero.
    // Callers without either permission, or with nothing pending, get an empty array here.
    if (caller.holdsAny({u"finance.audit"_s})) {
        const qint64 pending =
            countOf(ctx.database(),
                    u"SELECT COUNT(*) FROM records WHERE collection = 'financial_records' "
                    "AND json_extract(body, '$.status') = 'pending'"_s);
        if (pending > 0)
            items.append(systemTodo(u"finance-review"_s, u"复核待确认收支流水 %1 笔"_s.arg(pending),
                                    u"high"_s));
    }
    if (caller.holds(u"approval.decide"_s)) {
        const qint64 pending =
            countOf(ctx.database(),
                    u"SELECT COUNT(*) FROM records WHERE collection = 'approval_requests' "
                    "AND json_extract(body, '$.status') = 'pending'"_s);
        if (pending > 0)
            items.append(
                systemTodo(u"approvals"_s, u"处理待审批事项 %1 项"_s.arg(pending), u"medium"_s));
    }
    return items;
}

ApiResponse listTodos(ServiceContext& ctx, const ApiRequest& request) {
    // System items come first, followed by the caller's personal items in the order
    // `personalTodos` returns them.
    QJsonArray items = systemTodos(ctx, request);
    for (const QJsonValue item : personalTodos(ctx.database(), request.signedIn().userId))
        items.append(item);
    return ApiResponse::ok(QJsonObject{{u"items"_s, items}});
}

ApiResponse completeTodo(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    // System ids are refused before the body is read, so even a well-formed body gets a bad
    // request for them.
    if (isSystemTodoId(id))
        throw ApiError::badRequest(u"系统待办不支持手动完成"_s);
    const QJsonValue completed = request.jsonObject().value(u"completed"_s);
    // Only a real JSON boolean is accepted. A missing field, a string "true" or the number 1 is
    // rejected as invalid.
    if (!completed.isBool())
        throw ApiError::invalid(u"completed 必须是布尔值"_s);
    // The lookup is tied to the caller's user id. An empty result, for example an id that is
    // unknown or belongs to another user, becomes 404.
    const auto item =
        setTodoCompleted(ctx.database(), request.signedIn().userId, id, completed.toBool());
    if (!item)
        throw ApiError::notFound(u"待办事项不存在"_s);
    return ApiResponse::ok(*item);
}

ApiResponse personal(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(personalFigures(ctx.database(), readScope(ctx, request)));
}

ApiResponse tasks(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(personalTasks(ctx.database(), readScope(ctx, request)));
}

ApiResponse finance(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(financeOverview(ctx.database(), readScope(ctx, request)));
}

ApiResponse summary(ServiceContext& ctx, const ApiRequest& request) {
    bool ok = false;
    // Examples: `limit=abc`, `0` or `-5` fall back to 20. `250` is cut to 100. `50` stays 50.
    int limit = request.queryValue(u"limit"_s).toInt(&ok);
    if (!ok || limit <= 0)
        limit = kDefaultRankingLimit;
    return ApiResponse::ok(dashboardSummary(ctx.database(), readScope(ctx, request),
                                            std::min(limit, kMaxRankingLimit)));
}

}  // namespace

void registerStatisticsRoutes(ServiceContext& ctx) {
    // Tables and indexes are ensured before any route is added, so a handler never runs against
    // missing tables.
    ensureWorkbenchTables(ctx.database());
    ensureStatisticsIndexes(ctx.database());
    ctx.seeds().add(u"workbench"_s, 300, seedWorkbench);
    Router& router = ctx.router();
    router.add(HttpMethod::Get, u"todos"_s, bindEndpoint(ctx, listTodos));
    router.add(HttpMethod::Put, u"todos/{id}"_s, bindEndpoint(ctx, completeTodo));
    router.add(HttpMethod::Get, u"statistics/personal"_s, bindEndpoint(ctx, personal));
    router.add(HttpMethod::Get, u"statistics/personal-tasks"_s, bindEndpoint(ctx, tasks));
    router.add(HttpMethod::Get, u"statistics/finance/overview"_s, bindEndpoint(ctx, finance));
    router.add(HttpMethod::Get, u"statistics/dashboard-summary"_s, bindEndpoint(ctx, summary));
}

}  // namespace xianyue::service
