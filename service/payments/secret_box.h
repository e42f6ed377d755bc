#pragma once

#include <QByteArray>
#include <QString>

namespace xianyue::service::payments {

// Seals secrets the service keeps at rest (merchant credentials, account numbers) with
// XSalsa20-Poly1305 under a random key in its own file in the data folder, readable by the
// owner only, so a copy of the database alone opens nothing. The sealed form is base64 of the
// 24-byte nonce followed by the box.
class SecretBox {
public:
    explicit SecretBox(QString keyFilePath);

    QString seal(const QByteArray& plaintext) const;
    // Empty when the text is not a box sealed under this key.
    QByteArray unseal(const QString& sealed) const;

private:
    QByteArray key() const;

    QString m_keyFile;
};

// The box of the service whose data folder is `dataDir` (empty: the default folder).
const SecretBox& secretBoxFor(const QString& dataDir);

}  // namespace xianyue::service::payments
