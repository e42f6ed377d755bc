#pragma once

// Daily, weekly, monthly and yearly work reports, and the rules of their form and list.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace xianyue::office {

QStringList workReportTypeCodes();
// "日报", "周报", "月报", "年报"; an unknown type reads as a daily report.
QString workReportTypeLabel(const QString& type);
// The tag tone of a type: none for daily, success, warn and danger for the others.
QString workReportTypeTone(const QString& type);

struct WorkReport {
    QString id;
    QString type;
    QString reportDate;
    QString title;
    QString workSummary;
    QString plan;
    QString issues;
    QString submitter;
    QString userId;
    QString status;     // label: "已提交" for submitted, others as they are
    QString createdAt;  // "YYYY-MM-DD HH:mm:ss" in Asia/Shanghai
    QString updatedAt;
};
std::optional<WorkReport> workReportFromService(const QJsonObject& object);

struct WorkReportQuery {
    int page = 1;
    int perPage = 10;
    QString type;  // empty or "all": every type
    QString startDate;
    QString endDate;

    QList<std::pair<QString, QString>> items() const;
};

struct WorkReportDraft {
    QString type = QStringLiteral("daily");
    QString reportDate;
    QString title;
    QString workSummary;
    QString plan;
    QString issues;
};
// The first refusal of a draft, or nothing.
std::optional<QString> workReportDraftRefusal(const WorkReportDraft& draft);
// The body of `POST work-reports`: trimmed texts, an empty title made of the user's name and the
// type's label.
QJsonObject workReportBody(const WorkReportDraft& draft, const QString& userName);

// The page to show after deleting a report from `page` that showed `rowsOnPage` rows: the
// previous page when the deleted one was the last row of a page beyond the first.
int pageAfterDeletion(int page, int rowsOnPage);

}  // namespace xianyue::office
