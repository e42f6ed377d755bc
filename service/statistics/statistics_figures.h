#pragma once

#include "service/statistics/statistics_scope.h"

#include <QJsonObject>

namespace xianyue::service {

class Database;

namespace statistics {

// The workbench figures, each computed with SQL aggregates over the indexed order, refund,
// customer and departure tables and the finance ledger, so that a figure agrees with the list
// its card opens. Amounts are yuan numbers rounded to fen; rates are percentages.

// `statistics/personal`: the caller's sales, open orders and customers.
QJsonObject personalFigures(const Database& db, const StatisticsScope& scope);
// `statistics/personal-tasks`: the caller's follow-ups, receivable nodes and customer alerts.
QJsonObject personalTasks(const Database& db, const StatisticsScope& scope);
// `statistics/finance/overview`: the ledger of the range and the departure risks.
QJsonObject financeOverview(const Database& db, const StatisticsScope& scope);
// `statistics/dashboard-summary`: sales, operations, ranking, trend and hot products.
QJsonObject dashboardSummary(const Database& db, const StatisticsScope& scope, int limit);

// Indexes the figures rely on beyond those of the tables' owners.
void ensureStatisticsIndexes(const Database& db);

}  // namespace statistics
}  // namespace xianyue::service
