#pragma once

// The account settings relay between the account settings window and the main window:
//
//   "quillmere:account-settings:request" to "main":
//       { action: "update-profile", requestID, replyTo, realName, avatar?: {fileName,
//         fileDataBase64, fileType} }  or  { action: "change-password", requestID, replyTo,
//         oldPassword, newPassword }
//   "quillmere:account-settings:result" to `replyTo`:
//       { action, requestID, replyTo, success, message, user? }
//
// The window waits for its answer without a time limit.

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/account_settings_actions.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace xianyue::core::account_settings {

inline constexpr QStringView kRequestTopic = u"account-settings:request";
inline constexpr QStringView kResultTopic = u"account-settings:result";
inline constexpr QStringView kUpdateProfile = u"update-profile";
inline constexpr QStringView kChangePassword = u"change-password";

// The requests the window sends.
RelayRequest profileRequest(const QString& realName, const std::optional<AvatarFile>& avatar);
RelayRequest passwordRequest(const QString& oldPassword, const QString& newPassword);

// The main window's side: the data types each action needs.
bool hasRequestFields(const QJsonObject& request);
// Saves the profile or changes the password for the main window and builds the answer.
QCoro::Task<QJsonObject> handleRequest(RelayCall call);
// The route the application shell answers while it is shown.
RelayRoute relayRoute();

// The name a service user object carries: `real_name`, else `employee_name`, else `username`.
QString serviceUserName(const QJsonObject& serviceUser);

}  // namespace xianyue::core::account_settings
