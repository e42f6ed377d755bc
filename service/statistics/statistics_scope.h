#pragma once

#include <QDate>
#include <QString>

namespace xianyue::service {

struct ApiRequest;
class ServiceContext;

namespace statistics {

// Who and what a statistics request covers: an optional store (by id and by the name the
// finance ledger keeps), a day range (both ends, "YYYY-MM-DD"), and the caller's own account
// for the personal figures.
struct StatisticsScope {
    QString storeId;
    QString storeName;
    QString startDate;
    QString endDate;
    QString userId;
    QString userName;
    QDate today;
};

// Reads store_id, start_date and end_date; a missing or partial range is the current month up
// to today. An unknown store is refused (404) rather than widening the figures to every store.
StatisticsScope readScope(ServiceContext& ctx, const ApiRequest& request);

// Monday of the week `day` belongs to, and the 1st of its month.
QDate weekStart(const QDate& day);
QDate monthStart(const QDate& day);

}  // namespace statistics
}  // namespace xianyue::service
