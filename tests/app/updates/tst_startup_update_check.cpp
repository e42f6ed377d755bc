// The main window's update flow: when it checks, what it asks, and that every ending leaves the
// window usable with the overlay gone and the release given back.

#include "client/app/updates/startup_update_check.h"
#include "client/app/updates/update_install_overlay.h"
#include "client/ui/confirm_box.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"
#include "host/updater/updater_service.h"
#include "service/local_service.h"
#include "tests/core/api/scripted_http_server.h"
#include "tests/host/updater/release_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using host::updater::UpdaterConfig;
using host::updater::UpdaterService;
using xianyue::app::StartupUpdateCheck;
using xianyue::app::UpdateFlowTimings;
using xianyue::testing::LaunchLog;
using xianyue::testing::RecordingLauncher;

namespace {

// installOutcomes compares the whole toast list against this one message, so any other wording or
// an extra toast fails that test.
const QString kFailureToast = u"更新安装失败，请稍后重试"_s;

// Presses through the accessibility action instead of a mouse click, so the press reaches the
// control wherever it sits. QVERIFY here returns only from this helper, so a missing interface
// records a failure while the caller goes on.
void press(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Gives identical 300 KiB content on every call, so a release republished with the same notes
// carries the same package. Byte i is i*13 plus i>>10, truncated to char. For example, i = 1024
// gives 13312 + 1 = 13313, which stores as 1.
QByteArray packageBytes() {
    QByteArray bytes(300 * 1024, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 13 + (i >> 10));
    }
    return bytes;
}

// The main window as the flow sees it: a window with a field the overlay must shut off.
struct MainWindow {
    QWidget window;
    // Declared after window, so it is built once window exists. It is parented to window and goes
    // with it.
    QLineEdit* field = new QLineEdit(&window);

    // Focus starts in the field so the overlay test can check that focus moves off it and that
    // typing no longer reaches it.
    MainWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(u"工作台"_s, &window));
        layout->addWidget(field);
        layout->addStretch();
        window.resize(1160, 638);
        window.show();
        field->setFocus();
    }
    // Looked up afresh on each call. It returns nullptr once the box has been deleted, which is
    // how tests see that it closed.
    xianyue::ui::ConfirmBox* box() const { return window.findChild<xianyue::ui::ConfirmBox*>(); }
    xianyue::app::UpdateInstallOverlay* overlay() const {
        return window.findChild<xianyue::app::UpdateInstallOverlay*>();
    }
    // Returns an empty list when no ToastStack child exists, so having no stack and having no
    // toasts look the same to the tests.
    QStringList toasts() const {
        auto* stack = window.findChild<xianyue::ui::ToastStack*>();
        return stack ? stack->messages() : QStringList();
    }
};

// A 20 ms start delay makes the check begin almost at once, and the check timeout stays within the
// 5 s the tests wait for the box.
const UpdateFlowTimings kQuick{
    .startDelayMs = 20, .checkTimeoutMs = 5000, .installTimeoutMs = 20000};

}  // namespace

// The signing key, the release folder and the local service are built once in initTestCase and
// shared by all tests. Each test makes its own UpdaterService and MainWindow, and init gives each
// test a fresh launch log.
class StartupUpdateCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void onlyTheMainWindowChecks();
    void withoutUpdaterNothingShows();
    void slowCheckShowsNothing();
    void waitsBeforeChecking();
    void askTexts_data();
    void askTexts();
    void laterEndsTheFlow();
    void installOutcomes_data();
    void installOutcomes();
    void overlayBlocksTheWindowWhileDownloading();

private:
    // The service reports version 0.1.3, so the published 0.1.4 counts as newer. It trusts m_key's
    // public key, downloads into m_packages and records launches into the current m_log.
    std::unique_ptr<UpdaterService> serviceFor(const QString& endpoint);
    // The local service serves releases from m_releases, its updatesDir. The brace fields stay
    // literal in the string.
    QString feedEndpoint() const {
        return m_local->apiBase() + u"/updates/{{target}}/{{arch}}/{{current_version}}"_s;
    }
    // Always publishes 0.1.4 under the same package name and hands tamper to publishRelease. Tests
    // that change the notes or tamper republish the default notes at their end so the next test
    // sees the usual release.
    bool publish(const QString& notes, bool tamper = false);

    QTemporaryDir m_dir;
    xianyue::tools::SigningKey m_key;
    std::unique_ptr<xianyue::service::LocalService> m_local;
    // Replaced in init before each test, so launch counts start at zero. serviceFor shares the
    // current pointer, so only services made afterwards write into the new log.
    std::shared_ptr<LaunchLog> m_log;
    QString m_releases;
    QString m_packages;
};

// The release is published before the local service is built with updatesDir pointing at it, and
// feedEndpoint later reads the address back through apiBase instead of assuming one.
void StartupUpdateCheckTest::initTestCase() {
    xianyue::ui::applyAppStyle(*qApp);
    m_key = xianyue::tools::SigningKey::generate();
    m_releases = m_dir.filePath(u"releases"_s);
    m_packages = m_dir.filePath(u"packages"_s);
    QVERIFY(publish(u"修复了订单导出的问题"_s));
    xianyue::service::ServiceOptions options;
    options.dataDir = m_dir.filePath(u"service"_s);
    options.updatesDir = m_releases;
    m_local = std::make_unique<xianyue::service::LocalService>(options);
    QString error;
    QVERIFY2(m_local->start(0, &error), qPrintable(error));
}

void StartupUpdateCheckTest::init() {
    m_log = std::make_shared<LaunchLog>();
}

bool StartupUpdateCheckTest::publish(const QString& notes, bool tamper) {
    return xianyue::testing::publishRelease(m_releases, m_key, u"0.1.4"_s, notes,
                                            u"xianyue-0.1.4-setup.exe"_s, packageBytes(), tamper);
}

// Launches go to a RecordingLauncher that appends to m_log. installOutcomes replaces it with the
// platform launcher in one row.
std::unique_ptr<UpdaterService> StartupUpdateCheckTest::serviceFor(const QString& endpoint) {
    UpdaterConfig config;
    config.endpoints = {endpoint};
    config.pubkey = QString::fromLatin1(m_key.publicKey.toFileText());
    auto service = std::make_unique<UpdaterService>(config, u"0.1.3"_s);
    service->setPackageFolder(m_packages);
    service->setLauncher(std::make_unique<RecordingLauncher>(m_log));
    return service;
}

// A window label other than "main" gets no check attached, and "main" gets exactly one
// StartupUpdateCheck child.
void StartupUpdateCheckTest::onlyTheMainWindowChecks() {
    auto service = serviceFor(feedEndpoint());
    QWidget dialogRoot;
    xianyue::app::scheduleStartupUpdateCheck(service.get(), u"dialog-order-create-1"_s,
                                             &dialogRoot);
    QVERIFY(!dialogRoot.findChild<StartupUpdateCheck*>());
    QWidget mainRoot;
    xianyue::app::scheduleStartupUpdateCheck(service.get(), u"main"_s, &mainRoot);
    QCOMPARE(mainRoot.findChildren<StartupUpdateCheck*>().size(), 1);
}

// With no updater, the check still finishes. It must log a warning starting with "桌面端更新检查失败",
// because an expected message that never arrives fails the test, and it shows neither box nor
// toast.
void StartupUpdateCheckTest::withoutUpdaterNothingShows() {
    MainWindow main;
    auto* check = new StartupUpdateCheck(nullptr, &main.window, kQuick);
    QSignalSpy finished(check, &StartupUpdateCheck::finished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^桌面端更新检查失败"_s));
    check->start();
    QVERIFY(finished.wait(2000));
    QVERIFY(!main.box());
    QVERIFY(main.toasts().isEmpty());
}

// The server holds its only response, so the 300 ms check timeout ends the flow quietly.
// releaseHeld lets the stalled request finish before the server goes away.
void StartupUpdateCheckTest::slowCheckShowsNothing() {
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    server.enqueue(xianyue::testing::ScriptedResponse::json(200, "{}").hold());
    auto service = serviceFor(server.apiBase() + u"/slow"_s);
    MainWindow main;
    auto* check = new StartupUpdateCheck(service.get(), &main.window,
                                         {.startDelayMs = 10, .checkTimeoutMs = 300});
    QSignalSpy finished(check, &StartupUpdateCheck::finished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^桌面端更新检查失败"_s));
    check->start();
    QVERIFY(finished.wait(3000));
    QVERIFY(!main.box());
    QVERIFY(main.toasts().isEmpty());
    server.releaseHeld();
}

// start() is called twice within the 600 ms delay. No request has gone out at 300 ms. After
// finishing and a further 700 ms there is still exactly one request, so the second call scheduled
// nothing. The empty 204 reply leaves no box.
void StartupUpdateCheckTest::waitsBeforeChecking() {
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    server.setDefaultResponse(xianyue::testing::ScriptedResponse::raw(204, "text/plain", {}));
    auto service = serviceFor(server.apiBase() + u"/m"_s);
    MainWindow main;
    auto* check = new StartupUpdateCheck(service.get(), &main.window, {.startDelayMs = 600});
    QSignalSpy finished(check, &StartupUpdateCheck::finished);
    check->start();
    check->start();  // once per start, however often asked
    QTest::qWait(300);
    QVERIFY(server.requests().isEmpty());
    QVERIFY(finished.wait(3000));
    QTest::qWait(700);
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(!main.box());
}

// Surrounding whitespace in the notes is trimmed, and whitespace-only notes are replaced by a
// fixed default sentence.
void StartupUpdateCheckTest::askTexts_data() {
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("notes trimmed")
        << u"\n  修复了订单导出的问题  \n"_s << u"修复了订单导出的问题"_s;
    QTest::newRow("blank notes") << u"  \n\t "_s << u"本次更新包含功能优化与稳定性改进。"_s;
}

// The title carries the published version, and the message is the shown notes, a blank line, then
// the exit notice.
void StartupUpdateCheckTest::askTexts() {
    QFETCH(QString, notes);
    QFETCH(QString, shown);
    QVERIFY(publish(notes));
    auto service = serviceFor(feedEndpoint());
    MainWindow main;
    auto* check = new StartupUpdateCheck(service.get(), &main.window, kQuick);
    check->start();
    QTRY_VERIFY_WITH_TIMEOUT(main.box(), 5000);
    auto* title = main.box()->findChild<QLabel*>(u"modalTitle"_s);
    auto* message = main.box()->findChild<QLabel*>(u"modalMessage"_s);
    QCOMPARE(title->text(), u"发现新版本 v0.1.4"_s);
    QCOMPARE(message->text(), shown + u"\n\n应用将在下载完成后退出并安装新版本。"_s);
    QCOMPARE(main.box()->confirmButton()->text(), u"立即更新"_s);
    QCOMPARE(main.box()->cancelButton()->text(), u"稍后提醒"_s);
    if (QTest::currentDataTag() == QByteArray("notes trimmed")) {
        QVERIFY(main.window.grab().save(u"/tmp/update-box.png"_s));
    }

    // A click beside the box leaves it open.
    QTest::mouseClick(main.box(), Qt::LeftButton, {}, QPoint(5, 5));
    // Lets the click be handled before checking that the box is still open.
    QTest::qWait(50);
    QVERIFY(main.box() && main.box()->isVisible());
    // The cancel button, "稍后提醒", closes the box, and QTRY waits until it is deleted.
    press(main.box()->cancelButton());
    QTRY_VERIFY(!main.box());
    QVERIFY(publish(u"修复了订单导出的问题"_s));
}

// service->holds(1) is true while the box is up and false after Esc, which ends the flow the same
// way as the cancel button, with nothing launched, no overlay and no toast.
void StartupUpdateCheckTest::laterEndsTheFlow() {
    auto service = serviceFor(feedEndpoint());
    MainWindow main;
    auto* check = new StartupUpdateCheck(service.get(), &main.window, kQuick);
    QSignalSpy finished(check, &StartupUpdateCheck::finished);
    check->start();
    QTRY_VERIFY_WITH_TIMEOUT(main.box(), 5000);
    QVERIFY(service->holds(1));
    // Esc closes the box like "稍后提醒".
    QTest::keyClick(main.box(), Qt::Key_Escape);
    QVERIFY(finished.wait(3000));
    QVERIFY(!service->holds(1));
    QVERIFY(m_log->commands.isEmpty());
    QVERIFY(!main.overlay());
    QVERIFY(main.toasts().isEmpty());
}

// Three endings: the recording launcher with a good package starts. The platform launcher does not
// start on this platform. A tampered package does not start either.
void StartupUpdateCheckTest::installOutcomes_data() {
    QTest::addColumn<bool>("platformLauncher");
    QTest::addColumn<bool>("tampered");
    QTest::addColumn<bool>("started");
    QTest::newRow("handed to the installer") << false << false << true;
    QTest::newRow("this platform installs nothing") << true << false << false;
    QTest::newRow("tampered package") << false << true << false;
}

// Rows that do not start must log a warning starting with "桌面端更新安装失败" and show exactly one failure
// toast.
void StartupUpdateCheckTest::installOutcomes() {
    QFETCH(bool, platformLauncher);
    QFETCH(bool, tampered);
    QFETCH(bool, started);
    QVERIFY(publish(u"修复"_s, tampered));
    auto service = serviceFor(feedEndpoint());
    if (platformLauncher) {
        service->setLauncher(host::updater::platformInstallerLauncher());
    }
    MainWindow main;
    auto* check = new StartupUpdateCheck(service.get(), &main.window, kQuick);
    QSignalSpy finished(check, &StartupUpdateCheck::finished);
    if (!started) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^桌面端更新安装失败"_s));
    }
    check->start();
    QTRY_VERIFY_WITH_TIMEOUT(main.box(), 5000);
    press(main.box()->confirmButton());
    QVERIFY(finished.wait(10000));

    QVERIFY(!main.overlay());
    QVERIFY(!service->holds(1));
    // Only the recording launcher writes to m_log, so a count of one is expected only in the row
    // that uses it and starts.
    QCOMPARE(m_log->commands.size(), started && !platformLauncher ? 1 : 0);
    QCOMPARE(main.toasts(), started ? QStringList() : QStringList{kFailureToast});
    // What was not started is not left lying around.
    const QStringList left = QDir(m_packages).entryList(QDir::Files);
    // Exactly one file is left in the packages folder after a start, and none after either
    // failure.
    QCOMPARE(left.size(), started ? 1 : 0);
    // Emptying the folder and republishing untampered notes lets the next row count from zero
    // against a good release.
    QDir(m_packages).removeRecursively();
    QVERIFY(publish(u"修复了订单导出的问题"_s));
}

// Responses are served in queue order: the manifest first, then the package, which is held.
// waitForRequests(2) confirms that the download has begun while the flow stays stuck in it.
void StartupUpdateCheckTest::overlayBlocksTheWindowWhileDownloading() {
    // A package held back by the server keeps the flow in its download.
    QTemporaryDir staging;
    // Staged only to obtain a matching package and signature under m_key.
    QVERIFY(xianyue::testing::publishRelease(staging.path(), m_key, u"0.1.4"_s, u"修复"_s,
                                             u"x.exe"_s, packageBytes()));
    QFile signature(staging.filePath(u"x.exe.minisig"_s));
    QFile package(staging.filePath(u"x.exe"_s));
    QVERIFY(signature.open(QIODevice::ReadOnly) && package.open(QIODevice::ReadOnly));
    xianyue::testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    // Keyed by the running platform's key so the updater finds an entry for this machine.
    const QJsonObject manifest{
        {u"version"_s, u"0.1.4"_s},
        {u"platforms"_s,
         QJsonObject{{xianyue::testing::runningPlatformKey(),
                      QJsonObject{{u"url"_s, server.apiBase() + u"/x.exe"_s},
                                  {u"signature"_s, QString::fromUtf8(signature.readAll())}}}}}};
    server.enqueue(xianyue::testing::ScriptedResponse::json(200, QJsonDocument(manifest).toJson()));
    server.enqueue(
        xianyue::testing::ScriptedResponse::raw(200, "application/octet-stream", package.readAll())
            .hold());
    auto service = serviceFor(server.apiBase() + u"/m"_s);
    MainWindow main;
    auto* check = new StartupUpdateCheck(service.get(), &main.window, kQuick);
    QSignalSpy finished(check, &StartupUpdateCheck::finished);
    check->start();
    QTRY_VERIFY_WITH_TIMEOUT(main.box(), 5000);
    press(main.box()->confirmButton());
    QVERIFY(server.waitForRequests(2));

    QTRY_VERIFY(main.overlay() && main.overlay()->isVisible());
    // The overlay covers the whole window and takes focus. Typed text and Tab leave focus on it,
    // and a click over the field does not reach the field.
    QCOMPARE(main.overlay()->geometry(), main.window.rect());
    QCOMPARE(main.overlay()->text(), u"正在下载并安装更新，请勿关闭应用"_s);
    QCOMPARE(main.overlay()->veilOpacity(), 0.72);
    QTRY_VERIFY(main.overlay()->hasFocus());
    QTest::keyClicks(main.window.focusWidget(), u"abc"_s);
    QTest::keyClick(main.window.focusWidget(), Qt::Key_Tab);
    QVERIFY(main.overlay()->hasFocus());
    QTest::mouseClick(main.overlay(), Qt::LeftButton, {}, main.field->geometry().center());
    QVERIFY(main.field->text().isEmpty());
    QVERIFY(main.window.grab().save(u"/tmp/update-overlay.png"_s));

    // Releasing the package lets the install finish: the overlay is removed and one launch is
    // recorded.
    server.releaseHeld();
    QVERIFY(finished.wait(10000));
    QVERIFY(!main.overlay());
    QCOMPARE(m_log->commands.size(), 1);
}

QTEST_MAIN(StartupUpdateCheckTest)
#include "tst_startup_update_check.moc"
