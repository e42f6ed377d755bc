// The main window and a dialog window on screens smaller than their sizes: 1366 x 768 and
// 1920 x 1080 at 150 %, each less a task bar. CTest runs this once per screen.

#include "host/host.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

using namespace host;

namespace {

QRect availableArea(const QWidget* window) {
    return window->screen()->availableGeometry();
}

}  // namespace

class HostScreenFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { host_ = std::make_unique<Host>(appConfig()); }
    void cleanup() {
        for (const QString& label : host_->windows().labels()) {
            host_->windows().destroy(label);
        }
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Without this the other checks could pass on a screen large enough for every window.
    void screenIsSmallerThanTheWorkingProfile() {
        const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY2(area.width() < 1368 || area.height() < 824,
                 qPrintable(QStringLiteral("screen %1 x %2").arg(area.width()).arg(area.height())));
    }

    void mainWindowFitsInEitherProfile_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("resizable");
        QTest::newRow("main") << "main" << true;
        QTest::newRow("login") << "login" << false;
        QTest::newRow("main again") << "main" << true;
    }
    void mainWindowFitsInEitherProfile() {
        QFETCH(QString, profile);
        QFETCH(bool, resizable);
        HostWindow* main = host_->createMainWindow();
        QVERIFY(main);
        host_->applyMainWindowProfile(QStringLiteral("main"));
        host_->applyMainWindowProfile(profile);

        QVERIFY(main->isVisible());
        QCOMPARE(main->isResizable(), resizable);
        const QRect area = availableArea(main);
        QVERIFY2(area.contains(main->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3 x %4 outside the available area")
                                .arg(main->frameGeometry().x())
                                .arg(main->frameGeometry().y())
                                .arg(main->frameGeometry().width())
                                .arg(main->frameGeometry().height())));
        const QSize frame = main->frameGeometry().size() - main->size();
        QVERIFY(main->minimumSize().width() + frame.width() <= area.width());
        QVERIFY(main->minimumSize().height() + frame.height() <= area.height());
        if (resizable) {
            // The user can still drag it anywhere between the bounded minimum and the screen.
            const QSize smaller = main->minimumSize();
            main->resize(smaller);
            QCOMPARE(main->size(), smaller);
        }
    }

    // Only what does not fit shrinks: a side that fits keeps the profile's value.
    void mainWindowKeepsWhatFits() {
        HostWindow* main = host_->createMainWindow();
        host_->applyMainWindowProfile(QStringLiteral("main"));
        const QSize frame = main->frameGeometry().size() - main->size();
        const QSize room = availableArea(main).size() - frame;
        QCOMPARE(main->size(), QSize(1368, 824).boundedTo(room));
        QCOMPARE(main->minimumSize(), QSize(1180, 720).boundedTo(room));
    }

    void dialogWindowFits() {
        WindowOptions options;
        options.label = QStringLiteral("dialog-fit-1");
        options.size = QSize(1600, 1000);
        options.minimumSize = QSize(1400, 900);
        HostWindow* dialog = host_->windows().createWindow(options);
        QVERIFY(dialog);
        QVERIFY(availableArea(dialog).contains(dialog->frameGeometry()));
    }

private:
    std::unique_ptr<Host> host_;
};

QTEST_MAIN(HostScreenFitTest)
#include "test_host_screen_fit.moc"
