#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace xianyue::service {

class Database;

// Bearer sessions. Only a digest of each token is stored.
class SessionStore {
public:
    SessionStore(const Database& database, std::chrono::seconds lifetime)
        : m_db(database), m_lifetime(lifetime) {}

    // Opens a session and returns its token.
    QString open(const QString& userId, const QString& clientType, const QDateTime& now) const;
    // The user of a live session; expired sessions are removed on the way.
    std::optional<QString> userOf(const QString& token, const QDateTime& now) const;
    void close(const QString& token) const;
    // Ends every other session of the user, e.g. after a password change.
    void closeOthers(const QString& userId, const QString& keptToken) const;
    QDateTime expiryOf(const QDateTime& openedAt) const {
        return openedAt.addSecs(m_lifetime.count());
    }

private:
    const Database& m_db;
    std::chrono::seconds m_lifetime;
};

}  // namespace xianyue::service
