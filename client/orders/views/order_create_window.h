#pragma once

#include <QJsonObject>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::views {

class OrderCreateDialog;

// The order window (kind `order-create`): the form filling the window; without its references it
// shows "未找到订单表单所需的基础资料".
class OrderCreateWindowView : public QWidget {
    Q_OBJECT

public:
    OrderCreateWindowView(core::WindowContext& context, const QJsonObject& payload,
                          QWidget* parent = nullptr);
    OrderCreateDialog* form() const { return form_; }

Q_SIGNALS:
    void done();

private:
    OrderCreateDialog* form_ = nullptr;
};

// Opens the order form from the main window: loads the references (stores, products, bookable
// departures, employees, payment channels), then opens the order window, or the form over
// `anchor` when no window can be made. `options` carries `initialCustomer`, `activityId`, ...;
// `record` is an order to edit.
QCoro::Task<void> openOrderCreate(QWidget* anchor, core::WindowContext& context,
                                  QJsonObject options, std::optional<QJsonObject> record);

// The window views of `order-create` and `order-batch-create`, their relays and the openers
// other areas call. Once at start-up.
void installOrderForms();

}  // namespace xianyue::orders::views
