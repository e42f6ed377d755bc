/*
 * Reads and writes the minisign public-key and signature texts and checks a file against them with
 * libsodium. Parsing splits the text into lines, decodes each base64 line strictly and copies
 * fixed-size fields out by offset; the writers produce the same layout back. Verification first
 * matches the key ids. It then verifies the file, hashing it in chunks for the prehashed form and
 * reading it whole for the legacy form, and finally verifies the global signature over the
 * signature and the trusted comment.
 */
#include "host/updater/minisign.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace host::updater {

namespace {

const QByteArray kUntrustedPrefix = "untrusted comment: ";
const QByteArray kTrustedPrefix = "trusted comment: ";
// 1 MiB is the buffer used for each read while hashing.
constexpr qint64 kReadChunk = 1 << 20;

// With AbortOnBase64DecodingErrors, any stray character fails the whole decode instead of being
// skipped; only the standard alphabet is accepted, and surrounding whitespace is trimmed first.
std::optional<QByteArray> strictBase64(const QByteArray& text) {
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded;
}

// CRLF and LF texts split alike, and trailing blank lines are dropped, but a blank line in the
// middle is kept and so changes the line count.
QList<QByteArray> textLines(const QByteArray& text) {
    QList<QByteArray> lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        lines.append(line);
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

bool ensureSodium() {
    // The function-local static runs sodium_init once, on the first call; every later call returns
    // that first result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A key line must decode to 42 bytes: "Ed", the 8-byte key id and the 32-byte key. Any other
// length or prefix gives nothing.
std::optional<MinisignPublicKey> keyFromLine(const QByteArray& line) {
    const auto bytes = strictBase64(line);
    if (!bytes || bytes->size() != 2 + kKeyIdBytes + kPublicKeyBytes || !bytes->startsWith("Ed")) {
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), bytes->constData() + 2, kKeyIdBytes);
    std::memcpy(key.key.data(), bytes->constData() + 2 + kKeyIdBytes, kPublicKeyBytes);
    return key;
}

}  // namespace

// For example, id bytes 01 02 … 08 print as "0807060504030201".
QString keyIdHex(const KeyId& id) {
    // minisign prints the id as a little-endian 64-bit number.
    QByteArray reversed(reinterpret_cast<const char*>(id.data()), kKeyIdBytes);
    std::reverse(reversed.begin(), reversed.end());
    return QString::fromLatin1(reversed.toHex().toUpper());
}

// Tries the two-line key file first, then a bare key line, then the key file wrapped in base64. A
// single line is tried as a key line before it is unwrapped.
std::optional<MinisignPublicKey> MinisignPublicKey::parse(const QString& text) {
    const QByteArray raw = text.trimmed().toUtf8();
    const QList<QByteArray> lines = textLines(raw);
    if (lines.size() == 2 && lines[0].startsWith(kUntrustedPrefix)) {
        return keyFromLine(lines[1]);
    }
    if (lines.size() == 1) {
        if (auto key = keyFromLine(lines[0])) {
            return key;
        }
        // A wrapped key file decodes to text rather than 42 bytes, so keyFromLine fails above and
        // the decoded text is split again here.
        if (const auto decoded = strictBase64(lines[0])) {
            const QList<QByteArray> inner = textLines(*decoded);
            if (inner.size() == 2 && inner[0].startsWith(kUntrustedPrefix)) {
                return keyFromLine(inner[1]);
            }
        }
    }
    return std::nullopt;
}

QByteArray MinisignPublicKey::toFileText() const {
    QByteArray bytes("Ed");
    bytes.append(reinterpret_cast<const char*>(keyId.data()), kKeyIdBytes);
    bytes.append(reinterpret_cast<const char*>(key.data()), kPublicKeyBytes);
    return kUntrustedPrefix + "minisign public key " + keyIdHex(keyId).toLatin1() + '\n' +
           bytes.toBase64() + '\n';
}

// A single line is taken as the whole signature file in base64 and split again; either way,
// exactly four lines are required below.
std::optional<MinisignSignature> MinisignSignature::parse(const QByteArray& text) {
    QList<QByteArray> lines = textLines(text.trimmed());
    if (lines.size() == 1) {
        const auto decoded = strictBase64(lines[0]);
        if (!decoded) {
            return std::nullopt;
        }
        lines = textLines(decoded->trimmed());
    }
    if (lines.size() != 4 || !lines[0].startsWith(kUntrustedPrefix) ||
        !lines[2].startsWith(kTrustedPrefix)) {
        return std::nullopt;
    }
    const auto body = strictBase64(lines[1]);
    const auto global = strictBase64(lines[3]);
    // The body must be 74 bytes: a two-byte algorithm tag, the 8-byte key id and the 64-byte
    // signature. The global signature must be 64 bytes.
    if (!body || body->size() != 2 + kKeyIdBytes + kSignatureBytes || !global ||
        global->size() != kSignatureBytes) {
        return std::nullopt;
    }
    MinisignSignature signature;
    // The tag is compared case-sensitively: "ED" means prehashed, "Ed" means legacy, and anything
    // else is refused.
    if (body->startsWith("ED")) {
        signature.algorithm = SignatureAlgorithm::Prehashed;
    } else if (body->startsWith("Ed")) {
        signature.algorithm = SignatureAlgorithm::Legacy;
    } else {
        return std::nullopt;
    }
    std::memcpy(signature.keyId.data(), body->constData() + 2, kKeyIdBytes);
    std::memcpy(signature.signature.data(), body->constData() + 2 + kKeyIdBytes, kSignatureBytes);
    // The comment bytes are kept exactly as read, because the global signature covers those very
    // bytes.
    signature.trustedComment = lines[2].mid(kTrustedPrefix.size());
    std::memcpy(signature.globalSignature.data(), global->constData(), kSignatureBytes);
    return signature;
}

// The untrusted comment is written as given; if it held a line break, parse would no longer see
// four lines.
QByteArray MinisignSignature::toFileText(const QByteArray& untrustedComment) const {
    QByteArray body(algorithm == SignatureAlgorithm::Prehashed ? "ED" : "Ed");
    body.append(reinterpret_cast<const char*>(keyId.data()), kKeyIdBytes);
    body.append(reinterpret_cast<const char*>(signature.data()), kSignatureBytes);
    const QByteArray global(reinterpret_cast<const char*>(globalSignature.data()), kSignatureBytes);
    return kUntrustedPrefix + untrustedComment + '\n' + body.toBase64() + '\n' + kTrustedPrefix +
           trustedComment + '\n' + global.toBase64() + '\n';
}

QString verifyFileSignature(const QString& path, const MinisignSignature& signature,
                            const MinisignPublicKey& key) {
    if (!ensureSodium()) {
        return QStringLiteral("无法初始化签名校验");
    }
    // Checked before the file is opened, so a wrong key fails at once and both ids appear in the
    // message.
    if (signature.keyId != key.keyId) {
        return QStringLiteral("签名的密钥 %1 与公钥 %2 不符")
            .arg(keyIdHex(signature.keyId), keyIdHex(key.keyId));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("无法读取安装包：%1").arg(file.errorString());
    }

    int verified = -1;
    if (signature.algorithm == SignatureAlgorithm::Prehashed) {
        crypto_generichash_state state;
        // An unkeyed 64-byte BLAKE2b digest; in this form the signature covers the digest, not the
        // file.
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        std::vector<unsigned char> chunk(kReadChunk);
        for (;;) {
            // read returns 0 at the end of the file and a negative value on error, so the loop
            // ends only on 0.
            const qint64 got = file.read(reinterpret_cast<char*>(chunk.data()), kReadChunk);
            if (got < 0) {
                return QStringLiteral("无法读取安装包：%1").arg(file.errorString());
            }
            if (got == 0) {
                break;
            }
            crypto_generichash_update(&state, chunk.data(), quint64(got));
        }
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash_final(&state, digest, sizeof digest);
        verified = crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest,
                                               key.key.data());
    } else {
        // Checked before readAll, so a file over kLegacyVerifyLimit is never loaded into memory.
        if (file.size() > kLegacyVerifyLimit) {
            return QStringLiteral("安装包过大，无法按旧格式校验签名");
        }
        const QByteArray content = file.readAll();
        verified = crypto_sign_verify_detached(
            signature.signature.data(), reinterpret_cast<const unsigned char*>(content.constData()),
            quint64(content.size()), key.key.data());
    }
    if (verified != 0) {
        return QStringLiteral("安装包签名校验失败");
    }

    // The trusted comment is only trusted once the global signature over it holds.
    QByteArray signedComment(reinterpret_cast<const char*>(signature.signature.data()),
                             kSignatureBytes);
    // The signed message is the 64 signature bytes followed by the trusted comment bytes.
    signedComment.append(signature.trustedComment);
    if (crypto_sign_verify_detached(
            signature.globalSignature.data(),
            reinterpret_cast<const unsigned char*>(signedComment.constData()),
            quint64(signedComment.size()), key.key.data()) != 0) {
        return QStringLiteral("签名的可信注释校验失败");
    }
    // An empty string means every check passed.
    return {};
}

}  // namespace host::updater
