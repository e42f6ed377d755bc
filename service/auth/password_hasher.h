#pragma once

#include <QString>

namespace xianyue::service {

// Argon2id password hashes in libsodium's self-describing string form.
//
// New hashes use libsodium's minimum cost (opslimit and memlimit MIN). The service is a
// loopback stand-in with invented accounts, and the client's test suites log in hundreds of
// times; the interactive limits cost about 0.2 s a hash here. Verification reads the cost from
// each stored string, so raising the cost later needs no migration.
class PasswordHasher {
public:
    PasswordHasher();  // initialises libsodium; throws std::runtime_error if it cannot

    QString hash(const QString& password) const;
    bool verify(const QString& storedHash, const QString& password) const;
};

// 32 random bytes in base64url without padding: the bearer tokens the service hands out.
QString newSessionToken();
// The digest kept in the database instead of the token, so a copy of the database file does
// not hand out live sessions.
QString tokenDigest(const QString& token);

}  // namespace xianyue::service
