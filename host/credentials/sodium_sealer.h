#pragma once

#include "host/credentials/credential_sealer.h"

#include <QString>

namespace host {

// Seals with XSalsa20-Poly1305 (crypto_secretbox) under a random per-user key kept in its own
// file, apart from the sealed data, so a copy of the data alone opens nowhere. The sealed form is
// the 24-byte random nonce followed by the box. The key file is created, readable by its owner
// only, on the first seal; a key file that is damaged is replaced then.
class SodiumSealer final : public CredentialSealer {
public:
    explicit SodiumSealer(QString keyFilePath);

    QByteArray seal(const QByteArray& plaintext) override;
    QByteArray unseal(const QByteArray& sealed) override;

private:
    QString keyFilePath_;
};

}  // namespace host
