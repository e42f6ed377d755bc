#pragma once

#include <QDateTime>
#include <QString>

namespace xianyue::service {

// Time stamps the service writes: ISO 8601 in China Standard Time (UTC+8, no daylight
// saving), e.g. "2026-01-05T16:00:00+08:00".
QString timestampText(const QDateTime& moment);
QString nowText();

}  // namespace xianyue::service
