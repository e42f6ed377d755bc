#pragma once

#include "client/orders/order_store.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

// Exporting orders from the order list: the service builds the workbook, the host saves it.
namespace xianyue::modules {

// The order ids of the rows: `order_id`, else `id`, trimmed; empty ones and repeats dropped.
QStringList orderExportIds(const QList<QJsonObject>& rows);

// "orders_" + local date + "_" + local time + ".xlsx", e.g. "orders_20261215_093005.xlsx".
QString orderExportFileName(const QDateTime& localTime);

// Exports the given rows and reports the outcome at `anchor`: a warning when there is nothing to
// export, nothing at all when the user cancels the save dialog, success "{label}完成，共 {n}
// 条订单", otherwise an error with the failure's text or "导出订单失败".
QCoro::Task<void> exportOrderRows(core::WindowContext& context, QPointer<QWidget> anchor,
                                  QList<QJsonObject> rows, QString actionLabel);

// The same for every order the list query passes; `matching` is the list's total.
QCoro::Task<void> exportMatchingOrders(core::WindowContext& context, QPointer<QWidget> anchor,
                                       orders::OrderListQuery query, qint64 matching,
                                       QString actionLabel);

}  // namespace xianyue::modules
