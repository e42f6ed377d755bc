/*
 * Field checks and clean-ups shared by the generic collection endpoints. They drop server-owned
 * fields, trim top-level texts, check declared types and check required fields. The checks add to
 * a FieldErrors collection instead of throwing, so the caller can report every bad field at once.
 */
#include "service/collections/record_rules.h"

#include "service/collections/collection_definition.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

bool hasType(const QJsonValue& value, FieldType type) {
    switch (type) {
        case FieldType::Text:
            return value.isString();
        case FieldType::Number:
            return value.isDouble();
        case FieldType::Integer:
            // An integer must be a JSON number with no fraction and no larger in size than 2^53−1,
            // the largest integer a double holds exactly. So 3.0 passes, while 3.5 and 1e16 fail.
            return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble() &&
                   std::abs(value.toDouble()) <= 9007199254740991.0;
        case FieldType::Boolean:
            return value.isBool();
        case FieldType::Object:
            return value.isObject();
        case FieldType::Array:
            return value.isArray();
    }
    // Reached only for a value outside the enumerators.
    return false;
}

QString typeMessage(FieldType type) {
    switch (type) {
        case FieldType::Text:
            return u"格式不正确，应为文本"_s;
        case FieldType::Number:
            return u"格式不正确，应为数字"_s;
        case FieldType::Integer:
            return u"格式不正确，应为整数"_s;
        case FieldType::Boolean:
            return u"格式不正确，应为是或否"_s;
        case FieldType::Object:
        case FieldType::Array:
            // Objects and arrays share the plain format message.
            break;
    }
    return u"格式不正确"_s;
}

}  // namespace

QJsonObject withoutServerFields(QJsonObject body, const CollectionDefinition& definition) {
    // Removes id, the timestamps, version and the collection's alias field from a copy of the
    // body.
    for (const QString& key : {u"id"_s, u"created_at"_s, u"updated_at"_s, u"version"_s}) {
        body.remove(key);
    }
    if (!definition.idField.isEmpty()) {
        body.remove(definition.idField);
    }
    return body;
}

QJsonObject trimmedTexts(QJsonObject body) {
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.value().isString()) {
            // Only top-level strings are trimmed; texts inside nested objects and arrays stay as
            // sent.
            it.value() = it.value().toString().trimmed();
        }
    }
    return body;
}

void checkTypes(const QJsonObject& body, const CollectionDefinition& definition,
                FieldErrors& errors) {
    for (auto it = definition.types.cbegin(); it != definition.types.cend(); ++it) {
        const QJsonValue value = body.value(it.key());
        // Absent and null fields are skipped here, and the required check decides whether a null
        // is allowed.
        if (value.isUndefined() || value.isNull() || hasType(value, it.value())) {
            continue;
        }
        errors.add(it.key(), definition.fieldLabel(it.key()) + u"："_s + typeMessage(it.value()));
    }
}

// Whitespace-only strings and empty arrays count as blank; empty objects, 0 and false do not.
bool isBlank(const QJsonValue& value) {
    return value.isUndefined() || value.isNull() ||
           (value.isString() && value.toString().trimmed().isEmpty()) ||
           (value.isArray() && value.toArray().isEmpty());
}

void checkRequired(const QJsonObject& record, const CollectionDefinition& definition,
                   FieldErrors& errors) {
    for (const QString& field : definition.required) {
        if (isBlank(record.value(field))) {
            errors.add(field, definition.fieldLabel(field) + u"：不能为空"_s);
        }
    }
}

}  // namespace xianyue::service
