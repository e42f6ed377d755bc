#pragma once

#include <QJsonObject>
#include <QString>

namespace xianyue::service {

class FieldErrors;

// A text member of a request body for a hand-written endpoint. Absent or null reads as
// empty text; any other non-text value adds "{label}：格式不正确" under `key`.
QString textField(const QJsonObject& body, const QString& key, const QString& label,
                  FieldErrors& errors);

// Adds "{label}：不能为空" when `value` is blank and the key has no error yet.
void requireText(const QString& value, const QString& key, const QString& label,
                 FieldErrors& errors);

}  // namespace xianyue::service
