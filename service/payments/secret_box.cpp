/*
 * Wraps libsodium's secretbox with a key kept in its own file. Every seal and unseal reads that
 * file, creating the key on first use. Sealing puts a fresh random nonce in front of the box;
 * unsealing splits that nonce off again to open it. secretBoxFor keeps one box per data folder for
 * the life of the process.
 */
#include "service/payments/secret_box.h"

#include "service/service_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <sodium.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace xianyue::service::payments {

SecretBox::SecretBox(QString keyFilePath) : m_keyFile(std::move(keyFilePath)) {
    // libsodium must be initialised before any of its random or box calls; if that fails, the
    // process aborts.
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
}

// The key is read again on every call rather than cached, so a replaced key file takes effect at
// once.
QByteArray SecretBox::key() const {
    QFile file(m_keyFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray stored = file.readAll();
        // A file of any other length is treated as absent and replaced by a new key. Boxes sealed
        // under the old key then unseal to empty.
        if (stored.size() == crypto_secretbox_KEYBYTES)
            return stored;
    }
    QByteArray fresh(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(fresh.data()));
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial key behind.
    QSaveFile out(m_keyFile);
    if (!out.open(QIODevice::WriteOnly))
        qFatal("the payment secret key file cannot be written");
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(fresh);
    if (!out.commit())
        qFatal("the payment secret key file cannot be written");
    return fresh;
}

QString SecretBox::seal(const QByteArray& plaintext) const {
    const QByteArray secretKey = key();
    // The layout is the nonce followed by the MAC and ciphertext. A 16-byte number gives 24 + 16 +
    // 16 = 56 bytes, which is 76 base64 characters.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plaintext.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plaintext.constData()),
                          plaintext.size(), nonce,
                          reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return QString::fromLatin1(sealed.toBase64());
}

QByteArray SecretBox::unseal(const QString& sealed) const {
    const QByteArray bytes = QByteArray::fromBase64(sealed.toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Input too short to hold a nonce and a MAC yields empty without reading the key.
    if (bytes.size() < overhead)
        return {};
    const QByteArray secretKey = key();
    QByteArray plain(bytes.size() - overhead, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The length passed covers the MAC and the message. A wrong key or an altered byte fails
    // authentication and yields empty, which a caller cannot tell apart from a sealed empty
    // secret.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            bytes.size() - crypto_secretbox_NONCEBYTES, nonce,
            reinterpret_cast<const unsigned char*>(secretKey.constData())) != 0)
        return {};
    return plain;
}

const SecretBox& secretBoxFor(const QString& dataDir) {
    // Each box is held by a shared_ptr, so its address stays fixed when the hash grows and
    // references returned earlier remain valid.
    static QHash<QString, std::shared_ptr<SecretBox>> boxes;
    const QString folder = dataDir.isEmpty() ? defaultDataDir() : dataDir;
    auto& box = boxes[folder];
    if (!box)
        box = std::make_shared<SecretBox>(QDir(folder).filePath(u"payment-secrets.key"_s));
    return *box;
}

}  // namespace xianyue::service::payments
