/*
 * Reads text members of a JSON body into a shared FieldErrors, so a handler can check every field
 * first and throw a single 422.
 */
#include "service/http/body_fields.h"

#include "service/http/api_error.h"

using namespace Qt::StringLiterals;

namespace xianyue::service {

QString textField(const QJsonObject& body, const QString& key, const QString& label,
                  FieldErrors& errors) {
    const QJsonValue value = body.value(key);
    if (value.isString()) {
        return value.toString();
    }
    // Numbers, booleans, arrays and objects get a format error and read as empty text.
    if (!value.isUndefined() && !value.isNull()) {
        errors.add(key, label + u"：格式不正确"_s);
    }
    return {};
}

void requireText(const QString& value, const QString& key, const QString& label,
                 FieldErrors& errors) {
    // The contains check keeps a field already flagged as malformed from also being reported as
    // empty.
    if (value.trimmed().isEmpty() && !errors.contains(key)) {
        errors.add(key, label + u"：不能为空"_s);
    }
}

}  // namespace xianyue::service
