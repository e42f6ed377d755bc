/*
 * Tests LocalStorage, a string key-value store that writes its items to a JSON file at a given
 * path and emits itemChanged for each real change. Each test gets a fresh temporary folder from
 * init. The storage path sits in a subfolder that does not exist yet, so the storage must create
 * its parent folder on the first write. Other tests cover an optional sealer that wraps the file
 * bytes, unreadable files being treated as empty with a warning, failed writes keeping values in
 * memory, and the default per-user location shared by the singleton instance.
 */
#include "client/core/storage/local_storage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::core;

namespace {

// A reversible stand-in for the host's sealing: enough to show the file holds no clear text.
StorageSealer xorSealer() {
    // XORs every byte with one fixed byte. Applying it twice gives back the input, so the same
    // function serves as both seal and unseal, and this unseal never refuses.
    const auto flip = [](const QByteArray& bytes) {
        QByteArray out = bytes;
        for (char& c : out) {
            c = static_cast<char>(c ^ 0x5A);
        }
        return out;
    };
    return {flip,
            [flip](const QByteArray& bytes) -> std::optional<QByteArray> { return flip(bytes); }};
}

// Returns an empty array when the file cannot be opened, so a missing file reads as "contains
// nothing".
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class LocalStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void itemsAndChangeSignal();
    void survivesRestartOwnerOnly();
    void unreadableFile_data();
    void unreadableFile();
    void sealedFileHoldsNoClearText();
    void failedWriteKeepsValuesInMemory();
    void defaultLocationIsPerUserDataFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(u"nested/local-storage.json"_s); }
};

// Qt runs this before every test function, so each test starts with a new, empty folder and no
// file left over from an earlier test.
void LocalStorageTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Exactly three signals are expected: the first set of "k", the set of "empty", and the first
// removal. Setting an equal value again and removing an absent key must both stay silent. An empty
// QString is stored as a present value, unlike a missing key.
void LocalStorageTest::itemsAndChangeSignal() {
    LocalStorage storage(path());
    QSignalSpy changed(&storage, &LocalStorage::itemChanged);

    QVERIFY(!storage.getItem(u"k"_s).has_value());
    storage.setItem(u"k"_s, u"v1"_s);
    storage.setItem(u"k"_s, u"v1"_s);  // same value: nothing changes
    storage.setItem(u"empty"_s, QString());
    QCOMPARE(storage.getItem(u"k"_s), std::optional<QString>(u"v1"_s));
    QCOMPARE(storage.getItem(u"empty"_s), std::optional<QString>(QString()));
    storage.removeItem(u"k"_s);
    storage.removeItem(u"k"_s);  // already gone: nothing changes

    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.at(0).at(0).toString(), u"k"_s);
    QCOMPARE(changed.at(1).at(0).toString(), u"empty"_s);
    QCOMPARE(changed.at(2).at(0).toString(), u"k"_s);
    QCOMPARE(storage.keys(), QStringList{u"empty"_s});
}

void LocalStorageTest::survivesRestartOwnerOnly() {
    {
        // The inner scope destroys this instance before the second one opens the same file, so the
        // read below can only come from disk.
        LocalStorage storage(path());
        storage.setItem(u"qlm.desktop.auth-session.v1"_s, u"{\"v\":1}"_s);
        storage.setItem(u"名字"_s, u"值"_s);
        QVERIFY(storage.isPersisted());
    }
    LocalStorage reopened(path());
    QCOMPARE(reopened.getItem(u"qlm.desktop.auth-session.v1"_s),
             std::optional<QString>(u"{\"v\":1}"_s));
    QCOMPARE(reopened.getItem(u"名字"_s), std::optional<QString>(u"值"_s));
#ifndef Q_OS_WIN
    QCOMPARE(QFile::permissions(path()),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
#endif
}

void LocalStorageTest::unreadableFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not json") << QByteArray("{broken");
    QTest::newRow("not an object") << QByteArray("[1,2]");
    QTest::newRow("empty") << QByteArray();
}

// Each row from unreadableFile_data (broken JSON, a JSON array, an empty file) must log this exact
// warning. The storage then starts empty, and the next write replaces the bad file with one a
// fresh instance can read.
void LocalStorageTest::unreadableFile() {
    QFETCH(QByteArray, content);
    QVERIFY(QDir().mkpath(m_dir->filePath(u"nested"_s)));
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QTest::ignoreMessage(QtWarningMsg, "本地存储文件内容无法读取，按空存储处理");
    LocalStorage storage(path());
    QVERIFY(storage.keys().isEmpty());
    storage.setItem(u"k"_s, u"v"_s);
    QCOMPARE(LocalStorage(path()).getItem(u"k"_s), std::optional<QString>(u"v"_s));
}

// With a sealer, the plain value must not appear in the file's bytes, yet a second instance using
// the same sealer reads it back.
void LocalStorageTest::sealedFileHoldsNoClearText() {
    {
        LocalStorage storage(path(), xorSealer());
        storage.setItem(u"session"_s, u"secret-token-123"_s);
    }
    QVERIFY(!fileBytes(path()).contains("secret-token-123"));
    QCOMPARE(LocalStorage(path(), xorSealer()).getItem(u"session"_s),
             std::optional<QString>(u"secret-token-123"_s));

    // Bytes that cannot be unsealed (another user's file) are not trusted.
    StorageSealer refusing = xorSealer();
    // Swaps only the unseal side for one that always fails, so the file written above now reads as
    // empty and a warning is logged.
    refusing.unseal = [](const QByteArray&) -> std::optional<QByteArray> { return std::nullopt; };
    QTest::ignoreMessage(QtWarningMsg, "本地存储文件无法解密，按空存储处理");
    QVERIFY(LocalStorage(path(), refusing).keys().isEmpty());
}

void LocalStorageTest::failedWriteKeepsValuesInMemory() {
    // A plain file where the folder should be makes every write fail.
    QFile blocker(m_dir->filePath(u"nested"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LocalStorage storage(path());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^本地存储写入失败"_s));
    storage.setItem(u"k"_s, u"v"_s);
    // The failed write must log a warning starting with the expected prefix and report isPersisted
    // false. The value still stays readable from memory.
    QVERIFY(!storage.isPersisted());
    QCOMPARE(storage.getItem(u"k"_s), std::optional<QString>(u"v"_s));
}

// The default file lives in an application folder under the platform's generic data location.
// instance() returns the same object on every call, and that object uses the default path.
void LocalStorageTest::defaultLocationIsPerUserDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QVERIFY(
        LocalStorage::defaultFilePath().startsWith(base + u"/com.xianyue.enterprise.desktop/"_s));
    QCOMPARE(LocalStorage::instance().filePath(), LocalStorage::defaultFilePath());
    QCOMPARE(&LocalStorage::instance(), &LocalStorage::instance());
}

QTEST_GUILESS_MAIN(LocalStorageTest)
#include "tst_local_storage.moc"
