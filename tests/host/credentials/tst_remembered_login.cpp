/*
 * Tests a credential store that seals a username and password into a file, with the key kept in a
 * separate file, and the three commands that use it from the user's own folders. Each store test
 * builds a SodiumSealer on a key path and a RememberedLoginStore on a data path. Both paths sit
 * inside a temporary folder that cleanup deletes and replaces, so no test sees another's files.
 * Failures come back as CommandError, whose message failureOf returns so rows can compare fixed
 * texts or prefixes. initTestCase points the XDG data and config variables at a second folder that
 * lives for the whole run and is used only by the command test.
 */
#include "host/command_error.h"
#include "host/credentials/remembered_login.h"
#include "host/credentials/sodium_sealer.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using host::CommandError;
using host::RememberedLoginStore;
using host::SodiumSealer;
using namespace Qt::StringLiterals;

namespace {

// Runs the call and returns the message of the CommandError it throws, or an empty string when it
// returns normally, so comparing against an expected message fails if nothing was thrown; any
// other exception type passes through and fails the test.
template <typename Call>
QString failureOf(Call call) {
    try {
        call();
    } catch (const CommandError& error) {
        return error.message;
    }
    return {};
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A missing or unreadable file yields empty bytes, which the tests then compare or search like
    // any other content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file, failing the current test if the file cannot be opened or not every byte
// is written.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The JSON object a successful load is expected to return, with exactly these two members.
QJsonObject login(const QString& username, const QString& password) {
    return {{u"username"_s, username}, {u"password"_s, password}};
}

}  // namespace

class RememberedLoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The commands resolve the user's real folders; keep them inside this test's own folder even
    // when it runs outside CTest.
    void initTestCase() {
        QVERIFY(home_.isValid());
        // These two variables decide where the commands put their data and key; both point at
        // subfolders of home_, which commandsUseTheUserFolders then checks.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath(u"data"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(u"config"_s)));
    }

    void init() {
        QVERIFY(folder_.isValid());
        // Neither folder exists yet, so every save must create its parents; the key lives in a
        // different subfolder from the data.
        dataPath_ = folder_.filePath(u"app/remembered-login.dat"_s);
        keyPath_ = folder_.filePath(u"config/credential.key"_s);
    }

    void cleanup() {
        // Deleting and reassigning the temporary folder gives the next test, and each data row, a
        // new empty folder, so no key or data file carries over.
        QVERIFY(folder_.remove());
        folder_ = QTemporaryDir();
    }

    void plaintextIsCompactWithUsernameFirst() {
        // Compact JSON with no spaces, username before password, and the inner quote and backslash
        // escaped as JSON requires.
        const QByteArray expected = "{\"username\":\"a\\\"b\",\"password\":\"p\\\\q\"}";
        QCOMPARE(host::rememberedLoginPlaintext(u"a\"b"_s, u"p\\q"_s), expected);
    }

    void roundTrips_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << u"zhangsan"_s << u"Secret#2024"_s;
        // Rows cover JSON escapes, non-ASCII text, control characters, surrounding blanks and null
        // strings, each of which must come back exactly as given.
        QTest::newRow("quotes and backslashes") << u"a\"b\\c"_s << u"\"pa\\\\ss\"\\n"_s;
        QTest::newRow("non-ascii") << u"张三"_s << u"密码🔑é"_s;
        QTest::newRow("control characters") << u"tab\there"_s << u"line\nbreak\u0001"_s;
        QTest::newRow("blanks kept as given") << u" user "_s << u"  "_s;
        QTest::newRow("empty texts") << QString() << QString();
    }
    void roundTrips() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        SodiumSealer sealer(keyPath_);
        const RememberedLoginStore store(dataPath_, sealer);
        store.save(username, password);
        // load returns the whole object as a QJsonValue, so the comparison also checks that no
        // member is added, dropped or trimmed.
        QCOMPARE(store.load(), QJsonValue(login(username, password)));
        // Only passwords of three or more characters are searched for in the sealed bytes. An
        // empty one is contained in any bytes, and one or two characters could occur in ciphertext
        // by chance. So the 11-character plain password is checked while the two-blank one is not.
        if (password.size() > 2) {
            QVERIFY(!contentOf(dataPath_).contains(password.toUtf8()));
        }
    }

    void nothingRemembered() {
        SodiumSealer sealer(keyPath_);
        const RememberedLoginStore store(dataPath_, sealer);
        // With no data file, load returns JSON null rather than throwing.
        QCOMPARE(store.load(), QJsonValue(QJsonValue::Null));
        store.clear();                      // no file: still fine
        QVERIFY(!QFile::exists(keyPath_));  // loading never creates a key
    }

    void saveReplacesAndClearRemoves() {
        SodiumSealer sealer(keyPath_);
        const RememberedLoginStore store(dataPath_, sealer);
        // A long first login followed by a short one checks that the second save replaces the
        // first completely, so only the short login reads back.
        store.save(u"first-user-with-a-long-name"_s, QString(200, u'x'));
        store.save(u"li"_s, u"pw"_s);
        QCOMPARE(store.load(), QJsonValue(login(u"li"_s, u"pw"_s)));
        store.clear();
        // clear deletes the data file, after which load is back to null.
        QVERIFY(!QFile::exists(dataPath_));
        QCOMPARE(store.load(), QJsonValue(QJsonValue::Null));
    }

    // A profile folder named in scripts no single code page covers, with folders still missing.
    void savesUnderAnyFolderName() {
        SodiumSealer sealer(keyPath_);
        // Neither the mixed-script folder nor 新 exists yet, so save must create every missing
        // level of the path.
        const QString path = folder_.filePath(u"用户 Ελένη Ольга 🌏/新/remembered-login.dat"_s);
        const RememberedLoginStore store(path, sealer);
        store.save(u"赵六"_s, u"pw"_s);
        QVERIFY(QFile::exists(path));
        QCOMPARE(store.load(), QJsonValue(login(u"赵六"_s, u"pw"_s)));
    }

    void keyIsPrivateAndApartFromTheData() {
        SodiumSealer sealer(keyPath_);
        RememberedLoginStore(dataPath_, sealer).save(u"u"_s, u"p"_s);
        // Only group and other read/write bits are checked; owner and execute bits are not
        // compared.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(keyPath_) & others, QFileDevice::Permissions());
        // The key file holds exactly 32 raw bytes.
        QCOMPARE(contentOf(keyPath_).size(), 32);
    }

    // What a copy to another user or machine looks like: the data without its key.
    void unreadableWithoutItsKey_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("other key") << u"other key"_s;
        QTest::newRow("no key at all") << u"no key"_s;
        QTest::newRow("damaged key") << u"damaged key"_s;
        QTest::newRow("damaged data") << u"damaged data"_s;
        QTest::newRow("truncated data") << u"truncated data"_s;
    }
    void unreadableWithoutItsKey() {
        QFETCH(QString, situation);
        SodiumSealer sealer(keyPath_);
        RememberedLoginStore(dataPath_, sealer).save(u"u"_s, u"p"_s);
        // Every situation below must end in the same fixed decryption-failure message, whether the
        // key or the sealed data is what changed.
        QString readingKey = keyPath_;
        if (situation == u"other key") {
            readingKey = folder_.filePath(u"other/credential.key"_s);
            // A second sealer on its own path writes a different key on its first seal, so data
            // sealed earlier cannot be opened with it.
            SodiumSealer other(readingKey);
            other.seal("anything");  // creates the other key
        } else if (situation == u"no key") {
            QVERIFY(QFile::remove(keyPath_));
        } else if (situation == u"damaged key") {
            // Keeping 31 of the key's 32 bytes leaves a key of the wrong length.
            writeFile(keyPath_, contentOf(keyPath_).left(31));
        } else if (situation == u"damaged data") {
            QByteArray sealed = contentOf(dataPath_);
            // Flipping the lowest bit of the last sealed byte changes the data without changing
            // its length.
            sealed[sealed.size() - 1] = char(sealed.back() ^ 0x01);
            writeFile(dataPath_, sealed);
        } else {
            // Only the first 20 bytes of the sealed file remain.
            writeFile(dataPath_, contentOf(dataPath_).left(20));
        }
        // A new sealer reads the key at readingKey as it now stands, instead of reusing anything
        // the writing sealer holds.
        SodiumSealer reader(readingKey);
        QCOMPARE(failureOf([&] { RememberedLoginStore(dataPath_, reader).load(); }),
                 u"Windows 凭据解密失败"_s);
    }

    void damagedKeyIsReplacedOnSave() {
        // A five-byte key file is put in place before any sealer exists. The test expects save to
        // succeed anyway and the saved login to read back.
        QVERIFY(QDir().mkpath(QFileInfo(keyPath_).path()));
        writeFile(keyPath_, "short");
        SodiumSealer sealer(keyPath_);
        const RememberedLoginStore store(dataPath_, sealer);
        store.save(u"u"_s, u"p"_s);
        QCOMPARE(store.load(), QJsonValue(login(u"u"_s, u"p"_s)));
    }

    void readsAnyMemberOrder() {
        SodiumSealer sealer(keyPath_);
        QVERIFY(QDir().mkpath(QFileInfo(dataPath_).path()));
        // The plaintext is sealed directly so it can list password before username and carry an
        // extra member; load must still return only the two expected members.
        writeFile(dataPath_, sealer.seal(R"({"remember":true,"password":"p","username":"u"})"));
        QCOMPARE(RememberedLoginStore(dataPath_, sealer).load(), QJsonValue(login(u"u"_s, u"p"_s)));
    }

    void refusesInvalidPlaintext_data() {
        QTest::addColumn<QByteArray>("plaintext");
        // Each row is sealed with the right key, so only the JSON check can refuse it. The cases
        // are a missing member, a non-string or null value, non-JSON text, a top-level array, or
        // no bytes at all.
        QTest::newRow("password missing") << QByteArray(R"({"username":"u"})");
        QTest::newRow("username not text") << QByteArray(R"({"username":1,"password":"p"})");
        QTest::newRow("password null") << QByteArray(R"({"username":"u","password":null})");
        QTest::newRow("not json") << QByteArray("username=u;password=p");
        QTest::newRow("array") << QByteArray(R"(["u","p"])");
        QTest::newRow("empty") << QByteArray();
    }
    void refusesInvalidPlaintext() {
        QFETCH(QByteArray, plaintext);
        SodiumSealer sealer(keyPath_);
        QVERIFY(QDir().mkpath(QFileInfo(dataPath_).path()));
        writeFile(dataPath_, sealer.seal(plaintext));
        const QString message = failureOf([&] { RememberedLoginStore(dataPath_, sealer).load(); });
        const QString prefix = u"已保存的登录信息无效："_s;
        // The message must carry the fixed prefix followed by some detail, not the prefix alone.
        QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
    }

    void refusesTextThatWouldNotRoundTrip() {
        SodiumSealer sealer(keyPath_);
        const RememberedLoginStore store(dataPath_, sealer);
        // U+DC00 alone is an unpaired low surrogate that UTF-8 cannot carry, so save must refuse
        // it with the serialization message.
        const QString message = failureOf([&] { store.save(u"u"_s, QString(QChar(0xDC00))); });
        QVERIFY2(message.startsWith(u"无法序列化登录信息："_s), qPrintable(message));
        // The refusal comes before anything is written, so no data file exists afterwards.
        QVERIFY(!QFile::exists(dataPath_));
    }

    void reportsFileSystemFailures_data() {
        QTest::addColumn<QString>("blocker");  // what stands where the store wants to write
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("messagePrefix");
        // The rows cover three blockers. A file named app where the data folder should be. A
        // folder at the data file's path, tried with save and with load. A folder holding a file x
        // at the data path, for which clear must report failure.
        QTest::newRow("folder is a file") << u"app"_s << u"save"_s << u"无法创建凭据存储目录："_s;
        QTest::newRow("data file is a folder")
            << u"app/remembered-login.dat/"_s << u"save"_s << u"无法保存登录信息："_s;
        QTest::newRow("read a folder")
            << u"app/remembered-login.dat/"_s << u"load"_s << u"无法读取已保存的登录信息："_s;
        QTest::newRow("clear a non-empty folder")
            << u"app/remembered-login.dat/x"_s << u"clear"_s << u"无法清除已保存的登录信息："_s;
    }
    void reportsFileSystemFailures() {
        QFETCH(QString, blocker);
        QFETCH(QString, operation);
        QFETCH(QString, messagePrefix);
        // A trailing slash makes the blocker a folder; otherwise its parent folders are made and
        // the blocker is written as a one-byte file.
        if (blocker.endsWith(u'/')) {
            QVERIFY(QDir(folder_.path()).mkpath(blocker));
        } else {
            QVERIFY(QDir(folder_.path()).mkpath(QFileInfo(blocker).path()));
            writeFile(folder_.filePath(blocker), "x");
        }
        SodiumSealer sealer(keyPath_);
        const RememberedLoginStore store(dataPath_, sealer);
        const QString message = failureOf([&] {
            if (operation == u"save") {
                store.save(u"u"_s, u"p"_s);
            } else if (operation == u"load") {
                store.load();
            } else {
                store.clear();
            }
        });
        QVERIFY2(message.startsWith(messagePrefix) && message.size() > messagePrefix.size(),
                 qPrintable(message));
    }

    // The commands keep the sealed file in the data folder and its key in the config folder.
    void commandsUseTheUserFolders() {
        // The commands take no paths: they store under the data and config homes set in
        // initTestCase, each inside the same application subfolder checked below.
        host::saveRememberedLoginCredentials(u"王五"_s, u"p@ss"_s);
        const QString app = u"/com.xianyue.enterprise.desktop/"_s;
        QVERIFY(QFile::exists(home_.filePath(u"data"_s) + app + u"remembered-login.dat"_s));
        QVERIFY(QFile::exists(home_.filePath(u"config"_s) + app + u"credential.key"_s));
        QCOMPARE(host::loadRememberedLoginCredentials(), QJsonValue(login(u"王五"_s, u"p@ss"_s)));
        host::clearRememberedLoginCredentials();
        // After clearing, loading through the commands gives null, as the store did.
        QCOMPARE(host::loadRememberedLoginCredentials(), QJsonValue(QJsonValue::Null));
        // A second clear with nothing saved must not throw; a CommandError here would fail the
        // test.
        host::clearRememberedLoginCredentials();
    }

private:
    // Fake home for the XDG variables, kept for the whole run and never reset by cleanup.
    QTemporaryDir home_;
    // Per-test folder holding dataPath_ and keyPath_, replaced in cleanup.
    QTemporaryDir folder_;
    // Set in init for each test from the current folder_.
    QString dataPath_;
    QString keyPath_;
};

QTEST_GUILESS_MAIN(RememberedLoginTest)
#include "tst_remembered_login.moc"
