#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace xianyue::service::orders {

// The order export: one sheet "订单" with a header row and one row per order, in the order
// given. Texts are written as strings, never as formulas. Throws std::runtime_error when the
// workbook cannot be written.
QByteArray orderWorkbook(const QList<QJsonObject>& orders);

inline const QByteArray kXlsxContentType =
    QByteArrayLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

}  // namespace xianyue::service::orders
