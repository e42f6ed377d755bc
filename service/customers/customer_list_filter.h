#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace xianyue::service {
struct ApiRequest;
}

namespace xianyue::service::customers {

// The filters of GET customers as the list, the statistics and the pickers send them. Select
// filters treat "all" like absence, the value of their "全部…" option.
struct CustomerListFilter {
    bool premiumOnly = false;
    bool inPool = false;  // the customer pool lists pool customers, the register the others
    QString keyword;      // substring of name or phone
    QString visitedDestination;
    QString wantedDestination;
    QString tagId;
    QString ownerId;
    QString storeId;
    QString customerType;
    QString categoryId;
    std::optional<qint64> minSpentFen;
    std::optional<qint64> maxSpentFen;
    QString noFollowSince;  // "YYYY-MM-DD": not followed up since that day
    int birthdayMonth = 0;  // 1..12, 0 for none
    QStringList customerIds;
    QStringList excludedCustomerIds;
    QString matchField;  // phone, id_card or customer_name
    QString matchValue;
};

// Reads the filters; malformed numbers, months, days or match fields fail with 422.
CustomerListFilter readCustomerListFilter(const ApiRequest& request);

struct SqlCondition {
    QString sql;  // "" or "WHERE ..."
    QVariantList values;
};

// A WHERE clause over the `customers` table with its values bound in order. Nothing from the
// request is ever part of `sql`.
SqlCondition customerListCondition(const CustomerListFilter& filter);

}  // namespace xianyue::service::customers
