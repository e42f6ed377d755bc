/*
 * Reads and writes work reports for the service. Service objects become WorkReport values, with
 * alternative keys accepted and unknown types folded to daily. A list query becomes URL items, a
 * form draft is checked, and a valid draft becomes a POST body. The last function picks the page
 * to show after a deletion. These are free functions with no shared state, used by the store and
 * the view.
 */
#include "client/office/work_report.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace json = core::json;

QStringList workReportTypeCodes() {
    return {u"daily"_s, u"weekly"_s, u"monthly"_s, u"yearly"_s};
}

QString workReportTypeLabel(const QString& type) {
    if (type == u"weekly")
        return u"周报"_s;
    if (type == u"monthly")
        return u"月报"_s;
    if (type == u"yearly")
        return u"年报"_s;
    // Anything other than the three named codes, including an empty or misspelt code, gets the
    // daily label.
    return u"日报"_s;
}

QString workReportTypeTone(const QString& type) {
    if (type == u"weekly")
        return u"success"_s;
    if (type == u"monthly")
        return u"warn"_s;
    if (type == u"yearly")
        return u"danger"_s;
    // Daily and every unknown type share the "info" tone.
    return u"info"_s;
}

std::optional<WorkReport> workReportFromService(const QJsonObject& object) {
    WorkReport report;
    report.id = json::firstText(object, {u"report_id", u"id"});
    // A row without either id key is dropped, so callers receive nullopt and skip it.
    if (report.id.isEmpty())
        return std::nullopt;
    const QString type = json::firstText(object, {u"type", u"report_type"});
    // An unlisted or missing type is stored as "daily", so later label and tone lookups never see
    // a foreign code.
    report.type = workReportTypeCodes().contains(type) ? type : u"daily"_s;
    report.reportDate = json::firstText(object, {u"report_date", u"date"});
    report.title = json::firstText(object, {u"title"});
    report.workSummary = json::firstText(object, {u"work_summary", u"content"});
    report.plan = json::firstText(object, {u"plan"});
    report.issues = json::firstText(object, {u"issues"});
    report.submitter = json::firstText(object, {u"username", u"owner"});
    report.userId = json::firstText(object, {u"user_id", u"employee_id"});
    const QString status = json::firstText(object, {u"status"});
    // Only "submitted" is translated; every other status, including an empty one, is kept
    // verbatim.
    report.status = status == u"submitted" ? u"已提交"_s : status;
    report.createdAt = core::formatShanghaiDateTime(json::firstText(object, {u"created_at"}));
    report.updatedAt = core::formatShanghaiDateTime(json::firstText(object, {u"updated_at"}));
    return report;
}

// Paging is always sent; each filter is added only when set. For example, page 2 with type "all"
// and only a start date gives page, per_page and start_date.
QList<std::pair<QString, QString>> WorkReportQuery::items() const {
    QList<std::pair<QString, QString>> items{{u"page"_s, QString::number(page)},
                                             {u"per_page"_s, QString::number(perPage)}};
    // An empty type or "all" means no type filter, so the type parameter is left off.
    if (!type.isEmpty() && type != u"all")
        items.append({u"type"_s, type});
    if (!startDate.isEmpty())
        items.append({u"start_date"_s, startDate});
    if (!endDate.isEmpty())
        items.append({u"end_date"_s, endDate});
    return items;
}

std::optional<QString> workReportDraftRefusal(const WorkReportDraft& draft) {
    // Both conditions share one message; the date must parse as a day, so an empty or malformed
    // date is refused even when the type is valid.
    if (!workReportTypeCodes().contains(draft.type) || !core::parseDayText(draft.reportDate))
        return u"请选择报表类型和报表日期"_s;
    // A summary of blanks alone counts as empty.
    if (draft.workSummary.trimmed().isEmpty())
        return u"请输入工作内容"_s;
    return std::nullopt;
}

QJsonObject workReportBody(const WorkReportDraft& draft, const QString& userName) {
    QString title = draft.title.trimmed();
    // A blank title is built from the user name and the type label. For example, user " admin "
    // with type weekly gives "admin周报".
    if (title.isEmpty())
        title = userName.trimmed() + workReportTypeLabel(draft.type);
    const QString summary = draft.workSummary.trimmed();
    // The trimmed summary is sent under both work_summary and content, matching the two keys that
    // workReportFromService reads back.
    return {{u"type"_s, draft.type},
            {u"report_date"_s, draft.reportDate},
            {u"title"_s, title},
            {u"work_summary"_s, summary},
            {u"content"_s, summary},
            {u"plan"_s, draft.plan.trimmed()},
            {u"issues"_s, draft.issues.trimmed()}};
}

int pageAfterDeletion(int page, int rowsOnPage) {
    // Only the last row on a page past the first sends the view back one page. Page 3 with 1 row
    // gives 2; page 3 with 5 rows stays 3; page 1 with 1 row stays 1.
    return page > 1 && rowsOnPage <= 1 ? page - 1 : page;
}

}  // namespace xianyue::office
