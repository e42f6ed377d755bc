/*
 * Builds RequestOptions for the request shapes the office stores share and reads their paged
 * answers; it keeps no state.
 */
#include "client/office/office_api.h"

#include "client/core/common/json_read.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace xianyue::office {

core::RequestOptions getWith(const QueryPairs& query) {
    core::RequestOptions options;
    // Pairs keep their order, duplicates included.
    for (const auto& [key, value] : query)
        options.query.append({key, value});
    return options;
}

core::RequestOptions sendJson(QByteArray method, const QJsonValue& body) {
    core::RequestOptions options;
    options.method = std::move(method);
    options.body = core::jsonBody(body);
    return options;
}

core::RequestOptions bareRequest(QByteArray method) {
    core::RequestOptions options;
    options.method = std::move(method);
    return options;
}

PageAnswer pageOf(const QJsonValue& answer) {
    // A bare array is its own page, with its size as the total.
    if (answer.isArray())
        return {answer.toArray(), answer.toArray().size()};
    const QJsonObject object = answer.toObject();
    const QJsonArray rows = core::json::toArray(object.value(u"data"_s));
    // Example: {"data":[a,b]} without a total gives two rows and a total of 2.
    return {rows, core::json::toInteger(object.value(u"total"_s)).value_or(rows.size())};
}

}  // namespace xianyue::office
