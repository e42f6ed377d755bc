/*
 * Builds the requests a dialog window sends for account settings, and answers them on the main
 * window's side. On the dialog side, a name with an optional avatar, or a pair of passwords,
 * becomes a RelayRequest whose payload holds the action and its fields; the avatar travels as
 * base64 text. On the main window side, relayRoute installs hasRequestFields as the request check
 * and handleRequest as the handler. handleRequest checks the name and picture again, decodes the
 * avatar and calls the shared save actions. Requests and the route share the same topic and action
 * constants.
 */
#include "client/core/session/account_settings_relay.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/session/account_settings_rules.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace xianyue::core::account_settings {

namespace {

// Settings shared by both requests. idKind only shapes the request ids: "profile" gives the prefix
// "account-settings-profile".
RelayRequest baseRequest(QStringView idKind, QString connectionMessage) {
    RelayRequest request;
    request.requestTopic = kRequestTopic.toString();
    request.resultTopic = kResultTopic.toString();
    request.requestIdPrefix = u"account-settings-"_s + idKind.toString();
    // The main window may need a while for a large picture; the user can always close the window.
    request.timeLimit = std::nullopt;
    request.acceptsResult = hasRelayOutcome;
    request.connectionMessage = std::move(connectionMessage);
    return request;
}

// The picture a dialog window sent. It is checked again here: the main window does not take the
// sender's word for what it uploads.
AvatarFile avatarOf(const QJsonObject& avatar) {
    // AbortOnBase64DecodingErrors makes malformed text fail instead of yielding partial bytes. A
    // missing field reads as empty text and decodes to an empty array, which the next check also
    // rejects.
    const auto content =
        QByteArray::fromBase64Encoding(avatar.value(u"fileDataBase64").toString().toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!content || content.decoded.isEmpty()) {
        throw ApiRequestError(u"头像读取失败"_s, 0);
    }
    // The type is trimmed and lowercased before it is checked, so " Image/PNG " is judged and
    // uploaded as "image/png".
    AvatarFile file{avatar.value(u"fileName").toString().trimmed(), content.decoded,
                    avatar.value(u"fileType").toString().trimmed().toLower()};
    if (const QString problem = avatarProblem(file.mimeType, file.content.size());
        !problem.isEmpty()) {
        throw ApiRequestError(problem, 0);
    }
    // A name that is empty after trimming falls back to "avatar", so the upload always has a file
    // name.
    if (file.fileName.isEmpty()) {
        file.fileName = u"avatar"_s;
    }
    return file;
}

}  // namespace

QString serviceUserName(const QJsonObject& serviceUser) {
    // Uses the same name order as currentUserFromService, so the dialog shows the name the session
    // store would.
    return json::firstText(serviceUser, {u"real_name", u"employee_name", u"username"});
}

RelayRequest profileRequest(const QString& realName, const std::optional<AvatarFile>& avatar) {
    RelayRequest request = baseRequest(u"profile", u"无法提交账号资料，请检查桌面端连接后重试"_s);
    request.payload = {{u"action"_s, kUpdateProfile.toString()}, {u"realName"_s, realName}};
    // Without an avatar the payload has no "avatar" key, and handleRequest then skips the upload.
    if (avatar) {
        request.payload.insert(
            u"avatar"_s,
            QJsonObject{{u"fileName"_s, avatar->fileName},
                        {u"fileDataBase64"_s, QString::fromLatin1(avatar->content.toBase64())},
                        {u"fileType"_s, avatar->mimeType}});
    }
    return request;
}

RelayRequest passwordRequest(const QString& oldPassword, const QString& newPassword) {
    RelayRequest request = baseRequest(u"password", u"无法提交密码修改，请检查桌面端连接后重试"_s);
    request.payload = {{u"action"_s, kChangePassword.toString()},
                       {u"oldPassword"_s, oldPassword},
                       {u"newPassword"_s, newPassword}};
    return request;
}

// Only the two known actions pass, and only when their fields are strings. For example,
// {"action":"change-password","oldPassword":"a"} fails because newPassword is missing. An avatar
// is not checked here.
bool hasRequestFields(const QJsonObject& request) {
    const QString action = request.value(u"action").toString();
    if (action == kUpdateProfile) {
        return request.value(u"realName").isString();
    }
    if (action == kChangePassword) {
        return request.value(u"oldPassword").isString() && request.value(u"newPassword").isString();
    }
    return false;
}

// Any action other than change-password falls into the profile branch. Unknown actions are kept
// out only by the request check that relayRoute installs.
QCoro::Task<QJsonObject> handleRequest(RelayCall call) {
    if (call.action == kChangePassword) {
        co_await changeAccountPassword(call.context, call.payload.value(u"oldPassword").toString(),
                                       call.payload.value(u"newPassword").toString());
        co_return QJsonObject{{u"success"_s, true}, {u"message"_s, u"密码修改成功"_s}};
    }

    // The name is checked again because the payload comes from another window. A blank or
    // over-long name throws ApiRequestError, and nothing reaches the service.
    const QString realName = call.payload.value(u"realName").toString().trimmed();
    if (const QString problem = nameProblem(realName); !problem.isEmpty()) {
        throw ApiRequestError(problem, 0);
    }
    std::optional<AvatarFile> avatar;
    if (const QJsonValue sent = call.payload.value(u"avatar"); sent.isObject()) {
        avatar = avatarOf(sent.toObject());
    }
    // A decoding error or a service error leaves this coroutine before any answer is built.
    const QJsonObject user = co_await saveAccountProfile(call.context, realName, std::move(avatar));
    co_return QJsonObject{
        {u"success"_s, true}, {u"message"_s, u"账号资料已保存"_s}, {u"user"_s, user}};
}

RelayRoute relayRoute() {
    RelayRoute route;
    route.requestTopic = kRequestTopic.toString();
    route.resultTopic = kResultTopic.toString();
    route.actions = {kUpdateProfile.toString(), kChangePassword.toString()};
    route.acceptsRequest = hasRequestFields;
    route.failureMessage = u"账号设置保存失败"_s;
    route.handler = handleRequest;
    return route;
}

}  // namespace xianyue::core::account_settings
