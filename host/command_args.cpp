/*
 * Reads typed members out of a command's JSON argument object and turns every absence or type
 * mismatch into a CommandError. The error text names the command, the key and the reason. The
 * required reader treats a missing key like an undefined value, and the optional readers also
 * accept null and return nullopt. Every message is built through decodingMessage, so nested checks
 * made elsewhere can produce the same wording.
 */
#include "host/command_args.h"

#include "host/command_error.h"

#include <QJsonValue>

#include <cmath>

namespace host::args {

namespace {

// Names the JSON type for the user-facing message; Undefined leaves the switch and gets the
// generic empty-value text after it.
QString typeName(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null: return QStringLiteral("null");
        case QJsonValue::Bool: return QStringLiteral("布尔值");
        case QJsonValue::Double: return QStringLiteral("数字");
        case QJsonValue::String: return QStringLiteral("文本");
        case QJsonValue::Array: return QStringLiteral("数组");
        case QJsonValue::Object: return QStringLiteral("对象");
        case QJsonValue::Undefined: break;
    }
    return QStringLiteral("空值");
}

[[noreturn]] void fail(const QString& command, const QString& key, const QString& reason) {
    throw CommandError{decodingMessage(command, key, reason)};
}

[[noreturn]] void wrongType(const QString& command, const QString& key, const QString& expected,
                            const QJsonValue& got) {
    fail(command, key, QStringLiteral("应为%1，实际为%2").arg(expected, typeName(got)));
}

}  // namespace

QString decodingMessage(const QString& command, const QString& key, const QString& reason) {
    return QStringLiteral("命令 %1 的参数 %2 无效：%3").arg(command, key, reason);
}

QString requireString(const QJsonObject& args, const QString& command, const QString& key) {
    const auto it = args.constFind(key);
    // Null is not treated as missing here: it goes on to the type check and is reported as a wrong
    // type named null.
    if (it == args.constEnd() || it->isUndefined()) {
        fail(command, key, QStringLiteral("缺少该参数"));
    }
    if (!it->isString()) {
        wrongType(command, key, QStringLiteral("文本"), *it);
    }
    return it->toString();
}

std::optional<QJsonObject> optionalObject(const QJsonObject& args, const QString& command,
                                          const QString& key) {
    const auto it = args.constFind(key);
    if (it == args.constEnd() || it->isNull() || it->isUndefined()) {
        return std::nullopt;
    }
    if (!it->isObject()) {
        wrongType(command, key, QStringLiteral("对象"), *it);
    }
    return it->toObject();
}

std::optional<int> optionalByte(const QJsonObject& object, const QString& command,
                                const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined()) {
        return std::nullopt;
    }
    if (!it->isDouble()) {
        wrongType(command, key, QStringLiteral("0 到 255 的整数"), *it);
    }
    const double number = it->toDouble();
    // Rejects fractions, e.g. 2.5 floors to 2 and differs; NaN also fails because it never equals
    // itself.
    if (std::floor(number) != number) {
        fail(command, key, QStringLiteral("应为整数，实际为 %1").arg(number));
    }
    // Inclusive at both ends: 0 and 255 pass, -1 and 256 fail. Infinity passes the whole-number
    // test and is stopped here.
    if (number < 0 || number > 255) {
        fail(command, key, QStringLiteral("%1 超出 0 到 255 的范围").arg(number));
    }
    // The cast is exact because the value is now a whole number from 0 to 255.
    return static_cast<int>(number);
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& command,
                                      const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined()) {
        return std::nullopt;
    }
    if (!it->isString()) {
        wrongType(command, key, QStringLiteral("文本"), *it);
    }
    return it->toString();
}

std::optional<bool> optionalBool(const QJsonObject& object, const QString& command,
                                 const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined()) {
        return std::nullopt;
    }
    if (!it->isBool()) {
        wrongType(command, key, QStringLiteral("布尔值"), *it);
    }
    return it->toBool();
}

}  // namespace host::args
