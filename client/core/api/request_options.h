#pragma once

#include "client/core/api/abort_controller.h"
#include "client/core/api/api_address.h"
#include "client/core/api/multipart_form.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPointer>

#include <utility>
#include <variant>

namespace xianyue::core {

// No body, a JSON text, or an upload.
using RequestBody = std::variant<std::monostate, QByteArray, MultipartForm>;

struct RequestOptions {
    QByteArray method = QByteArrayLiteral("GET");
    QueryItems query;
    RequestBody body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The caller's own cancellation; the request also ends when the session changes.
    QPointer<AbortController> signal;
};

// The compact JSON text of a value, for RequestOptions::body.
QByteArray jsonBody(const QJsonValue& value);

}  // namespace xianyue::core
