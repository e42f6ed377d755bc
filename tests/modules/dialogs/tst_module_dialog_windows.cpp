// The generic dialogs in windows of their own, end to end through the host's event hub: the
// action window's submission to the main window and its answers, and the detail window's
// actions.

#include "dialog_samples.h"
#include "module_dialog_host.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_actions.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/dialogs/module_dialog_windows.h"
#include "client/ui/toast.h"
#include "host/event_hub.h"

#include <QCoro/QCoroTimer>

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::modules;
using namespace std::chrono_literals;

namespace {

// State shared with mainPageHandler. next is the result the handler returns, calls counts its
// invocations, and lastDialog and lastValues keep its most recent arguments. init replaces the
// whole struct, so counts start at zero in each test.
struct MainPage {
    // By default the handler answers with success and no message.
    ActionResult next{true, QString(), {}};
    int calls = 0;
    ActionDialogPayload lastDialog;
    QJsonObject lastValues;
};
// Global so that mainPageHandler, passed as a plain function pointer, can reach it.
MainPage mainPage;

// Records the call and then answers after a 5 ms sleep. Because the answer comes asynchronously, a
// test can still see the dialog busy right after clicking submit.
QCoro::Task<ActionResult> mainPageHandler(ActionDialogPayload dialog, QJsonObject values) {
    ++mainPage.calls;
    mainPage.lastDialog = dialog;
    mainPage.lastValues = values;
    co_await QCoro::sleepFor(5ms);
    co_return mainPage.next;
}

QStringList toastsIn(QWidget* view) {
    // The messages currently held by the toast stack that belongs to the view.
    return ui::ToastStack::of(view)->messages();
}

}  // namespace

class ModuleDialogWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The dialog window kinds are registered once, before any test opens one of them.
    void initTestCase() { registerModuleDialogWindows(); }
    void init() {
        mainPage = MainPage();
        windows_ = std::make_unique<ModuleDialogHost>();
    }
    void cleanup() { windows_.reset(); }

    void actionWindowOpensWithItsSize() {
        // Returns the new window's label, or nothing if the window wasn't opened.
        const auto label = openModuleActionWindow(windows_->main(), dialog_samples::paymentForm());
        QVERIFY(label);
        QVERIFY(label->startsWith(u"dialog-action-"_s));
        // The window title comes from the payload's action, with a size of 840×720 and a minimum
        // of 640×520.
        QCOMPARE(windows_->lastOptions->title, u"新增收款"_s);
        QCOMPARE(windows_->lastOptions->size, QSize(840, 720));
        QCOMPARE(windows_->lastOptions->minimumSize, QSize(640, 520));
        // Finds the view of the given type inside the window that has this label.
        auto* view = windows_->viewIn<ModuleActionWindowView>(*label);
        QVERIFY(view && view->dialog());
        // The payload that reaches the window compares equal to the one that was sent.
        QCOMPARE(view->dialog()->payload(), dialog_samples::paymentForm());
    }

    void submissionIsAnsweredByTheMainWindow_data() {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");
        // The toast column is read only in the refused row, because on success the window closes.
        QTest::newRow("saved") << true << u"新增收款已提交，订单状态已从后端刷新"_s
                               << u"新增收款已提交，订单状态已从后端刷新"_s;
        QTest::newRow("saved without message") << true << QString() << u"新增收款已保存"_s;
        QTest::newRow("refused") << false << u"订单操作失败"_s << u"订单操作失败"_s;
    }
    void submissionIsAnsweredByTheMainWindow() {
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QString, toast);
        mainPage.next = ActionResult{success, message, {}};
        // Listens on the main window for the "orders" page and hands each accepted submission to
        // mainPageHandler.
        ModuleActionSubmissions page(windows_->main(), u"orders"_s, &mainPageHandler);
        QVERIFY(page.isListening());
        const auto label = openModuleActionWindow(windows_->main(), dialog_samples::paymentForm());
        // Both pointers turn null when their objects are deleted, which is how the test sees the
        // window close.
        QPointer<host::HostWindow> window = windows_->host.windows().window(*label);
        QPointer<ModuleActionWindowView> view = windows_->viewIn<ModuleActionWindowView>(*label);

        view->dialog()->primaryButton()->click();
        // The dialog is busy as soon as it submits, before the 5 ms handler answers.
        QVERIFY(view->dialog()->isBusy());
        if (success) {
            QTRY_VERIFY(!window);
        } else {
            // On refusal, the handler's message is toasted in the window, which stays open and is
            // no longer busy.
            QTRY_VERIFY(toastsIn(view).contains(toast));
            QVERIFY(window && window->isVisible());
            QVERIFY(!view->dialog()->isBusy());
        }
        // Whatever the outcome, the handler ran once with the sample's record id and form values:
        // 12800 paid by 微信.
        QCOMPARE(mainPage.calls, 1);
        QCOMPARE(mainPage.lastDialog.recordId, std::optional<QString>(u"ord-1001"_s));
        QCOMPARE(mainPage.lastValues.value(u"amount"_s).toDouble(), 12800.0);
        QCOMPARE(mainPage.lastValues.value(u"payment_method"_s).toString(), u"微信"_s);
    }

    void submissionForAnotherPageIsRefused_data() {
        QTest::addColumn<QString>("pageKey");
        QTest::addColumn<QString>("actionLabel");
        QTest::newRow("another page") << u"premium-customers"_s << u"新增收款"_s;
        // Both rows are refused the same way: a form from another page, and a form with an empty
        // action label.
        QTest::newRow("no action label") << u"orders"_s << QString();
    }
    void submissionForAnotherPageIsRefused() {
        QFETCH(QString, pageKey);
        QFETCH(QString, actionLabel);
        ModuleActionSubmissions page(windows_->main(), u"orders"_s, &mainPageHandler);
        ActionDialogPayload payload = dialog_samples::paymentForm();
        payload.pageKey = pageKey;
        payload.actionLabel = actionLabel;
        const auto label = openModuleActionWindow(windows_->main(), payload);
        QPointer<ModuleActionWindowView> view = windows_->viewIn<ModuleActionWindowView>(*label);
        view->dialog()->primaryButton()->click();
        // The refusal arrives as a toast, the handler never runs, and the window stays open.
        QTRY_VERIFY(toastsIn(view).contains(u"当前页面无法处理该操作"_s));
        QCOMPARE(mainPage.calls, 0);
        QVERIFY(windows_->host.windows().window(*label));
    }

    void unansweredSubmissionTimesOut() {
        // No page of the main window handles the form: nobody answers.
        const auto label =
            openModuleActionWindow(windows_->main(), dialog_samples::paymentForm(), 200ms);
        QPointer<ModuleActionWindowView> view = windows_->viewIn<ModuleActionWindowView>(*label);
        QCOMPARE(view->submitTimeLimit(), 1000ms);  // never below one second
        view->dialog()->primaryButton()->click();
        // At 600 ms, still under the 1000 ms limit, nothing has been toasted and the dialog is
        // still waiting.
        QTest::qWait(600);
        QVERIFY(toastsIn(view).isEmpty());
        QVERIFY(view->dialog()->isBusy());
        // The timeout text appears only after the limit has passed, and the window stays open
        // afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(toastsIn(view).contains(ModuleActionWindowView::timeoutText()),
                                 3000);
        QVERIFY(!view->dialog()->isBusy());
        QVERIFY(windows_->host.windows().window(*label));
        // The wait stopped listening.
        QVERIFY(!windows_->host.events().hasListener(
            *label, core::windowEventName(kModuleActionResultTopic)));
    }

    void defaultTimeLimitIsFiveSeconds() {
        // With no explicit limit, the wait is 5000 ms.
        const auto label = openModuleActionWindow(windows_->main(), dialog_samples::paymentForm());
        QCOMPARE(windows_->viewIn<ModuleActionWindowView>(*label)->submitTimeLimit(), 5000ms);
    }

    void answerGoesOnlyToTheWindowThatSent_data() {
        QTest::addColumn<bool>("namesItself");
        QTest::newRow("names itself") << true;
        QTest::newRow("names another window") << false;
    }
    void answerGoesOnlyToTheWindowThatSent() {
        QFETCH(bool, namesItself);
        ModuleActionSubmissions page(windows_->main(), u"orders"_s, &mainPageHandler);
        const auto sender = openModuleActionWindow(windows_->main(), dialog_samples::paymentForm());
        const auto bystander =
            openModuleActionWindow(windows_->main(), dialog_samples::paymentForm());
        QVERIFY(sender && bystander);

        host::EventHub& events = windows_->host.events();
        QStringList answered;
        const QString resultEvent = core::windowEventName(kModuleActionResultTopic);
        // Each window gets a listener on its result event, recording which window received an
        // answer.
        for (const QString& label : {*sender, *bystander}) {
            events.listen(label, resultEvent, &events,
                          [&answered, label](const host::HostEvent&) { answered << label; });
        }
        // The event always comes from sender, but the submission's source label names either
        // sender or bystander.
        const ModuleActionSubmission submission{dialog_samples::paymentForm(),
                                                QJsonObject{{u"amount"_s, 1}}, makeSubmissionId(),
                                                namesItself ? *sender : *bystander};
        events.emitTo(u"main"_s, core::windowEventName(kModuleActionSubmitTopic),
                      submission.toJson(), *sender);
        // 150 ms is well past the handler's 5 ms answer.
        QTest::qWait(150);
        // When the source label matches the window that sent the event, only that window is
        // answered. When it names another window, the submission is dropped: nobody is answered
        // and the handler is not called.
        if (namesItself) {
            QCOMPARE(answered, QStringList{*sender});
            QCOMPARE(mainPage.calls, 1);
        } else {
            QVERIFY(answered.isEmpty());
            QCOMPARE(mainPage.calls, 0);
        }
    }

    void malformedSubmissionIsIgnored() {
        ModuleActionSubmissions page(windows_->main(), u"orders"_s, &mainPageHandler);
        const auto sender = openModuleActionWindow(windows_->main(), dialog_samples::paymentForm());
        host::EventHub& events = windows_->host.events();
        int answers = 0;
        events.listen(*sender, core::windowEventName(kModuleActionResultTopic), &events,
                      [&answers](const host::HostEvent&) { ++answers; });
        const QString submit = core::windowEventName(kModuleActionSubmitTopic);
        // A payload that isn't a JSON object.
        events.emitTo(u"main"_s, submit, u"not an object"_s, *sender);
        // An object with values, an id and a source, but no dialog payload. Like the plain string,
        // it neither reaches the handler nor produces an answer.
        events.emitTo(u"main"_s, submit,
                      QJsonObject{{u"values"_s, QJsonObject()},
                                  {u"submissionId"_s, u"module-action-1-abcdef"_s},
                                  {u"sourceWindowLabel"_s, *sender}},
                      *sender);
        QTest::qWait(100);
        QCOMPARE(answers, 0);
        QCOMPARE(mainPage.calls, 0);
    }

    void detailWindowOpensWithItsSize() {
        const auto label = openModuleDetailWindow(windows_->main(), dialog_samples::orderDetail());
        QVERIFY(label && label->startsWith(u"dialog-module-detail-"_s));
        // The title joins the order number and the detail heading with " · ", and the size is
        // 1080×860 with a minimum of 960×720.
        QCOMPARE(windows_->lastOptions->title, u"XY202405180012 · 订单详情"_s);
        QCOMPARE(windows_->lastOptions->size, QSize(1080, 860));
        QCOMPARE(windows_->lastOptions->minimumSize, QSize(960, 720));
    }

    void detailWindowReportsActions_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("export") << u"导出订单"_s << true;
        QTest::newRow("refund") << u"新增退款"_s << false;
        QTest::newRow("settlement") << u"最终结算"_s << false;
    }
    void detailWindowReportsActions() {
        QFETCH(QString, action);
        QFETCH(bool, staysOpen);
        QList<std::pair<QString, QString>> ordersReceived;
        QList<std::pair<QString, QString>> otherReceived;
        // Two listeners on the main window, one for orders and one for tour-products. Only the one
        // whose page key matches the payload's page key receives anything.
        ModuleDetailActions orders(windows_->main(), u"orders"_s,
                                   [&ordersReceived](QString id, QString label) {
                                       ordersReceived.append({id, label});
                                   });
        ModuleDetailActions other(windows_->main(), u"tour-products"_s,
                                  [&otherReceived](QString id, QString label) {
                                      otherReceived.append({id, label});
                                  });
        const auto label = openModuleDetailWindow(windows_->main(), dialog_samples::orderDetail());
        QPointer<host::HostWindow> window = windows_->host.windows().window(*label);
        auto* view = windows_->viewIn<ModuleDetailWindowView>(*label);
        QVERIFY(view && view->dialog());
        QPushButton* button = view->dialog()->actionButton(action);
        QVERIFY(button);
        button->click();
        QTRY_COMPARE(ordersReceived.size(), 1);
        // The orders listener receives the pair of the record id and the clicked action's label.
        QCOMPARE(ordersReceived.first(), std::make_pair(u"ord-1001"_s, action));
        // Export leaves the detail window open, while refund and settlement close it.
        if (staysOpen) {
            QTest::qWait(50);
            QVERIFY(window && window->isVisible());
        } else {
            QTRY_VERIFY(!window);
        }
        QVERIFY(otherReceived.isEmpty());
    }

    void malformedDetailActionIsIgnored() {
        int received = 0;
        ModuleDetailActions orders(windows_->main(), u"orders"_s,
                                   [&received](QString, QString) { ++received; });
        host::EventHub& events = windows_->host.events();
        const QString name = core::windowEventName(kModuleDetailActionTopic);
        // The first event has no record id, and the second has a number as its action label.
        // Neither reaches the callback. No window with this source label was opened here.
        events.emitTo(u"main"_s, name,
                      QJsonObject{{u"pageKey"_s, u"orders"_s}, {u"actionLabel"_s, u"删除"_s}},
                      u"dialog-module-detail-1-1"_s);
        events.emitTo(
            u"main"_s, name,
            QJsonObject{
                {u"pageKey"_s, u"orders"_s}, {u"recordId"_s, u"ord-1"_s}, {u"actionLabel"_s, 3}},
            u"dialog-module-detail-1-1"_s);
        QTest::qWait(50);
        QCOMPARE(received, 0);
    }

    void windowWithoutPayloadSaysSo() {
        // Matches exact label text, including labels that aren't visible.
        const auto shows = [](QWidget* view, const QString& text) {
            for (QLabel* label : view->findChildren<QLabel*>()) {
                if (label->text() == text) {
                    return true;
                }
            }
            return false;
        };
        // An empty value gives a view with no dialog, which shows a not-found message instead.
        ModuleActionWindowView action(windows_->main(), QJsonValue());
        QVERIFY(!action.dialog());
        QVERIFY(shows(&action, u"未找到操作数据"_s));
        // The detail view handles an empty value the same way, with its own message.
        ModuleDetailWindowView detail(windows_->main(), QJsonValue());
        QVERIFY(!detail.dialog());
        QVERIFY(shows(&detail, u"未找到详情数据"_s));
    }

private:
    // Created in init and reset in cleanup, so each test starts with a fresh host and fresh
    // windows.
    std::unique_ptr<ModuleDialogHost> windows_;
};

QTEST_MAIN(ModuleDialogWindowsTest)
#include "tst_module_dialog_windows.moc"
