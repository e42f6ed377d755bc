#pragma once

#include "service/auth/login_throttle.h"
#include "service/http/api_request.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace xianyue::service {

class PasswordHasher;
class RecordStore;
class SessionStore;
class UserStore;

struct LoginResult {
    QString token;
    QDateTime expiresAt;
    QJsonObject user;
};

// Sign-in, token checks and the signed-in user's own account.
class AuthService {
public:
    using Clock = std::function<QDateTime()>;

    AuthService(const RecordStore& records, const UserStore& users, const SessionStore& sessions,
                const PasswordHasher& hasher, Clock clock = {});

    // Fails with 401 for a wrong account or password, 429 while the account is throttled and
    // 403 for a disabled account.
    LoginResult login(const QString& account, const QString& password, const QString& clientType);
    std::optional<Caller> authenticate(const QString& token) const;
    void logout(const QString& token) const;

    QJsonObject currentUser(const Caller& caller) const;
    QJsonObject rename(const Caller& caller, const QString& realName) const;
    QJsonObject setAvatar(const Caller& caller, const QString& avatarUrl) const;
    // Checks the old password (422 when wrong) and the rules for the new one (422); the
    // caller's other sessions end, the one in use stays.
    void changePassword(const Caller& caller, const QString& currentToken,
                        const QString& oldPassword, const QString& newPassword) const;

private:
    QDateTime now() const { return m_clock(); }

    const RecordStore& m_records;
    const UserStore& m_users;
    const SessionStore& m_sessions;
    const PasswordHasher& m_hasher;
    Clock m_clock;
    LoginThrottle m_throttle;
    QString m_decoyHash;
};

// The rule for new passwords: 8 to 72 characters with an upper-case letter, a lower-case
// letter and a digit. Returns the message for the first rule broken, or empty text.
QString passwordRuleViolation(const QString& password);

}  // namespace xianyue::service
