// Dialog windows as the user sees them: the view of each kind inside its window, the
// confirmation window and its answers, and the in-window dialog of the fallbacks.

#include "client/app/dialogs/desktop_confirmation_window_view.h"
#include "client/app/dialogs/dialog_window_host_view.h"
#include "client/core/access/route_table.h"
#include "client/core/dialogs/desktop_confirmation.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/ui/dialog_window_mode.h"
#include "client/ui/in_window_dialog.h"
#include "host/event_hub.h"
#include "host/host.h"

#include <QApplication>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace std::chrono_literals;

namespace {

// The route prefix that marks a dialog window; the rest of the route after it is taken as the
// dialog kind.
const QString kDialogPathPrefix = u"/desktop-dialog/"_s;

// A host whose windows show what the client shows: a dialog route gets the dialog window host
// view for its kind, with the window's own context.
class AppDialogHost {
public:
    // dir is declared before host and storage, so it is already built when storage's file path is
    // taken from it here.
    AppDialogHost() : host(host::appConfig()), storage(dir.filePath(u"storage.json"_s)) {
        // Runs for every window the host creates; the context is parented to the root widget, so
        // it dies with the window, and the QPointer entry in contexts then reads as null.
        host.windows().setContentFactory([this](const host::WindowOptions& options) {
            auto* root = new QWidget;
            auto* layout = new QVBoxLayout(root);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* context = new core::WindowContext(options.label, config(), &host, &storage, root);
            contexts.insert(options.label, context);
            // Only dialog routes get a host view; the main window's route gets an empty root,
            // which is enough for its context to exist.
            if (options.route.startsWith(kDialogPathPrefix)) {
                layout->addWidget(new app::DialogWindowHostView(
                    *context, options.route.mid(kDialogPathPrefix.size()), options.payload));
            }
            return root;
        });
    }
    // Destroys every open window, then flushes deferred deletes so widgets queued with deleteLater
    // are gone while host and storage still exist.
    ~AppDialogHost() {
        for (const QString& label : host.windows().labels()) {
            host.windows().destroy(label);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Static so a test can build a WindowContext outside the host with the same settings as the
    // host's windows.
    static core::ApiConfig config() {
        return core::ApiConfig::fromSettings(u"http://127.0.0.1:9/api"_s, QString());
    }

    // The main window is created on first use; its context comes from the content factory, which
    // stores it under the main label.
    core::WindowContext& main() {
        if (!host.windows().window(host::kMainWindowLabel)) {
            host.createMainWindow();
        }
        return *contexts.value(host::kMainWindowLabel);
    }

    // The first open window whose label begins with "dialog-{kind}-".
    host::HostWindow* dialogWindow(const QString& kind) {
        // The first match follows the order of labels(); each test opens at most one confirmation
        // window, so which one matches is not in question.
        for (const QString& label : host.windows().labels()) {
            if (label.startsWith(u"dialog-"_s + kind + u'-')) {
                return host.windows().window(label);
            }
        }
        return nullptr;
    }

    QTemporaryDir dir;
    host::Host host;
    core::LocalStorage storage;
    QHash<QString, QPointer<core::WindowContext>> contexts;
};

// done tells a pending ask from a finished one; confirmed may still be empty when the ask finished
// without an answer, which a plain bool could not show.
struct Answer {
    bool done = false;
    std::optional<bool> confirmed;
};

// Writes into a shared Answer so the result has somewhere to land after askConfirmation has
// returned and its task is no longer held.
QCoro::Task<void> recordAnswer(QCoro::Task<std::optional<bool>> asking,
                               std::shared_ptr<Answer> into) {
    into->confirmed = co_await asking;
    into->done = true;
}

// Returns at once with a record the test polls; the tests below find the confirmation window open
// right after this call.
std::shared_ptr<Answer> askConfirmation(core::WindowContext& context,
                                        core::DesktopConfirmationRequest request) {
    auto answer = std::make_shared<Answer>();
    recordAnswer(core::askDesktopConfirmation(context, std::move(request)), answer);
    return answer;
}

// A danger request with its own title and confirm text, so the tests can check both reach the
// window's title, heading and button.
core::DesktopConfirmationRequest deleteCustomer() {
    core::DesktopConfirmationRequest request;
    request.title = u"删除客户"_s;
    request.message = u"确认删除客户「王小明」吗？"_s;
    request.confirmText = u"删除"_s;
    request.danger = true;
    return request;
}

// A window view of a test: shows the payload's name, so the test can read what arrived.
QWidget* createNameView(core::WindowContext&, const QJsonValue& payload) {
    // An object payload without "name", or a non-object payload, would show an empty label.
    auto* view = new QLabel(payload.toObject().value(u"name"_s).toString());
    view->setObjectName(u"nameView"_s);
    return view;
}

}  // namespace

// Each test gets a fresh host from init, and cleanup tears it down, so no window, listener or
// stored value carries over.
class DialogWindowViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { windows_ = std::make_unique<AppDialogHost>(); }
    void cleanup() { windows_.reset(); }

    // A registered kind gets its own view inside the dialog host view, with the payload passed
    // through unchanged, emoji included.
    void payloadReachesTheViewOfItsKind() {
        core::registerDialogWindowView(u"order-create"_s, &createNameView);
        const auto label = core::openDialogWindow(
            windows_->main(), {.kind = u"order-create"_s,
                               .title = u"创建订单"_s,
                               .payload = QJsonObject{{u"name"_s, u"华东五市 🚄 六日游"_s}}});
        QVERIFY(label);
        host::HostWindow* window = windows_->host.windows().window(*label);
        QVERIFY(window);
        auto* host = window->findChild<app::DialogWindowHostView*>();
        QVERIFY(host);
        QCOMPARE(host->kind(), u"order-create"_s);
        auto* view = qobject_cast<QLabel*>(host->view());
        QVERIFY(view);
        QCOMPARE(view->text(), u"华东五市 🚄 六日游"_s);
        // Dialog window mode is set on the dialog's widgets but not on the main window, so
        // in-window dialogs can tell the two apart.
        QVERIFY(ui::inDialogWindowMode(view));
        QVERIFY(!ui::inDialogWindowMode(windows_->host.windows().window(u"main"_s)));
    }

    // No view is registered for this kind: the host view shows a notice and a close button instead
    // of failing.
    void kindWithoutViewSaysSoAndCloses() {
        const auto label = core::openDialogWindow(windows_->main(), {.kind = u"leave-quota"_s});
        QVERIFY(label);
        QPointer<host::HostWindow> window = windows_->host.windows().window(*label);
        auto* host = window->findChild<app::DialogWindowHostView*>();
        QVERIFY(host && !host->view());
        bool saysSo = false;
        for (QLabel* text : host->findChildren<QLabel*>()) {
            saysSo = saysSo || text->text() == u"未找到窗口内容"_s;
        }
        QVERIFY(saysSo);
        auto* close = host->findChild<QPushButton*>();
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        // window is a QPointer, so it turns null once the host window is deleted; QTRY_VERIFY
        // polls until then.
        QTRY_VERIFY(!window);
    }

    // Absent texts fall back to 取消 and 确定 with the primary variant; danger true switches the
    // confirm button to the danger variant.
    void confirmationShowsItsOptions_data() {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cancelText");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<QString>("confirmVariant");
        QTest::newRow("no payload") << QJsonValue() << u"确认操作"_s << u"未找到待确认操作。"_s
                                    << u"取消"_s << u"确定"_s << u"primary"_s;
        QTest::newRow("given texts")
            << QJsonValue(QJsonObject{{u"title"_s, u"作废成本单"_s},
                                      {u"message"_s, u"作废后不可恢复。"_s},
                                      {u"confirmText"_s, u"作废"_s},
                                      {u"cancelText"_s, u"再想想"_s},
                                      {u"danger"_s, true},
                                      {u"requestID"_s, u"confirm-1-abcdef"_s}})
            << u"作废成本单"_s << u"作废后不可恢复。"_s << u"再想想"_s << u"作废"_s << u"danger"_s;
        QTest::newRow("button texts left out")
            << QJsonValue(QJsonObject{{u"title"_s, u"提交审批"_s}, {u"message"_s, u"确认提交？"_s}})
            << u"提交审批"_s << u"确认提交？"_s << u"取消"_s << u"确定"_s << u"primary"_s;
    }
    void confirmationShowsItsOptions() {
        QFETCH(QJsonValue, payload);
        QFETCH(QString, heading);
        QFETCH(QString, message);
        QFETCH(QString, cancelText);
        QFETCH(QString, confirmText);
        QFETCH(QString, confirmVariant);
        app::DesktopConfirmationWindowView view(windows_->main(), payload);
        QCOMPARE(view.heading(), heading);
        QCOMPARE(view.message(), message);
        QCOMPARE(view.cancelButton()->text(), cancelText);
        QCOMPARE(view.confirmButton()->text(), confirmText);
        // The variant is a dynamic property on the button, read by name.
        QCOMPARE(view.confirmButton()->property("variant").toString(), confirmVariant);
    }

    // Five ways to end the window; only the confirm button answers true, and every other way,
    // destroying it with the other dialog windows included, answers false.
    void confirmationAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirm") << u"confirm"_s << true;
        QTest::newRow("cancel") << u"cancel"_s << false;
        QTest::newRow("native close button") << u"close"_s << false;
        QTest::newRow("escape") << u"escape"_s << false;
        QTest::newRow("destroyed with the other dialog windows") << u"destroy"_s << false;
    }
    void confirmationAnswers() {
        QFETCH(QString, how);
        QFETCH(bool, confirmed);
        core::WindowContext& main = windows_->main();
        const auto answer = askConfirmation(main, deleteCustomer());
        QPointer<host::HostWindow> window = windows_->dialogWindow(u"confirmation"_s);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"删除客户"_s);
        const QSize area = window->screen()->availableGeometry().size();
        // The expected size is bounded by the screen's available area, so on a screen only 300
        // pixels high the window is expected at 520x300.
        QCOMPARE(window->size(), QSize(520, 330).boundedTo(area));
        QCOMPARE(window->minimumWindowSize(), QSize(420, 280));
        auto* view = window->findChild<app::DesktopConfirmationWindowView*>();
        QVERIFY(view);
        QCOMPARE(view->heading(), u"删除客户"_s);
        QCOMPARE(view->confirmButton()->text(), u"删除"_s);

        if (how == u"confirm"_s) {
            QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
        } else if (how == u"cancel"_s) {
            QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
        } else if (how == u"close"_s) {
            window->close();
        } else if (how == u"escape"_s) {
            QTest::keyClick(view, Qt::Key_Escape);
        } else {
            core::destroyDialogWindows(main);
        }
        // The answer comes first, then the window closes; after both, no result listener may
        // remain on the main window.
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->confirmed, std::optional<bool>(confirmed));
        QTRY_VERIFY(!window);
        QVERIFY(!windows_->host.events().hasListener(u"main"_s, core::desktopConfirmResultEvent()));
    }

    // Confirm, cancel and Escape in a row: only the first choice counts, and the main window
    // receives exactly one result event.
    void firstChoiceWins() {
        core::WindowContext& main = windows_->main();
        QList<QJsonObject> sent;
        windows_->host.events().listen(
            u"main"_s, core::desktopConfirmResultEvent(), &main,
            [&sent](const host::HostEvent& event) { sent.append(event.payload.toObject()); });
        const auto answer = askConfirmation(main, deleteCustomer());
        QPointer<host::HostWindow> window = windows_->dialogWindow(u"confirmation"_s);
        QVERIFY(window);
        auto* view = window->findChild<app::DesktopConfirmationWindowView*>();
        QVERIFY(view);

        // The cancel click and Escape may reach a window that is already closing; neither may
        // change the answer or send a second event.
        QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
        QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(answer->done);
        QTRY_VERIFY(!window);
        // Delivers any events still queued, so a late second result would show in sent before it
        // is counted.
        QCoreApplication::processEvents();
        QCOMPARE(answer->confirmed, std::optional<bool>(true));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(u"confirmed"_s), QJsonValue(true));
        QVERIFY(sent.first().value(u"requestID"_s).toString().startsWith(u"confirm-"_s));
    }

    // With a 150 ms limit and no click, the ask ends as a refusal by itself.
    void unansweredConfirmationCountsAsRefusal() {
        core::DesktopConfirmationRequest request = deleteCustomer();
        request.timeLimit = 150ms;
        const auto answer = askConfirmation(windows_->main(), request);
        QPointer<host::HostWindow> window = windows_->dialogWindow(u"confirmation"_s);
        QVERIFY(window);
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->confirmed, std::optional<bool>(false));
        // Its answer no longer counts, so the window does not stay behind.
        QTRY_VERIFY(!window);
    }

    // Asking from a dialog window's context, or from a context with no host, ends without opening
    // a confirmation window.
    void confirmationNeedsTheMainWindowInTheHost() {
        const auto label = core::openDialogWindow(windows_->main(), {.kind = u"goods"_s});
        QVERIFY(label);
        const auto fromDialog =
            askConfirmation(*windows_->contexts.value(*label), deleteCustomer());
        QTRY_VERIFY(fromDialog->done);
        // !confirmed holds only for an empty optional, so this checks that no answer came, not
        // that the answer was false.
        QVERIFY(!fromDialog->confirmed);

        // The nullptr host makes a context named "main" that is outside the host's windows.
        core::WindowContext outsideHost(u"main"_s, AppDialogHost::config(), nullptr,
                                        &windows_->storage);
        const auto outside = askConfirmation(outsideHost, deleteCustomer());
        QTRY_VERIFY(outside->done);
        QVERIFY(!outside->confirmed);
        // Checked after both asks, so neither of them left a confirmation window open.
        QVERIFY(!windows_->dialogWindow(u"confirmation"_s));
    }

    // On a page, a click outside the card closes the dialog only when it opts in; a dialog that
    // fills its window stays open even when it opts in.
    void inWindowDialogClosesOnOutsideClicks_data() {
        QTest::addColumn<bool>("inDialogWindow");
        QTest::addColumn<bool>("closesOnOutsideClick");
        QTest::addColumn<bool>("closedByOutsideClick");
        QTest::newRow("page, read-only content opts in") << false << true << true;
        QTest::newRow("page, dialog keeps itself open") << false << false << false;
        QTest::newRow("dialog window") << true << true << false;
    }
    void inWindowDialogClosesOnOutsideClicks() {
        QFETCH(bool, inDialogWindow);
        QFETCH(bool, closesOnOutsideClick);
        QFETCH(bool, closedByOutsideClick);
        QWidget page;
        page.resize(1000, 700);
        // Marked on the page before the dialog exists, so the dialog finds the mode through its
        // parent.
        ui::markDialogWindowMode(&page, inDialogWindow);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        auto* form = new QLineEdit;
        form->setAccessibleName(u"姓名"_s);
        QPointer<ui::InWindowDialog> dialog = new ui::InWindowDialog(&page, u"账号设置"_s, 680);
        QVERIFY(!dialog->closesOnOutsideClick());  // a form keeps its input unless told
        dialog->setClosesOnOutsideClick(closesOnOutsideClick);
        dialog->setBody(form);
        bool finished = false;
        connect(dialog, &ui::ModalOverlay::finished, this, [&finished] { finished = true; });
        dialog->open();
        QCOMPARE(dialog->title(), u"账号设置"_s);
        // In a dialog window the card takes the page's whole rect and follows the page when it is
        // resized; on a page it keeps the 680 width given to the constructor.
        QCOMPARE(dialog->fillsWindow(), inDialogWindow);
        if (inDialogWindow) {
            QCOMPARE(dialog->card()->geometry(), page.rect());
            page.resize(1100, 760);
            QCOMPARE(dialog->card()->geometry(), page.rect());
        } else {
            QCOMPARE(dialog->card()->width(), 680);
        }

        // Inside the card nothing happens.
        QTest::mouseClick(dialog->card(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!finished);
        // Point (3, 3) on the overlay lies outside the card in page mode.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(finished, closedByOutsideClick);
        if (!closedByOutsideClick) {
            QVERIFY(dialog->isVisible());
            // When the click did not close it, reject must still finish the dialog.
            dialog->reject();
            QVERIFY(finished);
        }
    }

private:
    // Recreated in init and reset in cleanup, so each test starts with a fresh host, storage file
    // and temporary folder.
    std::unique_ptr<AppDialogHost> windows_;
};

// With QApplication included, QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(DialogWindowViewsTest)
#include "tst_dialog_window_views.moc"
