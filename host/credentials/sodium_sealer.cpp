/*
 * Seals the remembered login with libsodium's secretbox under a random key kept in a separate
 * file, and creates that key on the first seal. The sealed layout is the nonce followed by
 * secretbox's MAC and ciphertext, so unseal reads the nonce from the front and opens the rest.
 * Keys exist only in SecretKey objects, which wipe themselves when they go out of scope. Failures
 * throw the same CommandError texts the sealer interface declares.
 */
#include "host/credentials/sodium_sealer.h"

#include "host/command_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

#include <array>
#include <optional>

namespace host {

namespace {

// The key, wiped from memory when it goes out of scope.
class SecretKey {
public:
    SecretKey() = default;
    // sodium_memzero is used rather than a plain fill so the optimiser cannot drop the wipe.
    ~SecretKey() { sodium_memzero(bytes_.data(), bytes_.size()); }
    // Copying is deleted, so no copy of the key exists beyond the one that gets wiped.
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    static constexpr qsizetype size() { return crypto_secretbox_KEYBYTES; }

private:
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes_{};
};

[[noreturn]] void failSeal(const char* reason) {
    qWarning("凭据加密失败：%s", reason);
    throw CommandError{QStringLiteral("Windows 凭据加密失败")};
}

[[noreturn]] void failUnseal() {
    throw CommandError{QStringLiteral("Windows 凭据解密失败")};
}

// Reads the key; false when there is none or the file is not exactly one key long.
bool readKey(const QString& path, SecretKey& key) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 read = file.read(reinterpret_cast<char*>(key.data()), key.size());
    // A short file and one with extra bytes both fail, e.g. a 33-byte file yields 32 bytes but is
    // not at its end.
    return read == key.size() && file.atEnd();
}

bool createKey(const QString& path, SecretKey& key) {
    // An empty path means no config folder was found, so no key can be stored.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    randombytes_buf(key.data(), size_t(key.size()));
    QSaveFile file(path);
    // Owner-only before any key byte is written.
    return file.open(QIODevice::WriteOnly) &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           file.write(reinterpret_cast<const char*>(key.data()), key.size()) == key.size() &&
           file.commit();
}

}  // namespace

SodiumSealer::SodiumSealer(QString keyFilePath) : keyFilePath_(std::move(keyFilePath)) {}

QByteArray SodiumSealer::seal(const QByteArray& plaintext) {
    if (sodium_init() < 0) {
        failSeal("libsodium 初始化失败");
    }
    SecretKey key;
    // A missing or malformed key file is replaced by a new key; anything sealed under the previous
    // key can no longer be opened afterwards.
    if (!readKey(keyFilePath_, key) && !createKey(keyFilePath_, key)) {
        failSeal("无法创建凭据密钥文件");
    }
    // For example, a 40-byte plaintext gives 24 nonce bytes, then 16 MAC bytes, then 40 ciphertext
    // bytes, for 80 in total.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plaintext.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plaintext.constData()),
                          quint64(plaintext.size()), nonce, key.data());
    return sealed;
}

QByteArray SodiumSealer::unseal(const QByteArray& sealed) {
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    SecretKey key;
    // Unlike seal, this never creates a key, because a new key could not open anything. Input
    // shorter than the nonce plus the MAC cannot hold a box.
    if (sodium_init() < 0 || sealed.size() < overhead || !readKey(keyFilePath_, key)) {
        failUnseal();
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plaintext(sealed.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plaintext.data()), nonce + crypto_secretbox_NONCEBYTES,
            quint64(sealed.size() - crypto_secretbox_NONCEBYTES), nonce, key.data()) != 0) {
        failUnseal();
    }
    return plaintext;
}

}  // namespace host
