#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace xianyue::modules {

// How a list page finds a record that another window names by id. Lists page on the service,
// so the record is often on no page on screen: it is then read by id.
struct RecordLookup {
    // The record when it is on the page on screen.
    std::function<std::optional<QJsonObject>(const QString& id)> onPage;
    // Reads the record from the service (a free or member function; throws ApiRequestError).
    std::function<QCoro::Task<QJsonObject>(QString id)> fetch;
};

// The record, from the page or else from the service; nothing when the service says it is gone
// (404). Other failures throw ApiRequestError.
QCoro::Task<std::optional<QJsonObject>> findRecord(RecordLookup lookup, QString id);

// What a window hears when its record is gone.
inline QString recordGoneText() {
    return QStringLiteral("原始记录已不存在，请关闭后重新打开页面");
}

}  // namespace xianyue::modules
