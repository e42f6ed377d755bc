// The coupon page against the local service: every tab lists with customer labels, the keyword
// waits for the typing to stop, a write returns to page 1, staff see only what their role
// allows, the main window's answers to the page's windows, and the distribution dialog's checks.

#include "client/core/window/window_context.h"
#include "client/customers/customer_lookup.h"
#include "client/customers/customer_pickers.h"
#include "client/marketing/coupon_forms.h"
#include "client/marketing/coupon_operations.h"
#include "client/marketing/coupon_rows.h"
#include "client/marketing/marketing_store.h"
#include "client/marketing/views/coupon_management_view.h"
#include "client/marketing/views/marketing_distribution_dialog.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/search_box.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "service/seed/seed_registry.h"
#include "tests/customers/customer_windows.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::marketing;

namespace {

// Presses the control through its accessibility action rather than a mouse click. A failed QVERIFY
// in this helper only returns from the helper; the failure is still recorded for the case.
void press(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The messages currently held by the toast stack found from the anchor widget.
QStringList toasts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

// The seeded stable id of numbered demo customer n, built with the same scheme the seed registry
// uses.
QString customerId(int number) {
    return service::SeedContext::stableId(u"customer:"_s + QString::number(number));
}

}  // namespace

// Shares one running service across all cases and builds fresh windows for each. page_ is a
// QPointer so that cleanup sees null if the page has already been destroyed.
class CouponPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyTabLists_data();
    void everyTabLists();
    void keywordWaitsForTheTypingToStop();
    void aWriteReturnsToTheFirstPage();
    void staffSeeOnlyWhatTheirRoleAllows();
    void windowAnswersRefuse_data();
    void windowAnswersRefuse();
    void windowAnswersCreateAndEditABatch();
    void distributionDialogChecks_data();
    void distributionDialogChecks();

private:
    CouponManagementView* openPage(const QString& account);

    std::unique_ptr<testing::RunningService> service_;
    std::unique_ptr<CustomerWindows> windows_;
    QPointer<CouponManagementView> page_;
};

void CouponPageTest::initTestCase() {
    service_ = std::make_unique<testing::RunningService>();
    QVERIFY(service_->started());
}

void CouponPageTest::init() {
    windows_ = std::make_unique<CustomerWindows>(service_->apiBase());
}

void CouponPageTest::cleanup() {
    // The page is removed before the windows whose main context it was built on. Deleting the null
    // that a QPointer gives for an already destroyed page does nothing.
    delete page_.data();
    windows_.reset();
}

// Returns null when login fails, and the callers check for that. The page is parented to the
// top-level window of the context's parent widget. If that parent is not a widget, the page has no
// parent and shows as its own window.
CouponManagementView* CouponPageTest::openPage(const QString& account) {
    core::WindowContext& main = windows_->main();
    if (!windows_->login(account))
        return nullptr;
    // The window's content widget owns its context; the page goes into that window.
    auto* content = qobject_cast<QWidget*>(main.parent());
    QWidget* window = content ? content->window() : nullptr;
    page_ = new CouponManagementView(main, window);
    page_->resize(1300, 800);
    page_->show();
    return page_;
}

// Each row gives the tab, an optional sub-tab button, the list heading expected, and whether the
// rows carry customer ids whose labels must be filled into the table.
void CouponPageTest::everyTabLists_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("subTab");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("customers");
    QTest::newRow("batches") << u"coupons"_s << QString() << u"优惠券批次"_s << false;
    QTest::newRow("coupons waiting")
        << u"coupons"_s << u"pending_coupon"_s << u"待使用优惠券"_s << true;
    QTest::newRow("gifts handed over")
        << u"gifts"_s << u"redeemed_gift"_s << u"已领取礼品"_s << true;
    QTest::newRow("packages") << u"packages"_s << QString() << u"券包列表"_s << false;
    QTest::newRow("issue records") << u"issue-records"_s << QString() << u"发放记录"_s << true;
    QTest::newRow("usage records") << u"usage-records"_s << QString() << u"使用记录"_s << true;
}

// Waits for the default tab's first rows before switching, so the switch is not mixed with the
// first load. Each tab must end with its heading, some rows, loading finished, and a positive
// issued count in the summary.
void CouponPageTest::everyTabLists() {
    QFETCH(QString, tab);
    QFETCH(QString, subTab);
    QFETCH(QString, heading);
    QFETCH(bool, customers);
    CouponManagementView* page = openPage(u"admin"_s);
    QVERIFY(page);
    QTRY_VERIFY(!page->rows().isEmpty());
    page->frame()->tabs()->setCurrentValue(tab);
    if (!subTab.isEmpty())
        press(page->subTabButton(subTab));
    QTRY_COMPARE(page->frame()->listTitle()->text(), heading);
    QTRY_VERIFY(!page->rows().isEmpty());
    QTRY_VERIFY(!page->frame()->controller()->isLoading());
    QVERIFY(page->summary().value(u"issued"_s).toDouble() > 0);
    if (!customers)
        return;
    // The customers' names arrive by a second lookup after the rows; on a busy machine that
    // takes a while.
    const ui::TableRowsModel* model = page->frame()->model();
    // The label for the first row's customer must appear in column 2, and the check expects it to
    // contain a full-width opening parenthesis.
    const QString customer = page->rows().first().value(u"customer_id"_s).toString();
    QTRY_VERIFY_WITH_TIMEOUT(page->customerLabels().contains(customer), 30000);
    QTRY_COMPARE(model->rowAt(0).cells.at(2).text, page->customerLabels().value(customer));
    QVERIFY(model->rowAt(0).cells.at(2).text.contains(u"（"));
}

// Typing three characters starts no load within 150 ms and exactly one load within a second. No
// further load follows in the next 300 ms, so the keystrokes collapse into a single request.
// Clearing the box is counted straight away, with no wait, because emptying skips the delay.
void CouponPageTest::keywordWaitsForTheTypingToStop() {
    CouponManagementView* page = openPage(u"admin"_s);
    QVERIFY(page);
    page->frame()->tabs()->setCurrentValue(u"issue-records"_s);
    QTRY_VERIFY(!page->frame()->controller()->isLoading());
    QSignalSpy loads(page->frame()->controller(), &ui::PagedListController::loadRequested);
    auto* box = qobject_cast<ui::SearchBox*>(page->frame()->filterBar()->control(u"keyword"_s));
    QVERIFY(box);
    box->setFocus();
    QTest::keyClicks(box, u"abc"_s);
    QTest::qWait(150);
    QCOMPARE(loads.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 1000);
    QTest::qWait(300);
    QCOMPARE(loads.size(), 1);
    QTRY_VERIFY(!page->frame()->controller()->isLoading());
    QCOMPARE(page->state().keyword, u"abc"_s);
    box->clear();
    QCOMPARE(loads.size(), 2);  // emptying takes effect at once
}

// Goes to page 3 of the waiting gifts and redeems the first row through the confirm box. After the
// toast the controller is back on page 1, and the redeemed id no longer appears among the rows.
void CouponPageTest::aWriteReturnsToTheFirstPage() {
    CouponManagementView* page = openPage(u"admin"_s);
    QVERIFY(page);
    page->frame()->tabs()->setCurrentValue(u"gifts"_s);
    press(page->subTabButton(u"pending_gift"_s));
    QTRY_COMPARE(page->state().giftSubTab, u"pending_gift"_s);
    QTRY_VERIFY(!page->frame()->controller()->isLoading());
    page->frame()->controller()->goToPage(3);
    QTRY_COMPARE(page->state().page, 3);
    QTRY_VERIFY(!page->frame()->controller()->isLoading() && !page->rows().isEmpty());
    const QString redeemed = page->rows().first().value(u"id"_s).toString();
    page->runRowAction(u"redeem"_s, 0);
    ui::ConfirmBox* confirm = nullptr;
    QTRY_VERIFY((confirm = page->window()->findChild<ui::ConfirmBox*>()) != nullptr);
    confirm->accept();
    QTRY_VERIFY(toasts(page).contains(u"礼品已核销"_s));
    QTRY_COMPARE(page->frame()->controller()->page(), 1);
    QTRY_VERIFY(!page->frame()->controller()->isLoading() && !page->rows().isEmpty());
    for (const QJsonObject& row : page->rows())
        QVERIFY(row.value(u"id"_s).toString() != redeemed);
}

// Staff see no create button, and their batch rows offer only the detail action. On waiting gifts
// they get detail and redeem. Asking to distribute from the coupons tab only shows the
// no-permission toast.
void CouponPageTest::staffSeeOnlyWhatTheirRoleAllows() {
    CouponManagementView* page = openPage(u"staff"_s);
    QVERIFY(page);
    QTRY_VERIFY(!page->rows().isEmpty());
    QVERIFY(!page->headerButton(u"新增优惠券"_s)->isVisibleTo(page));
    QCOMPARE(page->frame()->model()->rowAt(0).actionKeys, QStringList{u"detail"_s});
    page->frame()->tabs()->setCurrentValue(u"gifts"_s);
    press(page->subTabButton(u"pending_gift"_s));
    QTRY_COMPARE(page->frame()->listTitle()->text(), u"待领取礼品"_s);
    QTRY_VERIFY(!page->frame()->controller()->isLoading() && !page->rows().isEmpty());
    // Staff may redeem gifts but neither distribute nor revoke.
    QCOMPARE(page->frame()->model()->rowAt(0).actionKeys, (QStringList{u"detail"_s, u"redeem"_s}));
    page->runRowAction(u"edit"_s, 0);
    page->frame()->tabs()->setCurrentValue(u"coupons"_s);
    QTRY_VERIFY(!page->frame()->controller()->isLoading() && !page->rows().isEmpty());
    page->runRowAction(u"distribute"_s, 0);
    QTRY_VERIFY(toasts(page).contains(u"当前账号暂无发放权限"_s));
}

// twoEach is the base form: specified scope, one seeded customer, quantity 2. Each row changes one
// thing and names the account, the action label, the idempotency key and the refusal text
// expected. The package row has a key but no values, and the gift row has values but no key.
void CouponPageTest::windowAnswersRefuse_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    const QJsonObject twoEach{{u"scope"_s, u"specified"_s},
                              {u"customer_ids"_s, QJsonArray{customerId(1)}},
                              {u"quantity"_s, 2}};
    QTest::newRow("staff may not distribute") << u"staff"_s << actions::kDistributeBatch.toString()
                                              << twoEach << QString() << u"当前账号暂无发放权限"_s;
    QJsonObject all = twoEach;
    all[u"scope"_s] = u"all"_s;
    QTest::newRow("manager to all customers")
        << u"manager"_s << actions::kDistributeBatch.toString() << all << QString()
        << u"当前账号仅支持发放给指定客户"_s;
    QJsonObject nobody = twoEach;
    nobody[u"customer_ids"_s] = QJsonArray();
    QTest::newRow("nobody chosen") << u"admin"_s << actions::kDistributeBatch.toString() << nobody
                                   << QString() << u"请至少选择一位客户"_s;
    QJsonObject half = twoEach;
    half[u"quantity"_s] = 1.5;
    QTest::newRow("half a coupon") << u"admin"_s << actions::kDistributeBatch.toString() << half
                                   << QString() << u"请输入有效的发放数量"_s;
    QTest::newRow("gift without key")
        << u"admin"_s << actions::kDistributeGift.toString() << twoEach << QString()
        << u"礼品发放标识缺失，请重新打开窗口"_s;
    QTest::newRow("package without customers")
        << u"admin"_s << actions::kIssuePackage.toString() << QJsonObject() << u"k"_s
        << u"请选择券包和至少一位客户"_s;
    QTest::newRow("staff may not delete")
        << u"staff"_s << actions::kDeleteBatch.toString() << QJsonObject() << QString()
        << u"当前账号暂无删除权限"_s;
}

// Builds the payload the page's windows send back: the coupon page key, the action label, the
// seeded summer batch as record id, and the key. A refusal comes back as a finished outcome with
// success false, not a failed one.
void CouponPageTest::windowAnswersRefuse() {
    QFETCH(QString, account);
    QFETCH(QString, action);
    QFETCH(QJsonObject, values);
    QFETCH(QString, key);
    QFETCH(QString, message);
    QVERIFY(windows_->login(account));
    modules::ActionDialogPayload payload;
    payload.pageKey = kCouponPageKey.toString();
    payload.actionLabel = action;
    payload.recordId = service::SeedContext::stableId(u"coupon-batch:summer"_s);
    payload.idempotencyKey = key;
    const auto outcome =
        testing::finish(answerCouponWindowAction(windows_->main(), payload, values));
    QVERIFY(!outcome.failed);
    QVERIFY(!outcome.value->success);
    QCOMPARE(outcome.value->message, message);
}

// Creates a batch from a form whose routes contain one id twice. The stored batch lists each route
// once, in first-seen order. A discount of 0.85 reads back as 8.5 折, that is 0.85 × 10, and the
// count stays 30.
void CouponPageTest::windowAnswersCreateAndEditABatch() {
    QVERIFY(windows_->login(u"admin"_s));
    core::WindowContext& main = windows_->main();
    const QString route = service::SeedContext::stableId(u"product:1"_s);
    const QString other = service::SeedContext::stableId(u"product:2"_s);
    const QString name = u"双线路折扣券"_s;
    BatchForm form;
    form.name = name;
    form.type = u"percentage"_s;
    form.discount = 0.85;
    form.quantity = 30;
    form.startDate = u"2026-01-01"_s;
    form.endDate = u"2026-12-31"_s;
    form.scope = u"specified"_s;
    form.routes = {route, other, route};
    // An empty record id gives the create action; passing an id gives the edit action, as the
    // check on edit.actionLabel shows.
    modules::ActionDialogPayload payload = batchWindowPayload(form, QString());
    QJsonObject values;
    // Fields that carry no value are sent as JSON null, so every field key is present in the
    // answer.
    for (const modules::FormField& field : payload.fields)
        values.insert(field.key, field.value.value_or(QJsonValue()));
    const auto created = testing::finish(answerCouponWindowAction(main, payload, values));
    QVERIFY2(!created.failed, qPrintable(created.message));
    QCOMPARE(created.value->message, u"优惠券已创建"_s);

    MarketingStore& store = main.store<MarketingStore>();
    core::QueryItems query{{u"keyword"_s, name}};
    const auto found = testing::finish(store.loadPage(u"coupon-batches"_s, query));
    QCOMPARE(found.value->data.size(), 1);
    QJsonObject row = couponRow(found.value->data.first(), lists::kBatches);
    QCOMPARE(applicableRouteIds(found.value->data.first()), (QStringList{route, other}));
    QCOMPARE(ruleText(row), u"8.5 折"_s);
    QCOMPARE(row.value(u"total_count"_s).toDouble(), 30.0);

    // Editing: the count field is read-only and never sent; the routes may change.
    BatchForm edited = batchFormFromRow(row);
    QCOMPARE(edited.scope, u"specified"_s);
    edited.routes = {other};
    edited.quantity = 999;
    modules::ActionDialogPayload edit = batchWindowPayload(edited, row.value(u"id"_s).toString());
    QCOMPARE(edit.actionLabel, actions::kEditBatch.toString());
    QJsonObject editValues;
    for (const modules::FormField& field : edit.fields)
        editValues.insert(field.key, field.value.value_or(QJsonValue()));
    const auto updated = testing::finish(answerCouponWindowAction(main, edit, editValues));
    QVERIFY2(!updated.failed, qPrintable(updated.message));
    QCOMPARE(updated.value->message, u"优惠券已更新"_s);
    const auto reread =
        testing::finish(store.loadRecord(u"coupon-batches/"_s + row.value(u"id"_s).toString()));
    QCOMPARE(applicableRouteIds(*reread.value), QStringList{other});
    QCOMPARE(reread.value->value(u"total_count"_s).toDouble(), 30.0);
}

// Each row gives whether every customer may be chosen, the scope, how many seeded customers to
// pick, the quantity per customer, and the refusal expected, with empty meaning the check passes.
// The batch has 5 left, so 3 × 2 = 6 is refused, 2 × 2 = 4 passes, and all customers at 1 each is
// refused.
void CouponPageTest::distributionDialogChecks_data() {
    QTest::addColumn<bool>("allowAll");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<int>("customers");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("message");
    QTest::newRow("3 customers x 2 with 5 left")
        << false << u"specified"_s << 3 << 2 << u"可发放数量不足，当前最多可发放 5张"_s;
    QTest::newRow("nobody chosen") << false << u"specified"_s << 0 << 1 << u"请选择至少一位客户"_s;
    QTest::newRow("2 customers x 2 with 5 left") << false << u"specified"_s << 2 << 2 << QString();
    QTest::newRow("every customer, far beyond the stock")
        << true << u"all"_s << 0 << 1 << u"可发放数量不足，当前最多可发放 5张"_s;
}

// The dialog is built on a batch row with a total of 5. allowAll decides whether the all-customers
// button is enabled, whether the scope note shows, and which scope starts selected.
void CouponPageTest::distributionDialogChecks() {
    QFETCH(bool, allowAll);
    QFETCH(QString, scope);
    QFETCH(int, customers);
    QFETCH(int, quantity);
    QFETCH(QString, message);
    QVERIFY(windows_->login(u"admin"_s));
    const QJsonObject item = couponRow(
        QJsonObject{{u"batch_id"_s, u"b"_s}, {u"total_count"_s, 5}, {u"name"_s, u"测试券"_s}},
        lists::kBatches);
    MarketingDistributionDialog dialog(windows_->main(), item, u"coupon"_s, allowAll);
    QCOMPARE(dialog.allCustomersButton()->isEnabled(), allowAll);
    QCOMPARE(dialog.scopeNote()->isVisibleTo(&dialog), !allowAll);
    QCOMPARE(dialog.scope(), allowAll ? u"all"_s : u"specified"_s);
    // For all customers the count is still in progress, so both the estimate and the check give
    // the counting text until countSettled fires once. After that the estimate ends with 张.
    if (scope == u"all") {
        QCOMPARE(dialog.estimateText(), MarketingDistributionDialog::countingText());
        QCOMPARE(dialog.check().value_or(QString()), MarketingDistributionDialog::countingText());
        QSignalSpy settled(&dialog, &MarketingDistributionDialog::countSettled);
        QTRY_COMPARE(settled.size(), 1);
        QVERIFY(dialog.estimateText().endsWith(u"张"));
    } else {
        dialog.setScope(scope);
        QList<ui::SelectOption> chosen;
        // Picks seeded customers 1 to n by their stable ids, with a display label for each.
        for (int number = 1; number <= customers; ++number)
            chosen.append({u"客户"_s + QString::number(number), customerId(number)});
        dialog.customerPicker()->setSelectedOptions(chosen);
    }
    dialog.setQuantity(quantity);
    QSignalSpy submitted(&dialog, &MarketingDistributionDialog::submitted);
    // check() gives the same text the confirm button then shows as a toast. An empty result means
    // the press emits submitted exactly once; otherwise nothing is submitted.
    QCOMPARE(dialog.check().value_or(QString()), message);
    press(dialog.confirmButton());
    if (message.isEmpty()) {
        QTRY_COMPARE(submitted.size(), 1);
    } else {
        QTRY_VERIFY(toasts(&dialog).contains(message));
        QCOMPARE(submitted.size(), 0);
    }
}

QTEST_MAIN(CouponPageTest)
#include "tst_coupon_page.moc"
