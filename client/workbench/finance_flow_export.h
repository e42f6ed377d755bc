#pragma once

#include "client/modules/export/csv_builder.h"
#include "client/workbench/workbench_loader.h"

#include <QJsonObject>

// "导出流水": every page of the finance workbench's current query, as the shared CSV.
namespace xianyue::workbench {

// Pages are read until one comes back empty or all `total` rows are in; the pages are counted
// here (a service that repeats or drops `current_page` cannot loop it), and never more than
// kMaxFlowPages of them.
inline constexpr int kMaxFlowPages = 1000;
QCoro::Task<QList<QJsonObject>> fetchFinanceFlow(core::ApiClient& api, WorkbenchRequest request);

// The header row and one row a record.
QList<modules::CsvRow> financeFlowCsvRows(const QList<QJsonObject>& records);
// "收支流水-{YYYY-MM-DD}.csv" of the UTC day.
QString financeFlowFileName(const QDate& utcToday);

}  // namespace xianyue::workbench
