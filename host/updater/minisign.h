#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace host::updater {

// The minisign formats: a public key names its key id; a detached signature signs either the
// file itself (legacy "Ed") or its BLAKE2b-512 digest (prehashed "ED"), and a global signature
// over the signature and the trusted comment binds that comment to it.
inline constexpr int kKeyIdBytes = 8;
inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSignatureBytes = 64;

using KeyId = std::array<unsigned char, kKeyIdBytes>;

struct MinisignPublicKey {
    KeyId keyId{};
    std::array<unsigned char, kPublicKeyBytes> key{};

    // Accepts the key line alone, the whole key file text, or that text in base64 (the usual
    // form in configuration). Nothing when it is none of these.
    static std::optional<MinisignPublicKey> parse(const QString& text);
    // The two-line key file minisign writes and reads.
    QByteArray toFileText() const;
};

enum class SignatureAlgorithm { Legacy, Prehashed };

struct MinisignSignature {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
    KeyId keyId{};
    std::array<unsigned char, kSignatureBytes> signature{};
    QByteArray trustedComment;  // what follows "trusted comment: "
    std::array<unsigned char, kSignatureBytes> globalSignature{};

    // Reads the four-line signature file, or that text in base64. Nothing when malformed.
    static std::optional<MinisignSignature> parse(const QByteArray& text);
    QByteArray toFileText(const QByteArray& untrustedComment) const;
};

QString keyIdHex(const KeyId& id);

// Verifies the file at `path` against `signature` and `key`, reading it in bounded chunks for the
// prehashed form. Returns an empty text when it verifies, else why not.
QString verifyFileSignature(const QString& path, const MinisignSignature& signature,
                            const MinisignPublicKey& key);

// The largest file a legacy signature is checked for: that form needs the whole file in memory.
inline constexpr qint64 kLegacyVerifyLimit = qint64(256) * 1024 * 1024;

}  // namespace host::updater
