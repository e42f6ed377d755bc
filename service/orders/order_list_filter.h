#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace xianyue::service {
struct ApiRequest;
}

namespace xianyue::service::orders {

struct DateRange {
    QString from;  // inclusive, compared as YYYY-MM-DD texts
    QString to;
};

// The filters of the order list as its query carries them. Select filters treat "all" like
// absence, because that is the value of their "全部…" option.
struct OrderListFilter {
    QString tab;                              // confirmed | reserved | offline_adjustment
    QString keyword;                          // case-sensitive substring of the searchable texts
                                              // and of the type, status and collection labels
    QString statusFilterCode;                 // equal
    QString storeId;                          // equal
    QString productName;                      // substring
    QString departureId;                      // equal
    QString handlerName;                      // substring
    QString activityId;                       // equal, read from the order's record
    QString handlerId;                        // the employee whose name the handler is
    QString dateFrom;                         // order date from, inclusive
    QString dateTo;                           // order date to, inclusive
    std::optional<DateRange> departureDates;  // only when both ends are given
    std::optional<DateRange> orderDates;
    // Links from the workbench: each bound applies on its own.
    QString workbenchStartDate;
    QString workbenchEndDate;
    QString workbenchStoreId;
    QString workbenchStoreName;
    QStringList workbenchStatusCodes;  // any of these, ignoring case
    QString customerId;                // the customer detail's orders: equal
};

// Reads the filters; an unknown tab fails with 422.
OrderListFilter readOrderListFilter(const ApiRequest& request);

// A WHERE clause over the `orders` table with its values bound in order. Nothing from the
// request is ever part of `sql`.
struct SqlCondition {
    QString sql;  // "" or "WHERE ..."
    QVariantList values;
    // Set when the condition selects one whole tab and nothing else (empty: every order), so
    // counts and sums can come from the running tallies instead of the rows.
    std::optional<QString> wholeTab;
};
SqlCondition orderListCondition(const OrderListFilter& filter);

}  // namespace xianyue::service::orders
