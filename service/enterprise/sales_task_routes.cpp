/*
 * Manages sales tasks for each employee in a record-store collection and reports the sales their
 * progress is measured against. Every task route first proves that the employee exists, or that
 * the task belongs to the employee in the path; employeeOf and taskOf throw not-found otherwise.
 * taskFields turns a create or update body into a full, checked set of fields, so both routes
 * store the same shape. presentTask adds task_id alongside the stored id. salesStatistics counts
 * and sums an employee's orders in the orders table by handler name over a date range.
 */
#include "service/enterprise/sales_task_routes.h"

#include "service/enterprise/employee_register.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Used as an existence check as well: listTasks and createTask discard the result and rely only on
// the throw.
QJsonObject employeeOf(ServiceContext& ctx, const QString& id) {
    const auto employee = ctx.records().find(employees::collection(), id);
    if (!employee)
        throw ApiError::notFound(u"员工不存在"_s);
    return *employee;
}

QJsonObject taskOf(ServiceContext& ctx, const QString& employeeId, const QString& taskId) {
    const auto task = ctx.records().find(employees::salesTasksCollection(), taskId);
    // A task that belongs to another employee is reported exactly like a missing one, so the
    // employee and task ids in the path must agree.
    if (!task || task->value(u"employee_id"_s).toString() != employeeId)
        throw ApiError::notFound(u"销售任务不存在"_s);
    return *task;
}

bool isDay(const QString& text) {
    // Accepts only the ten-character YYYY-MM-DD form that is a real date, which also lets callers
    // order two days by plain text comparison.
    return text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
}

// The task fields of a create or update body, checked.
QJsonObject taskFields(const QJsonObject& body) {
    QJsonObject task;
    const QString name = body.value(u"task_name"_s).toString().trimmed();
    const QString start = body.value(u"start_date"_s).toString().trimmed();
    const QString end = body.value(u"end_date"_s).toString().trimmed();
    // Any other value, including a missing one, falls back to amount.
    const QString type = body.value(u"target_type"_s).toString() == u"product_order_count"_s
                             ? u"product_order_count"_s
                             : u"amount"_s;
    if (name.isEmpty())
        throw ApiError::invalid(u"请输入任务名称"_s);
    if (!isDay(start) || !isDay(end) || start > end)
        throw ApiError::invalid(u"请选择有效的考核日期"_s);
    task.insert(u"task_name"_s, name);
    task.insert(u"start_date"_s, start);
    task.insert(u"end_date"_s, end);
    task.insert(u"target_type"_s, type);
    task.insert(u"remark"_s, body.value(u"remark"_s).toString().trimmed());
    if (type == u"amount"_s) {
        const double amount = body.value(u"target_amount"_s).toDouble();
        // Missing or non-numeric values read as 0 and are rejected, and the negated test also
        // rejects NaN.
        if (!(amount > 0))
            throw ApiError::invalid(u"请填写任务目标"_s);
        // Rounded to two decimals: 99.999 becomes 9999.9, then 10000, then 100.
        task.insert(u"target_amount"_s, std::round(amount * 100) / 100);
        // The fields of the other target type are zeroed, so switching the type on update leaves
        // no stale target behind.
        task.insert(u"target_order_count"_s, 0);
        task.insert(u"product_id"_s, QString());
        task.insert(u"product_name"_s, QString());
    } else {
        const double count = body.value(u"target_order_count"_s).toDouble();
        const QString product = body.value(u"product_id"_s).toString().trimmed();
        // The count must be a whole number of at least 1: 0 and 2.5 are both rejected.
        if (!(count >= 1) || count != std::floor(count))
            throw ApiError::invalid(u"请填写任务目标"_s);
        if (product.isEmpty())
            throw ApiError::invalid(u"请选择指定线路"_s);
        task.insert(u"target_amount"_s, 0);
        task.insert(u"target_order_count"_s, count);
        task.insert(u"product_id"_s, product);
        task.insert(u"product_name"_s, body.value(u"product_name"_s).toString().trimmed());
    }
    return task;
}

QJsonObject presentTask(const QJsonObject& stored) {
    QJsonObject task = stored;
    task.insert(u"task_id"_s, stored.value(u"id"_s));
    return task;
}

ApiResponse listTasks(ServiceContext& ctx, const ApiRequest& request) {
    const QString employeeId = request.param(u"id"_s);
    employeeOf(ctx, employeeId);
    QJsonArray tasks;
    // Scans the whole collection and filters by employee_id; there is no per-employee lookup.
    for (const QJsonObject& task : ctx.records().all(employees::salesTasksCollection())) {
        if (task.value(u"employee_id"_s).toString() == employeeId)
            tasks.append(presentTask(task));
    }
    return ApiResponse::ok(tasks);
}

ApiResponse createTask(ServiceContext& ctx, const ApiRequest& request) {
    const QString employeeId = request.param(u"id"_s);
    employeeOf(ctx, employeeId);
    QJsonObject task = taskFields(request.jsonObject());
    // Set after taskFields, so a body cannot move a task to another employee.
    task.insert(u"employee_id"_s, employeeId);
    return ApiResponse::ok(
        presentTask(ctx.records().insert(employees::salesTasksCollection(), task)), 201);
}

ApiResponse updateTask(ServiceContext& ctx, const ApiRequest& request) {
    const QString employeeId = request.param(u"id"_s);
    const QString taskId = request.param(u"task"_s);
    taskOf(ctx, employeeId, taskId);
    QJsonObject task = taskFields(request.jsonObject());
    task.insert(u"employee_id"_s, employeeId);
    return ApiResponse::ok(
        presentTask(ctx.records().update(employees::salesTasksCollection(), taskId, task)));
}

ApiResponse deleteTask(ServiceContext& ctx, const ApiRequest& request) {
    const QString employeeId = request.param(u"id"_s);
    const QString taskId = request.param(u"task"_s);
    taskOf(ctx, employeeId, taskId);
    ctx.records().remove(employees::salesTasksCollection(), taskId);
    return ApiResponse::noContent();
}

// The employee's orders over the dates (and of one product): their count and amount. Cancelled
// and refunded orders are no sales.
ApiResponse salesStatistics(ServiceContext& ctx, const ApiRequest& request) {
    const QString employeeId = request.queryValue(u"handler_id"_s).trimmed();
    const QString start = request.queryValue(u"start_date"_s).trimmed();
    const QString end = request.queryValue(u"end_date"_s).trimmed();
    const QString product = request.queryValue(u"product_id"_s).trimmed();
    if (employeeId.isEmpty())
        throw ApiError::invalid(u"请选择员工"_s);
    if (!isDay(start) || !isDay(end) || start > end)
        throw ApiError::invalid(u"请选择有效的日期范围"_s);
    const QJsonObject employee = employeeOf(ctx, employeeId);
    QString sql =
        u"SELECT COUNT(*), COALESCE(SUM(total_fen), 0) FROM orders WHERE handler_name = ? "
        "AND order_date >= ? AND order_date <= ? "
        "AND status NOT IN ('cancelled', 'refunded')"_s;
    // order_date is compared as text. Appending " 99" puts a value such as "YYYY-MM-DD 23:59" on
    // the end day below the bound, because '2' sorts before '9', and a bare date is a prefix of
    // the bound, so it also counts. Orders are matched by the employee's name, not by id.
    QVariantList values = {employee.value(u"name"_s).toString(), start, end + u" 99"_s};
    if (!product.isEmpty()) {
        sql += u" AND product_id = ?"_s;
        values.append(product);
    }
    QSqlQuery row = ctx.database().run(sql, values);
    const bool found = row.next();
    const qint64 count = found ? row.value(0).toLongLong() : 0;
    // Amounts are summed in fen and sent in yuan: 12345 fen becomes 123.45. Without a row, both
    // figures stay 0.
    const qint64 fen = found ? row.value(1).toLongLong() : 0;
    return ApiResponse::ok(
        QJsonObject{{u"order_count"_s, count}, {u"total_amount"_s, double(fen) / 100.0}});
}

}  // namespace

void registerSalesTaskRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    const RouteOptions tasks{.access = Access::SignedIn,
                             .anyPermission = {u"employee.sales_task"_s}};
    router.add(HttpMethod::Get, u"employees/{id}/sales-tasks"_s, bindEndpoint(ctx, listTasks),
               tasks);
    router.add(HttpMethod::Post, u"employees/{id}/sales-tasks"_s, bindEndpoint(ctx, createTask),
               tasks);
    router.add(HttpMethod::Put, u"employees/{id}/sales-tasks/{task}"_s,
               bindEndpoint(ctx, updateTask), tasks);
    router.add(HttpMethod::Delete, u"employees/{id}/sales-tasks/{task}"_s,
               bindEndpoint(ctx, deleteTask), tasks);
    // The figures are open to either task managers or holders of the view-only statistics
    // permission.
    router.add(HttpMethod::Get, u"orders/employee-sales-statistics"_s,
               bindEndpoint(ctx, salesStatistics),
               {.access = Access::SignedIn,
                .anyPermission = {u"employee.sales_task"_s, u"employee.sales_statistics_view"_s}});
}

}  // namespace xianyue::service
