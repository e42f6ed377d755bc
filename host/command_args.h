#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Decoding of command arguments. A failure here is reported by the bridge in its own words,
// naming the command and the key, and the command body never runs.
namespace host::args {

// A required text member.
QString requireString(const QJsonObject& args, const QString& command, const QString& key);

// An object member that may be absent or null (both give nullopt).
std::optional<QJsonObject> optionalObject(const QJsonObject& args, const QString& command,
                                          const QString& key);

// An optional whole number from 0 to 255.
std::optional<int> optionalByte(const QJsonObject& object, const QString& command,
                                const QString& key);

// An optional text or boolean member.
std::optional<QString> optionalString(const QJsonObject& object, const QString& command,
                                      const QString& key);
std::optional<bool> optionalBool(const QJsonObject& object, const QString& command,
                                 const QString& key);

// The bridge's decoding message, e.g. for checks a command makes on a nested member.
QString decodingMessage(const QString& command, const QString& key, const QString& reason);

}  // namespace host::args
