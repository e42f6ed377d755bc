// The order list in the program as it runs: the real host, every window with the client's own
// root, the local service behind them. A row's detail opens in its own window; its "新增收款"
// reaches the main window, which opens the payment form in a window of its own; the form's
// submission registers the payment through the main window and the form closes.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/page/module_page_install.h"
#include "client/modules/page/module_page_view.h"
#include "client/orders/order_store.h"
#include "client/ui/data_table.h"
#include "client/ui/form_builder.h"
#include "client/ui/toast.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// The label of the one open window whose label starts with `prefix`, else empty.
QString windowLabelStartingWith(host::Host& host, const QString& prefix) {
    for (const QString& label : host.windows().labels()) {
        if (label.startsWith(prefix)) {
            return label;
        }
    }
    return {};
}

template <class View>
View* viewIn(host::Host& host, const QString& label) {
    host::HostWindow* window = host.windows().window(label);
    return window ? window->findChild<View*>() : nullptr;
}

}  // namespace

class OrderWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detailAndPaymentWindowsWorkThroughTheMainWindow();
};

void OrderWindowsTest::detailAndPaymentWindowsWorkThroughTheMainWindow() {
    QTemporaryDir data;
    service::LocalService service({.dataDir = data.path()});
    QVERIFY(service.start(0));
    qputenv("XIANYUE_API_BASE", service.apiBase().toUtf8());

    host::Host host(host::appConfig());
    app::installClient(host);
    modules::installModulePage();
    host::HostWindow* mainWindow = host.createMainWindow();
    QVERIFY(mainWindow);
    auto* root = mainWindow->findChild<app::AppRoot*>();
    QVERIFY(root);
    // The window first settles on its login view (the session restore finds nothing).
    QTRY_VERIFY_WITH_TIMEOUT(root->router().hasRoute(), 10000);
    const testing::TaskOutcome login = testing::finish(
        root->context().store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed,
             qPrintable(login.message + u" "_s + QString::number(login.status)));
    QVERIFY(QCoro::waitFor(root->router().push(u"/orders"_s)));
    modules::ModulePageView* page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = mainWindow->findChild<modules::ModulePageView*>()), 10000);
    QVERIFY(!page->visibleRows().isEmpty());

    // At the working size the list shows at least eight whole rows without scrolling the page.
    QCOMPARE(mainWindow->size(), QSize(1368, 824));
    ui::DataTable* table = page->table();
    QTRY_VERIFY(table->isVisible() && table->model()->rowCount() >= 8);
    QCoreApplication::processEvents();
    int wholeRows = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        const QRect inWindow(table->viewport()->mapTo(mainWindow, cell.topLeft()), cell.size());
        if (table->viewport()->rect().contains(cell) && mainWindow->rect().contains(inWindow)) {
            ++wholeRows;
        }
    }
    QVERIFY2(wholeRows >= 8, qPrintable(QString::number(wholeRows)));

    // An order of our own that owes money (the demo's first page may hold none): its detail,
    // in a window.
    const QJsonObject draft{{u"customer_name"_s, u"窗口测试客户"_s},
                            {u"contact_phone"_s, u"13800000000"_s},
                            {u"product_name"_s, u"窗口测试线路"_s},
                            {u"order_type"_s, u"confirmed"_s},
                            {u"total_amount"_s, 1000},
                            {u"order_date"_s, u"2026-12-01"_s}};
    const auto created =
        testing::finish(root->context().store<orders::OrderStore>().createRemote(draft));
    QVERIFY2(created.value, qPrintable(created.message));
    const QJsonObject order = *created.value;
    const QString orderId = order.value(u"id"_s).toString();
    const double paidBefore = order.value(u"paid_amount"_s).toDouble();
    page->runRowAction(u"详情"_s, order);
    QString detailLabel;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(detailLabel = windowLabelStartingWith(host, u"dialog-module-detail-"_s)).isEmpty(),
        10000);
    modules::ModuleDetailWindowView* detail = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (detail = viewIn<modules::ModuleDetailWindowView>(host, detailLabel)) && detail->dialog(),
        10000);
    QCOMPARE(detail->dialog()->payload().recordId, orderId);

    // "新增收款" closes the detail; the main window opens the payment form's window.
    QPushButton* collect = detail->dialog()->actionButton(u"新增收款"_s);
    QVERIFY(collect);
    collect->click();
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(detailLabel), 10000);
    QString formLabel;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(formLabel = windowLabelStartingWith(host, u"dialog-action-"_s)).isEmpty(), 10000);
    modules::ModuleActionWindowView* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (form = viewIn<modules::ModuleActionWindowView>(host, formLabel)) && form->dialog(), 10000);
    QCOMPARE(form->dialog()->payload().title, u"新增收款"_s);

    // Submitting from the window registers the payment in the main window; the form closes.
    form->dialog()->form()->setValue(u"amount"_s, 1.0);
    form->dialog()->form()->setValue(u"ticket_no"_s, u"WIN-1"_s);
    form->dialog()->submit();
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(formLabel), 20000);
    auto& orders = root->context().store<orders::OrderStore>();
    QTRY_COMPARE_WITH_TIMEOUT(orders.getByID(orderId)->value(u"paid_amount"_s).toDouble(),
                              paidBefore + 1.0, 10000);
    bool ticketSeen = false;
    for (const QJsonObject& payment : orders.paymentsByOrder(orderId)) {
        ticketSeen = ticketSeen || payment.value(u"ticket_no"_s).toString() == u"WIN-1"_s;
    }
    QVERIFY(ticketSeen);

    for (const QString& label : host.windows().labels()) {
        host.windows().destroy(label);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(OrderWindowsTest)
#include "tst_order_windows.moc"
