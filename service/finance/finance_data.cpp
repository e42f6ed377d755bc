/*
 * Helpers that read loosely typed JSON members and shape finance results. text and number accept a
 * member stored as either a string or a number, money rounds an amount to two decimals, and
 * sliceOf cuts one page out of a list that is already filtered and sorted.
 */
#include "service/finance/finance_data.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace xianyue::service::finance {

QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', -1);
    return {};
}

double number(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    // A missing, non-numeric or infinite value gives 0, so callers cannot tell it apart from a
    // stored zero.
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

double money(double yuan) {
    // For example 12.346 becomes 1234.6, is rounded to 1235 and gives 12.35.
    return std::round(yuan * 100.0) / 100.0;
}

PageSlice sliceOf(const QList<QJsonObject>& rows, int page, int perPage) {
    PageSlice slice;
    slice.total = rows.size();
    slice.page = page;
    slice.perPage = perPage;
    // Pages are one-based: page 2 with 20 per page takes rows 20 to 39; a page past the end gives
    // no rows, but total still counts them all.
    const qsizetype first = qsizetype(page - 1) * perPage;
    for (qsizetype i = first; i < rows.size() && i < first + perPage; ++i)
        slice.rows.append(rows.at(i));
    return slice;
}

}  // namespace xianyue::service::finance
