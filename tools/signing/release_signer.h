#pragma once

#include "host/updater/minisign.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace xianyue::tools {

// A minisign key pair. The secret key file is minisign's own format, unencrypted (what
// `minisign -G -W` writes), so the two tools can use each other's keys.
struct SigningKey {
    host::updater::MinisignPublicKey publicKey;
    std::array<unsigned char, 64> secretKey{};

    static SigningKey generate();
    static std::optional<SigningKey> fromSecretKeyFile(const QByteArray& text, QString* error);
    QByteArray toSecretKeyFile() const;
};

// Signs the file at `path`: prehashed (BLAKE2b-512, read in chunks) unless `legacy`. Nothing,
// with `error`, when the file cannot be read.
std::optional<host::updater::MinisignSignature> signFile(const QString& path, const SigningKey& key,
                                                         const QByteArray& trustedComment,
                                                         bool legacy, QString* error);

}  // namespace xianyue::tools
