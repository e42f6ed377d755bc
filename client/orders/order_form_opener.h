#pragma once

#include <QJsonObject>

#include <functional>
#include <optional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

// The way pages outside the order area open the order form (the customer pages' quick order):
// the order views install the opener at start-up, so those pages need not link the views.
namespace xianyue::orders {

// `options`: `initialCustomer` ({id, name, phone}), `activityId`, ...; `record`: an order to edit.
using OrderFormOpener = std::function<void(QWidget* anchor, core::WindowContext& context,
                                           QJsonObject options, std::optional<QJsonObject> record)>;

void setOrderFormOpener(OrderFormOpener opener);
// False when no opener is installed.
bool openOrderForm(QWidget* anchor, core::WindowContext& context, QJsonObject options,
                   std::optional<QJsonObject> record = std::nullopt);

}  // namespace xianyue::orders
