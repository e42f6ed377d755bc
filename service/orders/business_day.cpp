/*
 * Converts the current UTC time to a fixed UTC+8 offset to get the business date, and prints days
 * as ISO text.
 */
#include "service/orders/business_day.h"

#include <QDateTime>
#include <QTimeZone>

namespace xianyue::service::orders {

QDate businessToday() {
    return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600)).date();
}

QString dayText(const QDate& day) {
    return day.toString(Qt::ISODate);
}

}  // namespace xianyue::service::orders
