/*
 * Holds one window's signed-in user and token, and keeps them in step with the service, the
 * persisted session record and the host's remembered credentials. login clears everything of the
 * previous account, posts the credentials, sets the token, then loads users/current.
 * updateCurrentUser rebuilds the user, persists the record and emits changed. restoreSession
 * reuses a stored token and confirms it with the service, clearing the session if that fails. Each
 * coroutine holds a QPointer to the store and stops after an await if the store was destroyed.
 */
#include "client/core/session/session_store.h"

#include "client/core/access/roles.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/request_verbs.h"
#include "client/core/session/session_record.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"

#include <QDebug>
#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace xianyue::core {

namespace {

const QString kLoadCredentials = u"load_remembered_login_credentials"_s;
const QString kSaveCredentials = u"save_remembered_login_credentials"_s;
const QString kClearCredentials = u"clear_remembered_login_credentials"_s;

QString textOf(const QJsonObject& object, QStringView key) {
    return json::toText(object.value(key)).value_or(QString());
}

// A code list of the user object itself, else of its role data; a present list wins even when
// it is empty.
QStringList codeList(const QJsonObject& user, QStringView key) {
    // Presence decides: a user object without "menus" takes role_data.menus, and a missing
    // role_data gives an empty list.
    if (json::firstPresent(user, {key})) {
        return json::toTextList(user.value(key));
    }
    return json::toTextList(json::toObject(user.value(u"role_data")).value(key));
}

// Clearing a session does not wait for the dialog windows to go, and a window that cannot be
// destroyed must not stop it.
QCoro::Task<void> destroyDialogWindowsQuietly(QPointer<WindowContext> context) {
    if (!context) {
        co_return;
    }
    try {
        co_await destroyDialogWindows(*context);
    } catch (...) {
        qWarning().noquote() << u"关闭桌面弹窗失败"_s;
    }
}

// The remembered-credential commands of the host; their failures never block a login.
QCoro::Task<bool> invokeQuietly(QPointer<WindowContext> context, QString command,
                                QJsonObject args = {}) {
    // A closed window gives false, the same as a failed command.
    if (!context) {
        co_return false;
    }
    try {
        co_await context->invokeCommand(command, args);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

}  // namespace

// The service's "role" key gives role_code. The display label comes from roleDisplayLabel, with
// role_name (else role) as fallback. store is always the fixed current-store text.
CurrentUser currentUserFromService(const QJsonObject& serviceUser) {
    CurrentUser user;
    user.user_id = textOf(serviceUser, u"user_id");
    user.name = json::firstText(serviceUser, {u"real_name", u"employee_name", u"username"});
    user.role_code = textOf(serviceUser, u"role");
    user.role =
        roleDisplayLabel(user.role_code, json::firstText(serviceUser, {u"role_name", u"role"}));
    user.role_id = textOf(serviceUser, u"role_id");
    user.is_root = json::isSet(serviceUser.value(u"is_root"));
    user.store = u"当前门店"_s;
    user.phone = textOf(serviceUser, u"phone");
    user.avatar = textOf(serviceUser, u"avatar");
    user.permission_codes = codeList(serviceUser, u"permissions");
    user.menu_codes = codeList(serviceUser, u"menus");
    return user;
}

SessionStore::SessionStore(WindowContext& context) : context_(context) {}

SessionStore::~SessionStore() = default;

QString SessionStore::homeRoute() const {
    return core::homeRoute(user_);
}

QCoro::Task<void> SessionStore::restoreRememberedCredentials() {
    const QPointer<SessionStore> self(this);
    QJsonValue stored;
    bool loaded = false;
    try {
        auto awaited = co_await context_.invokeCommand(kLoadCredentials);
        stored = std::move(awaited);
        loaded = true;
    } catch (...) {
        loaded = false;
    }
    if (!self) {
        co_return;
    }
    const QJsonObject credentials = stored.toObject();
    // remembered_ reflects whether the load command succeeded, not whether any credentials came
    // back.
    remembered_ = loaded;
    rememberedAccount_ = loaded ? credentials.value(u"username").toString() : QString();
    rememberedPassword_ = loaded ? credentials.value(u"password").toString() : QString();
    Q_EMIT changed();
}

// The state and changed() come first, so the form updates before the host command ends. Turning
// remembering on stores nothing until the next login.
QCoro::Task<void> SessionStore::setRemembered(bool remembered) {
    remembered_ = remembered;
    if (!remembered) {
        rememberedAccount_.clear();
        rememberedPassword_.clear();
    }
    Q_EMIT changed();
    if (!remembered) {
        co_await invokeQuietly(QPointer<WindowContext>(&context_), kClearCredentials);
    }
}

QCoro::Task<void> SessionStore::login(QString account, QString password) {
    const QPointer<SessionStore> self(this);
    const QPointer<WindowContext> context(&context_);

    // Nothing of the previous account may survive: its windows, its cached records, its token.
    clearSession();
    try {
        co_await destroyDialogWindows(context_);
    } catch (...) {
        qWarning().noquote() << u"关闭桌面弹窗失败"_s;
    }
    if (!self) {
        co_return;
    }
    // The stores settle before the new account's requests start. The store may be destroyed during
    // any of these awaits, hence a check after each.
    co_await context_.stores().waitThenResetAll();
    if (!self) {
        co_return;
    }

    const QJsonObject body{{u"username"_s, account},
                           {u"password"_s, password},
                           {u"client_type"_s, u"enterprise_desktop"_s}};
    const QJsonValue answer =
        co_await context_.api().json(u"users/login"_s, postRequest(jsonBody(body)));
    if (!self) {
        co_return;
    }
    const QJsonObject session = answer.toObject();
    const QString token = json::toText(session.value(u"token")).value_or(QString()).trimmed();
    // Both a token and a user object are required; if either is missing, ApiRequestError is thrown
    // before the token is set.
    if (token.isEmpty() || !session.value(u"user").isObject()) {
        throw ApiRequestError(u"登录响应缺少会话信息"_s, 0);
    }
    context_.api().setToken(token);

    // The failure is held until after the catch so that the session can be cleared before
    // rethrowing. This leaves no token without a user.
    std::exception_ptr failure;
    try {
        const QJsonValue current = co_await context_.api().json(u"users/current"_s);
        if (self) {
            updateCurrentUser(current.toObject());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        clearSession();
        std::rethrow_exception(failure);
    }

    // Credentials are saved only after a full login. If the save command fails, both fields are
    // emptied while remembered_ stays set.
    if (remembered_) {
        const QJsonObject credentials{{u"username"_s, account}, {u"password"_s, password}};
        const bool saved = co_await invokeQuietly(context, kSaveCredentials, credentials);
        if (!self) {
            co_return;
        }
        rememberedAccount_ = saved ? account : QString();
        rememberedPassword_ = saved ? password : QString();
    } else {
        co_await invokeQuietly(context, kClearCredentials);
        if (!self) {
            co_return;
        }
        rememberedAccount_.clear();
        rememberedPassword_.clear();
    }
    Q_EMIT changed();
}

QCoro::Task<bool> SessionStore::restoreSession() {
    const QPointer<SessionStore> self(this);
    // Already signed in with a token: there is nothing to restore, and no request is made.
    if (authenticated_ && !context_.api().token().isEmpty()) {
        co_return true;
    }
    // Without a usable record, clearSession also removes any leftover token and resets the stores.
    if (!restoreFromRecord()) {
        clearSession();
        co_return false;
    }

    bool restored = false;
    try {
        const QJsonValue current = co_await context_.api().json(u"users/current"_s);
        if (self) {
            updateCurrentUser(current.toObject());
            restored = true;
        }
    } catch (...) {
        restored = false;
    }
    if (!self) {
        co_return false;
    }
    // Any failure of users/current, such as a rejected token, clears the session and its record.
    if (!restored) {
        clearSession();
    }
    co_return restored;
}

bool SessionStore::restoreFromRecord() {
    const std::optional<PersistedSession> record =
        readPersistedSession(context_.storage(), context_.keepsSessionRecord());
    if (!record || record->token.isEmpty()) {
        return false;
    }
    context_.api().setToken(record->token);
    // The stored user lets the shell draw at once; the service's answer corrects it.
    if (record->user && !record->user->user_id.isEmpty()) {
        user_ = *record->user;
        authenticated_ = true;
        Q_EMIT changed();
    }
    return true;
}

void SessionStore::persistAuthSession() {
    if (!context_.keepsSessionRecord()) {
        return;
    }
    const QString token = context_.api().token();
    // Only a complete session is written; anything less deletes the record, so a restart cannot
    // restore a partial session.
    if (!token.isEmpty() && authenticated_ && !user_.user_id.isEmpty()) {
        writePersistedSession(context_.storage(), token, user_);
    } else {
        deletePersistedSession(context_.storage());
    }
}

QCoro::Task<void> SessionStore::logout() {
    const QPointer<SessionStore> self(this);
    std::exception_ptr failure;
    try {
        co_await context_.api().json(u"users/logout"_s, postRequest());
    } catch (...) {
        failure = std::current_exception();
    }
    // The session is cleared whether or not the logout request succeeded; the request's error is
    // rethrown afterwards.
    if (self) {
        clearSession();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void SessionStore::updateCurrentUser(const QJsonObject& serviceUser) {
    user_ = currentUserFromService(serviceUser);
    authenticated_ = true;
    persistAuthSession();
    Q_EMIT changed();
}

void SessionStore::clearSession() {
    context_.api().clearToken();
    if (context_.keepsSessionRecord()) {
        deletePersistedSession(context_.storage());
    }
    context_.stores().resetAll();
    destroyDialogWindowsQuietly(QPointer<WindowContext>(&context_));
    authenticated_ = false;
    user_ = CurrentUser{};
    Q_EMIT changed();
}

bool SessionStore::refreshRoleAuthorization(const QString& roleId, const QString& roleCode,
                                            const QString& roleName,
                                            const QStringList& permissionCodes,
                                            const QStringList& menuCodes) {
    // Applies only when the changed role is the user's own role; otherwise nothing changes and the
    // result is false.
    if (roleId != user_.role_id) {
        return false;
    }
    user_.role_code = roleCode;
    // A blank role name falls back to the code; a name " " with code "manager" gives
    // roleDisplayLabel("manager", "manager").
    const QString fallbackName = roleName.trimmed().isEmpty() ? roleCode : roleName;
    user_.role = roleDisplayLabel(roleCode, fallbackName);
    user_.permission_codes = permissionCodes;
    user_.menu_codes = menuCodes;
    persistAuthSession();
    Q_EMIT changed();
    return true;
}

}  // namespace xianyue::core
