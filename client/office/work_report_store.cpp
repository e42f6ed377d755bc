/*
 * Implements the window's work report store as thin coroutines over the API client. list sends the
 * query items and turns each service row into a WorkReport, get fetches one report by id, submit
 * posts a prepared body and remove deletes by id. Each call holds the object returned by
 * beginAction for as long as it runs.
 */
#include "client/office/work_report_store.h"

#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/office/office_api.h"

using namespace Qt::StringLiterals;

namespace xianyue::office {

WorkReportStore::WorkReportStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"work-report"_s), m_context(context) {}

QCoro::Task<WorkReportPage> WorkReportStore::list(WorkReportQuery query) {
    // The object is kept alive until the coroutine returns, so it spans the awaited request.
    auto action = beginAction();
    const QJsonValue answer =
        co_await m_context.api().json(u"work-reports"_s, getWith(query.items()));
    const PageAnswer page = pageOf(answer);
    WorkReportPage result;
    result.total = page.total;
    // Rows that fail to parse are skipped while total keeps the service's count, so total can
    // exceed reports.size().
    for (const QJsonValue& row : page.rows) {
        if (auto report = workReportFromService(core::json::toObject(row)))
            result.reports.append(*report);
    }
    co_return result;
}

QCoro::Task<WorkReport> WorkReportStore::get(QString id) {
    auto action = beginAction();
    const QString path = core::apiPath({u"work-reports", id});
    const QJsonValue answer = co_await m_context.api().json(path);
    const auto report = workReportFromService(core::json::toObject(answer));
    // An answer without an id becomes an ApiRequestError with status 0 and a load-failure message,
    // the same error type callers already catch for request failures.
    if (!report)
        throw core::ApiRequestError(u"加载工作报表详情失败"_s, 0);
    co_return *report;
}

QCoro::Task<void> WorkReportStore::submit(QJsonObject body) {
    auto action = beginAction();
    co_await m_context.api().json(u"work-reports"_s, sendJson("POST", body));
}

QCoro::Task<void> WorkReportStore::remove(QString id) {
    auto action = beginAction();
    const QString path = core::apiPath({u"work-reports", id});
    // The delete answer is awaited but not read.
    co_await m_context.api().json(path, bareRequest("DELETE"));
}

}  // namespace xianyue::office
