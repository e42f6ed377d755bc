#pragma once

#include "client/core/access/route_table.h"

#include <QString>
#include <QStringView>

namespace xianyue::core {

// Reads an address as views and windows pass it around: "/orders?status=paid", also in the
// hash form of a window address ("/#/desktop-dialog/order-create?payload=..."). Query values are
// percent-decoded and "+" reads as a space; a key given twice keeps its last value. An empty path
// is the login route "/".
RouteLocation parseRouteLocation(QStringView address);

// The address of a location: the path, then "?" and the percent-encoded query in key order.
QString formatRouteLocation(const QString& path, const RouteQuery& query);

}  // namespace xianyue::core
