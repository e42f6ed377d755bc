#pragma once

#include <QJsonObject>
#include <QString>

namespace xianyue::service {

struct CollectionDefinition;
class FieldErrors;

// Fields the service owns: a request cannot set them.
QJsonObject withoutServerFields(QJsonObject body, const CollectionDefinition& definition);
// Trims the text values at the top level, as a form would.
QJsonObject trimmedTexts(QJsonObject body);
// Declared types of the fields present (null is allowed; `required` catches it).
void checkTypes(const QJsonObject& body, const CollectionDefinition& definition,
                FieldErrors& errors);
// Declared required fields of the complete record.
void checkRequired(const QJsonObject& record, const CollectionDefinition& definition,
                   FieldErrors& errors);
bool isBlank(const QJsonValue& value);

}  // namespace xianyue::service
