/*
 * Formats moments as ISO 8601 text at a fixed UTC+8 offset, and `nowText` stamps the current UTC
 * time the same way.
 */
#include "service/storage/clock.h"

#include <QTimeZone>

namespace xianyue::service {

QString timestampText(const QDateTime& moment) {
    return moment.toTimeZone(QTimeZone(8 * 3600)).toString(Qt::ISODate);
}

QString nowText() {
    return timestampText(QDateTime::currentDateTimeUtc());
}

}  // namespace xianyue::service
