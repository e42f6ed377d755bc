#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

// What the batch order form asks of the service from whichever window it runs in: the main
// window calls the service itself; the batch window asks the main window over the
// "order-batch-create" relays. Failures are thrown as ApiRequestError with the message to show.
namespace xianyue::orders::views {

// Sends the batch (`common` and `rows`); gives the service's answer (`rows` with one result per
// row). In the main window the customer lists are marked stale and the order list reloads.
QCoro::Task<QJsonValue> submitOrderBatch(core::WindowContext& context, QJsonObject request);

// The coupons a customer may use.
QCoro::Task<QJsonArray> loadBatchCoupons(core::WindowContext& context, QString customerId);

// The main window's answers to the batch window: submit and coupons. Call once at start-up.
void registerOrderBatchRelays();

}  // namespace xianyue::orders::views
