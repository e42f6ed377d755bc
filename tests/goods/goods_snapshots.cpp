// Renders the goods page, the goods form, detail and category windows' content, the SKU picker,
// and the goods supplier page with its form, logged in to a local service with demo data, so they
// can be looked at without a display (not a test):
//   QT_QPA_PLATFORM=offscreen goods_snapshots <folder>
#include "client/core/window/window_context.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_install.h"
#include "client/goods/goods_store.h"
#include "client/goods/views/goods_center_view.h"
#include "client/goods/views/goods_dialog_window.h"
#include "client/goods/views/goods_sku_selector.h"
#include "client/goods/views/goods_supplier_form.h"
#include "client/goods/views/goods_supplier_views.h"
#include "client/ui/remote_select.h"
#include "client/ui/style.h"
#include "service/seed/seed_registry.h"
#include "tests/customers/customer_windows.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::goods;

namespace {

// Runs the event loop for 400 ms before grabbing, so queued work such as replies and repaints is
// handled first. The widget is written as <name>.png in the folder. The result is false if the
// file cannot be written, and the callers here ignore it.
bool save(QWidget& widget, const QDir& folder, const QString& name) {
    QTest::qWait(400);
    return widget.grab().save(folder.filePath(name + u".png"_s));
}

// Turns a seed number into an id through SeedContext::stableId with the key "goods:N", the same
// helper the service seed exposes.
QString goodsId(int number) {
    return service::SeedContext::stableId(u"goods:"_s + QString::number(number));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // Snapshots go to the first argument, or to the current directory when there is none. mkpath
    // creates the folder if needed.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(folder.path());
    // Goods setup runs before any goods view or gateway is built below.
    installGoods();

    // If the local service fails to start or the admin login fails, the program returns 1 before
    // any picture is written.
    testing::RunningService service;
    if (!service.started())
        return 1;
    CustomerWindows windows(service.apiBase());
    if (!windows.login(u"admin"_s))
        return 1;
    core::WindowContext& main = windows.main();

    GoodsCenterView page(main, u"goods-products"_s);
    page.resize(1366, 800);
    page.show();
    // Waits up to 10 s for the first rows. If they never come, the page is still saved as it
    // stands.
    QTest::qWaitFor([&] { return !page.store().rows().isEmpty(); }, 10000);
    save(page, folder, u"goods-page"_s);

    // The inventory page is saved after only save's own 400 ms wait.
    GoodsCenterView pending(main, u"goods-inventory"_s);
    pending.resize(1366, 600);
    pending.show();
    save(pending, folder, u"goods-inventory-pending"_s);

    // Builds one window's content for the given mode, using the page store's categories, suppliers
    // and stores with every permission flag on. It waits 1200 ms plus save's 400 ms, then writes
    // goods-window-<mode>.png and deletes the view before the next mode.
    const auto content = [&](const QString& mode, const QString& id, QSize size) {
        GoodsPanelInput input;
        input.mode = mode;
        input.id = id;
        input.categories = page.store().categories();
        input.suppliers = page.store().suppliers();
        input.stores = page.store().stores();
        input.categoryDeleteAllowed = true;
        input.goodsOrderViewAllowed = true;
        input.inWindow = true;
        auto* view = new GoodsDialogContent(directGoodsGateway(main), input);
        view->resize(size);
        view->show();
        QTest::qWait(1200);
        save(*view, folder, u"goods-window-"_s + mode);
        delete view;
    };
    // The form shows goods 3 and the detail shows goods 2. Category management and the purchase
    // form are opened without an id.
    content(u"goods-form"_s, goodsId(3), {860, 760});
    content(u"goods-detail"_s, goodsId(2), {860, 1500});
    content(u"category-management"_s, QString(), {760, 620});
    content(u"purchase-form"_s, QString(), {860, 500});

    // The gateway is declared before the picker, so it is destroyed after it, and the picker's
    // reference stays valid for the picker's whole life.
    auto gateway = directGoodsGateway(main);
    GoodsSkuSelector picker(*gateway);
    picker.setAllowScan(true);
    picker.resize(520, 120);
    picker.show();
    // The first picture is taken before any store is set. The second is taken after store 1 is
    // set, the keyword is typed and the result popup is opened.
    save(picker, folder, u"sku-picker-without-store"_s);
    picker.setStoreId(service::SeedContext::stableId(u"store:1"_s));
    picker.search()->setKeyword(u"颈枕"_s);
    picker.search()->openPopup();
    QTest::qWait(1200);
    save(picker, folder, u"sku-picker"_s);

    GoodsSupplierManagementView suppliers(main);
    suppliers.resize(1366, 800);
    suppliers.show();
    QTest::qWait(1500);
    save(suppliers, folder, u"goods-suppliers"_s);

    // The form holds one new account with a typed number and one saved account read from JSON,
    // which carries only its last four digits.
    SupplierForm form;
    form.name = u"杭州行旅用品有限公司"_s;
    addAccount(form.accounts);
    form.accounts[0].holder = u"杭州行旅用品有限公司"_s;
    form.accounts[0].bank = u"中国工商银行"_s;
    form.accounts[0].newNumber = u"6222 0000 1111 2222"_s;
    form.accounts.append(accountFrom({{u"account_id"_s, u"a1"_s},
                                      {u"account_alias"_s, u"一般户"_s},
                                      {u"account_holder"_s, u"杭州行旅"_s},
                                      {u"bank_name"_s, u"招商银行"_s},
                                      {u"account_no_last4"_s, u"8899"_s}}));
    GoodsSupplierFormWindowView window(
        main, QJsonObject{{u"supplier"_s, supplierJson(form)}, {u"bankAccountsEnabled"_s, true}});
    window.resize(860, 1100);
    window.show();
    save(window, folder, u"goods-supplier-form"_s);
    GoodsSupplierForm disabled(form, false, 3);
    disabled.resize(680, 900);
    disabled.show();
    save(disabled, folder, u"goods-supplier-form-disabled"_s);
    // Returns 0 even if a snapshot could not be written.
    return 0;
}
