// Windows, profiles, the access rule and events between windows, driven offscreen.

#include "host/host.h"
#include "host/startup.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace host;

namespace {
// Collects the labels of visible HostWindow top-levels in the order QApplication::topLevelWidgets
// returns them. Hidden windows and other widget types are skipped.
QStringList visibleTopLevelWindows() {
    QStringList labels;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<HostWindow*>(widget); window && window->isVisible()) {
            labels << window->label();
        }
    }
    return labels;
}
}  // namespace

class HostWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { host_ = std::make_unique<Host>(appConfig()); }
    // Every window is destroyed and the Host released. Posted DeferredDelete events are then
    // flushed so that widgets scheduled with deleteLater are gone before the next test inspects
    // the top-level widgets.
    void cleanup() {
        for (const QString& label : host_->windows().labels()) {
            host_->windows().destroy(label);
        }
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startupBuildsTheMainWindowOptions() {
        // With the default check, startup yields a context whose config carries the version and
        // identifier. It has no updater configured and exactly one initial window, labelled main.
        const StartupResult result = buildStartupContext();
        QVERIFY(result.context);
        QCOMPARE(result.context->config.version, QStringLiteral("0.1.3"));
        QCOMPARE(result.context->config.identifier,
                 QStringLiteral("com.xianyue.enterprise.desktop"));
        QVERIFY(!updaterConfigured(result.context->config));
        QCOMPARE(result.context->initialWindows.size(), 1);
        QCOMPARE(result.context->initialWindows.first().label, QStringLiteral("main"));
    }

    void startupRefusalIsReported() {
        // A check that returns a message makes startup fail with ContextInvalid. No context is
        // produced, and the message is passed through unchanged as the diagnostic.
        const StartupResult result = buildStartupContext(
            [](const AppConfig&) { return std::optional<QString>(QStringLiteral("refused")); });
        QVERIFY(!result.context);
        QCOMPARE(result.failure, StartupFailure::ContextInvalid);
        QCOMPARE(result.diagnostic, QStringLiteral("refused"));
    }

    void mainWindowStartsFixedAtLoginSize() {
        // The main window opens in the login profile: 1160 x 638, with minimum equal to maximum
        // and the fixed-size hint set.
        HostWindow* main = host_->createMainWindow();
        QVERIFY(main);
        QCOMPARE(main->windowTitle(), QStringLiteral("弦岳智能管理系统"));
        QCOMPARE(main->size(), QSize(1160, 638));
        QVERIFY(!main->isResizable());
        QCOMPARE(main->minimumSize(), main->maximumSize());
        QVERIFY(main->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
        QVERIFY(main->isVisible());
    }

    void profilesSwitchBothWays_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<bool>("resizable");
        // The main profile has size 1368 x 824 and a lower bound of 1180 x 720. The login profile
        // fixes size, minimum and maximum at 1160 x 638.
        QTest::newRow("main") << "main" << QSize(1368, 824) << QSize(1180, 720) << true;
        QTest::newRow("login") << "login" << QSize(1160, 638) << QSize(1160, 638) << false;
    }
    void profilesSwitchBothWays() {
        QFETCH(QString, profile);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(bool, resizable);
        HostWindow* main = host_->createMainWindow();
        // Go through the other profile first, so every switch starts from a different state.
        host_->applyMainWindowProfile(profile == QStringLiteral("main") ? QStringLiteral("login")
                                                                        : QStringLiteral("main"));
        host_->applyMainWindowProfile(profile);
        QCOMPARE(main->size(), size);
        QCOMPARE(main->isResizable(), resizable);
        QCOMPARE(main->minimumSize(), minimum);
        // Windows honours the fixed-size hint: left set, the window could not be resized after
        // login. Changing it re-creates the native window hidden, so it has to be shown again.
        QCOMPARE(main->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint), !resizable);
        QVERIFY(main->isVisible());
        QCOMPARE(main->windowTitle(), QStringLiteral("弦岳智能管理系统"));
        if (resizable) {
            // When resizable, a size inside the bounds is kept as given. A request below the
            // minimum is clamped, so 800 x 500 becomes 1180 x 720.
            main->resize(1200, 730);
            QCOMPARE(main->size(), QSize(1200, 730));
            main->resize(800, 500);
            QCOMPARE(main->size(), minimum);
        } else {
            // A fixed profile pins the maximum to the profile size as well as the minimum.
            QCOMPARE(main->maximumSize(), size);
        }
    }

    // No main window exists in this test, so applying a profile only logs a warning. ignoreMessage
    // also makes the test fail if that warning is not emitted.
    void profileOfMissingWindowIsLoggedNotFatal() {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("同步桌面窗口尺寸失败")));
        host_->applyMainWindowProfile(QStringLiteral("main"));
    }

    void accessRule_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("allowed");
        // Only the exact label "main" and labels that start with "dialog-" are allowed.
        // "x-dialog-1" shows that the prefix must be at the start, and "main2" shows that "main"
        // must match exactly.
        QTest::newRow("main") << "main" << true;
        QTest::newRow("dialog") << "dialog-order-create-1" << true;
        QTest::newRow("other") << "settings" << false;
        QTest::newRow("prefix only in the middle") << "x-dialog-1" << false;
        QTest::newRow("main with suffix") << "main2" << false;
    }
    void accessRule() {
        QFETCH(QString, label);
        QFETCH(bool, allowed);
        // The same label rule gates the window service, the event hub and window creation.
        QCOMPARE(host_->windowServiceFor(label) != nullptr, allowed);
        QCOMPARE(host_->eventHubFor(label) != nullptr, allowed);
        WindowOptions options;
        options.label = label;
        QCOMPARE(host_->windows().createWindow(options) != nullptr, allowed);
    }

    void dialogWindowDefaultsAndLifecycle() {
        // The factory receives the window's options and builds its content. Showing the route as
        // label text lets the test confirm that the route was passed through.
        host_->windows().setContentFactory(
            [](const WindowOptions& options) { return new QLabel(options.route); });
        WindowOptions options;
        options.label = QStringLiteral("dialog-test-1");
        options.title = QStringLiteral("测试");
        options.route = QStringLiteral("/desktop-dialog/test");
        HostWindow* dialog = host_->windows().createWindow(options);
        QVERIFY(dialog);
        QVERIFY(dialog->isResizable());
        QVERIFY(dialog->parentWidget() == nullptr);
        const QSize area = dialog->screen()->availableGeometry().size();
        // The default dialog size of 840 x 760 is bounded by the screen. For example, a 1366 x 728
        // available area gives 840 x 728.
        QCOMPARE(dialog->size(), QSize(840, 760).boundedTo(area));
        QCOMPARE(qobject_cast<QLabel*>(dialog->content())->text(), options.route);

        QString error;
        // Creating a second window with an existing label fails and reports that label. The first
        // window stays registered, as the next check confirms.
        QVERIFY(!host_->windows().createWindow(options, &error));
        QVERIFY(error.contains(options.label));

        QCOMPARE(host_->windows().labels(), QStringList{options.label});
        // destroy emits windowClosed exactly once and unregisters the label. Destroying the same
        // label again returns false.
        QSignalSpy closed(&host_->windows(), &WindowService::windowClosed);
        QVERIFY(host_->windows().destroy(options.label));
        QCOMPARE(closed.count(), 1);
        QVERIFY(host_->windows().labels().isEmpty());
        QVERIFY(!host_->windows().destroy(options.label));
    }

    void closingMainKeepsDialogAndProcessAlive() {
        host_->createMainWindow();
        WindowOptions options;
        options.label = QStringLiteral("dialog-keep-1");
        QVERIFY(host_->windows().createWindow(options));
        // With quitOnLastWindowClosed set, the process survives only because the dialog is still a
        // visible top-level window after main closes.
        QVERIFY(QApplication::quitOnLastWindowClosed());
        QVERIFY(host_->windows().close(QStringLiteral("main")));
        QCOMPARE(host_->windows().labels(), QStringList{options.label});
        // The dialog window is an ordinary top-level window of its own, so it keeps the process.
        QCOMPARE(visibleTopLevelWindows(), QStringList{options.label});
        QVERIFY(host_->windows().close(options.label));
        QVERIFY(visibleTopLevelWindows().isEmpty());
    }

    void eventsAreAsynchronousOrderedAndTargeted() {
        EventHub& hub = host_->events();
        QObject context;
        QStringList received;
        // Two listeners subscribe to the same event name, one for main and one for dialog-a.
        hub.listen(QStringLiteral("main"), QStringLiteral("quillmere:test:ping"), &context,
                   [&](const HostEvent& e) {
                       received << QStringLiteral("main:") + e.payload.toString();
                   });
        hub.listen(
            QStringLiteral("dialog-a"), QStringLiteral("quillmere:test:ping"), &context,
            [&](const HostEvent& e) { received << QStringLiteral("a:") + e.payload.toString(); });

        // emitToAll reaches both listeners. emitTo with dialog-a reaches only that one. The third
        // emit uses an event name nobody listens to, so it reaches no one.
        hub.emitToAll(QStringLiteral("quillmere:test:ping"), QStringLiteral("1"),
                      QStringLiteral("main"));
        hub.emitTo(QStringLiteral("dialog-a"), QStringLiteral("quillmere:test:ping"),
                   QStringLiteral("2"), QStringLiteral("main"));
        hub.emitTo(QStringLiteral("main"), QStringLiteral("quillmere:test:other"),
                   QStringLiteral("3"), QStringLiteral("main"));
        QVERIFY(received.isEmpty());  // never inside the emitting call
        // QTRY_COMPARE spins the event loop so that queued deliveries run. The expected list fixes
        // the order: both deliveries of the first emit come before the targeted second one.
        QTRY_COMPARE(received, (QStringList{QStringLiteral("main:1"), QStringLiteral("a:1"),
                                            QStringLiteral("a:2")}));
    }

    void listenersEndWithTheirContextAndWindow() {
        EventHub& hub = host_->events();
        int calls = 0;
        auto context = std::make_unique<QObject>();
        // This listener is tied to context, so destroying context removes it.
        hub.listen(QStringLiteral("main"), QStringLiteral("e"), context.get(),
                   [&](const HostEvent&) { ++calls; });
        // A listener with a null context has no owner object. It lasts until it is removed by the
        // returned id.
        const auto id = hub.listen(QStringLiteral("main"), QStringLiteral("e"), nullptr,
                                   [&](const HostEvent&) { ++calls; });
        hub.emitToAll(QStringLiteral("e"), {}, QStringLiteral("main"));
        context.reset();  // destroyed before delivery: its listener must not run
        QTRY_COMPARE(calls, 1);
        hub.unlisten(id);
        hub.emitToAll(QStringLiteral("e"), {}, QStringLiteral("main"));
        // The wait gives any queued delivery time to run. The count staying at 1 shows that
        // unlisten removed the listener.
        QTest::qWait(20);
        QCOMPARE(calls, 1);

        hub.listen(QStringLiteral("dialog-x"), QStringLiteral("e"), nullptr,
                   [&](const HostEvent&) { ++calls; });
        // unlistenWindow drops every listener registered for that window label.
        hub.unlistenWindow(QStringLiteral("dialog-x"));
        QVERIFY(!hub.hasListener(QStringLiteral("dialog-x"), QStringLiteral("e")));
    }

private:
    std::unique_ptr<Host> host_;
};

QTEST_MAIN(HostWindowsTest)
#include "test_host_windows.moc"
