// The order detail as the program opens it from the order list: its own window asking the main
// window for the order, every tab filled from the local service, the settlement prechecked,
// finalised and revised through the main window's relay, the receipt composed for the printer,
// and the enterprise settings page with its preview and save.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/app/shell/app_shell.h"
#include "client/app/shell/shell_setup.h"
#include "client/core/api/api_client.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/enterprise/views/enterprise_install.h"
#include "client/enterprise/views/enterprise_settings_view.h"
#include "client/enterprise/views/receipt_preview.h"
#include "client/enterprise/views/receipt_settings_editor.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/page/module_page_install.h"
#include "client/orders/detail/order_detail_install.h"
#include "client/orders/detail/order_detail_panel.h"
#include "client/orders/detail/order_settlement_panel.h"
#include "client/orders/detail/settlement_forms.h"
#include "client/orders/detail/settlement_revision_window.h"
#include "client/ui/confirm_box.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// Presses through the accessibility action interface, so the widget's own click handling runs. A
// failed check returns from press only.
void press(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

void snapshot(QWidget* widget, const QString& name) {
    QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR");
    if (!folder.isEmpty()) {
        // Creates the folder, with any missing parents, before saving into it.
        QDir().mkpath(folder);
        // Layouts settle on posted events; a grab straight away shows the old geometry.
        QTest::qWait(100);
        widget->grab().save(folder + u'/' + name + u".png"_s);
    }
}

// The path is taken by value and moved in, so the coroutine frame owns it across the suspension.
// Sends a POST whose body is an empty JSON object.
QCoro::Task<QJsonValue> post(core::ApiClient& api, QString path) {
    core::RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = core::jsonBody(QJsonObject());
    co_return co_await api.json(std::move(path), std::move(options));
}

// An order whose precheck fails only on items a finance exception may waive.
QString settleableOrder(core::ApiClient& api) {
    core::RequestOptions options;
    options.query = {{u"per_page"_s, 50}};
    const auto list = testing::finish(api.json(u"orders"_s, options));
    if (!list.value) {
        return {};
    }
    for (const QJsonValue& entry : list.value->toObject().value(u"data"_s).toArray()) {
        // The id is taken from order_id, falling back to id.
        const QString id = entry[u"order_id"_s].toString(entry[u"id"_s].toString());
        const auto result =
            testing::finish(post(api, u"order-settlements/orders/%1/precheck"_s.arg(id)));
        // A failed precheck request leaves waivable false. value_or then gives an undefined value
        // whose items array is empty, so the loop below does not run.
        bool waivable = result.value.has_value();
        for (const QJsonValue& item : result.value.value_or(QJsonValue())[u"items"_s].toArray()) {
            waivable = waivable &&
                       (item[u"status"_s].toString() == u"passed" || item[u"waivable"_s].toBool());
        }
        if (waivable) {
            return id;
        }
    }
    return {};
}

}  // namespace

class OrderDetailWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detailWindowAndSettlement();
};

void OrderDetailWindowTest::detailWindowAndSettlement() {
    QTemporaryDir data;
    // Port 0 lets the service pick a free port, and the temporary folder keeps its data apart from
    // any other run.
    service::LocalService service({.dataDir = data.path()});
    QVERIFY(service.start(0));
    // The API base is exported before the host and its windows are created.
    qputenv("XIANYUE_API_BASE", service.apiBase().toUtf8());

    // Every install and the shell setup happen before createMainWindow builds the main window.
    host::Host host(host::appConfig());
    app::installClient(host);
    modules::installModulePage();
    orders::detail::installOrderDetail();
    enterprise::installEnterpriseSettings();
    app::setShellSetup(&app::useEnterpriseBrand);
    host::HostWindow* mainWindow = host.createMainWindow();
    QVERIFY(mainWindow);
    auto* root = mainWindow->findChild<app::AppRoot*>();
    QVERIFY(root);
    // Waits for the router to have a route before logging in and pushing /orders.
    QTRY_VERIFY_WITH_TIMEOUT(root->router().hasRoute(), 10000);
    core::WindowContext& context = root->context();
    // On failure, the login task's message is printed with the verification.
    const testing::TaskOutcome login =
        testing::finish(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
    root->router().push(u"/orders"_s);

    // The shell's brand block shows the enterprise from its opening load.
    app::AppShell* shell = nullptr;
    // The assignment inside the condition keeps polling until the shell widget exists.
    QTRY_VERIFY_WITH_TIMEOUT((shell = mainWindow->findChild<app::AppShell*>()), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(shell->brandBlock()->titleText(), u"弦岳旅行"_s, 10000);

    // The chosen order is one whose non-passed precheck items can all be waived, which the
    // exceptions set further down depend on.
    const QString orderId = settleableOrder(context.api());
    QVERIFY(!orderId.isEmpty());
    modules::DetailPayload payload;
    payload.pageKey = u"orders"_s;
    payload.title = u"订单详情"_s;
    payload.recordId = orderId;
    payload.readOnly = false;
    QVERIFY(modules::openModuleDetailWindow(context, payload));
    QString label;
    // The lambda is called anew on each poll and scans all window labels. The last label starting
    // with "dialog-" is kept.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString& known : host.windows().labels()) {
                if (known.startsWith(u"dialog-"_s))
                    label = known;
            }
            return !label.isEmpty();
        }(),
        20000);
    host::HostWindow* window = host.windows().window(label);
    QVERIFY(window);
    orders::detail::OrderDetailPanel* panel = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((panel = window->findChild<orders::detail::OrderDetailPanel*>()),
                             10000);
    // The order comes through the main window's relay.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->detail().isEmpty(), 20000);
    QCOMPARE(panel->detail().value(u"order_id"_s).toString(), orderId);
    QVERIFY(panel->enterprise().contains(u"name"_s));
    // The first tab's text carries the count of tourists in the loaded detail.
    const int tourists = int(panel->detail().value(u"tourists"_s).toArray().size());
    QCOMPARE(panel->tabBar()->tabText(0), u"游客信息（%1）"_s.arg(tourists));
    QCOMPARE(panel->tabBar()->count(), 6);
    // Gives the window a size large enough for the whole detail before the snapshot.
    window->resize(1100, 1400);
    QTest::qWait(200);
    snapshot(window, u"order-detail-window"_s);

    // The heading's "最终结算" opens the settlement tab in place.
    QVERIFY(panel->takeHeadingAction(u"最终结算"_s));
    QCOMPARE(panel->currentTab(), u"settlement"_s);
    orders::detail::OrderFinancialSettlementPanel* settlement = panel->settlementPanel();
    QVERIFY(settlement);
    // The spy is made once the settlement panel exists. The first reload it records is the panel's
    // own opening load.
    QSignalSpy reloads(settlement, &orders::detail::OrderFinancialSettlementPanel::reloaded);
    QTRY_VERIFY_WITH_TIMEOUT(reloads.size() >= 1, 20000);
    QVERIFY(!settlement->showsNoPermission());
    // Finalising stays disabled until a precheck has been answered.
    QVERIFY(!settlement->finalizeButton()->isEnabled());

    // The precheck's answer is shown once the settlement has reloaded behind it.
    const qsizetype reloadsBeforePrecheck = reloads.size();
    press(settlement->precheckButton());
    QTRY_VERIFY_WITH_TIMEOUT(reloads.size() > reloadsBeforePrecheck, 20000);
    QVERIFY(settlement->precheck().has_value());
    // Sets a finance exception for every item that did not pass. Because of how the order was
    // chosen, this is enough to enable finalising.
    for (const auto& item : settlement->precheck()->items) {
        if (item.status != u"passed") {
            settlement->setException(item.code, u"财务确认例外"_s);
        }
    }
    QVERIFY(settlement->finalizeButton()->isEnabled());
    snapshot(window, u"order-settlement-prechecked"_s);

    // Finalised through the confirmation, then revised: each answer reloads the history.
    press(settlement->finalizeButton());
    ui::ConfirmBox* confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = window->findChild<ui::ConfirmBox*>()), 5000);
    press(confirm->confirmButton());
    // A finalisation puts a history entry with status settled first.
    QTRY_VERIFY_WITH_TIMEOUT(
        !settlement->history().isEmpty() &&
            settlement->history().first().value(u"status"_s).toString() == u"settled"_s,
        20000);
    QVERIFY(settlement->reviseButton()->isVisible());
    QVERIFY(!settlement->finalizeButton()->isEnabled());
    // One commission record after finalising; the revision adds a second.
    QCOMPARE(settlement->commissions().size(), 1);

    // The revision is asked in its own window, which the detail window answers.
    press(settlement->reviseButton());
    QString revisionLabel;
    // The revision window's label has its own, longer prefix, so it is not confused with the
    // detail window.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString& known : host.windows().labels()) {
                if (known.startsWith(u"dialog-settlement-revision-"_s))
                    revisionLabel = known;
            }
            return !revisionLabel.isEmpty();
        }(),
        20000);
    orders::detail::SettlementRevisionWindowView* revision = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (revision = host.windows()
                        .window(revisionLabel)
                        ->findChild<orders::detail::SettlementRevisionWindowView*>()),
        10000);
    QVERIFY(revision->form());
    // A blank reason is refused in the window, before anything is sent.
    press(revision->form()->submitButton());
    QTRY_VERIFY(ui::ToastStack::of(revision)->messages().contains(u"请填写结算修订原因"_s));
    // History is still one entry, which shows the blank reason sent nothing.
    QCOMPARE(settlement->history().size(), 1);
    // The reason has surrounding spaces, and it comes back trimmed in the history.
    revision->form()->reasonInput()->setText(u"  补录车费  "_s);
    snapshot(host.windows().window(revisionLabel), u"order-settlement-revision-window"_s);
    press(revision->form()->submitButton());
    // The window closes on success; the detail window's settlement shows the new version.
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(revisionLabel), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(settlement->history().size(), 2, 20000);
    QCOMPARE(settlement->history().first().value(u"revision_reason"_s).toString(), u"补录车费"_s);
    QCOMPARE(settlement->commissions().size(), 2);
    snapshot(window, u"order-settlement-revised"_s);

    // No printer here: the receipt is composed and the host's failure is what the user sees.
    QSignalSpy printed(panel, &orders::detail::OrderDetailPanel::printFinished);
    QVERIFY(panel->takeHeadingAction(u"小票打印"_s));
    // printFinished carries the success flag first and the message second.
    QTRY_COMPARE_WITH_TIMEOUT(printed.size(), 1, 10000);
    QCOMPARE(printed.first().at(0).toBool(), false);
    QVERIFY(printed.first().at(1).toString().contains(u"YiDa YD583"_s));
    // The composed receipt text includes the order number, and the print time is recorded even
    // though printing failed.
    QVERIFY(panel->lastReceipt().contains(panel->detail().value(u"order_no"_s).toString()));
    QVERIFY(!panel->printedAt().isEmpty());

    // The enterprise settings: a live preview and a saved record.
    root->router().push(u"/enterprise/settings"_s);
    enterprise::EnterpriseSettingsView* settings = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (settings = mainWindow->findChild<enterprise::EnterpriseSettingsView*>()), 10000);
    // Waits for the settings to finish loading before editing the form.
    QTRY_VERIFY_WITH_TIMEOUT(settings->form().name == u"弦岳示范国际旅行社有限公司", 10000);
    settings->tabBar()->setCurrentValue(u"receipt"_s);
    settings->receiptEditor()->titleInput()->setText(u"门店收款单"_s);
    // The preview follows the title field with no wait.
    QVERIFY(settings->preview()->plainText().contains(u"门店收款单"_s));
    mainWindow->resize(1368, 900);
    QTest::qWait(200);
    snapshot(mainWindow, u"enterprise-receipt-settings"_s);
    // saved carries a success flag, and after a save the form holds the saved receipt title.
    QSignalSpy saved(settings, &enterprise::EnterpriseSettingsView::saved);
    press(settings->saveReceiptButton());
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
    QVERIFY(saved.first().at(0).toBool());
    QCOMPARE(settings->form().receiptSettings.title, u"门店收款单"_s);

    // Destroys every host window, the detail and any dialogs included.
    for (const QString& known : host.windows().labels())
        host.windows().destroy(known);
    // Runs the deferred deletes now, while the service and temporary folder are still alive.
    // Without it they would run after those locals are destroyed in reverse order.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(OrderDetailWindowTest)
#include "tst_order_detail_window.moc"
