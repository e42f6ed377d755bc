/*
 * Turns the list's query state into the parameter items sent to the customer service. It maps the
 * status switch to and from its codes, and it adds the date parameters for each status relative to
 * a given day. It also builds the three statistics-only requests behind the cards. Filters travel
 * as trimmed strings, and addFilter leaves out any filter that is empty or "all".
 */
#include "client/customers/customer_list_query.h"

#include "client/core/common/dates.h"

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// The pending status asks for customers with no follow-up since this many days before today.
constexpr int kPendingDays = 30;

// The value is sent trimmed. A blank value or the literal "all" from an untouched select is
// skipped, so the service receives no constraint for it.
void addFilter(core::QueryItems& items, const QString& name, const QString& value) {
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty() && trimmed != u"all")
        items.append({name, trimmed});
}

}  // namespace

// All leaves the switch and reaches the shared "all" return.
QString statusFilterCode(CustomerStatusFilter status) {
    switch (status) {
        case CustomerStatusFilter::Pending:
            return u"pending"_s;
        case CustomerStatusFilter::Birthday:
            return u"birthday"_s;
        case CustomerStatusFilter::All:
            break;
    }
    return u"all"_s;
}

// Any unknown code, including an empty one, falls back to All.
CustomerStatusFilter statusFilterFromCode(QStringView code) {
    if (code == u"pending")
        return CustomerStatusFilter::Pending;
    if (code == u"birthday")
        return CustomerStatusFilter::Birthday;
    return CustomerStatusFilter::All;
}

// Pending sends the day 30 days before today. Birthday sends the current month number together
// with the first day of the current month as no_follow_since. All adds nothing.
core::QueryItems statusParameters(CustomerStatusFilter status, QDate today) {
    switch (status) {
        case CustomerStatusFilter::Pending:
            return {{u"no_follow_since"_s, core::dayText(today.addDays(-kPendingDays))}};
        case CustomerStatusFilter::Birthday:
            return {{u"birthday_month"_s, today.month()},
                    {u"no_follow_since"_s, core::dayText(QDate(today.year(), today.month(), 1))}};
        case CustomerStatusFilter::All:
            break;
    }
    return {};
}

core::QueryItems CustomerListQuery::toQueryItems(QDate today) const {
    // page and per_page are clamped to at least 1. include_follow_up is always sent as true, and
    // the status parameters come after the filters.
    core::QueryItems items{{u"page"_s, qMax(1, page)},
                           {u"per_page"_s, qMax(1, perPage)},
                           {u"premium_only"_s, premiumOnly},
                           {u"include_follow_up"_s, true}};
    addFilter(items, u"keyword"_s, filters.keyword);
    addFilter(items, u"visited_destination"_s, filters.visitedDestination);
    addFilter(items, u"wanted_destination"_s, filters.wantedDestination);
    addFilter(items, u"tag_id"_s, filters.tagId);
    addFilter(items, u"owner_id"_s, filters.ownerId);
    addFilter(items, u"store_id"_s, filters.storeId);
    addFilter(items, u"customer_type"_s, filters.customerType);
    addFilter(items, u"category_id"_s, filters.categoryId);
    addFilter(items, u"min_total_spent"_s, filters.minTotalSpent);
    addFilter(items, u"max_total_spent"_s, filters.maxTotalSpent);
    items.append(statusParameters(status, today));
    return items;
}

StatisticsQueries statisticsQueries(bool premiumOnly, QDate today) {
    const core::QueryItems base{{u"statistics_only"_s, true}, {u"premium_only"_s, premiumOnly}};
    // All three requests start as copies of the same base; only the consumption request asks for
    // consumption figures.
    StatisticsQueries queries{base, base, base};
    queries.consumption.append({u"include_consumption_statistics"_s, true});
    queries.pending.append(statusParameters(CustomerStatusFilter::Pending, today));
    queries.birthday.append(statusParameters(CustomerStatusFilter::Birthday, today));
    return queries;
}

}  // namespace xianyue::customers
