#pragma once

#include "client/core/access/current_user.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace xianyue::core {

class WindowContext;

// The current user of the service's user object: name and role fall-backs, the role's display
// label from the role catalogue, and the code lists (own, else the role data's).
CurrentUser currentUserFromService(const QJsonObject& serviceUser);

// The session record persisted in the shared local storage.
struct PersistedSession {
    QString token;
    std::optional<CurrentUser> user;  // present when the record carried a user object
};

// Reads the persisted record; a record that cannot be used gives nothing and, when
// `dropUnusable` is set, is deleted.
std::optional<PersistedSession> readPersistedSession(class LocalStorage& storage,
                                                     bool dropUnusable = true);

// The session store `session` of one window: who is logged in, with which role and codes, and
// the remembered login of the login view.
class SessionStore : public QObject {
    Q_OBJECT

public:
    explicit SessionStore(WindowContext& context);
    ~SessionStore() override;

    bool remembered() const { return remembered_; }
    const QString& rememberedAccount() const { return rememberedAccount_; }
    const QString& rememberedPassword() const { return rememberedPassword_; }
    bool authenticated() const { return authenticated_; }
    const CurrentUser& user() const { return user_; }
    // The workbench this user lands on.
    QString homeRoute() const;

    // Never fails: a failure unticks `remembered` and empties both texts.
    QCoro::Task<void> restoreRememberedCredentials();
    QCoro::Task<void> setRemembered(bool remembered);
    // Throws ApiRequestError with the message to show.
    QCoro::Task<void> login(QString account, QString password);
    QCoro::Task<bool> restoreSession();
    // Takes the session of the persisted record without asking the service: the token, and the
    // user when the record has one (then authenticated). False when there is no usable record.
    // A dialog window does this once, before its view is built, so its first call carries the
    // token.
    bool restoreFromRecord();
    void persistAuthSession();
    // Clears the session whether or not the service call worked; rethrows its failure after.
    QCoro::Task<void> logout();
    void updateCurrentUser(const QJsonObject& serviceUser);
    void clearSession();
    bool refreshRoleAuthorization(const QString& roleId, const QString& roleCode,
                                  const QString& roleName, const QStringList& permissionCodes,
                                  const QStringList& menuCodes);

Q_SIGNALS:
    // Any of the state above changed.
    void changed();

private:
    WindowContext& context_;
    bool remembered_ = true;
    QString rememberedAccount_;
    QString rememberedPassword_;
    bool authenticated_ = false;
    CurrentUser user_;
};

}  // namespace xianyue::core
