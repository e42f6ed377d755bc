/*
 * HTTP handlers for sign-in and for the signed-in user's own account, and the function that
 * registers them on the router. Each handler reads its body, gathers every field problem into a
 * FieldErrors, and throws them together before any service call. Only then does it call
 * AuthService or the file store, and it wraps the result in an ApiResponse. Errors raised inside
 * the service, such as 401, 403 or 429, pass through unchanged.
 */
#include "service/auth/auth_routes.h"

#include "service/auth/auth_service.h"
#include "service/files/file_store.h"
#include "service/http/api_error.h"
#include "service/http/body_fields.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/clock.h"

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// 5 * 1024 * 1024 = 5,242,880 bytes; the check is a strict greater-than, so a file of exactly this
// size is accepted.
constexpr qsizetype kMaxAvatarBytes = 5 * 1024 * 1024;
constexpr qsizetype kMaxRealNameLength = 100;

// Compared after trimming, so " enterprise_desktop " is accepted and any other value is refused.
const QStringList kClientTypes = {u"enterprise_desktop"_s};
const QStringList kAvatarTypes = {u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s};

ApiResponse login(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    FieldErrors errors;
    // The account name is trimmed but the password is not, so spaces inside or around a password
    // stay part of it.
    const QString account = textField(body, u"username"_s, u"用户名"_s, errors).trimmed();
    const QString password = textField(body, u"password"_s, u"密码"_s, errors);
    const QString clientType = textField(body, u"client_type"_s, u"客户端类型"_s, errors).trimmed();
    requireText(account, u"username"_s, u"用户名"_s, errors);
    // The contains check keeps a field that textField has already flagged from getting a second
    // message.
    if (password.isEmpty() && !errors.contains(u"password"_s)) {
        errors.add(u"password"_s, u"密码：不能为空"_s);
    }
    requireText(clientType, u"client_type"_s, u"客户端类型"_s, errors);
    // The support check runs only on non-empty text, so a missing client type reports just the
    // requireText message.
    if (!clientType.isEmpty() && !kClientTypes.contains(clientType)) {
        errors.add(u"client_type"_s, u"客户端类型：不支持该客户端"_s);
    }
    // All messages are collected before this throw, so one response lists every bad field.
    errors.throwIfAny();

    // Throttling, wrong credentials and disabled accounts all surface here as ApiErrors thrown by
    // AuthService.
    const LoginResult result = ctx.auth().login(account, password, clientType);
    return ApiResponse::ok(QJsonObject{{u"token"_s, result.token},
                                       {u"token_type"_s, u"Bearer"_s},
                                       {u"expires_at"_s, timestampText(result.expiresAt)},
                                       {u"user"_s, result.user}});
}

ApiResponse current(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(ctx.auth().currentUser(request.signedIn()));
}

ApiResponse logout(ServiceContext& ctx, const ApiRequest& request) {
    ctx.auth().logout(request.bearerToken());
    return ApiResponse::noContent();
}

ApiResponse updateProfile(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    FieldErrors errors;
    const QString realName = textField(body, u"real_name"_s, u"姓名"_s, errors).trimmed();
    requireText(realName, u"real_name"_s, u"姓名"_s, errors);
    // size() counts UTF-16 code units, so a name of 100 such units passes and one of 101 fails.
    if (realName.size() > kMaxRealNameLength) {
        errors.add(u"real_name"_s, u"姓名：不能超过 100 个字符"_s);
    }
    errors.throwIfAny();
    return ApiResponse::ok(ctx.auth().rename(request.signedIn(), realName));
}

ApiResponse uploadAvatar(ServiceContext& ctx, const ApiRequest& request) {
    const MultipartForm form = request.multipart();
    const MultipartPart* file = form.part(u"file"_s);
    // A missing part, a part that is not a file and an empty file all give the same validation
    // error.
    if (!file || !file->isFile() || file->data.isEmpty()) {
        FieldErrors errors;
        errors.add(u"file"_s, u"头像：请选择要上传的图片"_s);
        throw ApiError::validation(errors);
    }
    if (file->data.size() > kMaxAvatarBytes) {
        throw ApiError::payloadTooLarge(u"头像文件不能超过 5MB"_s);
    }
    // The type is judged from the uploaded bytes, passed with an empty second argument, not from
    // the client's file name.
    if (!kAvatarTypes.contains(detectContentType(file->data, {}))) {
        throw ApiError::invalid(u"仅支持 JPG、PNG、WEBP 格式头像"_s);
    }
    const Caller& caller = request.signedIn();
    // The file is stored under the caller's id before the account is updated, and the account
    // keeps only the stored URL.
    const StoredFile stored = ctx.files().save(file->data, file->fileName, caller.userId);
    return ApiResponse::ok(ctx.auth().setAvatar(caller, stored.url()));
}

ApiResponse changePassword(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    FieldErrors errors;
    const QString oldPassword = textField(body, u"old_password"_s, u"原密码"_s, errors);
    const QString newPassword = textField(body, u"new_password"_s, u"新密码"_s, errors);
    if (oldPassword.isEmpty() && !errors.contains(u"old_password"_s)) {
        errors.add(u"old_password"_s, u"原密码：不能为空"_s);
    }
    if (newPassword.isEmpty() && !errors.contains(u"new_password"_s)) {
        errors.add(u"new_password"_s, u"新密码：不能为空"_s);
    }
    errors.throwIfAny();
    // The bearer token in use is passed along so that this session survives while the user's other
    // sessions end.
    ctx.auth().changePassword(request.signedIn(), request.bearerToken(), oldPassword, newPassword);
    // Success answers with a JSON null body rather than no content.
    return ApiResponse::ok(QJsonValue::Null);
}

}  // namespace

void registerAuthRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    // Only login is public; the other routes use the router's default access and reach handlers
    // that call request.signedIn().
    router.add(HttpMethod::Post, u"users/login"_s, bindEndpoint(ctx, login),
               {.access = Access::Public});
    router.add(HttpMethod::Get, u"users/current"_s, bindEndpoint(ctx, current));
    router.add(HttpMethod::Post, u"users/logout"_s, bindEndpoint(ctx, logout));
    router.add(HttpMethod::Put, u"users/profile"_s, bindEndpoint(ctx, updateProfile));
    router.add(HttpMethod::Post, u"users/profile/avatar"_s, bindEndpoint(ctx, uploadAvatar));
    router.add(HttpMethod::Post, u"users/change-password"_s, bindEndpoint(ctx, changePassword));
}

}  // namespace xianyue::service
