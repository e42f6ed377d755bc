/*
 * Builds the failures that handlers throw. FieldErrors collects a list of messages for each field.
 * The named ApiError constructors fix the HTTP status and, where the caller gives no text, a
 * default Chinese message. validation() turns collected field errors into a 422 whose `errors`
 * object the failure envelope carries. A handler usually adds every problem it finds and then
 * calls throwIfAny() once.
 */
#include "service/http/api_error.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::service {

void FieldErrors::add(const QString& field, const QString& message) {
    // An absent field reads as an empty array, so the first message starts a new list.
    QJsonArray messages = m_errors.value(field).toArray();
    // Duplicates are dropped: adding the same text twice to one field still leaves a single entry.
    if (!messages.contains(message)) {
        messages.append(message);
    }
    m_errors.insert(field, messages);
}

QJsonObject FieldErrors::toJson() const {
    return m_errors;
}

void FieldErrors::throwIfAny() const {
    if (!isEmpty()) {
        throw ApiError::validation(*this);
    }
}

// m_utf8 is declared after m_message, so it is built from the moved-in text. what() then points
// into a buffer that this error owns for as long as it lives.
ApiError::ApiError(int status, QString message, QJsonObject errors)
    : m_status(status),
      m_message(std::move(message)),
      m_errors(std::move(errors)),
      m_utf8(m_message.toUtf8()) {}

ApiError ApiError::badRequest(const QString& message) {
    return ApiError(400, message);
}

ApiError ApiError::unauthorized() {
    return ApiError(401, u"登录状态已失效，请重新登录"_s);
}

ApiError ApiError::forbidden(const QString& message) {
    return ApiError(403, message.isEmpty() ? u"当前账号无权执行此操作"_s : message);
}

ApiError ApiError::notFound(const QString& message) {
    return ApiError(404, message);
}

ApiError ApiError::conflict(const QString& message) {
    return ApiError(409, message);
}

ApiError ApiError::validation(const FieldErrors& errors, const QString& message) {
    return ApiError(422, message.isEmpty() ? u"提交内容校验失败，请检查填写内容"_s : message,
                    errors.toJson());
}

// Same 422 as validation() but with no per-field `errors`.
ApiError ApiError::invalid(const QString& message) {
    return ApiError(422, message);
}

ApiError ApiError::payloadTooLarge(const QString& message) {
    return ApiError(413, message.isEmpty() ? u"请求内容超过允许大小"_s : message);
}

ApiError ApiError::tooManyRequests(const QString& message) {
    return ApiError(429, message);
}

}  // namespace xianyue::service
