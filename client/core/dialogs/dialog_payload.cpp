/*
 * Turns a JSON value into the text form carried in a dialog window's address and back: compact
 * JSON, then base64, then percent encoding, undone in reverse order when decoding. Both directions
 * wrap the value in a one-item array so that strings, numbers and other non-container values can
 * pass through QJsonDocument.
 */
#include "client/core/dialogs/dialog_payload.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {

namespace {

// QJsonDocument holds only objects and arrays; other values travel wrapped in a one-item array.
QByteArray jsonText(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Strips the wrapper's brackets: 5 becomes "[5]" and then "5".
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> parseJsonText(const QByteArray& text) {
    QJsonParseError error;
    // The text is wrapped again, and exactly one item is required, so "1,2" parses as two items
    // and is refused.
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1) {
        return std::nullopt;
    }
    return document.array().first();
}

}  // namespace

QString encodeDialogPayload(const QJsonValue& payload) {
    const QByteArray base64 = jsonText(payload).toBase64();
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(base64)));
}

std::optional<QJsonValue> decodeDialogPayload(QStringView text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QString base64 = QUrl::fromPercentEncoding(text.toLatin1());
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A failed base64 decode and an empty result both give nothing.
    if (!decoded || decoded.decoded.isEmpty()) {
        return std::nullopt;
    }
    return parseJsonText(*decoded);
}

}  // namespace xianyue::core
