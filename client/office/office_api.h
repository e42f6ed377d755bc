#pragma once

// The few request shapes the office stores share: a query from filter pairs, a JSON body, and
// the rows and total of a paged answer.

#include "client/core/api/request_options.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

namespace xianyue::office {

using QueryPairs = QList<std::pair<QString, QString>>;

core::RequestOptions getWith(const QueryPairs& query);
core::RequestOptions sendJson(QByteArray method, const QJsonValue& body);
core::RequestOptions bareRequest(QByteArray method);

struct PageAnswer {
    QJsonArray rows;
    qint64 total = 0;
};
// `data` of a page answer (or the answer itself when it is a bare array) and its `total`.
PageAnswer pageOf(const QJsonValue& answer);

}  // namespace xianyue::office
