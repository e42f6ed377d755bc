/*
 * Serves work reports: a list with type and date filters, and reading, creating and deleting a
 * single report. Access is limited by visibleTo, so administrators see every report and others
 * only their own. Reads and deletes go through visibleOr404, so a report that exists but belongs
 * to someone else answers exactly like a missing one. Every report returned passes through
 * reportView, which adds report_id beside id.
 */
#include "service/collections/list_query.h"
#include "service/finance/finance_data.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/office/office_data.h"
#include "service/office/office_routes.h"
#include "service/service_context.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using finance::text;
using namespace office;

// The only type values accepted on create; the list filter takes any type text and simply finds
// nothing for other values.
const QStringList kReportTypes = {u"daily"_s, u"weekly"_s, u"monthly"_s, u"yearly"_s};

// Administrators read everyone's reports; everyone else their own.
bool visibleTo(const Caller& caller, const QJsonObject& report) {
    return isAdministrator(caller) || text(report, u"user_id"_s) == caller.userId;
}

// Copies id into report_id so the answer carries the id under both keys; the parameter is a copy,
// so the caller's object is not changed.
QJsonObject reportView(QJsonObject report) {
    report.insert(u"report_id"_s, report.value(u"id"_s));
    return report;
}

ApiResponse listReports(ServiceContext& ctx, const ApiRequest& request) {
    const Caller& caller = request.signedIn();
    const QString type = request.queryValue(u"type"_s).trimmed();
    const QString start = request.queryValue(u"start_date"_s).trimmed();
    const QString end = request.queryValue(u"end_date"_s).trimmed();
    QList<QJsonObject> rows;
    for (const QJsonObject& report : ctx.records().all(workReportsCollection())) {
        const QString day = text(report, u"report_date"_s);
        // Dates are compared as text, which orders correctly because report dates are yyyy-MM-dd;
        // an empty bound is skipped, and both bounds are inclusive.
        if (!visibleTo(caller, report) || (!type.isEmpty() && text(report, u"type"_s) != type) ||
            (!start.isEmpty() && day < start) || (!end.isEmpty() && day > end))
            continue;
        rows.append(reportView(report));
    }
    // Newest created_at first; stable_sort keeps store order among reports with equal or missing
    // created_at.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return text(a, u"created_at"_s) > text(b, u"created_at"_s);
    });
    const Paging paging = readPaging(request);
    return ApiResponse::page(finance::sliceOf(rows, paging.page, paging.perPage));
}

QJsonObject visibleOr404(ServiceContext& ctx, const ApiRequest& request) {
    const auto found = ctx.records().find(workReportsCollection(), request.param(u"id"_s));
    // A missing report and an invisible one are the same case, so the answer never reveals that
    // another user's report id exists.
    if (!found || !visibleTo(request.signedIn(), *found))
        throw ApiError::notFound(u"工作报表不存在或已被删除"_s);
    return *found;
}

ApiResponse oneReport(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(reportView(visibleOr404(ctx, request)));
}

ApiResponse createReport(ServiceContext& ctx, const ApiRequest& request) {
    const Caller& caller = request.signedIn();
    const QJsonObject body = request.jsonObject();
    FieldErrors errors;
    const QString type = text(body, u"type"_s);
    const QString day = text(body, u"report_date"_s);
    const QString summary = text(body, u"work_summary"_s);
    // Field errors are collected and thrown together by throwIfAny, so one answer lists every bad
    // field.
    if (!kReportTypes.contains(type))
        errors.add(u"type"_s, u"报表类型：请选择日报、周报、月报或年报"_s);
    if (!QDate::fromString(day, u"yyyy-MM-dd"_s).isValid())
        errors.add(u"report_date"_s, u"报表日期：格式应为 YYYY-MM-DD"_s);
    if (summary.isEmpty())
        errors.add(u"work_summary"_s, u"工作内容：不能为空"_s);
    // The 5000 limit is checked on the raw text; the title is cut to 200 characters below, so a
    // 300-character title passes and is stored shortened.
    for (const QString& key : {u"title"_s, u"work_summary"_s, u"plan"_s, u"issues"_s}) {
        if (text(body, key).size() > 5000)
            errors.add(key, u"内容过长"_s);
    }
    errors.throwIfAny();
    const QJsonObject report{{u"type"_s, type},
                             {u"report_date"_s, day},
                             {u"title"_s, text(body, u"title"_s).left(200)},
                             {u"work_summary"_s, summary},
                             {u"content"_s, summary},
                             {u"plan"_s, text(body, u"plan"_s)},
                             {u"issues"_s, text(body, u"issues"_s)},
                             {u"user_id"_s, caller.userId},
                             {u"username"_s, callerName(ctx, caller)},
                             {u"status"_s, u"submitted"_s}};
    // Answers 201 with the record insert returns, whose id reportView also puts under report_id.
    return ApiResponse::ok(reportView(ctx.records().insert(workReportsCollection(), report)), 201);
}

ApiResponse deleteReport(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject report = visibleOr404(ctx, request);
    ctx.records().remove(workReportsCollection(), text(report, u"id"_s));
    return ApiResponse::noContent();
}

}  // namespace

void registerWorkReportRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    // Each route gets only a permission list in its options; the lambda binds the endpoint to ctx
    // before adding it.
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    add(HttpMethod::Get, u"work-reports"_s, listReports, {u"work_report.view"_s});
    add(HttpMethod::Get, u"work-reports/{id}"_s, oneReport, {u"work_report.view"_s});
    add(HttpMethod::Post, u"work-reports"_s, createReport, {u"work_report.create"_s});
    add(HttpMethod::Delete, u"work-reports/{id}"_s, deleteReport, {u"work_report.delete"_s});
}

}  // namespace xianyue::service
