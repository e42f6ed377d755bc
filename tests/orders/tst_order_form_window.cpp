// The order form as the program opens it: the real host with the client's roots, the local
// service behind them, and the staff user working from the order list. The form arrives in its
// own window with the references it needs and every control reads and acts through the
// accessibility tree; an order made there (two tourists, a package, a coupon, a deposit) reaches
// the service and the list; editing it keeps its status; the customer pages' quick order opens
// the same window with the customer preset.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/core/api/api_client.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_install.h"
#include "client/customers/customer_pickers.h"
#include "client/customers/customer_record.h"
#include "client/modules/page/module_page_install.h"
#include "client/modules/page/module_page_view.h"
#include "client/orders/order_form_opener.h"
#include "client/orders/order_store.h"
#include "client/orders/views/order_create_dialog.h"
#include "client/orders/views/order_create_payment_section.h"
#include "client/orders/views/order_create_window.h"
#include "client/orders/views/order_tourists_section.h"
#include "client/ui/inputs.h"
#include "client/ui/select_field.h"
#include "client/ui/select_inputs.h"
#include "host/event_hub.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"
#include "tests/ui/accessibility_verify.h"

#include <QAccessible>
#include <QDir>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// Triggers the control's accessibility press action rather than a mouse click, so the test also
// proves the control exposes that action; QVERIFY in a void helper only returns from this
// function, so a missing interface is recorded as a failure but the caller keeps running.
void press(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Searches all descendants of root, not just direct children, and returns the first whose
// accessible name matches exactly, or nullptr when none does.
template <class Widget>
Widget* namedChild(QWidget* root, const QString& accessibleName) {
    for (Widget* child : root->findChildren<Widget*>()) {
        if (child->accessibleName() == accessibleName)
            return child;
    }
    return nullptr;
}

// The program with the staff user signed in and the order list shown.
struct SignedInProgram {
    // Declared first so it is destroyed last: the service and host are torn down before the
    // temporary data folder is removed.
    QTemporaryDir data;
    std::unique_ptr<service::LocalService> service;
    std::unique_ptr<host::Host> host;
    host::HostWindow* mainWindow = nullptr;
    app::AppRoot* root = nullptr;
    modules::ModulePageView* orderList = nullptr;

    // Returns false at the first step that fails: service start, missing main window or root, no
    // route within 10 s, a failed login, or no order list within 10 s.
    bool start() {
        service = std::make_unique<service::LocalService>(
            service::ServiceOptions{.dataDir = data.path()});
        if (!service->start(0))
            return false;
        // Must be set before the host is created, so the client built below sends its requests to
        // the service just started.
        qputenv("XIANYUE_API_BASE", service->apiBase().toUtf8());
        host = std::make_unique<host::Host>(host::appConfig());
        app::installClient(*host);
        modules::installModulePage();
        customers::installCustomers();
        mainWindow = host->createMainWindow();
        // The ternary keeps a null main window from being dereferenced; start() then reports
        // failure through the null root.
        root = mainWindow ? mainWindow->findChild<app::AppRoot*>() : nullptr;
        if (!root || !QTest::qWaitFor([this] { return root->router().hasRoute(); }, 10000))
            return false;
        // testing::finish waits for the login task; both a task that never finished and one that
        // failed count as failure.
        const testing::TaskOutcome login = testing::finish(
            context().store<core::SessionStore>().login(u"staff"_s, u"Xianyue@2026"_s));
        if (!login.finished || login.failed)
            return false;
        root->router().push(u"/orders"_s);
        // The assignment inside the predicate stores the page view as soon as it appears, so
        // orderList is set when this returns true.
        return QTest::qWaitFor(
            [this] { return (orderList = mainWindow->findChild<modules::ModulePageView*>()); },
            10000);
    }

    core::WindowContext& context() { return root->context(); }

    // The dialog window of a kind, once it shows.
    host::HostWindow* waitForWindow(const QString& kind) {
        // Matches on a substring of each window label; if several labels match, the last one
        // listed wins. Returns nullptr after 20 s without a match.
        host::HostWindow* found = nullptr;
        QTest::qWaitFor(
            [&] {
                for (const QString& label : host->windows().labels()) {
                    if (label.contains(kind))
                        found = host->windows().window(label);
                }
                return found != nullptr;
            },
            20000);
        return found;
    }

    // True once no label contains kind, polled for up to 30 s; the tests treat the form window
    // closing as the sign that submission succeeded.
    bool windowGone(const QString& kind) {
        return QTest::qWaitFor(
            [&] {
                for (const QString& label : host->windows().labels()) {
                    if (label.contains(kind))
                        return false;
                }
                return true;
            },
            30000);
    }

    // A customer of the demo agency with a phone.
    QJsonObject someCustomer() {
        // Only the first page of 20 customers is searched; the first with a non-empty phone is
        // returned, and an empty object comes back when the request yields no value or no customer
        // has a phone.
        core::RequestOptions query;
        query.query = {{u"page"_s, u"1"_s}, {u"per_page"_s, u"20"_s}};
        const auto page = testing::finish(context().api().json(u"customers"_s, query));
        for (const QJsonValue entry :
             page.value ? page.value->toObject()[u"data"_s].toArray() : QJsonArray()) {
            if (!entry[u"phone"_s].toString().isEmpty())
                return entry.toObject();
        }
        return {};
    }

    // Windows are destroyed and deferred deletions flushed while the host and service still exist,
    // since their members are destroyed afterwards in reverse order: host, then service, then the
    // data folder.
    ~SignedInProgram() {
        if (host) {
            for (const QString& label : host->windows().labels())
                host->windows().destroy(label);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Does nothing unless XIANYUE_SNAPSHOT_DIR is set; mkpath creates the folder and any missing
// parents before the PNG is written.
void saveSnapshot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(folder + u"/"_s + name + u".png"_s);
}

}  // namespace

class OrderFormWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newOrderOpensInItsWindow();
    void staffCreatesAnOrderAndEditsItKeepingItsStatus();
    void quickOrderOpensTheFormWithTheCustomer();
};

// Opens the form from the order list's toolbar, checks the window title, and runs the
// accessibility check on the whole window.
void OrderFormWindowTest::newOrderOpensInItsWindow() {
    SignedInProgram program;
    QVERIFY(program.start());
    QPushButton* create = program.orderList->toolbarButton(u"新增订单"_s);
    QVERIFY(create);
    press(create);
    host::HostWindow* window = program.waitForWindow(u"order-create"_s);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"创建订单"_s);
    orders::views::OrderCreateDialog* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = window->findChild<orders::views::OrderCreateDialog*>()),
                             10000);
    // A short pause so pending events can run before the window's accessibility tree is checked.
    QTest::qWait(300);
    VERIFY_ACCESSIBLE(window);
    saveSnapshot(window, u"order-create-window"_s);
}

// Walks one order end to end: customer, route, tourists, package, coupon and deposit go in through
// the form, and the service's copy is then checked before and after an edit.
void OrderFormWindowTest::staffCreatesAnOrderAndEditsItKeepingItsStatus() {
    SignedInProgram program;
    QVERIFY(program.start());
    const QJsonObject customer = program.someCustomer();
    QVERIFY(!customer.isEmpty());
    const QString customerId = customer[u"customer_id"_s].toString();

    press(program.orderList->toolbarButton(u"新增订单"_s));
    host::HostWindow* window = program.waitForWindow(u"order-create"_s);
    QVERIFY(window);
    orders::views::OrderCreateDialog* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = window->findChild<orders::views::OrderCreateDialog*>()),
                             10000);

    // The customer, as the picker hands over a choice.
    auto* picker = form->findChild<customers::CustomerRemoteSelect*>();
    QVERIFY(picker);
    customers::CustomerRecord record;
    record.customerName = customer[u"customer_name"_s].toString();
    // The results must list the customer's id before the option is activated, since activation
    // takes the id of an option already offered.
    picker->openPopup();
    picker->setKeyword(record.customerName);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const ui::SelectOption& option : picker->results()) {
                if (option.value == customerId)
                    return true;
            }
            return false;
        }(),
        10000);
    // The relatives arrive over the relay and rebuild the list: wait for their answer.
    bool relativesAnswered = false;
    // The listener is registered on this window's label before the option is activated, so a
    // relatives answer that arrives quickly cannot be missed.
    QObject watcher;
    program.host->events().listen(
        window->label(), u"quillmere:customer:relatives:load:result"_s, &watcher,
        [&relativesAnswered](const host::HostEvent&) { relativesAnswered = true; });
    Q_EMIT picker->popup()->optionActivated(customerId);
    QTRY_VERIFY_WITH_TIMEOUT(relativesAnswered, 20000);
    // Waits until the relatives answer has rebuilt the tourist list with at least one entry.
    QTRY_VERIFY_WITH_TIMEOUT(!form->tourists()->tourists().isEmpty(), 10000);
    QTest::qWait(100);

    // Route and departure: the first offered.
    auto* product =
        qobject_cast<ui::SelectInput*>(form->field(u"product_id"_s)->findChild<ui::SelectInput*>());
    QVERIFY(product && !product->options().isEmpty());
    // The departure options depend on the chosen product, hence the wait for them to fill before
    // taking the first.
    product->setValue(product->options().first().value);
    auto* departure = form->field(u"departure_id"_s)->findChild<ui::SelectInput*>();
    QTRY_VERIFY_WITH_TIMEOUT(!departure->options().isEmpty(), 5000);
    departure->setValue(departure->options().first().value);

    // Two tourists: the customer and one added by hand.
    const int added = int(form->tourists()->tourists().size());
    press(namedChild<QPushButton>(form->tourists(), u"新增游客"_s));
    QTRY_COMPARE(form->tourists()->tourists().size(), added + 1);
    for (int i = 1; i < added; ++i)
        form->tourists()->setSelected(i, false);
    QList<QLineEdit*> names;
    // Within the new row, only the edit whose accessible name is the tourist-name label is taken,
    // and exactly one must match.
    for (QLineEdit* edit : form->tourists()->row(added)->findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == u"游客姓名"_s)
            names.append(edit);
    }
    QCOMPARE(names.size(), 1);
    names.first()->setFocus();
    names.first()->clear();
    QInputMethodEvent typed;  // Chinese text arrives from the input method
    typed.setCommitString(u"同行游客"_s);
    // sendEvent is synchronous, so the tourist model is expected to hold the committed name as
    // soon as it returns.
    QCoreApplication::sendEvent(names.first(), &typed);
    QCOMPARE(form->tourists()->tourists().at(added).name, u"同行游客"_s);

    // A package, a coupon, a deposit paid in cash.
    QPushButton* morePhotos = namedChild<QPushButton>(form, u"增加旅拍套餐"_s);
    QVERIFY(morePhotos);
    press(morePhotos);
    // Amounts are in fen: one photo package brings the package total to 39900, i.e. 399.00.
    QTRY_COMPARE(form->amounts().packageTotal, core::Fen(39900));
    auto* coupon = form->field(u"coupon_code"_s)->findChild<ui::SelectInput*>();
    // More than one option is required because the choice is made at index 1, skipping the first
    // entry.
    QTRY_VERIFY_WITH_TIMEOUT(coupon->options().size() > 1, 10000);
    const QString couponCode = coupon->options().at(1).value;
    coupon->setValue(couponCode);
    form->payment()->collectionSelect()->setValue(u"deposit"_s);
    form->payment()->methodSelect()->setValue(u"cash"_s);
    // The deposit is in fen as well: 50000 is expected back as amounts.registered.
    form->payment()->setDeposit(50000);
    // An empty check result means the form reports nothing left to fix before submitting.
    QCOMPARE(form->check(), std::nullopt);
    const orders::OrderAmounts amounts = form->amounts();
    QCOMPARE(amounts.quantity, 2);
    QCOMPARE(amounts.registered, 50000);
    saveSnapshot(window, u"order-create-filled"_s);

    press(form->submitButton());
    QVERIFY(program.windowGone(u"order-create"_s));

    // The list shows the new order; the service holds what the form sent.
    orders::OrderStore& store = program.context().store<orders::OrderStore>();
    QJsonObject listed;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The list shows amounts in yuan while the form's are in fen, so orderAmount is
            // divided by 100: 89900 fen must appear as 899.00, within 0.001. If several rows
            // match, the last one is kept.
            for (const QJsonObject& row : program.orderList->visibleRows()) {
                if (row[u"customer_name"_s].toString() == record.customerName &&
                    qAbs(row[u"total_amount"_s].toDouble() - amounts.orderAmount / 100.0) < 0.001)
                    listed = row;
            }
            return !listed.isEmpty();
        }(),
        10000);
    const QString orderId = listed[u"id"_s].toString();
    const auto fetched = testing::finish(store.fetchOrder(orderId));
    QVERIFY(fetched.value);
    const QJsonObject order = *fetched.value;
    QCOMPARE(order[u"tourists"_s].toArray().size(), 2);
    QCOMPARE(order[u"coupon_code"_s].toString(), couponCode);
    // Either field is accepted as proof that the package was stored with the order.
    QVERIFY(!order[u"order_packages"_s].toArray().isEmpty() ||
            !order[u"items"_s].toArray().isEmpty());
    const QString statusBefore = order[u"status"_s].toString();
    QVERIFY(!statusBefore.isEmpty());

    // Edit from the list: a remark changes, the status does not.
    program.orderList->runRowAction(u"编辑"_s, listed);
    host::HostWindow* editWindow = program.waitForWindow(u"order-create"_s);
    QVERIFY(editWindow);
    QCOMPARE(editWindow->windowTitle(), u"编辑订单"_s);
    orders::views::OrderCreateDialog* editForm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (editForm = editWindow->findChild<orders::views::OrderCreateDialog*>()), 10000);
    QVERIFY(editForm->isEditMode());
    auto* remark = editForm->field(u"remark"_s)->findChild<ui::TextArea*>();
    QVERIFY(remark);
    remark->setPlainText(u"改为靠窗座位"_s);
    QCOMPARE(editForm->check(), std::nullopt);
    press(editForm->submitButton());
    QVERIFY(program.windowGone(u"order-create"_s));
    // Only the remark is changed, so the status and the two tourists must come back as they were
    // before the edit.
    const auto edited = testing::finish(store.fetchOrder(orderId));
    QVERIFY(edited.value);
    QCOMPARE((*edited.value)[u"remark"_s].toString(), u"改为靠窗座位"_s);
    QCOMPARE((*edited.value)[u"status"_s].toString(), statusBefore);
    QCOMPARE((*edited.value)[u"tourists"_s].toArray().size(), 2);
}

// Calls the same opener the customer pages use and expects the form's record to carry the preset
// customer's id.
void OrderFormWindowTest::quickOrderOpensTheFormWithTheCustomer() {
    SignedInProgram program;
    QVERIFY(program.start());
    const QJsonObject customer = program.someCustomer();
    // The preset uses id, name and phone keys, filled from the service's customer_id,
    // customer_name and phone fields.
    const QJsonObject preset{{u"id"_s, customer[u"customer_id"_s]},
                             {u"name"_s, customer[u"customer_name"_s]},
                             {u"phone"_s, customer[u"phone"_s]}};
    // What the customer list's "下单" calls.
    QVERIFY(orders::openOrderForm(
        program.orderList, program.context(),
        {{u"initialCustomer"_s, preset}, {u"originWindowLabel"_s, u"main"_s}}));
    host::HostWindow* window = program.waitForWindow(u"order-create"_s);
    QVERIFY(window);
    orders::views::OrderCreateDialog* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = window->findChild<orders::views::OrderCreateDialog*>()),
                             10000);
    // Retried for up to 5 s because the preset may be applied after the form appears.
    QTRY_COMPARE_WITH_TIMEOUT(form->buildRecord()[u"customer_id"_s].toString(),
                              customer[u"customer_id"_s].toString(), 5000);
}

QTEST_MAIN(OrderFormWindowTest)
#include "tst_order_form_window.moc"
