/*
 * Loads each workbench type's data from the service as coroutines. loadWorkbench picks a loader by
 * type: employee, finance, or a summary loader shared by the store and admin types. Each loader
 * starts its requests before awaiting any of them, then awaits them in a fixed order and fills one
 * WorkbenchData with figures, board rows, to-dos and reminders. Any failed await except the
 * optional finance overview ends the whole load with that error. Store choices and to-do
 * completion are separate single calls.
 */
#include "client/workbench/workbench_loader.h"

#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::workbench {
namespace {

namespace json = core::json;

// Only one page of finance records is loaded, so the board shows at most 100 rows.
constexpr int kFinancePageSize = 100;
// The ranking is capped at 20 employees, so the store and admin boards show at most 20 rows.
constexpr int kRankingLimit = 20;

// An empty store id adds no parameter, which the service reads as all stores.
core::QueryItems storeQuery(const WorkbenchRequest& request) {
    core::QueryItems query;
    if (!request.storeId.isEmpty())
        query.append({u"store_id"_s, request.storeId});
    return query;
}

// Dates go out in ISO form, and the range is inclusive at both ends as DayRange holds it.
core::QueryItems rangedQuery(const WorkbenchRequest& request) {
    core::QueryItems query = storeQuery(request);
    query.append({u"start_date"_s, request.range.start.toString(Qt::ISODate)});
    query.append({u"end_date"_s, request.range.end.toString(Qt::ISODate)});
    return query;
}

// A response that is not an object reads as an empty object through json::toObject, so later
// lookups fall back to their defaults.
QCoro::Task<QJsonObject> objectAt(core::ApiClient& api, QString path, core::QueryItems query) {
    core::RequestOptions options;
    options.query = std::move(query);
    const QJsonValue value = co_await api.json(std::move(path), options);
    co_return json::toObject(value);
}

// The to-do list is fetched without store or range parameters, so every type shows the same
// to-dos.
QCoro::Task<QList<TodoItem>> loadTodos(core::ApiClient& api) {
    const QJsonValue value = co_await api.json(u"todos"_s);
    co_return todoItems(value);
}

// The finance overview of the store and admin types: a failure leaves it out.
QCoro::Task<QJsonObject> optionalOverview(core::ApiClient& api, core::QueryItems query) {
    // Only ApiRequestError is caught. Any other exception still fails the summary load.
    try {
        auto overview = co_await objectAt(api, u"statistics/finance/overview"_s, std::move(query));
        co_return overview;
    } catch (const core::ApiRequestError&) {
        // The empty object makes adminFigureCards show its placeholder profit card, and makes
        // storeCards fall back to the operations block for the receivable amount.
        co_return QJsonObject();
    }
}

// All three requests are created before the first await, so they are in flight together. If any
// await throws, the load ends and no partial data is returned.
QCoro::Task<WorkbenchData> loadEmployee(core::ApiClient& api, WorkbenchRequest request) {
    auto personalTask = objectAt(api, u"statistics/personal"_s, storeQuery(request));
    auto tasksTask = objectAt(api, u"statistics/personal-tasks"_s, storeQuery(request));
    auto todosTask = loadTodos(api);
    WorkbenchData data;
    auto personal = co_await std::move(personalTask);
    data.figures.personal = std::move(personal);
    auto tasks = co_await std::move(tasksTask);
    data.figures.tasks = std::move(tasks);
    auto todos = co_await std::move(todosTask);
    data.todos = std::move(todos);
    // Reminders are built last because they read from both figure objects filled above.
    data.reminders = employeeReminders(data.figures.tasks, data.figures.personal);
    co_return data;
}

// The records use the same query as page 1 of the finance list, so the board matches that list's
// first page, including the status tab.
QCoro::Task<WorkbenchData> loadFinance(core::ApiClient& api, WorkbenchRequest request) {
    auto overviewTask = objectAt(api, u"statistics/finance/overview"_s, rangedQuery(request));
    core::RequestOptions records;
    records.query = financeRecordsQuery(request, 1);
    auto recordsTask = api.json(u"financial-records"_s, records);
    auto todosTask = loadTodos(api);
    WorkbenchData data;
    auto overview = co_await std::move(overviewTask);
    data.figures.financeOverview = std::move(overview);
    const QJsonValue page = co_await std::move(recordsTask);
    // Records are read from the data array of the page object. A missing array gives no rows.
    for (const QJsonValue& value : json::toArray(page.toObject().value(u"data"_s)))
        data.rows.append(financeRow(value.toObject()));
    auto todos = co_await std::move(todosTask);
    data.todos = std::move(todos);
    data.reminders = financeReminders(data.figures.financeOverview);
    co_return data;
}

// The summary asks for a ranking over the chosen range instead of a fixed period, with at most
// kRankingLimit entries.
QCoro::Task<WorkbenchData> loadSummary(core::ApiClient& api, WorkbenchRequest request) {
    core::QueryItems query = rangedQuery(request);
    query.append({u"ranking_period"_s, u"range"_s});
    query.append({u"limit"_s, kRankingLimit});
    auto summaryTask = objectAt(api, u"statistics/dashboard-summary"_s, std::move(query));
    auto todosTask = loadTodos(api);
    // This overview request has its own rangedQuery, because the first query was moved into the
    // summary request.
    auto overviewTask = optionalOverview(api, rangedQuery(request));
    WorkbenchData data;
    auto summary = co_await std::move(summaryTask);
    data.figures.summary = std::move(summary);
    auto todos = co_await std::move(todosTask);
    data.todos = std::move(todos);
    auto overview = co_await std::move(overviewTask);
    data.figures.financeOverview = std::move(overview);
    // Ranking rows come from the summary just awaited, so they are only built after it arrives.
    for (const QJsonValue& value : json::toArray(data.figures.summary.value(u"employee_ranking"_s)))
        data.rows.append(rankingRow(value.toObject()));
    data.reminders = summaryReminders(data.figures.summary);
    co_return data;
}

}  // namespace

core::QueryItems financeRecordsQuery(const WorkbenchRequest& request, int page) {
    // The order is store id, store name, dates, page, page size, then status.
    core::QueryItems query = rangedQuery(request);
    // The ledger keeps the store's name with each record; the name narrows it where the id
    // is not understood.
    if (!request.storeName.isEmpty())
        query.append({u"store_name"_s, request.storeName});
    query.append({u"page"_s, page});
    query.append({u"per_page"_s, kFinancePageSize});
    // An empty status and the "all" tab both send no status filter.
    if (!request.status.isEmpty() && request.status != u"all")
        query.append({u"status"_s, request.status});
    return query;
}

// Store and Admin both break out to the summary loader, and so does any value not listed in the
// switch.
QCoro::Task<WorkbenchData> loadWorkbench(core::ApiClient& api, WorkbenchRequest request) {
    switch (request.type) {
        case WorkbenchType::Employee: {
            auto data = co_await loadEmployee(api, std::move(request));
            co_return data;
        }
        case WorkbenchType::Finance: {
            auto data = co_await loadFinance(api, std::move(request));
            co_return data;
        }
        case WorkbenchType::Store:
        case WorkbenchType::Admin:
            break;
    }
    // The request is moved into the chosen loader, because each loader takes it by value.
    auto data = co_await loadSummary(api, std::move(request));
    co_return data;
}

QCoro::Task<StoreChoices> loadStoreChoices(core::ApiClient& api) {
    // The reply is handed to storeChoices, which accepts either a bare array or an object with a
    // data array.
    const QJsonValue stores = co_await api.json(u"stores/current"_s);
    co_return storeChoices(stores);
}

// The id is percent-encoded, so an id with a slash stays one path segment (for example "a/b"
// becomes "a%2Fb"). The response is awaited only so that an error reaches the caller.
QCoro::Task<void> completeTodo(core::ApiClient& api, QString id, bool completed) {
    core::RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    // The body carries only the completed flag, so marking a to-do done or undone is the same
    // call.
    options.body = core::jsonBody(QJsonObject{{u"completed"_s, completed}});
    co_await api.json(u"todos/"_s + QString::fromUtf8(QUrl::toPercentEncoding(id)), options);
}

}  // namespace xianyue::workbench
