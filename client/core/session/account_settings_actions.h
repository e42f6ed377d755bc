#pragma once

// What saving account settings does against the service, shared by the in-window form and by
// the main window when it answers a dialog window. The session store follows every answer.

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace xianyue::core {

class WindowContext;

// A chosen avatar picture, read into memory.
struct AvatarFile {
    QString fileName;
    QByteArray content;
    QString mimeType;
};

// Uploads the avatar first when one is given, then saves the trimmed name. Returns the service
// user object of the last answer. Throws ApiRequestError.
QCoro::Task<QJsonObject> saveAccountProfile(QPointer<WindowContext> context, QString realName,
                                            std::optional<AvatarFile> avatar);

// Throws ApiRequestError.
QCoro::Task<void> changeAccountPassword(QPointer<WindowContext> context, QString oldPassword,
                                        QString newPassword);

}  // namespace xianyue::core
