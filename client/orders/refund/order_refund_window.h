#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::refund {

class OrderRefundDialog;
class OrderRefundSubmissions;

// The refund window ("order-refund"): the refund dialog, whose submission goes to the order list
// of the main window; it shows a refusal as a warning and closes itself on success.
class OrderRefundWindowView : public QWidget {
    Q_OBJECT

public:
    OrderRefundWindowView(core::WindowContext& context, const QJsonValue& payload,
                          QWidget* parent = nullptr);

    OrderRefundDialog* dialog() const { return m_dialog; }

    static QWidget* create(core::WindowContext& context, const QJsonValue& payload);

Q_SIGNALS:
    // The answer of the main window (or why there was none).
    void answered(bool success, const QString& message);

private:
    QCoro::Task<void> submit(QJsonObject submission);

    core::WindowContext& m_context;
    OrderRefundDialog* m_dialog = nullptr;
};

// "新增退款" on an order of the list: reads the order and its refund eligibility, then opens the
// refund window, or the dialog over `anchor` when no window can be opened; the in-page dialog
// sends through `submissions`.
QCoro::Task<void> openOrderRefund(QWidget* anchor, core::WindowContext& context, QJsonObject record,
                                  OrderRefundSubmissions* submissions);

// Registers the refund window's view. Once, at start-up.
void installOrderRefund();

}  // namespace xianyue::orders::refund
