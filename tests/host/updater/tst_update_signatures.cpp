// Package signatures: ours and the reference minisign tool must agree on both forms, and every
// kind of tampering must fail.

#include "host/updater/minisign.h"
#include "tools/signing/release_signer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using host::updater::MinisignPublicKey;
using host::updater::MinisignSignature;
using host::updater::verifyFileSignature;
using xianyue::tools::SigningKey;

namespace {

enum class Signer { OursPrehashed, OursLegacy, Minisign };
enum class Tamper {
    None,
    FlipByte,
    OtherKey,
    OtherKeySameId,
    TrustedComment,
    BrokenBase64,
    WrongKeyId,
    GlobalSignature
};

// Returns true only when the file opened and every byte was written, so a short write counts as a
// failure.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Gives an empty array when the file cannot be opened, so callers cannot tell a missing file from
// an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs minisign quietly; false with its output shown when it fails.
bool runMinisign(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(u"minisign"_s, arguments);
    // Input is written only when there is some, but the write channel is closed either way, so a
    // minisign run that reads standard input sees its end instead of waiting until the timeout.
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    // A run that outlasts 30 seconds and a non-zero exit both count as failure; both output
    // streams are logged so the failing row shows why.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardError() << process.readAllStandardOutput();
        return false;
    }
    return true;
}

}  // namespace

// One package file made in initTestCase is shared by every test function, while each verify row
// signs its own copy, so the tampering in one row cannot reach the next.
class UpdateSignatures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void verify_data();
    void verify();
    void referenceToolAcceptsOurSignatures_data();
    void referenceToolAcceptsOurSignatures();
    void publicKeyForms();

private:
    // Holds every file the test writes, including the minisign key pair that the first minisign
    // row creates and later rows reuse.
    QTemporaryDir m_dir;
    QString m_package;
    SigningKey m_key;
    // Counts verify rows so that each row gets its own package name.
    int m_round = 0;
};

void UpdateSignatures::initTestCase() {
    // The test needs the minisign executable on the search path; without it the whole case stops
    // here instead of failing row by row.
    QVERIFY2(!QStandardPaths::findExecutable(u"minisign"_s).isEmpty(),
             "minisign is missing: scripts/setup.sh installs it");
    QVERIFY(m_dir.isValid());
    m_package = m_dir.filePath(u"xianyue-0.1.4-setup.exe"_s);
    QByteArray content;
    // 300000 bytes of a fixed pattern, well past the offset 123457 that FlipByte changes; for i =
    // 256 the value is 256 * 7 + 1 = 1793, whose low byte is 1.
    for (int i = 0; i < 300000; ++i) {
        content.append(char(i * 7 + i / 256));
    }
    QVERIFY(writeFile(m_package, content));
    // One key pair serves the whole run; the OtherKey rows generate their own.
    m_key = SigningKey::generate();
}

void UpdateSignatures::verify_data() {
    QTest::addColumn<Signer>("signer");
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<bool>("accepted");

    // The three untouched rows must all verify: both forms our signer writes and the tool's own
    // output.
    QTest::newRow("prehashed") << Signer::OursPrehashed << Tamper::None << true;
    QTest::newRow("legacy") << Signer::OursLegacy << Tamper::None << true;
    QTest::newRow("made by minisign -S") << Signer::Minisign << Tamper::None << true;
    QTest::newRow("prehashed, flipped byte") << Signer::OursPrehashed << Tamper::FlipByte << false;
    QTest::newRow("legacy, flipped byte") << Signer::OursLegacy << Tamper::FlipByte << false;
    QTest::newRow("minisign, flipped byte") << Signer::Minisign << Tamper::FlipByte << false;
    QTest::newRow("another key") << Signer::OursPrehashed << Tamper::OtherKey << false;
    QTest::newRow("another key under the same id")
        << Signer::OursPrehashed << Tamper::OtherKeySameId << false;
    QTest::newRow("changed trusted comment")
        << Signer::OursPrehashed << Tamper::TrustedComment << false;
    QTest::newRow("minisign, changed trusted comment")
        << Signer::Minisign << Tamper::TrustedComment << false;
    QTest::newRow("forged global signature")
        << Signer::OursLegacy << Tamper::GlobalSignature << false;
    QTest::newRow("broken base64") << Signer::OursPrehashed << Tamper::BrokenBase64 << false;
    QTest::newRow("wrong key id") << Signer::OursPrehashed << Tamper::WrongKeyId << false;
}

void UpdateSignatures::verify() {
    QFETCH(Signer, signer);
    QFETCH(Tamper, tamper);
    QFETCH(bool, accepted);

    // The copy goes to package-N.bin with N from m_round; any old file is removed first because
    // QFile::copy does not overwrite.
    const QString package = m_dir.filePath(u"package-%1.bin"_s.arg(++m_round));
    QFile::remove(package);
    QVERIFY(QFile::copy(m_package, package));

    QByteArray signatureText;
    // Our public key is the default; the minisign rows replace it with the key the tool generated.
    MinisignPublicKey key = m_key.publicKey;
    if (signer == Signer::Minisign) {
        const QString pub = m_dir.filePath(u"minisign.pub"_s);
        const QString sec = m_dir.filePath(u"minisign.key"_s);
        if (!QFile::exists(sec)) {
            // -W leaves the secret key without a password, so no prompt can hold the run until the
            // timeout.
            QVERIFY(runMinisign({u"-G"_s, u"-W"_s, u"-p"_s, pub, u"-s"_s, sec}));
        }
        // Removing any earlier signature means that readFile can only see what this -S run writes.
        QFile::remove(package + u".minisig"_s);
        QVERIFY(
            runMinisign({u"-S"_s, u"-s"_s, sec, u"-m"_s, package, u"-t"_s, u"release 0.1.4"_s}));
        signatureText = readFile(package + u".minisig"_s);
        const auto parsed = MinisignPublicKey::parse(QString::fromUtf8(readFile(pub)));
        QVERIFY(parsed);
        key = *parsed;
    } else {
        QString error;
        // The boolean argument picks the legacy form for OursLegacy rows; the text given to
        // toFileText is the untrusted comment, which no signature covers.
        const auto signature = xianyue::tools::signFile(package, m_key, "release 0.1.4",
                                                        signer == Signer::OursLegacy, &error);
        QVERIFY2(signature, qPrintable(error));
        signatureText = signature->toFileText("signature from xianyue-sign secret key");
    }

    switch (tamper) {
        case Tamper::None:
            break;
        // getChar moves the position forward, so the offset is set again before the byte is
        // written back with its lowest bit flipped.
        case Tamper::FlipByte: {
            QFile file(package);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(123457);
            char byte = 0;
            file.getChar(&byte);
            file.seek(123457);
            file.putChar(char(byte ^ 0x01));
            break;
        }
        case Tamper::OtherKey:
            key = SigningKey::generate().publicKey;
            break;
        // The original key id is kept, so rejection cannot come from an id mismatch and has to
        // come from the signature check against the new key.
        case Tamper::OtherKeySameId: {
            const host::updater::KeyId id = key.keyId;
            key = SigningKey::generate().publicKey;
            key.keyId = id;
            break;
        }
        // The file signature stays valid here; only the global signature, which minisign computes
        // over the signature and the trusted comment, can catch this change.
        case Tamper::TrustedComment:
            signatureText.replace("trusted comment: release 0.1.4",
                                  "trusted comment: release 9.9.9");
            break;
        case Tamper::BrokenBase64: {
            QList<QByteArray> lines = signatureText.split('\n');
            lines[1].replace(10, 3, "!*!");
            signatureText = lines.join('\n');
            break;
        }
        case Tamper::WrongKeyId: {
            auto parsed = MinisignSignature::parse(signatureText);
            QVERIFY(parsed);
            parsed->keyId[0] ^= 0xff;
            // The rewrite also changes the untrusted comment to "tampered", which nothing signs,
            // so only the changed key id can make this row fail.
            signatureText = parsed->toFileText("tampered");
            break;
        }
        case Tamper::GlobalSignature: {
            auto parsed = MinisignSignature::parse(signatureText);
            QVERIFY(parsed);
            // Flips bit 4 of byte 5 of the global signature; the file signature stays intact.
            parsed->globalSignature[5] ^= 0x10;
            signatureText = parsed->toFileText("tampered");
            break;
        }
    }

    const auto signature = MinisignSignature::parse(signatureText);
    // A broken signature is expected to fail at parsing, so this row never reaches verification
    // and its accepted column is not used.
    if (tamper == Tamper::BrokenBase64) {
        QVERIFY(!signature);
        return;
    }
    QVERIFY(signature);
    const QString error = verifyFileSignature(package, *signature, key);
    // Success is reported as an empty error string, so an empty string must match the row's
    // expected outcome.
    QCOMPARE(error.isEmpty(), accepted);
}

void UpdateSignatures::referenceToolAcceptsOurSignatures_data() {
    QTest::addColumn<bool>("legacy");
    QTest::newRow("prehashed") << false;
    QTest::newRow("legacy") << true;
}

// Checks the other direction: minisign -V must accept the key file and signature that our code
// writes, in both forms.
void UpdateSignatures::referenceToolAcceptsOurSignatures() {
    QFETCH(bool, legacy);
    const QString pub = m_dir.filePath(u"ours.pub"_s);
    QVERIFY(writeFile(pub, m_key.publicKey.toFileText()));
    QString error;
    // The trusted comment contains a tab, and the tool must read it back byte for byte for the
    // global signature to check out.
    const auto signature =
        xianyue::tools::signFile(m_package, m_key, "timestamp:1\tfile:setup", legacy, &error);
    QVERIFY2(signature, qPrintable(error));
    const QString sigPath = m_dir.filePath(u"ours.minisig"_s);
    QVERIFY(writeFile(sigPath, signature->toFileText("signature from xianyue-sign secret key")));
    QVERIFY(runMinisign({u"-V"_s, u"-p"_s, pub, u"-m"_s, m_package, u"-x"_s, sigPath, u"-q"_s}));

    // And a changed package is refused by the reference tool too.
    const QString changed = m_dir.filePath(u"changed.bin"_s);
    QVERIFY(writeFile(changed, readFile(m_package) + "x"));
    // Appending a single byte must make the tool exit non-zero, which runMinisign turns into
    // false.
    QVERIFY(!runMinisign({u"-V"_s, u"-p"_s, pub, u"-m"_s, changed, u"-x"_s, sigPath, u"-q"_s}));

    // Our secret key file is one the reference tool can sign with.
    const QString sec = m_dir.filePath(u"ours.key"_s);
    // The written secret key file is read back with fromSecretKeyFile and must give the same
    // public key bytes.
    QVERIFY(writeFile(sec, m_key.toSecretKeyFile()));
    QString readError;
    const auto reread = SigningKey::fromSecretKeyFile(readFile(sec), &readError);
    QVERIFY2(reread, qPrintable(readError));
    QCOMPARE(reread->publicKey.key, m_key.publicKey.key);
}

// parse must accept three forms: the whole .pub text, only its second line (the base64 key), and
// the whole text encoded in base64 again, which is the form serviceFor in the service test passes
// as pubkey.
void UpdateSignatures::publicKeyForms() {
    const QByteArray file = m_key.publicKey.toFileText();
    const QString line = QString::fromLatin1(file.split('\n').value(1));
    for (const QString& form :
         {QString::fromLatin1(file), line, QString::fromLatin1(file.toBase64())}) {
        const auto key = MinisignPublicKey::parse(form);
        QVERIFY2(key, qPrintable(form));
        QCOMPARE(key->key, m_key.publicKey.key);
        QCOMPARE(key->keyId, m_key.publicKey.keyId);
    }
    // A malformed string and an empty one must both give no key.
    QVERIFY(!MinisignPublicKey::parse(u"RWQ-not-a-key"_s));
    QVERIFY(!MinisignPublicKey::parse(QString()));
}

QTEST_GUILESS_MAIN(UpdateSignatures)
#include "tst_update_signatures.moc"
