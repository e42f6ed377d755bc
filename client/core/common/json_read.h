#pragma once

// Small readers for records that arrive from the service in more than one shape: a member under
// one of several names, a number written as text, a flag written as 1 or "true", a list or object
// sent as a JSON text. Every record normaliser reads through these so the rules live in one place.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace xianyue::core::json {

// The first member among `keys` that exists and is not null (the `a ?? b` reading).
std::optional<QJsonValue> firstPresent(const QJsonObject& object,
                                       std::initializer_list<QStringView> keys);

// The value as text: strings as they are, numbers in their shortest form, booleans as
// "true"/"false"; nothing for null, missing, arrays and objects.
std::optional<QString> toText(const QJsonValue& value);

// The first member among `keys` whose text, trimmed, is not empty (the `a || b` reading),
// returned trimmed; `fallback` when none has one.
QString firstText(const QJsonObject& object, std::initializer_list<QStringView> keys,
                  const QString& fallback = {});

// A number given as a JSON number or as a numeric text; nothing when missing, empty, not a
// number or not finite.
std::optional<double> toNumber(const QJsonValue& value);
std::optional<double> firstNumber(const QJsonObject& object,
                                  std::initializer_list<QStringView> keys);

// Like toNumber, but only whole values (3, 3.0, "3") count.
std::optional<qint64> toInteger(const QJsonValue& value);

// A flag given as true, 1, "1" or "true" (any case, trimmed) is set; false, 0, "0", "false"
// and everything else is not. Nothing when missing or null.
std::optional<bool> toFlag(const QJsonValue& value);
inline bool isSet(const QJsonValue& value) {
    return toFlag(value).value_or(false);
}

// A list or object given directly or as a JSON text; empty for anything else.
QJsonArray toArray(const QJsonValue& value);
QJsonObject toObject(const QJsonValue& value);

// A list of texts (ids, codes): the array's items (or a JSON text of one) converted with toText,
// trimmed, empty ones dropped.
QStringList toTextList(const QJsonValue& value);

}  // namespace xianyue::core::json
