/*
 * Builds the `StatisticsScope` a statistics request covers. The store filter is checked against
 * the stores collection. The day range falls back to month-to-date, and the caller's id and real
 * name are attached. `weekStart` and `monthStart` are plain date helpers, and `readScope` uses
 * `monthStart` for the default range.
 */
#include "service/statistics/statistics_scope.h"

#include "service/auth/user_store.h"
#include "service/http/api_error.h"
#include "service/http/api_request.h"
#include "service/orders/business_day.h"
#include "service/service_context.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

using namespace Qt::StringLiterals;

namespace xianyue::service::statistics {
namespace {

QString validDay(const QString& text) {
    // Only the first ten characters are kept, so a value carrying a time after the day still
    // counts as that day. Anything that does not parse as an ISO date yields an empty string.
    const QString day = text.trimmed().left(10);
    return QDate::fromString(day, Qt::ISODate).isValid() ? day : QString();
}

}  // namespace

QDate weekStart(const QDate& day) {
    // `dayOfWeek` runs from 1 for Monday to 7 for Sunday. A Wednesday (3) moves back two days, and
    // a Sunday (7) moves back six.
    return day.addDays(1 - day.dayOfWeek());
}

QDate monthStart(const QDate& day) {
    return QDate(day.year(), day.month(), 1);
}

StatisticsScope readScope(ServiceContext& ctx, const ApiRequest& request) {
    StatisticsScope scope;
    scope.today = orders::businessToday();
    scope.storeId = request.queryValue(u"store_id"_s).trimmed();
    // Both "all" and an empty value mean no store filter.
    if (scope.storeId == u"all"_s)
        scope.storeId.clear();
    if (!scope.storeId.isEmpty()) {
        const auto store = ctx.records().find(collection_names::stores(), scope.storeId);
        if (!store)
            throw ApiError::notFound(u"门店不存在"_s);
        scope.storeName = store->value(u"store_name"_s).toString();
    }
    scope.startDate = validDay(request.queryValue(u"start_date"_s));
    scope.endDate = validDay(request.queryValue(u"end_date"_s));
    // If either end is missing or invalid, both ends are replaced. The order of start and end is
    // not checked.
    if (scope.startDate.isEmpty() || scope.endDate.isEmpty()) {
        scope.startDate = orders::dayText(monthStart(scope.today));
        scope.endDate = orders::dayText(scope.today);
    }
    scope.userId = request.signedIn().userId;
    // An unknown user leaves `userName` empty instead of failing the request.
    if (const auto user = ctx.users().findById(scope.userId))
        scope.userName = user->realName;
    return scope;
}

}  // namespace xianyue::service::statistics
