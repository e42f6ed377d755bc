#pragma once

#include "client/core/api/api_error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <variant>

namespace xianyue::core {

// What a JSON endpoint's answer means, from its status, content type and body alone: the
// envelope's `data` (nothing for 204 or an envelope with a code and no data), or the error to
// report. Whatever the service sends, the answer is one of the two; 401 outside the login is the
// caller's to handle first, as it ends the session.
std::variant<QJsonValue, ApiRequestError> readJsonAnswer(const QString& path, int status,
                                                         const QByteArray& contentType,
                                                         const QByteArray& body);

// The response's JSON, read only when it says it is JSON; unreadable JSON counts as none.
std::optional<QJsonValue> readJsonBody(const QByteArray& contentType, const QByteArray& body);

// The failure text of a non-success answer: the service's message (capability codes first) and
// field errors, else the status text.
ApiRequestError serviceFailure(const QString& path, int status, const QJsonObject& envelope);

}  // namespace xianyue::core
