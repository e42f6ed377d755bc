// Refunds and online collection as the program runs them against the local service: a refund
// requested in its own window reaches the order through the order list of the main window, and
// a QR code generated from the order detail's window turns paid through the main window's relay.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/core/api/api_client.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/page/module_page_install.h"
#include "client/modules/page/module_page_view.h"
#include "client/orders/detail/order_detail_install.h"
#include "client/orders/detail/order_detail_panel.h"
#include "client/orders/order_store.h"
#include "client/orders/payment/order_online_payment_window.h"
#include "client/orders/payment/payment_poller.h"
#include "client/orders/refund/order_refund_dialog.h"
#include "client/orders/refund/order_refund_window.h"
#include "client/ui/inputs.h"
#include "client/ui/qr_code_view.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// Same accessible press as in the form test: a missing action interface records a failure and
// returns only from this helper.
void press(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// A request without a value gives a null QJsonValue, so callers see an empty array or object
// rather than an error.
QJsonValue get(core::ApiClient& api, const QString& path) {
    const auto answer = testing::finish(api.json(path));
    return answer.value.value_or(QJsonValue());
}

// Dialog labels are expected to take the form "dialog-<kind>-…"; the first match is returned, or
// an empty string, which the callers use both to find a window and to wait for one to vanish.
QString dialogWindow(host::Host& host, const QString& kind) {
    for (const QString& label : host.windows().labels()) {
        if (label.startsWith(u"dialog-"_s + kind + u'-'))
            return label;
    }
    return {};
}

// Amounts may come as JSON strings or numbers; a string like "12.50" becomes 12.5, and text that
// does not parse becomes 0.
double number(const QJsonValue& value) {
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

}  // namespace

class OrderMoneyWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refundAndOnlineCollection();
};

void OrderMoneyWindowsTest::refundAndOnlineCollection() {
    // Set before the service is created so it is in place when the service starts; the test then
    // expects the poller to be seen running before the payment turns paid.
    qputenv("XIANYUE_DEMO_PAYMENT_DELAY_MS", "1000");
    QTemporaryDir data;
    service::LocalService service({.dataDir = data.path()});
    QVERIFY(service.start(0));
    qputenv("XIANYUE_API_BASE", service.apiBase().toUtf8());

    host::Host host(host::appConfig());
    app::installClient(host);
    modules::installModulePage();
    orders::detail::installOrderDetail();
    host::HostWindow* mainWindow = host.createMainWindow();
    QVERIFY(mainWindow);
    auto* root = mainWindow->findChild<app::AppRoot*>();
    QVERIFY(root);
    QTRY_VERIFY_WITH_TIMEOUT(root->router().hasRoute(), 10000);
    core::WindowContext& context = root->context();
    const testing::TaskOutcome login =
        testing::finish(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
    root->router().push(u"/orders"_s);
    modules::ModulePageView* page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = mainWindow->findChild<modules::ModulePageView*>()), 10000);
    auto& store = context.store<orders::OrderStore>();
    QTRY_VERIFY_WITH_TIMEOUT(store.ordersLoaded(), 10000);

    // An order on the page with a tourist who may still be refunded.
    QJsonObject refundOrder;
    QString touristId;
    // A row qualifies only when both the tourist's available amount and the order's available
    // refund amount are positive; the inner break stops at that tourist and the outer break at
    // that row.
    for (const QJsonObject& row : page->visibleRows()) {
        const QString id = row.value(u"id"_s).toString();
        const QJsonObject eligibility =
            get(context.api(), u"orders/%1/refund-eligibility"_s.arg(id)).toObject();
        for (const QJsonValue tourist : eligibility.value(u"tourists"_s).toArray()) {
            if (number(tourist[u"available_amount"_s]) > 0 &&
                number(eligibility.value(u"available_refund_amount"_s)) > 0) {
                refundOrder = row;
                touristId = tourist[u"tourist_id"_s].toString();
                break;
            }
        }
        if (!touristId.isEmpty())
            break;
    }
    QVERIFY2(!touristId.isEmpty(), "no refundable order among the demo orders");
    const QString refundOrderId = refundOrder.value(u"id"_s).toString();
    // Counted before the request so that exactly one new refund can be checked afterwards.
    const qsizetype refundsBefore =
        get(context.api(), u"orders/%1/refunds"_s.arg(refundOrderId)).toArray().size();

    page->runRowAction(u"新增退款"_s, refundOrder);
    QString refundLabel;
    QTRY_VERIFY_WITH_TIMEOUT(!(refundLabel = dialogWindow(host, u"order-refund"_s)).isEmpty(),
                             20000);
    host::HostWindow* refundWindow = host.windows().window(refundLabel);
    orders::refund::OrderRefundDialog* refund = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (refund = refundWindow->findChild<orders::refund::OrderRefundDialog*>()), 10000);
    QCOMPARE(refund->scope(), orders::refund::RefundScope::Tourists);
    // The tourist is selected only if it is not checked already, so a preselected row is not
    // toggled.
    if (!refund->itemCheck(touristId)->isChecked())
        refund->setItemSelected(touristId, true);
    QVERIFY(refund->total() > 0);
    refund->reasonInput()->setPlainText(u"客户行程变更"_s);
    press(refund->submitButton());
    // The main window sends it and answers; the window closes itself on success.
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(refundLabel), 30000);
    const QJsonArray refunds =
        get(context.api(), u"orders/%1/refunds"_s.arg(refundOrderId)).toArray();
    // Checks the service's list, then that the order store holds as many refunds for the order as
    // the service returns.
    QCOMPARE(refunds.size(), refundsBefore + 1);
    QCOMPARE(refunds.last().toObject().value(u"reason"_s).toString(), u"客户行程变更"_s);
    QCOMPARE(store.refundsByOrder(refundOrderId).size(), refunds.size());

    // An order with something still to collect: its QR code, generated in the collection
    // window opened from the order detail's window, turns paid.
    QString payOrderId;
    QString laterOrderId;  // collected right after its creation, below
    for (const QJsonObject& row : page->visibleRows()) {
        const QString id = row.value(u"id"_s).toString();
        const QJsonArray nodes =
            get(context.api(), u"orders/%1/receivable-nodes"_s.arg(id)).toArray();
        // The amounts still open across all receivable nodes are added up: nodes with 40 and 30
        // remaining give 70, which passes the 60 threshold. The refunded order is skipped, the
        // first order that passes is paid through the detail window, and the second is kept for
        // the later check.
        double open = 0;
        for (const QJsonValue node : nodes)
            open += number(node[u"remaining_amount"_s]);
        if (open > 60 && id != refundOrderId) {
            if (payOrderId.isEmpty()) {
                payOrderId = id;
            } else {
                laterOrderId = id;
                break;
            }
        }
    }
    QVERIFY2(!payOrderId.isEmpty(), "no demo order with an outstanding amount");
    const qsizetype paymentsBefore =
        get(context.api(), u"orders/%1/payments"_s.arg(payOrderId)).toArray().size();
    modules::DetailPayload detail;
    detail.pageKey = u"orders"_s;
    detail.title = u"订单详情"_s;
    detail.recordId = payOrderId;
    // The detail window is opened directly with the orders page key and the record id, not through
    // a row action on the list.
    QVERIFY(modules::openModuleDetailWindow(context, detail));
    QString detailLabel;
    QTRY_VERIFY_WITH_TIMEOUT(!(detailLabel = dialogWindow(host, u"module-detail"_s)).isEmpty(),
                             20000);
    orders::detail::OrderDetailPanel* panel = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (panel =
             host.windows().window(detailLabel)->findChild<orders::detail::OrderDetailPanel*>()),
        10000);
    QVERIFY(panel->takeHeadingAction(u"线上收款码"_s));
    QString payLabel;
    QTRY_VERIFY_WITH_TIMEOUT(!(payLabel = dialogWindow(host, u"order-payment-qr"_s)).isEmpty(),
                             20000);
    host::HostWindow* payWindow = host.windows().window(payLabel);
    QCOMPARE(payWindow->windowTitle(), u"线上二维码收款"_s);
    orders::payment::OrderOnlinePaymentDialog* collection = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (collection = payWindow->findChild<orders::payment::OrderOnlinePaymentDialog*>()), 10000);
    // cap and chosenChannel are only checked after loading ends, when the amount cap and a default
    // channel are expected to be set.
    QTRY_VERIFY_WITH_TIMEOUT(!collection->isLoading(), 20000);
    QVERIFY(collection->cap() > 0);
    QVERIFY(!collection->chosenChannel().isEmpty());
    press(collection->generateButton());
    // The intent fills once generation answers; the QR text prefix and an active poller are
    // checked right after.
    QTRY_VERIFY_WITH_TIMEOUT(!collection->intent().isEmpty(), 20000);
    QVERIFY(collection->qrView()->text().startsWith(u"weixin://"_s));
    QVERIFY(collection->poller()->isPolling());
    // The heading text changing to paid is the signal; by then the poller must have stopped and
    // the status field must read completed.
    QTRY_COMPARE_WITH_TIMEOUT(collection->headingLabel()->text(), u"支付已完成"_s, 30000);
    QVERIFY(!collection->poller()->isPolling());
    QCOMPARE(collection->statusValue()->text(), u"已完成"_s);
    if (const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR"); !folder.isEmpty())
        payWindow->grab().save(folder + u"/online-payment-paid.png"_s);
    const QJsonArray payments =
        get(context.api(), u"orders/%1/payments"_s.arg(payOrderId)).toArray();
    QCOMPARE(payments.size(), paymentsBefore + 1);
    QCOMPARE(payments.last().toObject().value(u"payment_method"_s).toString(), u"online_qr"_s);
    host.windows().destroy(payLabel);
    // Waits until the label is gone, so the next dialogWindow lookup for this kind cannot return
    // the window just closed.
    QTRY_VERIFY_WITH_TIMEOUT(dialogWindow(host, u"order-payment-qr"_s).isEmpty(), 10000);

    // After an order asking for online collection is created, its window generates at once
    // with the online amount and the chosen channel.
    QVERIFY(!laterOrderId.isEmpty());
    // No button is pressed here: generation is expected to start by itself, and the 50.0 passed in
    // must come back as an intent of 5000 fen (50.0 × 100).
    QVERIFY(orders::payment::openOnlinePaymentAfterCreation(
        context, laterOrderId, 50.0, u"5f0c1d2e-8a4b-4c6d-9e1f-2a3b4c5d6e02"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!(payLabel = dialogWindow(host, u"order-payment-qr"_s)).isEmpty(),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        (collection = host.windows()
                          .window(payLabel)
                          ->findChild<orders::payment::OrderOnlinePaymentDialog*>()),
        10000);
    QTRY_VERIFY_WITH_TIMEOUT(!collection->intent().isEmpty(), 20000);
    QCOMPARE(collection->intent().value(u"amount_fen"_s).toInt(), 5000);
    QCOMPARE(collection->intent().value(u"channel"_s).toString(), u"支付宝当面付"_s);
    QVERIFY(collection->qrView()->text().startsWith(u"https://qr.alipay.com/"_s));

    // Every window is destroyed and deferred deletions are flushed while the host and service on
    // the stack still exist; they are then destroyed in reverse order: host, then service, then
    // the data folder.
    for (const QString& known : host.windows().labels())
        host.windows().destroy(known);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(OrderMoneyWindowsTest)
#include "tst_order_money_windows.moc"
