// The goods centre against the local service: the demo catalogue, category deletion leaving
// goods uncategorised, barcode scans, the main window's gateway refusals, the goods page with its
// paging and category creation, and a supplier account sync that fails halfway and is retried.
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/window/window_context.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_store.h"
#include "client/goods/goods_supplier_rules.h"
#include "client/goods/views/goods_center_view.h"
#include "client/goods/views/goods_sku_selector.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/remote_select.h"
#include "client/ui/toast.h"
#include "service/seed/seed_registry.h"
#include "tests/customers/customer_windows.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::goods;

namespace {

QString categoryId(int number) {
    return service::SeedContext::stableId(u"goods-category:"_s + QString::number(number));
}

// Runs the gateway's coroutine to completion with QCoro::waitFor, so test bodies can treat a call
// as a plain blocking function.
QJsonValue call(GoodsGateway& gateway, const QString& action, const QJsonObject& payload) {
    auto task = gateway.call(action, payload);
    return QCoro::waitFor(task);
}

// Wraps the request as a relay call from the dialog "dialog-goods-1", with request id "r1" and the
// action read from the request's "action" field. It then waits for answerGoodsRequest's reply
// object.
QJsonObject answer(core::WindowContext& context, const QJsonObject& request) {
    core::RelayCall relayCall{&context, u"r1"_s, u"dialog-goods-1"_s,
                              request.value(u"action"_s).toString(), request};
    auto task = answerGoodsRequest(relayCall);
    return QCoro::waitFor(task);
}

// The save's outcome as a text ("failed: …" for a failure): waitFor does not carry exceptions.
QCoro::Task<QString> saveOutcome(core::ApiClient& api, SupplierForm form) {
    // On success the service's own message comes back unchanged. Only ApiRequestError is turned
    // into text.
    try {
        auto message = co_await saveSupplier(api, std::move(form), true);
        co_return message;
    } catch (const core::ApiRequestError& error) {
        co_return u"failed: "_s + error.message();
    }
}

}  // namespace

// One local service is started for the whole run. Each test gets fresh CustomerWindows, and any
// goods page a test builds is kept in page_ for cleanup.
class GoodsFlowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void demoCatalogueAndScans();
    void deletingACategoryLeavesItsGoodsUncategorised();
    void gatewayRefusals_data();
    void gatewayRefusals();
    void goodsPageListsPagesAndCreatesCategoriesOnce();
    void skuPickerFindsByNameAndScan();
    void supplierAccountSyncFailingHalfwayIsRetriedOnce();

private:
    std::unique_ptr<testing::RunningService> service_;
    std::unique_ptr<CustomerWindows> windows_;
    QPointer<GoodsCenterView> page_;
};

// The goods relay is registered before the service starts. If the service fails to start, every
// test is skipped because initTestCase fails.
void GoodsFlowsTest::initTestCase() {
    registerGoodsRelay();
    service_ = std::make_unique<testing::RunningService>();
    QVERIFY(service_->started());
}

// New windows for each test mean a login in one test never carries into the next.
void GoodsFlowsTest::init() {
    windows_ = std::make_unique<CustomerWindows>(service_->apiBase());
}

// page_ is a QPointer, so delete is a no-op when no page was built or it is already gone. The page
// is deleted before the windows because it was built on their main context.
void GoodsFlowsTest::cleanup() {
    delete page_.data();
    windows_.reset();
}

// The demo data holds 60 goods covering all three statuses and all three sale modes. Filtering by
// draft must give a strict, non-empty subset.
void GoodsFlowsTest::demoCatalogueAndScans() {
    QVERIFY(windows_->login(u"admin"_s));
    auto gateway = directGoodsGateway(windows_->main());
    const GoodsPage all = pageFrom(call(*gateway, u"list-goods"_s, {{u"per_page"_s, 100}}));
    QCOMPARE(all.total, 60);
    QSet<QString> states;
    QSet<QString> modes;
    for (const QJsonObject& goods : all.rows) {
        states.insert(goods.value(u"status"_s).toString());
        modes.insert(goods.value(u"sale_mode"_s).toString());
    }
    QCOMPARE(states, (QSet<QString>{u"draft"_s, u"active"_s, u"inactive"_s}));
    QCOMPARE(modes, (QSet<QString>{u"cash"_s, u"points"_s, u"hybrid"_s}));
    const GoodsPage drafts = pageFrom(call(*gateway, u"list-goods"_s, {{u"status"_s, u"draft"_s}}));
    QVERIFY(drafts.total > 0 && drafts.total < 60);

    // One barcode is printed on two SKUs: a scan finds both and the picker must refuse.
    const GoodsPage shared =
        pageFrom(call(*gateway, u"list-skus"_s,
                      {{u"scan_code"_s, u"6901234500002"_s}, {u"page"_s, 1}, {u"per_page"_s, 2}}));
    // per_page is 2 so that a shared barcode shows up as two rows, while a system SKU code matches
    // just one.
    QCOMPARE(shared.rows.size(), 2);
    const GoodsPage byCode = pageFrom(
        call(*gateway, u"list-skus"_s, {{u"scan_code"_s, u"SKU000001"_s}, {u"per_page"_s, 2}}));
    QCOMPARE(byCode.rows.size(), 1);
    // At least one SKU matches the keyword, and the first row's goods name starts with it.
    const GoodsPage byName = pageFrom(call(*gateway, u"list-skus"_s, {{u"keyword"_s, u"颈枕"_s}}));
    QVERIFY(byName.total >= 1);
    QCOMPARE(byName.rows.first().value(u"goods_name"_s).toString().left(2), u"颈枕"_s);
}

// Deleting category 2 removes the category, not its goods. Listing by the id then gives 0, the
// goods read back with an empty category_id, and the store labels an empty id as 未分类.
void GoodsFlowsTest::deletingACategoryLeavesItsGoodsUncategorised() {
    QVERIFY(windows_->login(u"admin"_s));
    auto gateway = directGoodsGateway(windows_->main());
    const QString id = categoryId(2);
    const GoodsPage before =
        pageFrom(call(*gateway, u"list-goods"_s, {{u"category_id"_s, id}, {u"per_page"_s, 100}}));
    QVERIFY(before.total > 0);
    call(*gateway, u"delete-category"_s, {{u"id"_s, id}});
    const GoodsPage after = pageFrom(call(*gateway, u"list-goods"_s, {{u"category_id"_s, id}}));
    QCOMPARE(after.total, 0);
    const QJsonObject kept =
        call(*gateway, u"get-goods"_s, {{u"id"_s, before.rows.first().value(u"goods_id"_s)}})
            .toObject();
    QCOMPARE(kept.value(u"category_id"_s).toString(), QString());
    GoodsStore store(windows_->main());
    QCOMPARE(store.categoryLabel(QString()), u"未分类"_s);
}

// heard is whether the main window's relay check accepts the request at all. An empty message
// means the answer must report success.
void GoodsFlowsTest::gatewayRefusals_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("heard");
    QTest::addColumn<QString>("message");
    // A request without a payload object is turned away by the relay check, so it never reaches
    // answerGoodsRequest.
    QTest::newRow("no payload object")
        << u"admin"_s << QJsonObject{{u"action"_s, u"list-goods"_s}} << false << QString();
    QTest::newRow("creating goods has no endpoint")
        << u"admin"_s
        << QJsonObject{{u"action"_s, u"create-goods"_s}, {u"payload"_s, QJsonObject()}} << true
        << u"不支持的商品请求"_s;
    QTest::newRow("no permission in the main window")
        << u"manager"_s
        << QJsonObject{{u"action"_s, u"update-goods-status"_s},
                       {u"payload"_s,
                        QJsonObject{{u"id"_s, u"x"_s},
                                    {u"body"_s, QJsonObject{{u"status"_s, u"active"_s}}}}}}
        << true << u"当前账号没有该商品操作权限"_s;
    QTest::newRow("missing id") << u"admin"_s
                                << QJsonObject{{u"action"_s, u"get-goods"_s},
                                               {u"payload"_s, QJsonObject()}}
                                << true << u"业务对象ID缺失"_s;
    QTest::newRow("body not an object")
        << u"admin"_s
        << QJsonObject{{u"action"_s, u"update-goods"_s},
                       {u"payload"_s, QJsonObject{{u"id"_s, u"x"_s}, {u"body"_s, u"text"_s}}}}
        << true << u"商品请求数据不完整"_s;
    // A manager may still read categories, so the check and the answer both go through.
    QTest::newRow("allowed read") << u"manager"_s
                                  << QJsonObject{{u"action"_s, u"list-categories"_s},
                                                 {u"payload"_s, QJsonObject()}}
                                  << true << QString();
}

void GoodsFlowsTest::gatewayRefusals() {
    QFETCH(QString, account);
    QFETCH(QJsonObject, request);
    QFETCH(bool, heard);
    QFETCH(QString, message);
    QVERIFY(windows_->login(account));
    // Looks up the route for goods dialog requests among the shell relays. The test fails if that
    // route is not registered.
    const QList<core::RelayRoute> routes = core::shellRelays();
    const auto route = std::find_if(routes.cbegin(), routes.cend(), [](const core::RelayRoute& r) {
        return r.requestTopic == u"goods-dialog:request";
    });
    QVERIFY(route != routes.cend());
    // The relay check also looks at requestID and replyTo, so they are added to a copy.
    // answerGoodsRequest is given the request without them.
    QJsonObject full = request;
    full.insert(u"requestID"_s, u"goods-dialog-1"_s);
    full.insert(u"replyTo"_s, u"dialog-goods-1"_s);
    // The request counts as accepted when checkRequest returns a value.
    const bool accepted =
        core::MainWindowRelays::checkRequest(*route, full, u"dialog-goods-1"_s).has_value();
    QCOMPARE(accepted, heard);
    if (!heard)
        return;
    const QJsonObject result = answer(windows_->main(), request);
    // success must be true exactly when no refusal text is expected. The text itself is compared
    // only for refusals.
    QCOMPARE(result.value(u"success"_s).toBool(), message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(result.value(u"message"_s).toString(), message);
}

// With 60 goods and 20 rows a page, there are three full pages. Going to page 3 must change the
// first row and still show 20 rows.
void GoodsFlowsTest::goodsPageListsPagesAndCreatesCategoriesOnce() {
    QVERIFY(windows_->login(u"admin"_s));
    core::WindowContext& main = windows_->main();
    page_ = new GoodsCenterView(main, u"goods-products"_s);
    page_->resize(1300, 800);
    page_->show();
    QTRY_COMPARE(page_->store().rows().size(), 20);
    QCOMPARE(page_->store().total(), 60);
    const auto firstId = [this] {
        return page_->store().rows().first().value(u"goods_id"_s).toString();
    };
    const QString onPageOne = firstId();
    page_->frame()->controller()->goToPage(3);
    QTRY_VERIFY(firstId() != onPageOne);
    QCOMPARE(page_->store().rows().size(), 20);
    QCOMPARE(page_->frame()->controller()->page(), 3);

    // The category count is read only after the store has loaded its categories, so known + 1 is
    // measured from the loaded list.
    QTRY_VERIFY(!page_->store().categories().isEmpty());
    const qsizetype known = page_->store().categories().size();
    // A name that already exists counts as success but carries the "already exists" message. Names
    // match without regard to letter case: Souvenir adds one category and SOUVENIR adds none. A
    // name that is only spaces is refused with a prompt.
    auto sameName = page_->createCategoryNamed(u"旅行用品"_s, std::nullopt);
    const modules::ActionResult existing = QCoro::waitFor(sameName);
    QVERIFY(existing.success);
    QCOMPARE(existing.message, u"该商品分类已存在"_s);
    auto fresh = page_->createCategoryNamed(u"Souvenir"_s, std::nullopt);
    QVERIFY(QCoro::waitFor(fresh).success);
    QTRY_COMPARE(page_->store().categories().size(), known + 1);
    auto otherCase = page_->createCategoryNamed(u"SOUVENIR"_s, std::nullopt);
    QCOMPARE(QCoro::waitFor(otherCase).message, u"该商品分类已存在"_s);
    QTRY_COMPARE(page_->store().categories().size(), known + 1);
    auto empty = page_->createCategoryNamed(u"  "_s, std::nullopt);
    QCOMPARE(QCoro::waitFor(empty).message, u"请输入分类名称"_s);
}

// The search stays disabled until a store is set, and the hint asks for one.
void GoodsFlowsTest::skuPickerFindsByNameAndScan() {
    QVERIFY(windows_->login(u"admin"_s));
    auto gateway = directGoodsGateway(windows_->main());
    GoodsSkuSelector picker(*gateway);
    picker.setAllowScan(true);
    picker.show();
    // Without a store nothing can be searched.
    QVERIFY(!picker.search()->isEnabled());
    QCOMPARE(picker.hint()->text(), u"请先选择门店"_s);
    picker.setStoreId(service::SeedContext::stableId(u"store:1"_s));
    QVERIFY(picker.search()->isEnabled());

    picker.search()->setKeyword(u"颈枕"_s);
    picker.search()->requestPage(1);
    QTRY_VERIFY(!picker.search()->results().isEmpty() &&
                picker.search()->results().first().label.startsWith(u"颈枕"_s));

    QSignalSpy chosen(&picker, &GoodsSkuSelector::skuChosen);
    QSignalSpy finished(&picker, &GoodsSkuSelector::scanFinished);
    // A barcode shared by two SKUs finishes the scan with the duplicate message and chooses
    // nothing.
    picker.scanField()->setText(u"6901234500002"_s);  // printed on two SKUs
    picker.scan();
    // scanFinished carries the message as its first argument, and the message is empty when a SKU
    // was chosen.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), u"条码重复，请使用商品名称或系统 SKU 人工选择"_s);
    QCOMPARE(chosen.size(), 0);

    picker.scanField()->setText(u"SKU000001"_s);
    // Pressing Return in the scan field starts a scan just as scan() does. On success the field is
    // cleared and the SKU seeded as goods-sku:1 is selected.
    QTest::keyClick(picker.scanField(), Qt::Key_Return);
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished.last().first().toString(), QString());
    QCOMPARE(chosen.size(), 1);
    QVERIFY(picker.scanField()->text().isEmpty());
    QCOMPARE(picker.selectedSkuId(), service::SeedContext::stableId(u"goods-sku:1"_s));
}

// A new supplier is created and then found by keyword to learn its id. Two new accounts are saved,
// and the second number, "1234", is refused after the first has been stored.
void GoodsFlowsTest::supplierAccountSyncFailingHalfwayIsRetriedOnce() {
    QVERIFY(windows_->login(u"admin"_s));
    core::ApiClient& api = windows_->main().api();
    SupplierForm form;
    form.name = u"湖山礼品有限公司"_s;
    auto created = saveOutcome(api, form);
    QCOMPARE(QCoro::waitFor(created), u"商品供应商添加成功"_s);
    core::RequestOptions options;
    options.query = {{u"keyword"_s, u"湖山礼品"_s}};
    auto listed = api.json(u"goods-suppliers"_s, options);
    const GoodsPage suppliers = pageFrom(QCoro::waitFor(listed));
    QCOMPARE(suppliers.rows.size(), 1);
    // With supplierId set, every later save goes down the update path, as the 更新成功 message shows.
    form.supplierId = suppliers.rows.first().value(u"supplier_id"_s).toString();

    addAccount(form.accounts);
    addAccount(form.accounts);
    for (BankAccount& account : form.accounts) {
        account.holder = u"湖山礼品"_s;
        account.bank = u"中国银行"_s;
    }
    form.accounts[0].newNumber = u"6217 0000 1111 0001"_s;
    form.accounts[1].newNumber = u"1234"_s;  // the service refuses it after the first is added
    auto failing = saveOutcome(api, form);
    QCOMPARE(QCoro::waitFor(failing), u"failed: 银行账号需为 8–32 位数字"_s);

    auto reread = loadAccounts(api, form.supplierId);
    const QList<BankAccount> saved = QCoro::waitFor(reread);
    QCOMPARE(saved.size(), 1);
    // adoptSavedAccounts gives the first account its saved identity, so the retry treats it as
    // existing (isNew false, ****0001) and only the corrected second account is new.
    form.accounts = adoptSavedAccounts(form.accounts, saved);
    QVERIFY(!form.accounts[0].isNew());
    QCOMPARE(form.accounts[0].maskedNumber, u"****0001"_s);
    form.accounts[1].newNumber = u"6217000011110002"_s;
    auto retried = saveOutcome(api, form);
    QCOMPARE(QCoro::waitFor(retried), u"商品供应商更新成功"_s);
    auto after = loadAccounts(api, form.supplierId);
    const QList<BankAccount> accounts = QCoro::waitFor(after);
    // After the retry the supplier has exactly two accounts. The first is default and the second
    // is masked as ****0002.
    QCOMPARE(accounts.size(), 2);
    QCOMPARE(accounts[0].isDefault, true);
    QCOMPARE(accounts[1].maskedNumber, u"****0002"_s);
}

QTEST_MAIN(GoodsFlowsTest)
#include "tst_goods_flows.moc"
