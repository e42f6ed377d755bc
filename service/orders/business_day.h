#pragma once

#include <QDate>
#include <QString>

namespace xianyue::service::orders {

// Today in China Standard Time, the agency's business day: order dates, payment dates and
// the demo seed's time line use it.
QDate businessToday();
QString dayText(const QDate& day);  // "YYYY-MM-DD"

}  // namespace xianyue::service::orders
