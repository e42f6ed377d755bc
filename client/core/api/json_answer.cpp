/*
 * Turns a JSON endpoint's raw status, content type and body into either the envelope's data or an
 * ApiRequestError. An answer is a failure when the HTTP status is outside 2xx or the envelope
 * carries a numeric code of 400 or more, and serviceFailure then builds the message from the
 * envelope's message and errors.
 */
#include "client/core/api/json_answer.h"

#include "client/core/api/api_messages.h"
#include "client/core/api/error_messages.h"
#include "client/core/common/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace Qt::StringLiterals;

namespace xianyue::core {

namespace {

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

}  // namespace

std::optional<QJsonValue> readJsonBody(const QByteArray& contentType, const QByteArray& body) {
    // Any content type mentioning json, in any case, counts, e.g. "application/problem+json;
    // charset=utf-8".
    if (!contentType.toLower().contains("json")) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

ApiRequestError serviceFailure(const QString& path, int status, const QJsonObject& envelope) {
    const QString message = error_messages::capabilityMessage(
        path, json::toText(envelope.value(u"message")).value_or(QString()), QString());
    return {error_messages::errorMessage(path, status, {}, message, envelope.value(u"errors")),
            status};
}

std::variant<QJsonValue, ApiRequestError> readJsonAnswer(const QString& path, int status,
                                                         const QByteArray& contentType,
                                                         const QByteArray& body) {
    if (status == 204) {
        return QJsonValue();
    }
    const std::optional<QJsonValue> json = readJsonBody(contentType, body);
    const QJsonObject envelope = json ? json->toObject() : QJsonObject();
    const QJsonValue code = envelope.value(u"code");
    // A failure can arrive inside a 200 answer: status 200 with {"code":422} ends as a failure
    // carrying 422.
    const bool codeIsFailure = code.isDouble() && code.toDouble() >= 400;
    if (!isSuccess(status) || codeIsFailure) {
        // A code beyond the range of int cannot be converted; the answer's status stands then.
        const bool codeFits =
            codeIsFailure && code.toDouble() <= double(std::numeric_limits<int>::max());
        return serviceFailure(path, codeFits ? static_cast<int>(code.toDouble()) : status,
                              envelope);
    }
    // An envelope such as {"code":0} without data is a success with no value; a body that is no
    // JSON object and has no numeric code is unreadable.
    if (!json || !json->isObject() || !envelope.contains(u"data")) {
        if (code.isDouble()) {
            return QJsonValue();
        }
        return ApiRequestError(api_messages::kUnreadableResponse.toString(), status);
    }
    return envelope.value(u"data");
}

}  // namespace xianyue::core
