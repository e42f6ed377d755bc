/*
 * Wraps libsodium for password hashing, session-token generation and token digests. The
 * constructor must succeed before hash or verify are used, because it runs sodium_init.
 */
#include "service/auth/password_hasher.h"

#include <sodium.h>

#include <QByteArray>

#include <stdexcept>

namespace xianyue::service {

PasswordHasher::PasswordHasher() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

QString PasswordHasher::hash(const QString& password) const {
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str writes a NUL-terminated ASCII string that carries its own algorithm and
    // cost parameters; a nonzero return means it failed.
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    // The encoded hash is ASCII, so Latin-1 conversion keeps it exact.
    return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString& storedHash, const QString& password) const {
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    // Empty strings, and any too long to fit in crypto_pwhash_STRBYTES with a terminator, are
    // refused before libsodium reads them.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QString newSessionToken() {
    // 32 random bytes encode to 43 base64url characters once padding is omitted.
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString tokenDigest(const QString& token) {
    const QByteArray utf8 = token.toUtf8();
    unsigned char digest[crypto_generichash_BYTES];
    // An unkeyed generichash (BLAKE2b) of crypto_generichash_BYTES bytes, rendered as lower-case
    // hex.
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(utf8.constData()),
                       quint64(utf8.size()), nullptr, 0);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

}  // namespace xianyue::service
