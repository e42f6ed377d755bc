#pragma once

#include "client/orders/order_store.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class ApiClient;
}

// The service calls of the order list page beyond the order store: its store
// choices and the exported workbook. Each throws ApiRequestError.
namespace xianyue::modules {

// GET stores/current: the stores the user works in.
QCoro::Task<QJsonValue> fetchCurrentStores(core::ApiClient& api);

// GET orders/export for these orders.
QCoro::Task<QByteArray> fetchOrderExport(core::ApiClient& api, QStringList orderIds);

// GET orders/export for every order the list query passes (its paging left out), so an export of
// the filtered list covers all matching orders and not just the page on screen.
QCoro::Task<QByteArray> fetchFilteredOrderExport(core::ApiClient& api,
                                                 orders::OrderListQuery query);

}  // namespace xianyue::modules
