#pragma once

#include "client/core/api/api_address.h"

#include <QHash>
#include <QString>

// One page of the order list as the service is asked for it: the service filters, counts and
// pages, so the list shows every order and not only those that happened to be loaded.
namespace xianyue::orders {

struct OrderListQuery {
    int page = 1;
    int perPage = 10;
    QString tab = QStringLiteral("all");  // or confirmed, reserved, offline_adjustment
    QString keyword;
    QString statusFilterCode;
    QString storeId;
    QString productName;
    QString departureId;
    QString handlerName;
    QString departureDateFrom, departureDateTo;  // a range counts only with both ends
    QString orderDateFrom, orderDateTo;
    // The workbench's link into the list (workbench_context=orders): start_date, end_date,
    // store_id, store_name and status, each applied only when present.
    QHash<QString, QString> workbench;

    // The GET orders parameters: page, per_page and every filter that restricts anything
    // ("all" and empty values are left out).
    core::QueryItems toQueryItems() const;

    bool operator==(const OrderListQuery&) const = default;
};

}  // namespace xianyue::orders
