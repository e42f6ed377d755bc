// The base-cost window in the program as it runs: the real host, the window with the client's own
// root, the main window answering its relay, and the local service with its demo orders. A planner
// drafts a sheet in the window and confirms it in one press; the allocation reaches every valid
// order of the product, and a product whose sheet is in force opens on it.

#include "client/core/api/api_client.h"
#include "client/core/api/request_options.h"
#include "client/tours/product_store.h"
#include "client/tours/views/base_cost_item_editor.h"
#include "client/tours/views/product_base_cost_window.h"
#include "client/tours/views/product_base_cost_workspace.h"
#include "client/tours/views/tour_product_management_view.h"
#include "client/tours/views/tours_install.h"
#include "client/ui/confirm_box.h"
#include "client/ui/toast.h"
#include "tests/app/shell/host_fixture.h"
#include "tests/support/widget_actions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::tours::views;

using host_fixture::viewIn;
using host_fixture::windowLabelStartingWith;
using widget_actions::press;
using widget_actions::snapshot;
using widget_actions::typeInto;

namespace {

ui::ConfirmBox* openQuestion(QWidget* window) {
    for (ui::ConfirmBox* box : window->findChildren<ui::ConfirmBox*>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

}  // namespace

class BaseCostWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sheetDraftedAndConfirmedInItsWindow();
    void productWithASheetInForceOpensOnIt();
    void cleanupTestCase() { m_program.closeWindows(); }

private:
    QJsonObject productCoded(const QString& code) const {
        for (const QJsonObject& row :
             m_program.root->context().store<tours::ProductStore>().items()) {
            if (row.value(u"product_code"_s).toString() == code)
                return row;
        }
        return {};
    }
    ProductBaseCostWorkspace* openWorkspace(const QJsonObject& product) {
        openProductBaseCost(m_program.mainWindow, m_program.context(), tours::productId(product),
                            product.value(u"product_name"_s).toString());
        QString label;
        (void)QTest::qWaitFor(
            [&] {
                return !(label = windowLabelStartingWith(*m_program.host,
                                                         u"dialog-product-base-cost-"_s))
                            .isEmpty();
            },
            15000);
        m_label = label;
        ProductBaseCostWindowView* view = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                return (view = viewIn<ProductBaseCostWindowView>(*m_program.host, label)) !=
                       nullptr;
            },
            10000);
        return view ? view->workspace() : nullptr;
    }
    // The product's sheets as the service lists them.
    QJsonArray sheetsOf(const QString& productId) {
        core::RequestOptions options;
        options.query = {{u"product_id"_s, productId}};
        const auto answer =
            testing::finish(m_program.context().api().json(u"product-base-cost-pools"_s, options));
        if (!answer.value)
            return {};
        // The page's rows, whether or not the request layer unwrapped the envelope.
        const QJsonObject page = answer.value->toObject();
        const QJsonValue rows = page.value(u"data"_s);
        return rows.isObject() ? rows.toObject().value(u"data"_s).toArray() : rows.toArray();
    }

    host_fixture::RunningProgram m_program;
    QString m_label;
};

void BaseCostWindowsTest::initTestCase() {
    installTours();
    QVERIFY(m_program.start(u"planner"_s));
    m_program.root->router().push(u"/tour/products"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_program.mainWindow->findChild<TourProductManagementView*>(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!productCoded(u"XA04"_s).isEmpty(), 20000);
}

void BaseCostWindowsTest::sheetDraftedAndConfirmedInItsWindow() {
    const QJsonObject product = productCoded(u"XA04"_s);
    const QString productId = tours::productId(product);
    QVERIFY(sheetsOf(productId).isEmpty());

    ProductBaseCostWorkspace* workspace = openWorkspace(product);
    QVERIFY(workspace);
    QVERIFY(workspace->canManage());
    QTRY_VERIFY_WITH_TIMEOUT(workspace->isOpened(), 30000);
    QVERIFY(workspace->button(u"确认叠加并分摊"_s));
    BaseCostItemEditor* editor = workspace->editor();
    while (editor->items().size() < 2)
        editor->addButton()->click();
    typeInto(editor->nameField(0), u"线路推广费"_s);
    typeInto(editor->amountField(0), u"1000"_s);
    typeInto(editor->nameField(1), u"宣传物料"_s);
    typeInto(editor->amountField(1), u"0.1"_s);

    // One press saves the draft, previews it and asks; the answer confirms through the relay.
    press(workspace->button(u"确认叠加并分摊"_s));
    ui::ConfirmBox* question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = openQuestion(workspace->window())), 30000);
    press(question->confirmButton());
    QTRY_VERIFY_WITH_TIMEOUT(
        ui::ToastStack::of(workspace)->messages().contains(u"线路基础成本已确认并完成分摊"_s),
        30000);
    QCOMPARE(workspace->sheet()->status, u"active"_s);
    QCOMPARE(workspace->sheet()->totalAmount, u"1000.10"_s);
    snapshot(workspace, u"base-cost-window-confirmed"_s);

    const QJsonArray sheets = sheetsOf(productId);
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets.first().toObject();
    QCOMPARE(sheet.value(u"status"_s).toString(), u"active"_s);
    QVERIFY(sheet.value(u"current_order_count"_s).toInt() > 0);
    QCOMPARE(workspace->sheet()->currentOrderCount, sheet.value(u"current_order_count"_s).toInt());
    // Every order the sheet was spread over is listed with its share.
    QCOMPARE(workspace->allocations().total, workspace->sheet()->currentOrderCount);

    m_program.host->windows().destroy(m_label);
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(m_label), 10000);
}

void BaseCostWindowsTest::productWithASheetInForceOpensOnIt() {
    // A best seller whose demo sheet is in force, over its many orders.
    QJsonObject product;
    for (const QString& code : {u"YN06"_s, u"BJ05"_s, u"SY05"_s}) {
        for (const QJsonValue& sheet : sheetsOf(tours::productId(productCoded(code)))) {
            if (sheet.toObject().value(u"status"_s).toString() == u"active"_s)
                product = productCoded(code);
        }
    }
    QVERIFY(!product.isEmpty());
    ProductBaseCostWorkspace* workspace = openWorkspace(product);
    QVERIFY(workspace);
    QTRY_VERIFY_WITH_TIMEOUT(workspace->isOpened(), 30000);
    QVERIFY(workspace->sheet().has_value());
    QCOMPARE(workspace->sheet()->status, u"active"_s);
    QVERIFY2(workspace->sheet()->currentOrderCount >= 30,
             qPrintable(QString::number(workspace->sheet()->currentOrderCount)));
    m_program.host->windows().destroy(m_label);
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(m_label), 10000);
}

QTEST_MAIN(BaseCostWindowsTest)
#include "tst_base_cost_windows.moc"
