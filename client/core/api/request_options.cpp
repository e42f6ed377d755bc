/*
 * Serialises a JSON value as compact text for a request body; arrays stay arrays and anything else
 * goes through toObject.
 */
#include "client/core/api/request_options.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace xianyue::core {

QByteArray jsonBody(const QJsonValue& value) {
    if (value.isArray()) {
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    }
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

}  // namespace xianyue::core
