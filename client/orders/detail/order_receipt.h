#pragma once

// The values an order's payment receipt prints, by receipt parameter.

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace xianyue::orders::detail {

// `printedAt` is the print request's local time, "YYYY-MM-DD HH:mm:ss".
QHash<QString, QString> orderReceiptValues(const QJsonObject& order, const QJsonObject& enterprise,
                                           const QString& printedAt);

}  // namespace xianyue::orders::detail
