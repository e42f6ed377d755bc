#pragma once

// Turns whatever the service says about a failure (status, message, field errors, validator
// reports, reserved capability codes) into one short Chinese text a view can show as it stands.

#include "client/core/api/api_messages.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::core::error_messages {

// Reserved "CAPABILITY_REQUIRED" / "CAPABILITY_UNAVAILABLE" messages become the texts of the
// feature the path belongs to; any other message comes back trimmed, an empty one as `fallback`.
QString capabilityMessage(const QString& path, const QString& message,
                          const QString& fallback = api_messages::kRequestIncomplete.toString());

// The noun a 404 on `path` is about ("订单", "客户资料", ... or "请求的数据").
QString notFoundSubject(const QString& path);

// The fixed text of an HTTP status; `fallback` for a status without one.
QString statusMessage(const QString& path, int status, const QString& fallback);

// The text of a validator tag ("required" -> "不能为空").
QString validationTagText(const QString& tag);

// One service message in Chinese; empty when nothing useful can be said. `fieldKey` is the field
// the message belongs to, if any.
QString translateMessage(const QString& message, const QString& fieldKey = {});

// Field errors in any of the service's shapes, as "label：text" entries in document order.
QStringList flattenFieldErrors(const QJsonValue& errors, const QString& fieldKey = {});

// The final text of a failure. `status` is nothing when it is unknown.
QString errorMessage(const QString& path, std::optional<double> status,
                     const QString& fallback = {}, const QString& message = {},
                     const QJsonValue& errors = {});

}  // namespace xianyue::core::error_messages
