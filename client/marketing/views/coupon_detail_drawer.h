#pragma once

#include <QJsonObject>

class QWidget;

namespace xianyue::marketing {

// The drawer "详情" (720 px) of a row: name, status, type, time, customer or scope, quantity and
// description in two bordered columns; for packages their contents. `customerText` is what the
// table shows for the row's customer or scope.
QWidget* openCouponDetailDrawer(QWidget* anchor, const QJsonObject& record,
                                const QString& customerText);

}  // namespace xianyue::marketing
