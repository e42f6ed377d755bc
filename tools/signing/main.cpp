// xianyue-sign: makes the release key pair and signs update packages in minisign's formats.
//   xianyue-sign keygen --public K.pub --secret K.key
//   xianyue-sign sign --secret K.key [--comment TEXT] [--legacy] FILE   (writes FILE.minisig)
//   xianyue-sign verify --public K.pub FILE                             (reads FILE.minisig)

#include "host/updater/minisign.h"
#include "tools/signing/release_signer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::StringLiterals;
using xianyue::tools::SigningKey;

namespace {

// Writes the message to stderr with the tool's prefix and returns 1, so a caller can just return
// fail(...).
int fail(const QString& message) {
    std::fprintf(stderr, "xianyue-sign: %s\n", qPrintable(message));
    return 1;
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed write
// does not leave a half-written file. For secret files, owner-only permissions are requested
// before any content is written.
bool writeFile(const QString& path, const QByteArray& content, bool secret) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (secret) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    file.write(content);
    return file.commit();
}

// Returns nothing when the file cannot be opened, which lets callers tell an unreadable file apart
// from an empty one.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Release keys and package signatures (minisign formats)."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"command"_s, u"keygen, sign or verify"_s);
    parser.addPositionalArgument(u"file"_s, u"the package to sign or verify"_s);
    const QCommandLineOption publicOption(u"public"_s, u"Public key file."_s, u"FILE"_s);
    const QCommandLineOption secretOption(u"secret"_s, u"Secret key file."_s, u"FILE"_s);
    const QCommandLineOption commentOption(u"comment"_s, u"Trusted comment."_s, u"TEXT"_s);
    const QCommandLineOption legacyOption(u"legacy"_s, u"Sign the whole file (legacy form)."_s);
    parser.addOptions({publicOption, secretOption, commentOption, legacyOption});
    // process() handles --help and invalid options itself and exits.
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);

    if (command == u"keygen"_s) {
        if (!parser.isSet(publicOption) || !parser.isSet(secretOption)) {
            return fail(u"keygen needs --public and --secret"_s);
        }
        // Only the secret key file is protected against overwriting; an existing public key file
        // is replaced.
        if (QFileInfo::exists(parser.value(secretOption))) {
            return fail(u"%1 exists; not overwriting a key"_s.arg(parser.value(secretOption)));
        }
        const SigningKey key = SigningKey::generate();
        // The secret key is written first. If writing the public key then fails, the secret file
        // stays on disk.
        if (!writeFile(parser.value(secretOption), key.toSecretKeyFile(), true) ||
            !writeFile(parser.value(publicOption), key.publicKey.toFileText(), false)) {
            return fail(u"cannot write the key files"_s);
        }
        // Prints line index 1 of the public key file text; if that line does not exist, an empty
        // line is printed.
        std::printf("%s\n", key.publicKey.toFileText().split('\n').value(1).constData());
        return 0;
    }

    // Both sign and verify need the package path as the second positional argument.
    const QString file = arguments.value(1);
    if (file.isEmpty()) {
        return fail(u"name the package file"_s);
    }
    if (command == u"sign"_s) {
        // Without --secret the path is empty, so the read fails and the same error message is
        // reported.
        const auto secret = readFile(parser.value(secretOption));
        if (!secret) {
            return fail(u"cannot read the secret key (--secret)"_s);
        }
        QString error;
        const auto key = SigningKey::fromSecretKeyFile(*secret, &error);
        if (!key) {
            return fail(error);
        }
        // With no --comment, the trusted comment is the current Unix time in seconds and the
        // file's base name, separated by a tab.
        const QByteArray comment =
            parser.isSet(commentOption)
                ? parser.value(commentOption).toUtf8()
                : u"timestamp:%1\tfile:%2"_s.arg(QDateTime::currentSecsSinceEpoch())
                      .arg(QFileInfo(file).fileName())
                      .toUtf8();
        const auto signature =
            xianyue::tools::signFile(file, *key, comment, parser.isSet(legacyOption), &error);
        if (!signature) {
            return fail(error);
        }
        // The signature is written next to the package as FILE.minisig, replacing any existing
        // one.
        if (!writeFile(file + u".minisig"_s,
                       signature->toFileText("signature from xianyue-sign secret key"), false)) {
            return fail(u"cannot write the signature"_s);
        }
        return 0;
    }
    if (command == u"verify"_s) {
        const auto publicText = readFile(parser.value(publicOption));
        const auto signatureText = readFile(file + u".minisig"_s);
        // A failure to read or to parse either the key or the signature ends with the same single
        // message.
        const auto key =
            publicText ? host::updater::MinisignPublicKey::parse(QString::fromUtf8(*publicText))
                       : std::nullopt;
        const auto signature =
            signatureText ? host::updater::MinisignSignature::parse(*signatureText) : std::nullopt;
        if (!key || !signature) {
            return fail(u"cannot read the public key or the signature"_s);
        }
        // An empty error string means that both signatures verified.
        const QString error = host::updater::verifyFileSignature(file, *signature, *key);
        if (!error.isEmpty()) {
            return fail(error);
        }
        std::printf("Signature and comment signature verified\nTrusted comment: %s\n",
                    signature->trustedComment.constData());
        return 0;
    }
    return fail(u"unknown command; use keygen, sign or verify"_s);
}
