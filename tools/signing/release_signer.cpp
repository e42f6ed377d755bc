/*
 * Creates, loads and saves Ed25519 key pairs in minisign's unencrypted secret-key layout, and
 * signs files in minisign's two signature forms using libsodium. generate makes a fresh pair with
 * a random key id. fromSecretKeyFile decodes the base64 last line, checks the length, the "Ed"
 * tag, the KDF id and the checksum, then rebuilds the public key from the secret half;
 * toSecretKeyFile writes the same layout back. signFile signs either the whole file or its
 * BLAKE2b-512 digest, then signs that signature together with the trusted comment as the global
 * signature. Each public entry point initialises libsodium first.
 */
#include "tools/signing/release_signer.h"

#include <QFile>

#include <sodium.h>

#include <cstring>
#include <vector>

namespace xianyue::tools {

using host::updater::kKeyIdBytes;
using host::updater::MinisignSignature;
using host::updater::SignatureAlgorithm;

namespace {

// minisign's secret key layout: algorithm, KDF and checksum ids, KDF parameters, then key id,
// secret key and checksum.
constexpr int kHeaderBytes = 2 + 2 + 2 + 32 + 8 + 8;
constexpr int kChecksumBytes = 32;
// The decoded file must be exactly 54 header bytes, then the key id, the 64-byte Ed25519 secret
// key and the 32-byte checksum. Any other length is rejected as not a secret key.
constexpr int kSecretFileBytes = kHeaderBytes + kKeyIdBytes + 64 + kChecksumBytes;
const QByteArray kUntrustedPrefix = "untrusted comment: ";

// sodium_init returns a negative value on failure and the process then aborts. Later calls after a
// successful one return without initialising again.
void ensureSodium() {
    if (sodium_init() < 0) {
        qFatal("libsodium cannot be initialised");
    }
}

// An unkeyed 32-byte BLAKE2b hash over the "Ed" tag, the key id and the full 64-byte secret key.
// This is the checksum that toSecretKeyFile stores and that fromSecretKeyFile compares against.
std::array<unsigned char, kChecksumBytes> checksum(const SigningKey& key) {
    std::array<unsigned char, kChecksumBytes> sum{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, kChecksumBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>("Ed"), 2);
    crypto_generichash_update(&state, key.publicKey.keyId.data(), kKeyIdBytes);
    crypto_generichash_update(&state, key.secretKey.data(), key.secretKey.size());
    crypto_generichash_final(&state, sum.data(), sum.size());
    return sum;
}

}  // namespace

SigningKey SigningKey::generate() {
    ensureSodium();
    SigningKey key;
    // The key id is random bytes, not derived from the key, so it is only preserved through the
    // key files.
    crypto_sign_keypair(key.publicKey.key.data(), key.secretKey.data());
    randombytes_buf(key.publicKey.keyId.data(), kKeyIdBytes);
    return key;
}

std::optional<SigningKey> SigningKey::fromSecretKeyFile(const QByteArray& text, QString* error) {
    ensureSodium();
    // Only the last line is decoded, after the whole text and that line are trimmed, so any
    // comment line before it is ignored.
    const QList<QByteArray> lines = text.trimmed().split('\n');
    // AbortOnBase64DecodingErrors makes an invalid character fail the decode instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(lines.value(lines.size() - 1).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSecretFileBytes ||
        !decoded.decoded.startsWith("Ed")) {
        *error = QStringLiteral("not a minisign secret key");
        return std::nullopt;
    }
    const QByteArray& bytes = decoded.decoded;
    // Bytes 2–3 hold the KDF id; any non-zero value means the key is encrypted, which this loader
    // refuses.
    if (bytes.mid(2, 2) != QByteArray(2, '\0')) {
        *error = QStringLiteral("the secret key is password-protected; make one with -W");
        return std::nullopt;
    }
    SigningKey key;
    // The key id starts right after the 54-byte header, and the 64-byte secret key follows it.
    std::memcpy(key.publicKey.keyId.data(), bytes.constData() + kHeaderBytes, kKeyIdBytes);
    std::memcpy(key.secretKey.data(), bytes.constData() + kHeaderBytes + kKeyIdBytes, 64);
    // The public key is the second half of an Ed25519 secret key.
    std::memcpy(key.publicKey.key.data(), key.secretKey.data() + 32, 32);
    const QByteArray stored = bytes.right(kChecksumBytes);
    const auto expected = checksum(key);
    // minisign leaves the checksum of an unencrypted key zeroed.
    if (stored != QByteArray(kChecksumBytes, '\0') &&
        stored != QByteArray(reinterpret_cast<const char*>(expected.data()), kChecksumBytes)) {
        *error = QStringLiteral("the secret key's checksum does not match");
        return std::nullopt;
    }
    return key;
}

QByteArray SigningKey::toSecretKeyFile() const {
    // The header is the "Ed" algorithm tag, two zero bytes for the KDF id, the "B2" checksum id,
    // and then 48 bytes of KDF parameters left zero. This mirrors the offsets that
    // fromSecretKeyFile reads.
    QByteArray bytes("Ed");
    bytes.append(QByteArray(2, '\0'));  // no KDF
    bytes.append("B2");
    bytes.append(QByteArray(32 + 8 + 8, '\0'));
    bytes.append(reinterpret_cast<const char*>(publicKey.keyId.data()), kKeyIdBytes);
    bytes.append(reinterpret_cast<const char*>(secretKey.data()), 64);
    const auto sum = checksum(*this);
    bytes.append(reinterpret_cast<const char*>(sum.data()), kChecksumBytes);
    // The output is one comment line and one base64 line, each ending in a newline;
    // fromSecretKeyFile decodes only the last of these.
    return kUntrustedPrefix + "minisign secret key (unencrypted)\n" + bytes.toBase64() + '\n';
}

std::optional<MinisignSignature> signFile(const QString& path, const SigningKey& key,
                                          const QByteArray& trustedComment, bool legacy,
                                          QString* error) {
    ensureSodium();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    MinisignSignature signature;
    // The key id goes into the signature so a verifier can match it to a public key.
    signature.keyId = key.publicKey.keyId;
    signature.trustedComment = trustedComment;
    if (legacy) {
        signature.algorithm = SignatureAlgorithm::Legacy;
        // The legacy form reads the whole file into memory and signs the raw bytes.
        const QByteArray content = file.readAll();
        crypto_sign_detached(signature.signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(content.constData()),
                             quint64(content.size()), key.secretKey.data());
    } else {
        signature.algorithm = SignatureAlgorithm::Prehashed;
        crypto_generichash_state state;
        // The prehashed form uses unkeyed 64-byte BLAKE2b and reads in 1 MiB chunks, so memory use
        // stays bounded whatever the file size.
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        std::vector<unsigned char> chunk(1 << 20);
        qint64 got = 0;
        while ((got = file.read(reinterpret_cast<char*>(chunk.data()), qint64(chunk.size()))) > 0) {
            crypto_generichash_update(&state, chunk.data(), quint64(got));
        }
        // read() returns 0 at the end of the file and -1 on error; the loop stops on either, and
        // only -1 counts as a failure.
        if (got < 0) {
            *error = file.errorString();
            return std::nullopt;
        }
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash_final(&state, digest, sizeof digest);
        crypto_sign_detached(signature.signature.data(), nullptr, digest, sizeof digest,
                             key.secretKey.data());
    }
    // The global signature covers the 64-byte file signature followed by the trusted comment, so
    // changing the comment makes verification fail.
    QByteArray signedComment(reinterpret_cast<const char*>(signature.signature.data()), 64);
    signedComment.append(trustedComment);
    crypto_sign_detached(signature.globalSignature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(signedComment.constData()),
                         quint64(signedComment.size()), key.secretKey.data());
    return signature;
}

}  // namespace xianyue::tools
