/*
 * Implements sign-in, bearer-token checks and changes to the caller's own account on top of the
 * user, session and record stores. Login passes in order through the throttle, a constant-cost
 * password check, the account status check and session creation. authenticate turns a token back
 * into a Caller with its role grants, and the profile methods write through UserStore. Each
 * profile method then re-reads the account, so callers always receive the stored state. The
 * in-memory throttle and the decoy hash are the only state this class holds itself.
 */
#include "service/auth/auth_service.h"

#include "service/auth/password_hasher.h"
#include "service/auth/session_store.h"
#include "service/auth/user_store.h"
#include "service/auth/user_view.h"
#include "service/http/api_error.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Throws 401 when the account behind a valid session no longer exists.
UserAccount requireAccount(const UserStore& users, const Caller& caller) {
    std::optional<UserAccount> account = users.findById(caller.userId);
    if (!account) {
        throw ApiError::unauthorized();
    }
    return *account;
}

}  // namespace

// Without a clock, UTC now is used. The decoy hash of a random UUID is computed once at
// construction, so an unknown account pays the same verify cost as a real one.
AuthService::AuthService(const RecordStore& records, const UserStore& users,
                         const SessionStore& sessions, const PasswordHasher& hasher, Clock clock)
    : m_records(records),
      m_users(users),
      m_sessions(sessions),
      m_hasher(hasher),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_decoyHash(hasher.hash(QUuid::createUuid().toString())) {}

LoginResult AuthService::login(const QString& account, const QString& password,
                               const QString& clientType) {
    const QDateTime moment = now();
    // The lock is checked before the account lookup, so a locked name costs no hashing at all.
    if (m_throttle.isLocked(account, moment)) {
        throw ApiError::tooManyRequests(u"登录失败次数过多，请 15 分钟后再试"_s);
    }
    const std::optional<UserAccount> user = m_users.findByAccount(account);
    // An unknown account costs the same hash check, so timing does not tell which exist.
    const bool passwordMatches =
        m_hasher.verify(user ? user->passwordHash : m_decoyHash, password) && user.has_value();
    // Unknown accounts and wrong passwords both count as failures, keyed by the text the client
    // typed.
    if (!passwordMatches) {
        m_throttle.recordFailure(account, moment);
        throw ApiError(401, u"用户名或密码错误，请检查后重新输入"_s);
    }
    // Status is checked only after the password matches, so a wrong password on a disabled account
    // still gives 401. A correct one gives 403 and leaves the throttle unreset.
    if (user->status != u"active"_s) {
        throw ApiError::forbidden(u"账号已停用，请联系管理员"_s);
    }
    // The throttle is cleared only on a fully successful sign-in.
    m_throttle.reset(account);
    LoginResult result;
    result.token = m_sessions.open(user->userId, clientType, moment);
    // The expiry comes from the same moment the session was opened with, so it matches the stored
    // expires_at.
    result.expiresAt = m_sessions.expiryOf(moment);
    result.user = userObject(*user, m_records);
    return result;
}

std::optional<Caller> AuthService::authenticate(const QString& token) const {
    // userOf also deletes expired sessions as a side effect.
    const std::optional<QString> userId = m_sessions.userOf(token, now());
    if (!userId) {
        return std::nullopt;
    }
    const std::optional<UserAccount> account = m_users.findById(*userId);
    // A disabled account is refused even when its session is still live.
    if (!account || account->status != u"active"_s) {
        return std::nullopt;
    }
    // An empty roleId skips the lookup, and grantsOf then gives no permissions unless the account
    // is root.
    const std::optional<QJsonObject> role =
        account->roleId.isEmpty() ? std::nullopt
                                  : m_records.find(collection_names::roles(), account->roleId);
    const Grants grants = grantsOf(*account, role);
    Caller caller;
    caller.userId = account->userId;
    caller.roleId = account->roleId;
    caller.roleCode = grants.roleCode;
    caller.isRoot = grants.isRoot;
    caller.permissions = QSet<QString>(grants.permissions.begin(), grants.permissions.end());
    // Only the token's digest is kept on the Caller, matching what the sessions table stores.
    caller.tokenDigest = tokenDigest(token).toLatin1();
    return caller;
}

void AuthService::logout(const QString& token) const {
    m_sessions.close(token);
}

QJsonObject AuthService::currentUser(const Caller& caller) const {
    return userObject(requireAccount(m_users, caller), m_records);
}

// The account is re-read after the update, so the answer reflects stored data. It throws 401 if
// the account has vanished.
QJsonObject AuthService::rename(const Caller& caller, const QString& realName) const {
    m_users.setRealName(caller.userId, realName);
    return currentUser(caller);
}

QJsonObject AuthService::setAvatar(const Caller& caller, const QString& avatarUrl) const {
    m_users.setAvatar(caller.userId, avatarUrl);
    return currentUser(caller);
}

void AuthService::changePassword(const Caller& caller, const QString& currentToken,
                                 const QString& oldPassword, const QString& newPassword) const {
    const UserAccount account = requireAccount(m_users, caller);
    // Not 401: that would read as an expired session and sign the user out.
    if (!m_hasher.verify(account.passwordHash, oldPassword)) {
        throw ApiError::invalid(u"原密码不正确，请重新输入"_s);
    }
    // The new-password rules are checked only after the old password matches.
    const QString violation = passwordRuleViolation(newPassword);
    if (!violation.isEmpty()) {
        throw ApiError::invalid(violation);
    }
    m_users.setPasswordHash(account.userId, m_hasher.hash(newPassword));
    // The hash is replaced first, then every session of the user except the one with currentToken
    // is closed.
    m_sessions.closeOthers(account.userId, currentToken);
}

QString passwordRuleViolation(const QString& password) {
    // Lengths are in UTF-16 code units, and only ASCII letters and digits count: "Abcdefg1"
    // passes, while "abcdefg1" fails for lack of an upper-case letter.
    if (password.size() < 8 || password.size() > 72) {
        return u"新密码长度需为 8 至 72 个字符"_s;
    }
    bool upper = false;
    bool lower = false;
    bool digit = false;
    for (const QChar c : password) {
        upper = upper || (c >= u'A' && c <= u'Z');
        lower = lower || (c >= u'a' && c <= u'z');
        digit = digit || (c >= u'0' && c <= u'9');
    }
    if (!upper || !lower || !digit) {
        return u"新密码需包含大写字母、小写字母和数字"_s;
    }
    return {};
}

}  // namespace xianyue::service
