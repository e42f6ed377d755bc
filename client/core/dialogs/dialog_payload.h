#pragma once

// The text form of a dialog window's payload, as it travels in a window address
// ("/#/desktop-dialog/{kind}?payload={text}"): JSON text, as UTF-8, in standard base64, then
// URL-component encoded. Inside this program the payload is handed over in memory; the text form
// serves addresses that come from outside (links, snapshots, tools).

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace xianyue::core {

QString encodeDialogPayload(const QJsonValue& payload);

// The payload, or nothing when the text is empty or cannot be decoded at any step.
std::optional<QJsonValue> decodeDialogPayload(QStringView text);

}  // namespace xianyue::core
