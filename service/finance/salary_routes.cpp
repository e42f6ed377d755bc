/*
 * Serves the salary endpoints: scope options, a filtered and paged list, CSV export, create,
 * update, pay and delete. The list and the export share filteredSalaries, so both honour the same
 * query filters. Update, pay and delete first pass editableOr409, which rejects records that are
 * missing, paid, or carry a payroll run id. Paying also writes a confirmed expense into the ledger
 * collection. Each route is registered with the single permission it requires.
 */
#include "service/collections/list_query.h"
#include "service/finance/finance_data.h"
#include "service/finance/finance_routes.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using namespace finance;

// The six component fields, in the order of CSV columns four to nine. readAmounts and the export
// both append actual_amount after them.
const QStringList kComponents = {u"base_salary"_s,          u"performance_salary"_s,
                                 u"group_tour_allowance"_s, u"operation_fee"_s,
                                 u"social_security"_s,      u"deduction"_s};

// The departments payroll is kept under until departments have a register of their own.
QJsonArray departmentOptions() {
    // The values match the department ids the salary seeder stores.
    QJsonArray options;
    for (const auto& [value, label] :
         {std::pair{u"dept-sales"_s, u"销售部"_s}, std::pair{u"dept-planning"_s, u"计调部"_s},
          std::pair{u"dept-finance"_s, u"财务部"_s}})
        options.append(QJsonObject{{u"value"_s, value}, {u"label"_s, label}});
    return options;
}

// Lists every employee except those with status resigned, so a record with no status still
// appears.
ApiResponse scopeOptions(ServiceContext& ctx, const ApiRequest&) {
    QJsonArray employees;
    for (const QJsonObject& employee : ctx.records().all(u"employees"_s)) {
        if (text(employee, u"status"_s) == u"resigned"_s)
            continue;
        employees.append(QJsonObject{{u"value"_s, text(employee, u"id"_s)},
                                     {u"label"_s, text(employee, u"name"_s)}});
    }
    return ApiResponse::ok(
        QJsonObject{{u"employees"_s, employees}, {u"departments"_s, departmentOptions()}});
}

// Trims the value and treats all as no filter, so both all and an empty value match every row.
QString filterValue(const ApiRequest& request, const QString& key) {
    const QString value = request.queryValue(key).trimmed();
    return value == u"all"_s ? QString() : value;
}

QList<QJsonObject> filteredSalaries(ServiceContext& ctx, const ApiRequest& request) {
    const QString keyword = filterValue(request, u"keyword"_s);
    const QString minimum = filterValue(request, u"min_salary"_s);
    const QString maximum = filterValue(request, u"max_salary"_s);
    QList<QJsonObject> rows;
    for (QJsonObject row : ctx.records().all(salariesCollection())) {
        bool keep = true;
        for (const QString& key :
             {u"salary_month"_s, u"employee_id"_s, u"department_id"_s, u"status"_s}) {
            const QString wanted = filterValue(request, key);
            keep = keep && (wanted.isEmpty() || text(row, key) == wanted);
        }
        const double net = number(row, u"actual_amount"_s);
        keep = keep && (minimum.isEmpty() || net >= minimum.toDouble()) &&
               (maximum.isEmpty() || net <= maximum.toDouble());
        keep = keep && (keyword.isEmpty() ||
                        text(row, u"employee_name"_s).contains(keyword, Qt::CaseInsensitive) ||
                        text(row, u"department_name"_s).contains(keyword, Qt::CaseInsensitive));
        if (!keep)
            continue;
        // Exposes the store id again as salary_id on each returned row.
        row.insert(u"salary_id"_s, row.value(u"id"_s));
        rows.append(row);
    }
    // Newest month first, which works as a plain string comparison for YYYY-MM, then employee name
    // ascending. The stable sort keeps store order for full ties.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return text(a, u"salary_month"_s) != text(b, u"salary_month"_s)
                   ? text(a, u"salary_month"_s) > text(b, u"salary_month"_s)
                   : text(a, u"employee_name"_s) < text(b, u"employee_name"_s);
    });
    return rows;
}

ApiResponse listSalaries(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    // Filters the whole collection, then slices out the requested page.
    return ApiResponse::page(sliceOf(filteredSalaries(ctx, request), paging.page, paging.perPage));
}

// Each amount must be non-negative with at most two decimals. 12.345 gives 1234.5 against 1235, so
// it is rejected, while the 1e-7 tolerance lets values like 0.1 pass. actual_amount is taken as
// sent, not summed from the components. The values are written into record even when invalid, so
// callers must throw before storing.
void readAmounts(const QJsonObject& body, QJsonObject& record, FieldErrors& errors) {
    for (const QString& key : kComponents + QStringList{u"actual_amount"_s}) {
        const double value = number(body, key);
        if (value < 0 || std::abs(value * 100 - std::round(value * 100)) > 1e-7)
            errors.add(key, u"金额：必须是非负且最多两位小数"_s);
        record.insert(key, money(value));
    }
}

// Returns a copy of the stored record. It answers 404 when the record is missing and 409 when it
// belongs to a payroll run or is already paid.
QJsonObject editableOr409(ServiceContext& ctx, const ApiRequest& request) {
    const auto found = ctx.records().find(salariesCollection(), request.param(u"id"_s));
    if (!found)
        throw ApiError::notFound(u"薪资记录不存在或已被删除"_s);
    if (!text(*found, u"payroll_run_id"_s).isEmpty())
        throw ApiError::conflict(u"历史核算记录仅供查看"_s);
    if (text(*found, u"status"_s) == u"paid"_s)
        throw ApiError::conflict(u"已发放记录不能修改"_s);
    return *found;
}

// All field errors are thrown together before the duplicate check, so a bad body is reported
// before a clash.
ApiResponse createSalary(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    FieldErrors errors;
    // Only months 01 to 12 pass, so a month part of 00 or 13 is rejected.
    static const QRegularExpression month(u"^\\d{4}-(0[1-9]|1[0-2])$"_s);
    if (text(body, u"employee_id"_s).isEmpty())
        errors.add(u"employee_id"_s, u"员工：不能为空"_s);
    if (!month.match(text(body, u"salary_month"_s)).hasMatch())
        errors.add(u"salary_month"_s, u"薪资月份：格式应为 YYYY-MM"_s);
    QJsonObject record;
    readAmounts(body, record, errors);
    errors.throwIfAny();
    // An employee may have one record per month, whatever that record's status.
    for (const QJsonObject& row : ctx.records().all(salariesCollection())) {
        if (text(row, u"employee_id"_s) == text(body, u"employee_id"_s) &&
            text(row, u"salary_month"_s) == text(body, u"salary_month"_s))
            throw ApiError::conflict(u"该员工本月已有薪资记录"_s);
    }
    // Names are stored as sent and are not looked up in the employee or department lists.
    for (const QString& key : {u"employee_id"_s, u"employee_name"_s, u"department_id"_s,
                               u"department_name"_s, u"salary_month"_s, u"remark"_s})
        record.insert(key, text(body, key));
    record.insert(u"status"_s, u"pending"_s);
    return ApiResponse::ok(ctx.records().insert(salariesCollection(), record), 201);
}

// Employee and month stay fixed. The amounts, department and remark are always rewritten from the
// body.
ApiResponse updateSalary(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject record = editableOr409(ctx, request);
    const QJsonObject body = request.jsonObject();
    FieldErrors errors;
    readAmounts(body, record, errors);
    errors.throwIfAny();
    for (const QString& key : {u"department_id"_s, u"department_name"_s, u"remark"_s})
        record.insert(key, text(body, key));
    ctx.records().update(salariesCollection(), text(record, u"id"_s), record);
    return ApiResponse::noContent();
}

ApiResponse paySalary(ServiceContext& ctx, const ApiRequest& request) {
    // Marking the record paid first means a second pay request hits the paid check in
    // editableOr409 and gets a 409.
    QJsonObject record = editableOr409(ctx, request);
    record.insert(u"status"_s, u"paid"_s);
    ctx.records().update(salariesCollection(), text(record, u"id"_s), record);
    // Paying books the salary as a confirmed expense of the ledger.
    ctx.records().insert(
        recordsCollection(),
        QJsonObject{{u"type"_s, u"expense"_s},
                    {u"status"_s, u"confirmed"_s},
                    {u"amount"_s, number(record, u"actual_amount"_s)},
                    {u"category_name"_s, u"薪资支出"_s},
                    {u"description"_s, u"薪资支出："_s + text(record, u"employee_name"_s) + u" "_s +
                                           text(record, u"salary_month"_s)},
                    {u"counterparty"_s, text(record, u"employee_name"_s)},
                    {u"record_date"_s, nowText().left(10)},
                    {u"source_service"_s, u"salary-service"_s}});
    return ApiResponse::noContent();
}

// The same guards apply here, so paid records and payroll-run records cannot be removed.
ApiResponse deleteSalary(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject record = editableOr409(ctx, request);
    ctx.records().remove(salariesCollection(), text(record, u"id"_s));
    return ApiResponse::noContent();
}

// A leading =, +, - or @ gets an apostrophe so spreadsheets read the cell as text. Cells holding a
// quote, comma or newline are quoted with inner quotes doubled, so a"b becomes "a""b".
QString cell(QString value) {
    if (!value.isEmpty() && QStringView(u"=+-@").contains(value.front()))
        value.prepend(u'\'');
    if (value.contains(u'"') || value.contains(u',') || value.contains(u'\n'))
        return u'"' + value.replace(u"\""_s, u"\"\""_s) + u'"';
    return value;
}

// Exports every filtered row without paging. Amounts are written with two decimals, and any status
// other than paid is labelled as awaiting payment.
ApiResponse exportSalaries(ServiceContext& ctx, const ApiRequest& request) {
    QStringList lines = {
        u"薪资月份,员工,部门,基本工资,绩效奖金,带团补助,计调操作费,社保缴纳,扣除,"
        "实发工资,状态,备注"_s};
    for (const QJsonObject& row : filteredSalaries(ctx, request)) {
        QStringList cells = {cell(text(row, u"salary_month"_s)),
                             cell(text(row, u"employee_name"_s)),
                             cell(text(row, u"department_name"_s))};
        for (const QString& key : kComponents + QStringList{u"actual_amount"_s})
            cells.append(QString::number(number(row, key), 'f', 2));
        cells.append(text(row, u"status"_s) == u"paid"_s ? u"已发放"_s : u"待发放"_s);
        cells.append(cell(text(row, u"remark"_s)));
        lines.append(cells.join(u','));
    }
    // The UTF-8 byte order mark lets spreadsheet programs detect the encoding. The file ends with
    // a newline.
    return ApiResponse::file("text/csv; charset=utf-8",
                             "\xEF\xBB\xBF" + lines.join(u'\n').toUtf8() + '\n', u"salaries.csv"_s,
                             false);
}

}  // namespace

// Wraps each handler with bindEndpoint and requires any one of the listed permissions, here always
// a single one.
void registerSalaryRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    add(HttpMethod::Get, u"salary-scope-options"_s, scopeOptions, {u"salary.view"_s});
    add(HttpMethod::Get, u"salaries"_s, listSalaries, {u"salary.view"_s});
    add(HttpMethod::Get, u"salaries/export"_s, exportSalaries, {u"salary.export"_s});
    add(HttpMethod::Post, u"salaries"_s, createSalary, {u"salary.create"_s});
    add(HttpMethod::Put, u"salaries/{id}"_s, updateSalary, {u"salary.update"_s});
    add(HttpMethod::Post, u"salaries/{id}/pay"_s, paySalary, {u"salary.pay"_s});
    add(HttpMethod::Delete, u"salaries/{id}"_s, deleteSalary, {u"salary.delete"_s});
}

}  // namespace xianyue::service
