// Opening dialog windows, their labels, sizes and payloads; destroying them all; the payload's
// text form for window addresses.

#include "client/core/dialogs/dialog_payload.h"
#include "client/core/dialogs/dialog_windows.h"
#include "dialog_test_host.h"
#include "host/host_window.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::core;

namespace {

// Outcome of one destroyDialogWindows call. failure holds the message of an ApiRequestError if one
// was thrown.
struct Teardown {
    bool done = false;
    QString failure;
};

QCoro::Task<void> recordTeardown(QCoro::Task<void> running, std::shared_ptr<Teardown> into) {
    try {
        co_await running;
    } catch (const ApiRequestError& error) {
        into->failure = error.message();
    }
    into->done = true;
}

// Starts the teardown and returns its shared record at once. done turns true when the coroutine
// ends.
std::shared_ptr<Teardown> startTeardown(WindowContext& context) {
    auto teardown = std::make_shared<Teardown>();
    recordTeardown(destroyDialogWindows(context), teardown);
    return teardown;
}

}  // namespace

class DialogWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { windows_ = std::make_unique<DialogTestHost>(); }
    void cleanup() { windows_.reset(); }

    void opensAWindowForTheKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");         // invalid: the defaults
        QTest::addColumn<QSize>("minimumSize");  // invalid: the defaults
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<QSize>("expectedMinimum");
        // Without a size, order-create gets the defaults: 840×760, with a minimum of 720×560.
        QTest::newRow("defaults") << u"order-create"_s << u"创建订单"_s << QSize() << QSize()
                                  << u"创建订单"_s << QSize(840, 760) << QSize(720, 560);
        QTest::newRow("own size") << u"account-settings"_s << u"账号设置"_s << QSize(680, 590)
                                  << QSize(560, 500) << u"账号设置"_s << QSize(680, 590)
                                  << QSize(560, 500);
        // An empty title falls back to the kind's own title, 工单详情 here.
        QTest::newRow("title of the route") << u"ticket-detail"_s << u""_s << QSize() << QSize()
                                            << u"工单详情"_s << QSize(840, 760) << QSize(720, 560);
    }
    void opensAWindowForTheKind() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(QSize, minimumSize);
        QFETCH(QString, expectedTitle);
        QFETCH(QSize, expectedSize);
        QFETCH(QSize, expectedMinimum);

        DialogWindowRequest request{.kind = kind, .title = title};
        // The table gives size and minimum together, so both are set only when size is valid.
        if (size.isValid()) {
            request.size = size;
            request.minimumSize = minimumSize;
        }
        // Keys and values outside ASCII check that the payload reaches the window options
        // unchanged.
        const QJsonObject payload{{u"customer_id"_s, u"c-1"_s}, {u"名称"_s, u"华东 🚌"_s}};
        request.payload = payload;
        const auto label = openDialogWindow(windows_->main(), request);
        QVERIFY(label);

        // A label is dialog-, then the kind, then a timestamp of at least 13 digits, then a number
        // of up to four digits.
        const QRegularExpression rule(u"^dialog-%1-(\\d{13,})-(\\d{1,4})$"_s.arg(kind));
        const auto match = rule.match(*label);
        QVERIFY2(match.hasMatch(), qPrintable(*label));
        QVERIFY(match.captured(2).toInt() <= 1000);
        const qint64 openedAt = match.captured(1).toLongLong();
        // The timestamp must be within a minute of now, as a check that it is milliseconds since
        // the epoch.
        QVERIFY(qAbs(QDateTime::currentMSecsSinceEpoch() - openedAt) < 60'000);

        host::HostWindow* window = windows_->host.windows().window(*label);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->isResizable());
        QCOMPARE(window->windowTitle(), expectedTitle);
        // Kept inside the work area, which is small on the offscreen screen.
        const QSize area = window->screen()->availableGeometry().size();
        // The window itself is clamped to the screen's available area, while the options keep the
        // requested sizes, which are checked below.
        QCOMPARE(window->size(), expectedSize.boundedTo(area));
        QCOMPARE(window->minimumWindowSize(), expectedMinimum.boundedTo(area));
        QVERIFY(!window->parentWidget());  // no owner window
        QVERIFY(windows_->lastOptions);
        QCOMPARE(windows_->lastOptions->size, expectedSize);
        QCOMPARE(windows_->lastOptions->minimumSize, expectedMinimum);
        // Both placement flags are requested for every dialog window opened here.
        QVERIFY(windows_->lastOptions->keepInsideWorkArea && windows_->lastOptions->centred);
        QCOMPARE(windows_->lastOptions->route, u"/desktop-dialog/"_s + kind);
        QCOMPARE(windows_->lastOptions->payload, QJsonValue(payload));
    }

    void twoWindowsOfOneKindOpenSideBySide() {
        const auto first = openDialogWindow(windows_->main(), {.kind = u"order-create"_s});
        const auto second = openDialogWindow(windows_->main(), {.kind = u"order-create"_s});
        QVERIFY(first && second);
        // The labels differ, so a second window of the same kind opens beside the first rather
        // than replacing it.
        QVERIFY(*first != *second);
        QVERIFY(windows_->host.windows().window(*first));
        QVERIFY(windows_->host.windows().window(*second));
    }

    void cannotOpenWithoutHostOrForAnUnknownKind() {
        WindowContext outsideHost(u"main"_s, DialogTestHost::config(), nullptr, &windows_->storage);
        QVERIFY(!openDialogWindow(outsideHost, {.kind = u"order-create"_s}));
        // An unknown kind must log a warning. ignoreMessage makes the check fail if that warning
        // is not logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"未知的弹窗类型"_s));
        QVERIFY(!openDialogWindow(windows_->main(), {.kind = u"no-such-dialog"_s}));
        // Neither failed call left a window behind, so main is the only label.
        QCOMPARE(windows_->host.windows().labels(), QStringList{u"main"_s});
    }

    void destroysOnlyDialogWindows() {
        WindowContext& main = windows_->main();
        const auto first = openDialogWindow(main, {.kind = u"order-create"_s});
        const auto second = openDialogWindow(main, {.kind = u"confirmation"_s});
        QVERIFY(first && second);
        QPointer<host::HostWindow> firstWindow = windows_->host.windows().window(*first);
        QPointer<host::HostWindow> secondWindow = windows_->host.windows().window(*second);

        const auto running = startTeardown(main);
        // A second teardown started while the first is still running joins it instead of starting
        // its own.
        const auto joined = startTeardown(main);
        QVERIFY(!running->done);
        // The joined request finishes with the running one: only once the windows are gone,
        // not as soon as nothing is left to start destroying.
        QTRY_VERIFY(joined->done);
        // By the time the joined teardown is done, both windows have already been destroyed.
        QVERIFY(!firstWindow);
        QVERIFY(!secondWindow);
        QTRY_VERIFY(running->done);
        QVERIFY(running->failure.isEmpty());
        QVERIFY(joined->failure.isEmpty());
        QCOMPARE(windows_->host.windows().labels(), QStringList{u"main"_s});

        // Nothing left: a later request is done at once.
        const auto again = startTeardown(main);
        QTRY_VERIFY(again->done);
    }

    void onlyTheMainWindowDestroysDialogWindows() {
        const auto label = openDialogWindow(windows_->main(), {.kind = u"order-create"_s});
        QVERIFY(label);
        // A teardown asked from a dialog's own context finishes, but it destroys nothing.
        const auto fromDialog = startTeardown(*windows_->context(*label));
        QTRY_VERIFY(fromDialog->done);
        QVERIFY(windows_->host.windows().window(*label));
    }

    void payloadSurvivesTheAddressRoundTrip_data() {
        QTest::addColumn<QJsonValue>("payload");
        QTest::newRow("Chinese and emoji") << QJsonValue(
            QJsonObject{{u"title"_s, u"确认删除客户「王小明」吗？🙂👍🏽"_s},
                        {u"items"_s, QJsonArray{1, 2.5, true, QJsonValue()}}});
        QTest::newRow("text") << QJsonValue(u"a+b/c=d 你好"_s);
        QTest::newRow("number") << QJsonValue(42);
        QTest::newRow("null") << QJsonValue();
    }
    void payloadSurvivesTheAddressRoundTrip() {
        QFETCH(QJsonValue, payload);
        const QString text = encodeDialogPayload(payload);
        // The text is safe inside an address query.
        static const QRegularExpression addressSafe(u"^[A-Za-z0-9%._~-]+$"_s);
        QVERIFY2(addressSafe.match(text).hasMatch(), qPrintable(text));
        // Decoding gives back an equal value, including a bare string, a number and null.
        QCOMPARE(decodeDialogPayload(text), std::optional<QJsonValue>(payload));
    }

    void undecodablePayloadGivesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << u""_s;
        QTest::newRow("not base64") << u"%%%21!!"_s;
        QTest::newRow("not JSON") << QString::fromLatin1(QByteArray("{oops").toBase64());
        // Base64 of text that is not one whole JSON value must also give nothing.
        QTest::newRow("two values") << QString::fromLatin1(QByteArray("1],[2").toBase64());
        // Characters outside Latin-1 cannot be base64, so they give nothing.
        QTest::newRow("not Latin-1") << u"载荷"_s;
    }
    void undecodablePayloadGivesNothing() {
        QFETCH(QString, text);
        QVERIFY(!decodeDialogPayload(text));
    }

    void dialogWindowMode_data() {
        QTest::addColumn<QString>("routeName");
        QTest::addColumn<bool>("dialogMode");
        // A dialog route name counts as dialog mode, while an ordinary page and a frame page do
        // not.
        QTest::newRow("dialog route") << u"desktop-dialog-order-create"_s << true;
        QTest::newRow("page") << u"orders"_s << false;
        QTest::newRow("frame page") << u"frame-orders"_s << false;
    }
    void dialogWindowMode() {
        QFETCH(QString, routeName);
        QFETCH(bool, dialogMode);
        QCOMPARE(isDialogWindowMode(routeName), dialogMode);
    }

private:
    std::unique_ptr<DialogTestHost> windows_;
};

QTEST_MAIN(DialogWindowsTest)
#include "tst_dialog_windows.moc"
