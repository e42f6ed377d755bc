// The customer list against the local service, driven through its real widgets: what the user
// sees on opening, both modes, the status switch and filters reaching the service, paging with
// the selection kept, permissions, create with the identity derivation, delete, export, the
// batch operations and the quick follow-up.

#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_batch_dialog.h"
#include "client/customers/customer_follow_up_dialog.h"
#include "client/customers/customer_install.h"
#include "client/customers/customer_list_view.h"
#include "client/customers/customer_store.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/form_builder.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/search_box.h"
#include "client/ui/select_inputs.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/table_roles.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "host/host.h"
#include "service/seed/seed_registry.h"
#include "tests/core/session/session_test_bed.h"
#include "tests/core/session/task_outcome.h"
#include "tests/ui/accessibility_verify.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::customers;

namespace {

// One window's client logged in to the local service, with or without the native host.
struct SignedInWindow {
    // Each window gets its own temporary folder for storage, so saved state from one test never
    // reaches another. signedIn is true only when the login outcome reports no failure, and most
    // tests rely on the shared service accepting the demo password for both accounts.
    SignedInWindow(const QString& apiBase, const QString& account, bool withHost = false) {
        storage = std::make_unique<core::LocalStorage>(folder.filePath(u"storage.json"_s));
        if (withHost)
            host = std::make_unique<host::Host>(host::appConfig());
        // host.get() is null unless withHost was set, so only the export test runs with a native
        // host behind the context.
        context = std::make_unique<core::WindowContext>(
            u"main"_s, core::ApiConfig::fromSettings(apiBase, QString()), host.get(),
            storage.get());
        // Login runs to completion here, in the constructor, so a test can check signedIn before
        // it opens any view.
        signedIn = !testing::finish(
                        context->store<core::SessionStore>().login(account, testing::kDemoPassword))
                        .failed;
    }

    // premium picks the premium list mode, and query is handed over as the page's initial route
    // query, as the workbench test does. The fixed size gives the table room to lay out its pinned
    // columns, and show() makes the widgets visible, which shown<T> and the accessibility checks
    // depend on.
    std::unique_ptr<CustomerListView> open(bool premium = false,
                                           QHash<QString, QString> query = {}) {
        auto view = std::make_unique<CustomerListView>(*context, premium, std::move(query));
        view->resize(1368, 900);
        view->show();
        return view;
    }

    // Members are destroyed in reverse order, so context goes before host and storage, whose raw
    // pointers it holds, and the folder is removed last.
    QTemporaryDir folder;
    std::unique_ptr<core::LocalStorage> storage;
    std::unique_ptr<host::Host> host;
    std::unique_ptr<core::WindowContext> context;
    bool signedIn = false;
};

// The spy is attached before change runs, so it counts only emissions from that point on. The
// function returns false when no rowsShown arrives within 20 seconds, which turns a stalled reload
// into a failed QVERIFY rather than a hang.
bool waitForRows(CustomerListView& view, const std::function<void()>& change = {}) {
    QSignalSpy shown(&view, &CustomerListView::rowsShown);
    if (change)
        change();
    return shown.wait(20000);
}

// Reads the display-role text straight from the frame's model, so it checks the formatted cell
// rather than the raw record.
QString cell(CustomerListView& view, int row, int column) {
    return view.frame()->model()->index(row, column).data().toString();
}

// Messages are read from the toast stack tied to the anchor's window, so toasts raised by dialogs
// parented there are included.
QStringList toasts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

// Returns an empty string when no toast has been shown, so comparisons fail cleanly instead of
// indexing an empty list.
QString lastToast(QWidget* anchor) {
    const QStringList shown = toasts(anchor);
    return shown.isEmpty() ? QString() : shown.last();
}

// Presses through the accessibility action interface, the same path assistive tools use, so a
// control without that interface fails the check here. A failing QVERIFY in this helper only
// returns from the helper; the calling test keeps running but is already marked failed.
void press(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Searches the whole top-level window, not just root's children, so dialogs and boxes parented to
// the window are found. It returns the first visible match, or null when none is visible yet,
// which the QTRY loops poll for.
template <class T>
T* shown(QWidget* root) {
    for (T* widget : root->window()->findChildren<T*>()) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The file dialog is looked up among top-level widgets because it is not searched for under the
// view's window.
QFileDialog* openFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

}  // namespace

class CustomerListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void opensWithRowsCardsAndRange();
    void premiumModeListsPremiumCustomers();
    void statusSwitchMatchesItsCard_data();
    void statusSwitchMatchesItsCard();
    void keywordFilterAndReset();
    void pagingKeepsTheSelectionAcrossPages();
    void permissionsHideWhatTheUserLacks();
    void workbenchLinkOpensPendingCustomersOfAStore();
    void createsInThePageWithTheIdentityDerivation();
    void deletesAfterConfirmation();
    void batchStoreChangeFromTheSelection();
    void quickFollowUpUpdatesTheRow();
    void exportsEveryMatchingCustomer();
    void everyControlIsNamed();

private:
    // One service is shared by every test function, so rows created or changed by one test stay
    // visible to the later ones.
    std::unique_ptr<testing::RunningService> service_;
};

void CustomerListViewTest::initTestCase() {
    // installCustomers runs before the service is created. A failed QVERIFY in initTestCase stops
    // the whole run, so no test runs against a service that did not start.
    installCustomers();
    service_ = std::make_unique<testing::RunningService>();
    QVERIFY(service_->started());
}

void CustomerListViewTest::opensWithRowsCardsAndRange() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    QVERIFY(window.signedIn);
    auto view = window.open();
    // The default page holds 10 rows, which fixes the 1-10 range in both range texts below.
    QVERIFY(waitForRows(*view));
    QCOMPARE(view->rows().size(), 10);
    QCOMPARE(view->frame()->header()->title(), u"客户列表"_s);
    const qint64 total = view->frame()->controller()->total();
    // The seed data holds more than 200 customers, so paging to page 3 and the 20-row page size
    // both have rows to show.
    QVERIFY(total > 200);
    QCOMPARE(view->frame()->listDescription()->text(),
             u"当前显示 1-10 位，共 %1 位客户，按最近跟进时间排序"_s.arg(total));
    QCOMPARE(view->frame()->pager()->rangeText(), u"当前显示 1-10 位，共 %1 位客户"_s.arg(total));
    // Statistics arrive separately from the rows, so their total is polled until it matches the
    // list total.
    QTRY_COMPARE_WITH_TIMEOUT(view->statistics().total, total, 20000);
    const QList<ui::StatCard*> cards = view->frame()->statisticCards();
    QCOMPARE(cards.at(0)->label(), u"客户总数"_s);
    // The card formats with Chinese locale grouping, so a total of 1234 is shown as "1,234" rather
    // than the bare number.
    QCOMPARE(cards.at(0)->value(), QLocale(QLocale::Chinese).toString(total));
    QVERIFY(cards.at(3)->value().endsWith(u'%'));
    // The first row is the latest followed up; its cells are formatted once.
    const CustomerRecord first = view->rows().first();
    // The first column joins the name and the gender badge with a middle dot, and the phone sits
    // in the secondary text role of the same cell.
    QCOMPARE(cell(*view, 0, 0), first.customerName + u" · "_s + genderBadge(first.gender));
    QCOMPARE(view->frame()->model()->index(0, 0).data(ui::SecondaryTextRole).toString(),
             first.phone);
    QVERIFY(cell(*view, 0, 7).startsWith(u"¥"_s));
    // Exactly one column is pinned on the right, and some column is pinned on the left.
    QCOMPARE(view->frame()->table()->rightPinnedColumns().size(), 1);
    QVERIFY(view->frame()->table()->leftPinnedColumn() >= 0);
}

void CustomerListViewTest::premiumModeListsPremiumCustomers() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    auto view = window.open(true);
    QVERIFY(waitForRows(*view));
    QCOMPARE(view->frame()->header()->title(), u"优品客户"_s);
    QCOMPARE(view->frame()->header()->description(),
             u"客户中心 · 优品客户使用与普通客户相同的管理流程"_s);
    QVERIFY(view->currentQuery().premiumOnly);
    QVERIFY(!view->rows().isEmpty());
    // Premium mode admits two category names; the failure message prints the category that broke
    // the rule.
    for (const CustomerRecord& customer : view->rows())
        QVERIFY2(customer.categoryName == u"优品客户"_s || customer.categoryName == u"钻石会员"_s,
                 qPrintable(customer.categoryName));
}

void CustomerListViewTest::statusSwitchMatchesItsCard_data() {
    // Each data row runs the test once with that status code: birthday and pending.
    QTest::addColumn<QString>("status");
    QTest::newRow("生日客户") << u"birthday"_s;
    QTest::newRow("待跟进客户") << u"pending"_s;
}

// The card counts what the status lists, so both ask the service the same question.
void CustomerListViewTest::statusSwitchMatchesItsCard() {
    QFETCH(QString, status);
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    // Waiting for a non-zero statistics total first means the expected count below is not read
    // from statistics that have not loaded yet.
    QTRY_VERIFY_WITH_TIMEOUT(view->statistics().total > 0, 20000);
    // Switching the tab value triggers a reload, which is why the wait wraps it.
    QVERIFY(waitForRows(*view, [&] { view->frame()->tabs()->setCurrentValue(status); }));
    QCOMPARE(statusFilterCode(view->status()), status);
    // Each status is compared with its own card count, so a mismatch between the list query and
    // the statistics query shows up here.
    const qint64 expected =
        status == u"birthday"_s ? view->statistics().birthday : view->statistics().pending;
    QCOMPARE(view->frame()->controller()->total(), expected);
}

void CustomerListViewTest::keywordFilterAndReset() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    const qint64 total = view->frame()->controller()->total();
    // The third row's phone is used as the keyword, so exactly that one customer should match.
    const CustomerRecord wanted = view->rows().at(2);
    auto* keyword =
        qobject_cast<ui::SearchBox*>(view->frame()->filterBar()->control(u"customer_keyword"_s));
    QVERIFY(keyword);
    // Keys are typed one at a time into the focused search box, so the search runs the way it does
    // for a user typing.
    QVERIFY(waitForRows(*view, [&] {
        keyword->setFocus();
        QTest::keyClicks(keyword, wanted.phone);
    }));
    QCOMPARE(view->rows().size(), 1);
    QCOMPARE(view->rows().first().customerId, wanted.customerId);
    // Reset must bring back the full total and also clear the search box text, not just the query.
    QVERIFY(waitForRows(*view, [&] { press(view->button(u"重置筛选"_s)); }));
    QCOMPARE(view->frame()->controller()->total(), total);
    QVERIFY(keyword->text().isEmpty());
}

void CustomerListViewTest::pagingKeepsTheSelectionAcrossPages() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    ui::DataTable* table = view->frame()->table();
    // Two rows are selected on page 1; the label counts selected ids, not rows on the current
    // page.
    table->setRowSelected(0, true);
    table->setRowSelected(1, true);
    QCOMPARE(view->frame()->selectionLabel()->text(), u"已选择 2 位客户"_s);
    const QString firstId = view->rows().first().customerId;
    // The pager's signal is emitted directly instead of clicking a page button, to reach page 3.
    QVERIFY(waitForRows(*view, [&] { Q_EMIT view->frame()->pager()->pageChosen(3); }));
    QCOMPARE(view->frame()->controller()->page(), 3);
    QVERIFY(view->rows().first().customerId != firstId);
    // Selecting one row on page 3 makes the count 3, which proves the two picks from page 1 were
    // kept.
    table->setRowSelected(4, true);
    QCOMPARE(view->frame()->selectionLabel()->text(), u"已选择 3 位客户"_s);
    // With 10 rows per page, page 3 covers rows 21 to 30.
    QVERIFY(view->frame()->listDescription()->text().startsWith(u"当前显示 21-30 位，共 "_s));
    // A new page size starts again at page 1 and clears the selection with the filters' rule.
    QVERIFY(waitForRows(*view, [&] { Q_EMIT view->frame()->pager()->pageSizeChosen(20); }));
    QCOMPARE(view->frame()->controller()->page(), 1);
    QCOMPARE(view->rows().size(), 20);
}

void CustomerListViewTest::permissionsHideWhatTheUserLacks() {
    // The staff account can create and import but cannot export or delete.
    SignedInWindow window(service_->apiBase(), u"staff"_s);
    QVERIFY(window.signedIn);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    QVERIFY(view->button(u"新增客户"_s));
    QVERIFY(view->button(u"导入客户"_s));
    QVERIFY(!view->button(u"导出客户"_s));
    // Staff may create, so they may move customers to the pool.
    QVERIFY(view->button(u"批量操作"_s));
    QStringList actionKeys;
    for (const auto& offered : view->frame()->table()->rowActionsOf(0))
        actionKeys.append(offered.action.key);
    // The order matters: staff are offered exactly follow-up then order, with no delete.
    QCOMPARE(actionKeys, (QStringList{u"follow-up"_s, u"order"_s}));
    // Calling export and delete directly, with no button, must still be refused, each with its own
    // permission toast.
    view->exportCustomers();
    QCOMPARE(lastToast(view.get()), u"当前账号暂无导出客户权限"_s);
    view->runRowAction(u"delete"_s, view->rows().first());
    QCOMPARE(lastToast(view.get()), u"当前账号暂无删除客户权限"_s);
}

void CustomerListViewTest::workbenchLinkOpensPendingCustomersOfAStore() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    // stableId gives the same id the seed data assigns to that store, so the query matches seeded
    // rows.
    const QString store = service::SeedContext::stableId(u"store:2"_s);
    auto view = window.open(
        false, {{u"workbench_context"_s, u"customer-follow-ups"_s}, {u"store_id"_s, store}});
    QVERIFY(waitForRows(*view));
    // The workbench context switches the view to pending status and sets the tab to match, while
    // the store id becomes a filter that every row must meet.
    QCOMPARE(view->status(), CustomerStatusFilter::Pending);
    QCOMPARE(view->frame()->tabs()->currentValue(), u"pending"_s);
    QCOMPARE(view->currentQuery().filters.storeId, store);
    for (const CustomerRecord& customer : view->rows())
        QCOMPARE(customer.storeId, store);
}

void CustomerListViewTest::createsInThePageWithTheIdentityDerivation() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    press(view->button(u"新增客户"_s));
    modules::ModuleActionDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<modules::ModuleActionDialog>(view.get())), 20000);
    ui::FormBuilder* form = dialog->form();
    // Even in the normal list the dialog's payload uses the premium-customers page key.
    QCOMPARE(dialog->payload().pageKey, u"premium-customers"_s);
    form->setValue(u"customer_name"_s, u"页面新增客户"_s);
    form->setValue(u"contact_phone"_s, u"13700001111"_s);
    form->setValue(u"customer_type"_s, u"individual"_s);
    auto* idCard = qobject_cast<QLineEdit*>(form->editor(u"id_card"_s));
    // Typing the ID number fills the derived fields. Digits 7 to 14, 19491231, give the birthday
    // 1949-12-31, and the seventeenth digit 2 is even, so the gender becomes female.
    QTest::keyClicks(idCard, u"11010519491231002X"_s);
    QCOMPARE(form->value(u"birthday"_s).toString(), u"1949-12-31"_s);
    QCOMPARE(form->value(u"gender"_s).toString(), u"female"_s);
    // The owner list holds the current user first.
    auto* owner = qobject_cast<ui::SelectInput*>(form->editor(u"owner_id"_s));
    // QList::value returns a default option when fewer than two exist, so a short list fails the
    // compare instead of crashing.
    QCOMPARE(owner->options().value(1).label, u"林望舒"_s);
    // Saving reloads the list, so the wait covers the press.
    QVERIFY(waitForRows(*view, [&] { press(dialog->primaryButton()); }));
    QTRY_VERIFY(toasts(view.get()).contains(u"页面新增客户已新增到客户列表"_s));
    auto* keyword =
        qobject_cast<ui::SearchBox*>(view->frame()->filterBar()->control(u"customer_keyword"_s));
    // setText alone does not run the search; emitting returnPressed submits it.
    QVERIFY(waitForRows(*view, [&] {
        keyword->setText(u"页面新增客户"_s);
        Q_EMIT keyword->returnPressed();
    }));
    QCOMPARE(view->rows().size(), 1);
    // The stored record keeps the birthday derived from the ID and the owner chosen by default.
    QCOMPARE(view->rows().first().birthday, u"1949-12-31"_s);
    QCOMPARE(view->rows().first().ownerName, u"林望舒"_s);
}

void CustomerListViewTest::deletesAfterConfirmation() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    CustomerStore& store = window.context->store<CustomerStore>();
    // The customer is created through the store rather than the page, so the delete works on a
    // known record that may not sit on the shown page.
    const auto created = testing::finish(store.create({{u"customer_name"_s, u"待删除客户"_s},
                                                       {u"phone"_s, u"13700002222"_s},
                                                       {u"customer_type"_s, u"individual"_s}}));
    QVERIFY(created.value);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    view->runRowAction(u"delete"_s, *created.value);
    ui::ConfirmBox* box = nullptr;
    QTRY_VERIFY((box = shown<ui::ConfirmBox>(view.get())));
    // The confirm box must carry a label, so it shows text and not just buttons.
    QVERIFY(box->findChild<QLabel*>() != nullptr);
    QVERIFY(waitForRows(*view, [&] { press(box->confirmButton()); }));
    QTRY_VERIFY(toasts(view.get()).contains(u"待删除客户 已删除"_s));
    // The store is queried again after the delete, so the check does not depend on what the view
    // shows.
    const auto gone = testing::finish(store.queryCustomers({{u"keyword"_s, u"待删除客户"_s}}));
    QCOMPARE(gone.value->total, 0);
}

void CustomerListViewTest::batchStoreChangeFromTheSelection() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    // The store list must be loaded before the dialog opens, so the target store can be chosen.
    QTRY_VERIFY_WITH_TIMEOUT(!window.context->store<CustomerStore>().stores().isEmpty(), 20000);
    const QStringList ids{view->rows().at(0).customerId, view->rows().at(1).customerId};
    view->frame()->table()->setRowSelected(0, true);
    view->frame()->table()->setRowSelected(1, true);
    press(view->button(u"批量操作"_s));
    CustomerBatchOperationDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = shown<CustomerBatchOperationDialog>(view.get())));
    // The dialog takes the selected ids in row order, matching ids.
    QCOMPARE(dialog->customerIds(), ids);
    dialog->chooseOperation(BatchOperation::Store);
    const QString target = service::SeedContext::stableId(u"store:4"_s);
    dialog->targetStoreInput()->setValue(target);
    QVERIFY(waitForRows(*view, [&] { press(dialog->confirmButton()); }));
    QTRY_VERIFY(toasts(view.get()).contains(u"已修改门店 2 位客户"_s));
    // A finished batch clears the selection.
    QVERIFY(view->frame()->controller()->selectedIds().isEmpty());
    // Filtering by both ids and the target store counts only customers that actually moved, which
    // should be 2.
    const auto moved = testing::finish(window.context->store<CustomerStore>().queryCustomers(
        {{u"customer_ids"_s, ids.join(u',')}, {u"store_id"_s, target}}));
    QCOMPARE(moved.value->total, 2);
}

void CustomerListViewTest::quickFollowUpUpdatesTheRow() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    const CustomerRecord customer = view->rows().at(5);
    view->runRowAction(u"follow-up"_s, customer);
    CustomerFollowUpForm* form = nullptr;
    QTRY_VERIFY((form = shown<CustomerFollowUpForm>(view.get())));
    form->form()->setValue(u"content"_s, u"电话回访，客户确认五月出行"_s);
    // The spy is set before saving, so it counts the reload the save causes.
    QSignalSpy shownRows(view.get(), &CustomerListView::rowsShown);
    press(form->saveButton());
    QTRY_VERIFY(toasts(view.get()).contains(customer.customerName + u" 的跟进记录已保存"_s));
    QVERIFY(shownRows.size() >= 1);
    // The row changed in place, on the same page.
    int row = -1;
    // The row is found again by id instead of keeping index 5; if the id appeared twice, the last
    // match would win.
    for (int i = 0; i < view->rows().size(); ++i) {
        if (view->rows().at(i).customerId == customer.customerId)
            row = i;
    }
    QVERIFY(row >= 0);
    // The next action is the saved content prefixed with 继续跟进：, and the follow-up count grows by
    // one.
    QCOMPARE(view->rows().at(row).nextAction, u"继续跟进：电话回访，客户确认五月出行"_s);
    QCOMPARE(view->rows().at(row).followUpCount, customer.followUpCount + 1);
}

void CustomerListViewTest::exportsEveryMatchingCustomer() {
    // Export is the only test that builds the window with the native host, and it lists premium
    // customers only.
    SignedInWindow window(service_->apiBase(), u"admin"_s, true);
    auto view = window.open(true);
    QVERIFY(waitForRows(*view));
    const qint64 total = view->frame()->controller()->total();
    press(view->button(u"导出客户"_s));
    QFileDialog* dialog = nullptr;
    // The file dialog is polled among top-level windows, since it opens after the button press
    // returns.
    QVERIFY(QTest::qWaitFor([&] { return (dialog = openFileDialog()) != nullptr; }, 20000));
    // The suggested file name carries the customer-list prefix.
    QVERIFY(dialog->selectedFiles().value(0).contains(u"客户列表-"_s));
    const QString path = window.folder.filePath(u"customers.csv"_s);
    // The path is written into the dialog's file-name editor before accepting, so the file lands
    // in the test's own temporary folder.
    dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(path);
    static_cast<QDialog*>(dialog)->accept();
    QTRY_VERIFY_WITH_TIMEOUT(toasts(view.get()).contains(u"客户档案已导出"_s), 20000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Rows end with CRLF, and a count of total + 1 also means no line break follows the last row.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s);
    QCOMPARE(lines.size(), total + 1);  // the header and every premium customer
}

void CustomerListViewTest::everyControlIsNamed() {
    SignedInWindow window(service_->apiBase(), u"admin"_s);
    auto view = window.open();
    QVERIFY(waitForRows(*view));
    // Expanding the filter bar makes the collapsed filters visible, so they are checked for names
    // too.
    view->frame()->filterBar()->setExpanded(true);
    VERIFY_ACCESSIBLE(view.get());
}

QTEST_MAIN(CustomerListViewTest)
#include "tst_customer_list_view.moc"
