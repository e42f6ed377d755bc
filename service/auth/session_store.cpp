/*
 * Stores bearer sessions in the sessions table under the digest of each token, never the token
 * itself. Every lookup, close and closeOthers call hashes the incoming token the same way, so only
 * the plain token handed out by open can find its row.
 */
#include "service/auth/session_store.h"

#include "service/auth/password_hasher.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service {

QString SessionStore::open(const QString& userId, const QString& clientType,
                           const QDateTime& now) const {
    const QString token = newSessionToken();
    // created_at is stored as timestamp text, while expires_at is epoch seconds so it can be
    // compared numerically.
    m_db.run(
        u"INSERT INTO sessions (token_digest, user_id, client_type, created_at, expires_at) "
        "VALUES (?, ?, ?, ?, ?)"_s,
        {tokenDigest(token), userId, clientType, timestampText(now),
         expiryOf(now).toSecsSinceEpoch()});
    return token;
}

std::optional<QString> SessionStore::userOf(const QString& token, const QDateTime& now) const {
    // An empty token returns early without touching the database.
    if (token.isEmpty()) {
        return std::nullopt;
    }
    const qint64 nowSecs = now.toSecsSinceEpoch();
    // Every lookup first removes all expired sessions, not just this token's.
    m_db.run(u"DELETE FROM sessions WHERE expires_at <= ?"_s, {nowSecs});
    QSqlQuery row =
        m_db.run(u"SELECT user_id FROM sessions WHERE token_digest = ? AND expires_at > ?"_s,
                 {tokenDigest(token), nowSecs});
    if (!row.next()) {
        return std::nullopt;
    }
    return row.value(0).toString();
}

void SessionStore::close(const QString& token) const {
    m_db.run(u"DELETE FROM sessions WHERE token_digest = ?"_s, {tokenDigest(token)});
}

void SessionStore::closeOthers(const QString& userId, const QString& keptToken) const {
    // The `<>` test spares only the row of the kept token; every other session of the user is
    // deleted.
    m_db.run(u"DELETE FROM sessions WHERE user_id = ? AND token_digest <> ?"_s,
             {userId, tokenDigest(keptToken)});
}

}  // namespace xianyue::service
