#pragma once

#include "client/core/common/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

// What the order form asks of the service, from whichever window it runs in: the main window
// calls the service and the order store itself; a dialog window asks the main window over the
// order relays. Failures are thrown as ApiRequestError with the message to show.
namespace xianyue::orders::views {

QCoro::Task<QJsonArray> loadCustomerRelatives(core::WindowContext& context, QString customerId);
// The available balance in fen.
QCoro::Task<core::Fen> loadCustomerBalance(core::WindowContext& context, QString customerId);
QCoro::Task<QJsonArray> loadAvailableCoupons(core::WindowContext& context, QString customerId);
// Creates (empty edit id) or saves the order; gives the saved order.
QCoro::Task<void> submitOrderRecord(core::WindowContext& context, QJsonObject record,
                                    QString editOrderId);

// The main window's answers to the order window: order-create:complete, the relatives and the
// balance loads, and order-create:open. Call once at start-up.
void registerOrderFormRelays();

}  // namespace xianyue::orders::views
