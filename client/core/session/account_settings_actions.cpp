#include "client/core/session/account_settings_actions.h"

#include "client/core/api/api_error.h"
#include "client/core/api/api_messages.h"
#include "client/core/session/request_verbs.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

using namespace Qt::StringLiterals;

namespace xianyue::core {

namespace {

// Built outside the coroutine body: FormFile's defaults are QStringLiterals.
MultipartForm avatarUpload(const AvatarFile& avatar) {
    FormFile file;
    file.fileName = avatar.fileName;
    file.content = avatar.content;
    file.contentType = avatar.mimeType;
    return MultipartForm::upload(std::move(file));
}

// The window went away while its request ran: there is nobody left to apply the answer to.
WindowContext& stillOpen(const QPointer<WindowContext>& context) {
    if (!context) {
        throw ApiRequestError(api_messages::kSessionChanged.toString(), 0);
    }
    return *context;
}

}  // namespace

QCoro::Task<QJsonObject> saveAccountProfile(QPointer<WindowContext> context, QString realName,
                                            std::optional<AvatarFile> avatar) {
    if (avatar) {
        const QJsonValue uploaded = co_await stillOpen(context).api().json(
            u"users/profile/avatar"_s, postRequest(avatarUpload(*avatar)));
        stillOpen(context).store<SessionStore>().updateCurrentUser(uploaded.toObject());
    }
    // Bodies are built before the co_await: GCC 12 cannot keep an initializer list across it.
    const QJsonObject profile{{u"real_name"_s, realName.trimmed()}};
    const QJsonValue saved =
        co_await stillOpen(context).api().json(u"users/profile"_s, putRequest(jsonBody(profile)));
    const QJsonObject user = saved.toObject();
    stillOpen(context).store<SessionStore>().updateCurrentUser(user);
    co_return user;
}

QCoro::Task<void> changeAccountPassword(QPointer<WindowContext> context, QString oldPassword,
                                        QString newPassword) {
    const QJsonObject passwords{{u"old_password"_s, oldPassword}, {u"new_password"_s, newPassword}};
    co_await stillOpen(context).api().json(u"users/change-password"_s,
                                           postRequest(jsonBody(passwords)));
}

}  // namespace xianyue::core
