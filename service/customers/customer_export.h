#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace xianyue::service::customers {

inline constexpr char kCsvContentType[] = "text/csv;charset=utf-8";

// The customer file of "导出客户": UTF-8 with a byte-order mark, CR LF rows, a header row, and
// every cell that a spreadsheet would read as a formula prefixed with an apostrophe.
QByteArray customerCsv(const QList<QJsonObject>& customers);

}  // namespace xianyue::service::customers
