// The updater service over real HTTP: the local service's release feed for the main paths, a
// scripted server for odd answers (failures, slow and truncated answers, unsafe addresses).

#include "host/updater/updater_service.h"
#include "release_fixture.h"
#include "service/local_service.h"
#include "tests/core/api/scripted_http_server.h"
#include "tests/core/session/task_outcome.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using host::updater::CheckOptions;
using host::updater::UpdateFound;
using host::updater::UpdaterConfig;
using host::updater::UpdaterService;
using xianyue::testing::finish;
using xianyue::testing::LaunchLog;
using xianyue::testing::RecordingLauncher;

namespace {

// A fixed pattern that is easy to compare byte for byte; for i = 300 it is (9300 ^ 1) = 9301, and
// the low byte 0x55 is kept.
QByteArray packageBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 31) ^ (i >> 8));
    }
    return bytes;
}

// Answers every request with a length it never delivers, then hangs up.
class TruncatingServer : public QTcpServer {
public:
    // On each request it discards what was sent, promises 50000 bytes, sends 20000 and closes, so
    // the client sees the connection end before the declared length.
    TruncatingServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                        "Content-Length: 50000\r\n\r\n");
                    socket->write(QByteArray(20000, 'x'));
                    socket->flush();
                    socket->disconnectFromHost();
                });
            }
        });
    }
};

}  // namespace

// Most cases use the local service's feed; the scripted server is queued with answers in the order
// the updater will ask for them.
class UpdaterServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void findsDownloadsVerifiesAndStarts();
    void nothingNewer_data();
    void nothingNewer();
    void fallsBackOverEndpointsWithItsOwnHeaders();
    void failedChecks_data();
    void failedChecks();
    void slowCheckTimesOut();
    void failedDownloads_data();
    void failedDownloads();
    void refusedStartKeepsPackageUntilRelease();
    void feedServesOnlyPublishedPackages_data();
    void feedServesOnlyPublishedPackages();

private:
    // Builds a service for the given endpoints with running version 0.1.3 by default, one below
    // the published 0.1.4; the key is the whole .pub text in base64, installs run in quiet mode
    // with one extra argument, and RecordingLauncher logs launches to m_log instead of starting
    // anything.
    std::unique_ptr<UpdaterService> serviceFor(const QStringList& endpoints,
                                               const QString& current = u"0.1.3"_s);
    // The {{target}}, {{arch}} and {{current_version}} placeholders are filled in by the service;
    // the path is the local service's update route.
    QString feedEndpoint() const {
        return m_local->apiBase() + u"/updates/{{target}}/{{arch}}/{{current_version}}"_s;
    }
    // Lists the files left in the current test's package folder, which is how cleanup after
    // failures and after release is checked.
    QStringList packagesLeft() const {
        return QDir(m_packages).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    QString m_releases;
    QString m_packages;
    xianyue::tools::SigningKey m_key;
    std::unique_ptr<xianyue::service::LocalService> m_local;
    std::shared_ptr<LaunchLog> m_log;
    // 700 KiB that is published as 0.1.4 and compared with what gets downloaded and started.
    QByteArray m_package = packageBytes(700 * 1024);
};

void UpdaterServiceTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_key = xianyue::tools::SigningKey::generate();
    m_releases = m_dir.filePath(u"releases"_s);
    const QString ext = u".exe"_s;
    // Two releases are published: 0.1.2 and 0.1.4, whose notes keep their leading spaces, trailing
    // spaces and newline so the check can prove they come through unchanged.
    QVERIFY(xianyue::testing::publishRelease(m_releases, m_key, u"0.1.2"_s, u"旧版"_s,
                                             u"xianyue-0.1.2-setup.exe"_s, packageBytes(1000)));
    QVERIFY(xianyue::testing::publishRelease(m_releases, m_key, u"0.1.4"_s,
                                             u"  修复了若干问题 \n"_s,
                                             u"xianyue-0.1.4-setup"_s + ext, m_package));
    xianyue::service::ServiceOptions options;
    options.dataDir = m_dir.filePath(u"service"_s);
    options.updatesDir = m_releases;
    // The local service serves m_releases as its update feed for every test that uses
    // feedEndpoint.
    m_local = std::make_unique<xianyue::service::LocalService>(options);
    QString error;
    QVERIFY2(m_local->start(0, &error), qPrintable(error));
}

void UpdaterServiceTest::init() {
    // init runs before every data row too, so each row starts with a wiped folder named after its
    // test function and a fresh launch log.
    m_packages =
        m_dir.filePath(u"packages-%1"_s.arg(QLatin1StringView(QTest::currentTestFunction())));
    QDir(m_packages).removeRecursively();
    m_log = std::make_shared<LaunchLog>();
}

std::unique_ptr<UpdaterService> UpdaterServiceTest::serviceFor(const QStringList& endpoints,
                                                               const QString& current) {
    UpdaterConfig config;
    config.endpoints = endpoints;
    config.pubkey = QString::fromLatin1(m_key.publicKey.toFileText().toBase64());
    config.installMode = u"quiet"_s;
    config.installerArgs = {u"/LANG=zh"_s};
    auto service = std::make_unique<UpdaterService>(config, current);
    service->setPackageFolder(m_packages);
    service->setLauncher(std::make_unique<RecordingLauncher>(m_log));
    return service;
}

void UpdaterServiceTest::findsDownloadsVerifiesAndStarts() {
    auto service = serviceFor({feedEndpoint()});
    // finish gives failed, message and a nested value: an outer value with an inner one means an
    // update was found, and an empty inner value means there was nothing newer.
    const auto checked = finish(service->check({}));
    QVERIFY2(!checked.failed, qPrintable(checked.message));
    QVERIFY(checked.value && *checked.value);
    const UpdateFound found = **checked.value;
    QCOMPARE(found.currentVersion, u"0.1.3"_s);
    QCOMPARE(found.version, u"0.1.4"_s);
    QCOMPARE(found.date, u"2026-12-16T08:00:00Z"_s);
    // The release notes arrive byte for byte, without trimming.
    QCOMPARE(found.body, u"  修复了若干问题 \n"_s);
    QCOMPARE(found.rawJson.value(u"version"_s).toString(), u"0.1.4"_s);

    QList<QPair<qint64, qint64>> progress;
    const auto installed =
        finish(service->downloadAndInstall(found.handle,
                                           [&progress](qint64 received, qint64 total) {
                                               progress.append({received, total});
                                           },
                                           {}));
    QVERIFY2(!installed.failed, qPrintable(installed.message));

    QVERIFY(!progress.isEmpty());
    // The last progress report must be (size, size) and the received count must never go down
    // between reports.
    QCOMPARE(progress.last(), (QPair<qint64, qint64>(m_package.size(), m_package.size())));
    for (qsizetype i = 1; i < progress.size(); ++i) {
        QVERIFY(progress[i].first >= progress[i - 1].first);
    }
    // Exactly one launch is expected, and the package has to exist on disk at the moment it
    // starts.
    QCOMPARE(m_log->commands.size(), 1);
    const auto& command = m_log->commands.first();
    QVERIFY(m_log->packageExisted.first());
    QCOMPARE(QFileInfo(command.package).absolutePath(), QFileInfo(m_packages).absoluteFilePath());
    QVERIFY(command.package.endsWith(u".exe"_s));
    // Quiet mode adds /S in front of the configured installer arguments.
    QCOMPARE(command.arguments, (QStringList{u"/S"_s, u"/LANG=zh"_s}));
    // Started from a folder only this user may enter.
    QCOMPARE(QFileInfo(m_packages).permissions() &
                 (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup |
                  QFile::WriteGroup | QFile::ExeGroup),
             QFile::Permissions());
    QFile started(command.package);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll(), m_package);

    // A started package belongs to the installer now: release forgets the update only.
    service->release(found.handle);
    // After release the handle is forgotten but the started package stays on disk, and a second
    // install through the same handle fails.
    QVERIFY(!service->holds(found.handle));
    QVERIFY(QFile::exists(command.package));
    const auto again = finish(service->downloadAndInstall(found.handle, {}, {}));
    QVERIFY(again.failed);
}

void UpdaterServiceTest::nothingNewer_data() {
    QTest::addColumn<QString>("current");
    QTest::newRow("same version") << u"0.1.4"_s;
    // 0.1.10 has to compare as newer than 0.1.4 because 10 > 4 when the parts are read as numbers;
    // compared as text it would sort lower.
    QTest::newRow("newer running") << u"0.1.10"_s;
}

void UpdaterServiceTest::nothingNewer() {
    QFETCH(QString, current);
    auto service = serviceFor({feedEndpoint()}, current);
    const auto checked = finish(service->check({}));
    QVERIFY2(!checked.failed, qPrintable(checked.message));
    QVERIFY(checked.value && !*checked.value);
}

void UpdaterServiceTest::fallsBackOverEndpointsWithItsOwnHeaders() {
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    // The first endpoint is plain HTTP off this machine and is skipped without a request, so this
    // 500 answers the second endpoint and the manifest answers the third.
    server.enqueue(xianyue::testing::ScriptedResponse::json(500, "{}"));
    // An old manifest answered by a mirror must not downgrade.
    const QByteArray manifest = R"({"version":"0.1.4","notes":"","platforms":{")" +
                                xianyue::testing::runningPlatformKey().toUtf8() +
                                R"(":{"url":"https://cdn.example.com/x.exe","signature":"s"}}})";
    server.enqueue(xianyue::testing::ScriptedResponse::json(200, manifest));
    auto service = serviceFor({u"http://updates.example.com/{{target}}"_s,
                               server.apiBase() + u"/first/{{current_version}}"_s,
                               server.apiBase() + u"/second/{{arch}}"_s});
    CheckOptions options;
    // The caller's header must reach every endpoint that is tried, while authorization and cookie
    // headers must never be sent.
    options.headers = {{"X-Channel", "stable"}};
    const auto checked = finish(service->check(options));
    QVERIFY2(!checked.failed, qPrintable(checked.message));
    QVERIFY(checked.value && *checked.value);
    QCOMPARE((*checked.value)->version, u"0.1.4"_s);
    QCOMPARE(server.requests().size(), 2);
    // The running version 0.1.3 fills {{current_version}}, and paths arrive under the server's
    // /api base.
    QCOMPARE(server.requests()[0].path(), u"/api/first/0.1.3"_s);
    QVERIFY(server.requests()[1].path().startsWith(u"/api/second/"_s));
    for (const auto& request : server.requests()) {
        QCOMPARE(request.header("X-Channel"), QByteArray("stable"));
        QVERIFY(!request.hasHeader("Authorization"));
        QVERIFY(!request.hasHeader("Cookie"));
    }
}

void UpdaterServiceTest::failedChecks_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("failed");
    const QByteArray key = xianyue::testing::runningPlatformKey().toUtf8();
    // failed is true where the check must report an error; false rows must finish cleanly with no
    // update, such as a manifest lacking this platform or a 204 reply.
    QTest::newRow("server error") << 500 << QByteArray("{}") << true;
    QTest::newRow("not json") << 200 << QByteArray("<html>") << true;
    QTest::newRow("malformed version") << 200 << QByteArray(R"({"version":"next"})") << true;
    // An HTTP package address off this machine fails the check even though the rest of the
    // manifest is valid.
    QTest::newRow("package over plain http")
        << 200
        << QByteArray(R"({"version":"0.2.0","platforms":{")" + key +
                      R"(":{"url":"http://cdn.example.com/x.exe","signature":"s"}}})")
        << true;
    QTest::newRow("no entry for this platform")
        << 200
        << QByteArray(
               R"({"version":"0.2.0","platforms":{"plan9-mips":{"url":"https://a/x","signature":"s"}}})")
        << false;
    QTest::newRow("204") << 204 << QByteArray() << false;
}

void UpdaterServiceTest::failedChecks() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, failed);
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    // The 204 row is sent raw with an empty body; every other row sends its body as JSON.
    server.enqueue(status == 204 ? xianyue::testing::ScriptedResponse::raw(204, "text/plain", {})
                                 : xianyue::testing::ScriptedResponse::json(status, body));
    auto service = serviceFor({server.apiBase() + u"/m"_s});
    const auto checked = finish(service->check({}));
    QCOMPARE(checked.failed, failed);
    if (!failed) {
        QVERIFY(checked.value && !*checked.value);
    }

    // Only plain-HTTP endpoints off this machine: refused without a request.
    auto insecure = serviceFor({u"http://updates.example.com/m"_s});
    QVERIFY(finish(insecure->check({})).failed);
}

void UpdaterServiceTest::slowCheckTimesOut() {
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    // hold keeps the answer back, so only the 300 ms timeout can end the check, and it has to do
    // so well within 5 s.
    server.enqueue(xianyue::testing::ScriptedResponse::json(204, {}).hold());
    auto service = serviceFor({server.apiBase() + u"/m"_s});
    QElapsedTimer timer;
    timer.start();
    const auto checked = finish(service->check({.timeoutMs = 300}));
    QVERIFY(checked.finished);
    QVERIFY(checked.failed);
    QVERIFY(timer.elapsed() < 5000);
    // The held answer is let go before the server goes out of scope at the end of the function.
    server.releaseHeld();
}

void UpdaterServiceTest::failedDownloads_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("tampered package") << u"tampered"_s;
    QTest::newRow("truncated download") << u"truncated"_s;
    QTest::newRow("over the size bound") << u"too big"_s;
    QTest::newRow("released before install") << u"released"_s;
}

void UpdaterServiceTest::failedDownloads() {
    QFETCH(QString, fault);
    // Each row publishes into its own folder; the final argument to publishRelease is true only
    // for the tampered row.
    QTemporaryDir releases;
    TruncatingServer truncating;
    QVERIFY(truncating.listen(QHostAddress::LocalHost));
    QVERIFY(xianyue::testing::publishRelease(releases.path(), m_key, u"0.1.4"_s, {}, u"x.exe"_s,
                                             m_package, fault == u"tampered"_s));
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    QFile signature(releases.filePath(u"x.exe.minisig"_s));
    QVERIFY(signature.open(QIODevice::ReadOnly));
    // The truncated row points the package at TruncatingServer over plain HTTP on the loopback
    // address, which the check has to accept because it expects no failure; the other rows replace
    // this address below.
    const QString url = fault == u"truncated"_s
                            ? u"http://127.0.0.1:%1/x.exe"_s.arg(truncating.serverPort())
                            : m_local->apiBase() + u"/files/none"_s;
    QJsonObject manifest{
        {u"version"_s, u"0.1.4"_s},
        {u"platforms"_s,
         QJsonObject{{xianyue::testing::runningPlatformKey(),
                      QJsonObject{{u"url"_s, url},
                                  {u"signature"_s, QString::fromUtf8(signature.readAll())}}}}}};
    if (fault != u"truncated"_s) {
        // Serve the package from the scripted server instead.
        QFile package(releases.filePath(u"x.exe"_s));
        QVERIFY(package.open(QIODevice::ReadOnly));
        // The first readAll left the file at its end, so it is rewound before the signature is
        // read again.
        signature.seek(0);
        manifest[u"platforms"_s] =
            QJsonObject{{xianyue::testing::runningPlatformKey(),
                         QJsonObject{{u"url"_s, server.apiBase() + u"/x.exe"_s},
                                     {u"signature"_s, QString::fromUtf8(signature.readAll())}}}};
        // The queue order matches the requests: the manifest first, then the package bytes.
        server.enqueue(
            xianyue::testing::ScriptedResponse::json(200, QJsonDocument(manifest).toJson()));
        server.enqueue(xianyue::testing::ScriptedResponse::raw(200, "application/octet-stream",
                                                               package.readAll()));
    } else {
        server.enqueue(
            xianyue::testing::ScriptedResponse::json(200, QJsonDocument(manifest).toJson()));
    }
    auto service = serviceFor({server.apiBase() + u"/m"_s});
    if (fault == u"too big"_s) {
        // The bound is one byte below the package size, so this package exceeds it by exactly one
        // byte.
        service->setMaxPackageBytes(m_package.size() - 1);
    }
    const auto checked = finish(service->check({}));
    QVERIFY2(!checked.failed, qPrintable(checked.message));
    QVERIFY(checked.value && *checked.value);
    const quint64 handle = (*checked.value)->handle;
    if (fault == u"released"_s) {
        // Releasing before the download leaves downloadAndInstall with a handle it no longer
        // holds.
        service->release(handle);
    }
    const auto installed = finish(service->downloadAndInstall(handle, {}, {}));
    QVERIFY(installed.failed);
    QVERIFY(m_log->commands.isEmpty());  // nothing unverified is ever started
    // A failed download must leave no file behind in the package folder.
    QCOMPARE(packagesLeft(), QStringList());
}

void UpdaterServiceTest::refusedStartKeepsPackageUntilRelease() {
    auto service = serviceFor({feedEndpoint()});
    // The launcher is replaced with one built with true, and the failure message checked below
    // shows that it refuses to start the installer.
    service->setLauncher(std::make_unique<RecordingLauncher>(m_log, true));
    const auto checked = finish(service->check({}));
    QVERIFY(checked.value && *checked.value);
    const quint64 handle = (*checked.value)->handle;
    const auto installed = finish(service->downloadAndInstall(handle, {}, {}));
    QVERIFY(installed.failed);
    QCOMPARE(installed.message, u"安装程序无法启动"_s);
    // After a refused start the verified package stays until release deletes it, unlike a started
    // package, which release leaves in place.
    QCOMPARE(packagesLeft().size(), 1);
    service->release(handle);
    QCOMPARE(packagesLeft(), QStringList());
}

void UpdaterServiceTest::feedServesOnlyPublishedPackages_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    // Turns the platform key into target/arch path segments by replacing '-' with '/', the same
    // shape as the plan9/mips row.
    const QString platform = xianyue::testing::runningPlatformKey().replace(u'-', u'/');
    QTest::newRow("published package")
        << u"updates/%1/packages/xianyue-0.1.4-setup.exe"_s.arg(platform) << 200;
    // Only the package itself is served; the manifest and .minisig files beside it, an encoded
    // climb out of the folder, and another platform all get 404.
    QTest::newRow("its manifest file") << u"updates/%1/packages/0.1.4.json"_s.arg(platform) << 404;
    QTest::newRow("its signature file")
        << u"updates/%1/packages/xianyue-0.1.4-setup.exe.minisig"_s.arg(platform) << 404;
    QTest::newRow("climbing out") << u"updates/%1/packages/..%2F..%2Fservice"_s.arg(platform)
                                  << 404;
    QTest::newRow("other platform")
        << u"updates/plan9/mips/packages/xianyue-0.1.4-setup.exe"_s << 404;
    // 0.1.1 is older than both published releases, so the answer is 200 with the newest one; 0.1.4
    // gets 204.
    QTest::newRow("manifest for an old version") << u"updates/%1/0.1.1"_s.arg(platform) << 200;
    QTest::newRow("nothing newer") << u"updates/%1/0.1.4"_s.arg(platform) << 204;
}

void UpdaterServiceTest::feedServesOnlyPublishedPackages() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QNetworkAccessManager network;
    // A plain QNetworkAccessManager is used instead of the updater so that the raw status codes
    // are visible.
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(m_local->apiBase() + u'/' + path)));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    if (path.endsWith(u"0.1.1"_s)) {
        // The newest of several releases newer than the caller's.
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(u"version"_s).toString(),
                 u"0.1.4"_s);
    }
    if (path.endsWith(u"setup.exe"_s) && status == 200) {
        // A served package must declare its exact size in Content-Length.
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(),
                 m_package.size());
    }
    reply->deleteLater();
}

QTEST_GUILESS_MAIN(UpdaterServiceTest)
#include "tst_updater_service.moc"
