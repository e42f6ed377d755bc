/*
 * Converts loosely typed JSON members into the text, number, integer, flag, list or object a
 * caller needs, giving nothing or an empty value when a member cannot be read. The first* helpers
 * try several member names in order and stop at the first usable one. toArray and toObject also
 * unpack a string holding JSON text through the shared parseEmbedded step.
 */
#include "client/core/common/json_read.h"

#include <QJsonDocument>

#include <cmath>

namespace xianyue::core::json {

namespace {

// Parses a text member that carries JSON; anything unreadable counts as absent.
QJsonValue parseEmbedded(const QJsonValue& value) {
    // Non-string values pass through untouched; the caller's toArray or toObject then yields empty
    // for anything of the wrong kind.
    if (!value.isString()) {
        return value;
    }
    const QByteArray text = value.toString().trimmed().toUtf8();
    if (text.isEmpty()) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        return {};
    }
    // If the text holds an array but an object was asked for, or the reverse, the caller's
    // conversion gives an empty container.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

}  // namespace

std::optional<QJsonValue> firstPresent(const QJsonObject& object,
                                       std::initializer_list<QStringView> keys) {
    for (const QStringView key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isUndefined() && !value.isNull()) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> toText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            // Going through QVariant prints the shortest form, so 3.0 becomes "3".
            return QJsonValue(value).toVariant().toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return std::nullopt;
    }
}

QString firstText(const QJsonObject& object, std::initializer_list<QStringView> keys,
                  const QString& fallback) {
    for (const QStringView key : keys) {
        // A blank member counts as absent, so a later key can supply the text: {"name":"
        // ","title":"A"} with keys name, title gives "A".
        const QString text = toText(object.value(key)).value_or(QString()).trimmed();
        if (!text.isEmpty()) {
            return text;
        }
    }
    return fallback;
}

std::optional<double> toNumber(const QJsonValue& value) {
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // An empty or non-numeric text fails the conversion and gives nothing.
        number = text.toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // Non-finite results are refused, so callers only see finite numbers.
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> firstNumber(const QJsonObject& object,
                                  std::initializer_list<QStringView> keys) {
    for (const QStringView key : keys) {
        if (const auto number = toNumber(object.value(key))) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<qint64> toInteger(const QJsonValue& value) {
    const auto number = toNumber(value);
    // Beyond 2^53 a double no longer holds every whole number; such values are not ours.
    constexpr double kLargestExact = 9007199254740992.0;
    // 3.0 and "3" pass; 3.5 fails the trunc test, and magnitudes above 2^53 (9007199254740992)
    // fail the range test.
    if (!number || std::trunc(*number) != *number || std::fabs(*number) > kLargestExact) {
        return std::nullopt;
    }
    return static_cast<qint64>(*number);
}

std::optional<bool> toFlag(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double:
            // Only exactly 1 is set; 2 or 0.5 is a present but unset flag, unlike null, which
            // gives nothing.
            return value.toDouble() == 1.0;
        case QJsonValue::String: {
            const QString text = value.toString().trimmed();
            return text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0;
        }
        case QJsonValue::Array:
        // Containers count as present but unset rather than missing.
        case QJsonValue::Object:
            return false;
        default:
            return std::nullopt;
    }
}

QJsonArray toArray(const QJsonValue& value) {
    return parseEmbedded(value).toArray();
}

QJsonObject toObject(const QJsonValue& value) {
    return parseEmbedded(value).toObject();
}

QStringList toTextList(const QJsonValue& value) {
    QStringList texts;
    for (const QJsonValue item : toArray(value)) {
        const QString text = toText(item).value_or(QString()).trimmed();
        if (!text.isEmpty()) {
            texts.append(text);
        }
    }
    return texts;
}

}  // namespace xianyue::core::json
