#pragma once

#include <QJsonObject>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::views {

class OrderBatchCreateDialog;

// The batch window (kind `order-batch-create`): the batch form filling the window; without its
// references it says "未找到批量下单所需的基础资料".
class OrderBatchCreateWindowView : public QWidget {
    Q_OBJECT

public:
    OrderBatchCreateWindowView(core::WindowContext& context, const QJsonObject& payload,
                               QWidget* parent = nullptr);
    OrderBatchCreateDialog* form() const { return form_; }

Q_SIGNALS:
    void done();

private:
    OrderBatchCreateDialog* form_ = nullptr;
};

// Opens batch order creation from the main window: loads the tour products, their bookable
// departures and the employees, then opens the batch window, or the form over `anchor` (as wide
// as the window allows, at most 1480 px) when no window can be made.
QCoro::Task<void> openOrderBatchCreate(QWidget* anchor, core::WindowContext& context);

// The window view of `order-batch-create` and its relays. Once at start-up.
void installOrderBatchForm();

}  // namespace xianyue::orders::views
