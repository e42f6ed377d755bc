#pragma once

#include "client/core/api/api_address.h"
#include "client/modules/export/csv_builder.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The operating report's columns, what each cell shows, the query its filters send, the
// workbench context of its address and its CSV export. Pure functions, checked without a page.
namespace xianyue::orders::report {

struct ReportColumn {
    QString key;
    QString label;
    bool money = false;
    bool alignRight = false;
    int minWidth = 118;
};

// The 27 columns, in the order of the table and of the export.
const QList<ReportColumn>& reportColumns();

// "￥" with zh-CN grouping and two decimals for money ("￥0.00" when missing or not a number);
// other columns as text, "-" when missing or empty.
QString cellText(const QJsonObject& line, const ReportColumn& column);

struct ReportFilters {
    QString startDate;
    QString endDate;
    QString keyword;
    QString sales;
    QString operatorName;
    QString supplier;
    QString enterprise;
    QString receiptStatus = QStringLiteral("all");
    QString expenseStatus = QStringLiteral("all");
    QString settlementStatus = QStringLiteral("all");
    bool includeUnsettled = true;

    bool operator==(const ReportFilters&) const = default;
};

// The query of one page: the dates only when both are set, the texts trimmed, each choice as it
// is ("all" or its label), and the store only in the workbench context.
core::QueryItems reportQuery(const ReportFilters& filters, int page, int perPage,
                             const QString& storeId);

// What a workbench link carries: with `workbench_context` "operating-report" the date range
// (both ends, else none) and the store; without it nothing applies.
struct WorkbenchContext {
    bool present = false;
    QString startDate;
    QString endDate;
    QString storeId;
};
WorkbenchContext workbenchContext(const QMap<QString, QString>& routeQuery);

// The export of the lines of one page: the header row of labels and each line's cells as shown,
// rows ended by LF, cells quoted when they hold a quote, comma, CR or LF, formula-guarded.
modules::CsvFile reportCsv(const QList<QJsonObject>& lines);
// "订单经营分类统计-{YYYY-MM-DD}.csv" for the given day.
QString reportFileName(const QString& day);

}  // namespace xianyue::orders::report
