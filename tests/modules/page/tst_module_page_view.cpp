// The order list page against the local service, driven through its real widgets: what the user
// sees after the route guard's load, tabs and filters reaching the service, paging with its
// fall-back, selection, permissions, delete, payment, the detail dialog and exports.

#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/modules/page/module_page_view.h"
#include "client/orders/order_store.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/form_builder.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/search_box.h"
#include "client/ui/select_inputs.h"
#include "client/ui/stat_card.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "host/event_hub.h"
#include "host/host.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using modules::ModulePageView;

namespace {

// The password used for every account signed in here, the administrator and finance accounts
// alike.
const QString kPassword = u"Xianyue@2026"_s;

// One window's client logged in to the local service, with or without the native host.
struct SignedInWindow {
    // Each window has its own temporary folder for storage. withHost adds a native host, which the
    // tests that send window events or save files ask for. signedIn is true only when the finished
    // login did not fail.
    SignedInWindow(const QString& apiBase, const QString& account, bool withHost) {
        storage = std::make_unique<core::LocalStorage>(folder.filePath(u"storage.json"_s));
        if (withHost) {
            host = std::make_unique<host::Host>(host::appConfig());
        }
        context = std::make_unique<core::WindowContext>(
            u"main"_s, core::ApiConfig::fromSettings(apiBase, QString()), host.get(),
            storage.get());
        signedIn =
            !testing::finish(context->store<core::SessionStore>().login(account, kPassword)).failed;
    }

    orders::OrderStore& orders() { return context->store<orders::OrderStore>(); }

    // The page as the shell opens it: after the route guard loaded the first page.
    std::unique_ptr<ModulePageView> openPage() {
        (void)testing::finish(orders().loadOrders(true));
        // The page is created only after the store has loaded, so it starts from the store's first
        // page.
        auto page = std::make_unique<ModulePageView>(*context, u"orders"_s);
        page->resize(1280, 900);
        page->show();
        return page;
    }

    // Declared first so it is created before the storage that writes into it and destroyed after
    // it.
    QTemporaryDir folder;
    std::unique_ptr<core::LocalStorage> storage;
    std::unique_ptr<host::Host> host;
    // Declared after host and storage so it is destroyed before the objects it was given pointers
    // to.
    std::unique_ptr<core::WindowContext> context;
    bool signedIn = false;
};

// Runs `change` and waits until the page shows the rows of the load it caused.
template <class Change>
bool changeAndWait(ModulePageView& page, Change change) {
    // The spy is attached before change runs; the wait then allows up to 20 seconds for rowsShown
    // and returns false on timeout.
    QSignalSpy shown(&page, &ModulePageView::rowsShown);
    change();
    return shown.wait(20000);
}

// The user picks a page number in the pager.
void goToPage(ModulePageView& page, int number) {
    // Emits the pager's signal directly, as a click on a page number would, without locating its
    // button.
    Q_EMIT page.pagination()->pageChosen(number);
}

QStringList toasts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

// Matches a column by the key in the header's UserRole or by its visible header text. An unknown
// key gives an empty string, the same as an empty cell.
QString cellText(ModulePageView& page, int row, const QString& columnKey) {
    auto* model = page.table()->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal, Qt::UserRole).toString() == columnKey ||
            model->headerData(column, Qt::Horizontal).toString() == columnKey) {
            return model->index(row, column).data().toString();
        }
    }
    return {};
}

template <class T>
T* openDialogOf(QWidget* root) {
    // Searches from the page's top-level window rather than the page alone. It returns the first
    // visible widget of type T and skips hidden ones left over from earlier.
    const auto found = root->window()->findChildren<T*>();
    for (T* widget : found) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QFileDialog* openFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// The user types a path into the save dialog's name field.
void typeFileName(QFileDialog* dialog, const QString& path) {
    // Looks up the name field by its object name inside the dialog and sets its text directly.
    auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(name);
    name->setText(path);
}

// The total_amount of 1000 is what paymentFromThePageForm expects the payment form to propose as
// the amount.
QJsonObject newOrder(const QString& customer) {
    return {{u"customer_name"_s, customer},         {u"contact_phone"_s, u"13800000000"_s},
            {u"product_name"_s, u"页面测试线路"_s}, {u"destination"_s, u"测试目的地"_s},
            {u"order_type"_s, u"confirmed"_s},      {u"total_amount"_s, 1000},
            {u"order_date"_s, u"2026-12-01"_s},     {u"departure_date"_s, u"2027-01-10"_s}};
}

// The controls Tab visits from the page's first one until it comes round again: each as its
// accessible name and where it sits on the page.
QList<std::pair<QString, QRect>> tabWalk(QWidget* page) {
    // Finds the first visible, enabled control that accepts Tab by following the focus chain from
    // the page. It then presses Tab up to 200 times and records each focused widget until focus
    // returns to that first control or no widget has focus.
    QList<std::pair<QString, QRect>> walk;
    QWidget* first = nullptr;
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            first = w;
            break;
        }
    }
    if (!first)
        return walk;
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 200; ++i) {
        QWidget* focused = QApplication::focusWidget();
        // i > 0 keeps the first stop, which is the first control itself, from ending the walk at
        // once; the 200-step cap ends a walk that never returns to it.
        if (!focused || (i > 0 && focused == first))
            break;
        walk.append({focused->accessibleName(),
                     QRect(focused->mapTo(page, QPoint(0, 0)), focused->size())});
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return walk;
}

// Reading order: each control starts below the previous one, or on the same line to its right.
QString outOfOrder(const QList<std::pair<QString, QRect>>& walk) {
    for (qsizetype i = 1; i < walk.size(); ++i) {
        const QRect& a = walk.at(i - 1).second;
        const QRect& b = walk.at(i).second;
        // b counts as below when its top reaches a's vertical centre. For example, with a spanning
        // y 10 to 30 (centre 20), a b starting at y 20 is below.
        const bool below = b.top() >= a.center().y();
        // On the same line means the two rectangles overlap vertically and b starts further to the
        // right.
        const bool sameLineRight =
            b.top() < a.bottom() && b.bottom() > a.top() && b.left() > a.left();
        if (!below && !sameLineRight)
            return walk.at(i - 1).first + u" → "_s + walk.at(i).first;
    }
    return {};
}

}  // namespace

class ModulePageViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One local service with its data folder serves every test, and each test signs in its own
    // window against it.
    void initTestCase();
    void cleanup();

    void showsTheGuardsPageWithLiveFigures();
    void tabsAndFiltersReachTheService();
    void routeChoiceLoadsItsDepartures();
    void pageFallsBackWhenItsRowsAreGone();
    void selectionSurvivesPagingAndClearsOnTabChange();
    void actionsFollowPermissions_data();
    void actionsFollowPermissions();
    void paymentFromThePageForm();
    void paymentFromAWindowRegistersLikeThePage();
    void windowSubmissionForAnotherPageIsRefused();
    void rowClickOpensTheDetail();
    void tabOrderFollowsWhatTheEyeSees();
    void changesOnALatePageLandOnPageOne_data();
    void changesOnALatePageLandOnPageOne();
    void windowPaymentsReachOrdersOffThePage();
    void eachPaymentFormHasItsOwnKey();
    void exportReportsCancelAndHostFailure();

private:
    QTemporaryDir serviceFolder_;
    std::unique_ptr<service::LocalService> service_;
};

void ModulePageViewTest::initTestCase() {
    QVERIFY(serviceFolder_.isValid());
    service_ = std::make_unique<service::LocalService>(
        service::ServiceOptions{.dataDir = serviceFolder_.path()});
    QString error;
    QVERIFY2(service_->start(0, &error), qPrintable(error));
}

// Rejects any save dialog a failed test left open and runs pending deferred deletions, so widgets
// from one test do not turn up in the next test's searches.
void ModulePageViewTest::cleanup() {
    while (QFileDialog* dialog = openFileDialog()) {
        dialog->reject();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ModulePageViewTest::showsTheGuardsPageWithLiveFigures() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    QVERIFY(window.signedIn);
    auto page = window.openPage();

    const qint64 total = window.orders().orderTotal();
    QVERIFY(total > 100);  // more than the old first-100 load could ever show
    // Ten rows on the first page, matching the range text of 1-10.
    QCOMPARE(page->table()->model()->rowCount(), 10);
    QCOMPARE(page->pagination()->total(), total);
    QCOMPARE(page->pagination()->rangeText(), u"显示 1-10 条，共 %1 条"_s.arg(total));
    // The first load is the guard's: the page asked nothing more for its rows.
    QCOMPARE(page->currentPage(), 1);

    const QList<ui::StatCard*> cards = page->statisticCards();
    QCOMPARE(cards.size(), 4);
    QCOMPARE(cards.at(0)->label(), u"订单总数"_s);
    // The total is formatted with Chinese locale grouping, the same way the card is expected to
    // show it.
    QCOMPARE(cards.at(0)->value(), QLocale(QLocale::Chinese).toString(total));
    QCOMPARE(cards.at(3)->label(), u"待收金额"_s);
    // Only the currency sign is checked, since the pending amount depends on the demo data.
    QVERIFY(cards.at(3)->value().startsWith(u"￥"_s));

    // accessibilityFindings lists the controls that fail its check, and the joined list serves as
    // the failure message.
    const QStringList unnamed = ui::accessibilityFindings(page.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; "_s)));

    // Row numbers run over all pages; the main cell is the order number.
    QCOMPARE(cellText(*page, 0, u"序号"_s), u"1"_s);
    QVERIFY(!cellText(*page, 0, u"订单编号"_s).isEmpty());
}

void ModulePageViewTest::tabsAndFiltersReachTheService() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    auto page = window.openPage();
    const qint64 everything = window.orders().orderTotal();

    // Switching to the reserved tab must reach the store's query and give a total above zero but
    // below the total for all orders.
    QVERIFY(changeAndWait(*page, [&] { page->tabBar()->setCurrentValue(u"reserved"_s); }));
    QCOMPARE(window.orders().currentQuery().tab, u"reserved"_s);
    const qint64 reserved = window.orders().orderTotal();
    QVERIFY(reserved > 0 && reserved < everything);
    // Each shown row carries its tab in the tab field, so every row is checked.
    for (const QJsonObject& row : page->visibleRows()) {
        QCOMPARE(row.value(u"tab"_s).toString(), u"reserved"_s);
    }

    // A keyword narrows on the service; the order number of a row finds exactly that row.
    QVERIFY(changeAndWait(*page, [&] { page->tabBar()->setCurrentValue(u"all"_s); }));
    // The order number is taken from the all tab and then typed key by key into the search box.
    const QString orderNo = page->visibleRows().first().value(u"order_no"_s).toString();
    auto* keyword = qobject_cast<ui::SearchBox*>(page->filterControl(u"keyword"_s));
    QVERIFY(keyword);
    QVERIFY(changeAndWait(*page, [&] { QTest::keyClicks(keyword, orderNo); }));
    QCOMPARE(window.orders().currentQuery().keyword, orderNo);
    QCOMPARE(window.orders().orderTotal(), 1);
    QCOMPARE(page->visibleRows().first().value(u"order_no"_s).toString(), orderNo);

    // A status filter: every row shown carries that filter code.
    QVERIFY(changeAndWait(*page, [&] { page->resetFilters(); }));
    auto* status = qobject_cast<ui::SelectInput*>(page->filterControl(u"status_filter_code"_s));
    QVERIFY(status);
    // Setting the status filter goes through the same path: a load, then every shown row carrying
    // the cancelled code.
    QVERIFY(changeAndWait(*page, [&] { status->setValue(u"cancelled"_s); }));
    QVERIFY(window.orders().orderTotal() > 0);
    for (const QJsonObject& row : page->visibleRows()) {
        QCOMPARE(row.value(u"status_filter_code"_s).toString(), u"cancelled"_s);
    }

    // Nothing passes: the table gives way to the empty text and the pager hides.
    keyword = qobject_cast<ui::SearchBox*>(page->filterControl(u"keyword"_s));
    QVERIFY(changeAndWait(*page, [&] { keyword->setText(u"不存在的订单号"_s); }));
    // When nothing matches, the empty-result label shows and the pager is hidden.
    QVERIFY(page->emptyResultLabel()->isVisible());
    QVERIFY(!page->pagination()->isVisible());
}

void ModulePageViewTest::routeChoiceLoadsItsDepartures() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    auto page = window.openPage();
    auto* route = qobject_cast<ui::SelectInput*>(page->filterControl(u"product_name"_s));
    auto* departure = qobject_cast<ui::SelectInput*>(page->filterControl(u"departure_id"_s));
    QVERIFY(route && departure);
    // The departure choice stays disabled until a route is chosen.
    QVERIFY(!departure->isEnabled());
    // Route options arrive later, so this waits up to 10 seconds for more than one; the test
    // chooses from index 1 on.
    QTRY_VERIFY_WITH_TIMEOUT(route->options().size() > 1, 10000);

    const QString productName = route->options().at(1).value;
    QVERIFY(changeAndWait(*page, [&] { route->setValue(productName); }));
    // Choosing a route enables the departure choice once its options arrive, and the first of them
    // is labelled as all departures.
    QTRY_VERIFY_WITH_TIMEOUT(departure->isEnabled(), 10000);
    QVERIFY(departure->options().size() > 1);
    QCOMPARE(departure->options().first().label, u"全部团期"_s);

    const QString departureId = departure->options().at(1).value;
    QVERIFY(changeAndWait(*page, [&] { departure->setValue(departureId); }));
    // The chosen departure id reaches the store's query and every shown row.
    QCOMPARE(window.orders().currentQuery().departureId, departureId);
    for (const QJsonObject& row : page->visibleRows()) {
        QCOMPARE(row.value(u"departure_id"_s).toString(), departureId);
    }

    // Another route puts the departure back to all.
    const QString otherName = route->options().at(2).value;
    QVERIFY(changeAndWait(*page, [&] { route->setValue(otherName); }));
    QCOMPARE(page->filterValues().value(u"departure_id"_s), u"all"_s);
    QVERIFY(window.orders().currentQuery().departureId.isEmpty());
}

void ModulePageViewTest::pageFallsBackWhenItsRowsAreGone() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    const QString customer = u"回落测试客户"_s;
    // Eleven orders for one customer: with ten rows to a page, page 2 holds exactly one of them.
    for (int i = 0; i < 11; ++i) {
        QVERIFY(!testing::finish(window.orders().createRemote(newOrder(customer))).failed);
    }
    auto page = window.openPage();
    auto* keyword = qobject_cast<ui::SearchBox*>(page->filterControl(u"keyword"_s));
    QVERIFY(changeAndWait(*page, [&] { keyword->setText(customer); }));
    QCOMPARE(window.orders().orderTotal(), 11);
    QVERIFY(changeAndWait(*page, [&] { goToPage(*page, 2); }));
    QCOMPARE(page->visibleRows().size(), 1);

    // Deleting the only row of page 2 leaves 10 orders: the page falls back to page 1.
    const QJsonObject last = page->visibleRows().first();
    QSignalSpy shown(page.get(), &ModulePageView::rowsShown);
    // Deleting through the row action opens a confirmation box, and only its confirm button sends
    // the delete.
    page->runRowAction(u"删除"_s, last);
    auto* confirm = openDialogOf<ui::ConfirmBox>(page.get());
    QVERIFY(confirm);
    QVERIFY(confirm->isVisible());
    confirm->confirmButton()->click();
    // Page 1 with ten rows is the fall-back; page 2 would be empty after the delete. Both are
    // checked in one condition within 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(page->currentPage() == 1 && page->visibleRows().size() == 10, 20000);
    QTRY_VERIFY(toasts(page.get()).contains(u"删除成功"_s));
    QCOMPARE(window.orders().orderTotal(), 10);
}

void ModulePageViewTest::selectionSurvivesPagingAndClearsOnTabChange() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    auto page = window.openPage();
    page->table()->setRowSelected(0, true);
    page->table()->setRowSelected(1, true);
    // Selection is kept as ids, so the count can span pages.
    QCOMPARE(page->selectedIds().size(), 2);
    QVERIFY(page->selectionLabel()->isVisible());
    QCOMPARE(page->selectionLabel()->text(), u"已选择 2 条"_s);
    // Once rows are selected, the batch export button exists.
    QVERIFY(page->batchButton(u"导出选中"_s));

    QVERIFY(changeAndWait(*page, [&] { goToPage(*page, 2); }));
    // Row 0 of page 2 adds a third id to the two from page 1.
    page->table()->setRowSelected(0, true);
    QCOMPARE(page->selectedIds().size(), 3);
    QVERIFY(changeAndWait(*page, [&] { goToPage(*page, 1); }));
    // Back on page 1, the two rows chosen there show as selected again.
    QCOMPARE(page->table()->selectedRows(), (QList<int>{0, 1}));

    QVERIFY(changeAndWait(*page, [&] { page->tabBar()->setCurrentValue(u"confirmed"_s); }));
    // Changing the tab clears the selection and hides its label.
    QVERIFY(page->selectedIds().isEmpty());
    QVERIFY(!page->selectionLabel()->isVisible());
}

void ModulePageViewTest::actionsFollowPermissions_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("mayDelete");
    QTest::addColumn<bool>("mayCreate");
    // The administrator may delete and create; the finance account may do neither.
    QTest::newRow("administrator") << u"admin"_s << true << true;
    QTest::newRow("finance") << u"finance"_s << false << false;
}

void ModulePageViewTest::actionsFollowPermissions() {
    QFETCH(QString, account);
    QFETCH(bool, mayDelete);
    QFETCH(bool, mayCreate);
    SignedInWindow window(service_->apiBase(), account, false);
    QVERIFY(window.signedIn);
    auto page = window.openPage();
    QStringList rowActions;
    // Collects the labels of the actions offered for the first row. Details must be offered to
    // both accounts.
    for (const auto& offered : page->table()->rowActionsOf(0)) {
        rowActions.append(offered.action.label);
    }
    QCOMPARE(rowActions.contains(u"删除"_s), mayDelete);
    QCOMPARE(page->toolbarButton(u"新增订单"_s) != nullptr, mayCreate);
    QVERIFY(rowActions.contains(u"详情"_s));

    // A refused action run anyway (e.g. from a detail window) warns instead of acting.
    if (!mayDelete) {
        page->runRowAction(u"删除"_s, page->visibleRows().first());
        // The warning is shown as a toast straight away, with no request sent.
        QVERIFY(toasts(page.get()).contains(u"当前账号暂无删除权限"_s));
    }
}

void ModulePageViewTest::paymentFromThePageForm() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    // A new order with its own customer name lets the keyword bring it up as the first row.
    QVERIFY(!testing::finish(window.orders().createRemote(newOrder(u"收款测试客户"_s))).failed);
    auto page = window.openPage();
    auto* keyword = qobject_cast<ui::SearchBox*>(page->filterControl(u"keyword"_s));
    QVERIFY(changeAndWait(*page, [&] { keyword->setText(u"收款测试客户"_s); }));
    const QJsonObject order = page->visibleRows().first();

    page->runRowAction(u"新增收款"_s, order);
    auto* form = openDialogOf<modules::ModuleActionDialog>(page.get());
    QVERIFY(form);
    // The form proposes 1000, the order's total from newOrder, and 微信 as the payment method.
    QJsonObject values = form->values();
    QCOMPARE(values.value(u"amount"_s).toDouble(), 1000.0);
    QCOMPARE(values.value(u"payment_method"_s).toString(), u"微信"_s);

    // A fractional amount checks that the value reaches the service unrounded.
    form->form()->setValue(u"amount"_s, 300.5);
    form->submit();
    // Waits up to 20 seconds for the success toast; after it, the store's copy of the order
    // carries the new paid amount and exactly one payment.
    QTRY_VERIFY_WITH_TIMEOUT(toasts(page.get()).contains(u"新增收款已提交，订单状态已从后端刷新"_s),
                             20000);
    const auto refreshed = window.orders().getByID(order.value(u"id"_s).toString());
    QVERIFY(refreshed);
    QCOMPARE(refreshed->value(u"paid_amount"_s).toDouble(), 300.5);
    const QList<QJsonObject> payments =
        window.orders().paymentsByOrder(order.value(u"id"_s).toString());
    QCOMPARE(payments.size(), 1);
}

void ModulePageViewTest::paymentFromAWindowRegistersLikeThePage() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, true);
    QVERIFY(!testing::finish(window.orders().createRemote(newOrder(u"窗口收款客户"_s))).failed);
    auto page = window.openPage();
    auto* keyword = qobject_cast<ui::SearchBox*>(page->filterControl(u"keyword"_s));
    QVERIFY(changeAndWait(*page, [&] { keyword->setText(u"窗口收款客户"_s); }));
    const QJsonObject order = page->visibleRows().first();
    const QString orderId = order.value(u"id"_s).toString();

    // What the action window sends when its form is submitted.
    modules::ActionDialogPayload dialog;
    dialog.title = u"新增收款"_s;
    dialog.pageKey = u"orders"_s;
    dialog.actionLabel = u"新增收款"_s;
    dialog.recordId = orderId;
    // The sender id is where the main window sends its answer, and listening starts before the
    // submission is sent.
    const QString sender = u"dialog-action-1-1"_s;
    host::EventHub& events = window.host->events();
    QJsonObject answer;
    events.listen(sender, u"quillmere:module-action:result"_s, page.get(),
                  [&answer](const host::HostEvent& event) { answer = event.payload.toObject(); });
    modules::ModuleActionSubmission submission{
        dialog,
        {{u"amount"_s, 200}, {u"payment_method"_s, u"现金"_s}, {u"ticket_no"_s, u"T-1"_s}},
        u"module-action-test-1"_s,
        sender};
    // Sent to the window named main, the name this context was created with, from the sender id.
    events.emitTo(u"main"_s, u"quillmere:module-action:submit"_s, submission.toJson(), sender);

    // The answer must name this submission and report success. The order then shows 200 paid and
    // one payment carrying the form's ticket number.
    QTRY_VERIFY_WITH_TIMEOUT(!answer.isEmpty(), 20000);
    QCOMPARE(answer.value(u"submissionId"_s).toString(), u"module-action-test-1"_s);
    QCOMPARE(answer.value(u"success"_s).toBool(), true);
    QCOMPARE(answer.value(u"message"_s).toString(), u"新增收款已提交，订单状态已从后端刷新"_s);
    QCOMPARE(window.orders().getByID(orderId)->value(u"paid_amount"_s).toDouble(), 200.0);
    const QList<QJsonObject> payments = window.orders().paymentsByOrder(orderId);
    QCOMPARE(payments.size(), 1);
    QCOMPARE(payments.first().value(u"ticket_no"_s).toString(), u"T-1"_s);
}

void ModulePageViewTest::windowSubmissionForAnotherPageIsRefused() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, true);
    auto page = window.openPage();
    const QString sender = u"dialog-action-2-2"_s;
    QList<QJsonObject> answers;
    window.host->events().listen(
        sender, u"quillmere:module-action:result"_s, page.get(),
        [&answers](const host::HostEvent& event) { answers.append(event.payload.toObject()); });

    auto send = [&](const QString& pageKey, const QString& recordId, const QString& id) {
        modules::ActionDialogPayload dialog;
        dialog.title = u"新增收款"_s;
        dialog.pageKey = pageKey;
        dialog.actionLabel = u"新增收款"_s;
        dialog.recordId = recordId;
        const modules::ModuleActionSubmission submission{dialog, {}, id, sender};
        window.host->events().emitTo(u"main"_s, u"quillmere:module-action:submit"_s,
                                     submission.toJson(), sender);
    };
    // A submission for another page key is refused with the first message. One for the orders page
    // with a record id that no order has gets the second message.
    send(u"customers"_s, page->visibleRows().first().value(u"id"_s).toString(), u"a"_s);
    send(u"orders"_s, u"00000000-0000-4000-8000-000000000000"_s, u"b"_s);
    // The answers are compared by position, in the order the submissions were sent.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
    QCOMPARE(answers.at(0).value(u"message"_s).toString(), u"当前页面无法处理该操作"_s);
    QCOMPARE(answers.at(1).value(u"message"_s).toString(),
             u"原始记录已不存在，请关闭后重新打开页面"_s);
}

// Header actions, tabs, filters, table and pager in the order they are seen; the table is one
// stop, and a tab change that rebuilds the filters keeps the order.
void ModulePageViewTest::tabOrderFollowsWhatTheEyeSees() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    auto page = window.openPage();
    // tabWalk relies on keyboard focus, so it waits until the page's window is active.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    // Walks once on the starting tab and again after switching to reserved.
    for (const QString& tab : {QString(), u"reserved"_s}) {
        if (!tab.isEmpty())
            QVERIFY(changeAndWait(*page, [&] { page->tabBar()->setCurrentValue(tab); }));
        const auto walk = tabWalk(page.get());
        QStringList names;
        for (const auto& stop : walk)
            names.append(stop.first);
        const QString order = names.join(u" | "_s);
        const QString tableName = page->table()->accessibleName();
        // The table must be exactly one stop, not one stop per cell.
        QVERIFY2(names.count(tableName) == 1, qPrintable(order));
        QVERIFY2(outOfOrder(walk).isEmpty(), qPrintable(outOfOrder(walk) + u"\n"_s + order));
        // The table may be neither the first stop nor the last.
        const qsizetype table = names.indexOf(tableName);
        // The pager comes after the table, the filters before it.
        QVERIFY2(table > 0 && table + 1 < names.size(), qPrintable(order));
    }
}

void ModulePageViewTest::rowClickOpensTheDetail() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    auto page = window.openPage();
    const QJsonObject first = page->visibleRows().first();
    QAbstractItemModel* model = page->table()->model();
    // Emits clicked on column 2 of row 0, as a mouse click would. The detail is looked for right
    // away, so it must open without waiting.
    Q_EMIT page->table()->clicked(model->index(0, 2));
    auto* detail = openDialogOf<modules::ModuleDetailDialog>(page.get());
    QVERIFY(detail);
    // The title is the order number followed by the detail suffix, and the record id is the row's
    // id.
    QCOMPARE(detail->payload().title, first.value(u"order_no"_s).toString() + u" · 订单详情"_s);
    QCOMPARE(detail->payload().recordId, first.value(u"id"_s).toString());
}

void ModulePageViewTest::changesOnALatePageLandOnPageOne_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("keyword") << u"keyword"_s;
    QTest::newRow("status") << u"status"_s;
    QTest::newRow("tab") << u"tab"_s;
    QTest::newRow("reset") << u"reset"_s;
    QTest::newRow("page size") << u"size"_s;
}

void ModulePageViewTest::changesOnALatePageLandOnPageOne() {
    QFETCH(QString, change);
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    auto page = window.openPage();
    // Page 5 exists because the demo data holds more than 100 orders, as
    // showsTheGuardsPageWithLiveFigures checks.
    QVERIFY(changeAndWait(*page, [&] { goToPage(*page, 5); }));
    QCOMPARE(page->currentPage(), 5);

    // A customer of this page: the keyword keeps some rows.
    const QString customer = page->visibleRows().first().value(u"customer_name"_s).toString();
    // The spy starts only after page 5 is shown, so it counts just the loads caused by the change.
    QSignalSpy loads(page->frame()->controller(), &ui::PagedListController::loadRequested);
    QVERIFY(changeAndWait(*page, [&] {
        if (change == u"keyword") {
            auto* keyword = qobject_cast<ui::SearchBox*>(page->filterControl(u"keyword"_s));
            keyword->setText(customer);
        } else if (change == u"status") {
            qobject_cast<ui::SelectInput*>(page->filterControl(u"status_filter_code"_s))
                ->setValue(u"confirmed"_s);
        } else if (change == u"tab") {
            page->tabBar()->setCurrentValue(u"confirmed"_s);
        } else if (change == u"reset") {
            page->resetFilters();
        } else {
            // Sends page size 20 as the pager would after the user picks it.
            Q_EMIT page->pagination()->pageSizeChosen(20);
        }
    }));
    QCOMPARE(page->currentPage(), 1);
    QCOMPARE(page->pagination()->currentPage(), 1);
    QCOMPARE(window.orders().currentQuery().page, 1);
    // The extra 200 ms give a second load time to be requested before the loads are counted.
    QTest::qWait(200);
    QCOMPARE(loads.count(), 1);  // no second load for a page the pager kept
    QVERIFY(page->pagination()->rangeText().startsWith(u"显示 1-"_s));
}

namespace {

// Sends what a payment window sends when its form (with its key) is submitted, and waits for
// the main window's answer.
QJsonObject submitPaymentWindow(host::EventHub& events, const QString& orderId, const QString& key,
                                double amount, const QString& submissionId) {
    // The sender id is built from the submission id, so each call has its own address for the
    // answer. The answer waits up to 20 seconds and comes back empty on timeout.
    modules::ActionDialogPayload dialog;
    dialog.title = u"新增收款"_s;
    dialog.pageKey = u"orders"_s;
    dialog.actionLabel = u"新增收款"_s;
    dialog.recordId = orderId;
    // The form's key: sending the same key twice must record only one payment.
    dialog.idempotencyKey = key;
    const QString sender = u"dialog-action-"_s + submissionId;
    QJsonObject answer;
    // A local receiver serves as the listener's context object for the length of this call.
    QObject receiver;
    events.listen(sender, u"quillmere:module-action:result"_s, &receiver,
                  [&answer](const host::HostEvent& event) { answer = event.payload.toObject(); });
    const modules::ModuleActionSubmission submission{
        dialog, {{u"amount"_s, amount}, {u"payment_method"_s, u"现金"_s}}, submissionId, sender};
    events.emitTo(u"main"_s, u"quillmere:module-action:submit"_s, submission.toJson(), sender);
    (void)QTest::qWaitFor([&answer] { return !answer.isEmpty(); }, 20000);
    return answer;
}

}  // namespace

void ModulePageViewTest::windowPaymentsReachOrdersOffThePage() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, true);
    const auto created = testing::finish(window.orders().createRemote(newOrder(u"翻页收款客户"_s)));
    QVERIFY(!created.failed);
    // created.value holds the order the service returned, and its id is the payment target.
    const QString orderId = created.value->value(u"id"_s).toString();
    auto page = window.openPage();
    // The list moved on: the order is on no page on screen.
    QVERIFY(changeAndWait(*page, [&] { goToPage(*page, 3); }));
    // The store does not hold this order, so the window's payment must reach the service without a
    // loaded row.
    QVERIFY(!window.orders().getByID(orderId));

    host::EventHub& events = window.host->events();
    QJsonObject answer = submitPaymentWindow(events, orderId, u"form-a"_s, 100, u"p1"_s);
    QVERIFY2(answer.value(u"success"_s).toBool(),
             qPrintable(answer.value(u"message"_s).toString()));
    // The same form tried again (its answer was lost): still one payment.
    answer = submitPaymentWindow(events, orderId, u"form-a"_s, 100, u"p2"_s);
    QVERIFY(answer.value(u"success"_s).toBool());
    // A second form on the same order: a second payment.
    answer = submitPaymentWindow(events, orderId, u"form-b"_s, 50, u"p3"_s);
    QVERIFY(answer.value(u"success"_s).toBool());

    // fetchOrder asks the service directly: 100 + 50 = 150 paid over two payments, since the
    // repeated form-a submission added nothing.
    const auto fresh = testing::finish(window.orders().fetchOrder(orderId));
    QVERIFY(!fresh.failed);
    QCOMPARE(fresh.value->value(u"paid_amount"_s).toDouble(), 150.0);
    QCOMPARE(window.orders().paymentsByOrder(orderId).size(), 2);
    // The list page on screen stayed as it was.
    QVERIFY(!window.orders().getByID(orderId));
}

void ModulePageViewTest::eachPaymentFormHasItsOwnKey() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, false);
    auto page = window.openPage();
    const QJsonObject order = page->visibleRows().first();
    QStringList keys;
    for (int i = 0; i < 2; ++i) {
        // Opens the payment form twice for the same order and keeps the key of each form.
        page->runRowAction(u"新增收款"_s, order);
        auto* form = openDialogOf<modules::ModuleActionDialog>(page.get());
        QVERIFY(form);
        keys.append(form->payload().idempotencyKey);
        // Closes the form and runs deferred deletions, so the next lookup cannot find this form
        // again.
        Q_EMIT form->closeRequested();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!openDialogOf<modules::ModuleActionDialog>(page.get()));
    }
    QVERIFY(keys.at(0).startsWith(u"desktop-order-payment:"_s));
    QVERIFY(keys.at(0) != keys.at(1));
}

void ModulePageViewTest::exportReportsCancelAndHostFailure() {
    SignedInWindow window(service_->apiBase(), u"admin"_s, true);
    auto page = window.openPage();
    // One selected row, so a successful export reports exactly one order.
    page->table()->setRowSelected(0, true);
    QPushButton* exportSelected = page->batchButton(u"导出选中"_s);
    QVERIFY(exportSelected);

    // Cancelled: no message at all.
    exportSelected->click();
    QFileDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (dialog = openFileDialog()) != nullptr; }, 20000));
    // The proposed file name contains orders_.
    QVERIFY(dialog->selectedFiles().value(0).contains(u"orders_"_s));
    dialog->reject();
    // Gives any message 300 ms to appear before checking that none did.
    QTest::qWait(300);
    QVERIFY(toasts(page.get()).isEmpty());

    // The host cannot write: its message is shown as an error.
    exportSelected->click();
    QVERIFY(QTest::qWaitFor([&] { return (dialog = openFileDialog()) != nullptr; }, 20000));
    // The path is typed into the name field and accepted through QDialog::accept, which skips the
    // file dialog's own check that the folder exists.
    typeFileName(dialog, u"/nonexistent-xianyue-folder/orders.xlsx"_s);
    static_cast<QDialog*>(dialog)->accept();
    QTRY_VERIFY_WITH_TIMEOUT(!toasts(page.get()).isEmpty(), 20000);
    // The first toast must start with the host's message about the failed save.
    QVERIFY2(toasts(page.get()).first().startsWith(u"无法保存游客信息文件："_s),
             qPrintable(toasts(page.get()).join(u'|')));

    // Written: success names the action and the count.
    exportSelected->click();
    QVERIFY(QTest::qWaitFor([&] { return (dialog = openFileDialog()) != nullptr; }, 20000));
    typeFileName(dialog, window.folder.filePath(u"orders.xlsx"_s));
    static_cast<QDialog*>(dialog)->accept();
    // Success names the action and the count of one order, and the file must exist with content.
    QTRY_VERIFY_WITH_TIMEOUT(toasts(page.get()).contains(u"导出选中完成，共 1 条订单"_s), 20000);
    QVERIFY(QFileInfo(window.folder.filePath(u"orders.xlsx"_s)).size() > 0);
}

QTEST_MAIN(ModulePageViewTest)
#include "tst_module_page_view.moc"
