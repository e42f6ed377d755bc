#pragma once

#include "client/core/api/api_address.h"

#include <QDate>
#include <QString>

// The customer list as the service is asked for it: the service filters, counts and pages.
namespace xianyue::customers {

// The status switch of the list: "全部客户", "待跟进客户", "生日客户".
enum class CustomerStatusFilter { All, Pending, Birthday };

QString statusFilterCode(CustomerStatusFilter status);  // "all", "pending", "birthday"
CustomerStatusFilter statusFilterFromCode(QStringView code);

// The nine filters; each is sent only when it is neither empty nor "all".
struct CustomerListFilters {
    QString keyword;  // sent as `keyword`
    QString visitedDestination;
    QString wantedDestination;
    QString tagId;
    QString ownerId;
    QString storeId;
    QString customerType;
    QString categoryId;
    QString minTotalSpent;
    QString maxTotalSpent;

    bool operator==(const CustomerListFilters&) const = default;
};

// What a status asks the service for, on `today` in Asia/Shanghai: pending customers were not
// followed up since 30 days ago; birthday customers have their birthday this month and were not
// followed up since its first day.
core::QueryItems statusParameters(CustomerStatusFilter status, QDate today);

struct CustomerListQuery {
    int page = 1;
    int perPage = 10;
    bool premiumOnly = false;
    CustomerStatusFilter status = CustomerStatusFilter::All;
    CustomerListFilters filters;

    // page, per_page, premium_only, include_follow_up, the filters, then the status's
    // parameters.
    core::QueryItems toQueryItems(QDate today) const;

    bool operator==(const CustomerListQuery&) const = default;
};

// The three statistics requests of the list's cards, in this order: with consumption figures
// (total and ordered), pending, birthday.
struct StatisticsQueries {
    core::QueryItems consumption;
    core::QueryItems pending;
    core::QueryItems birthday;
};
StatisticsQueries statisticsQueries(bool premiumOnly, QDate today);

}  // namespace xianyue::customers
