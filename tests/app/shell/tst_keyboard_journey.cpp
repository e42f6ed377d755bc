// A counter clerk's journey with the keyboard alone, in the program as it runs: find an order in
// the order list by typing its number, open its detail window with Enter, Tab to "线上收款码",
// generate the collection code and close the window again. Every step is a key press on the
// focused control; a control Tab cannot reach fails the journey.

#include "client/app/areas/install_areas.h"
#include "client/core/api/api_client.h"
#include "client/core/api/request_options.h"
#include "client/modules/page/module_page_view.h"
#include "client/orders/payment/order_online_payment_dialog.h"
#include "client/orders/payment/order_online_payment_window.h"
#include "client/orders/payment/payment_rules.h"
#include "client/ui/data_table.h"
#include "client/ui/qr_code_view.h"
#include "tests/app/shell/host_fixture.h"
#include "tests/support/widget_actions.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

using host_fixture::viewIn;
using host_fixture::windowLabelStartingWith;

namespace {

// Tabs through the window from the focused control until `found` holds; the control reached, or
// nullptr after a whole round without it.
QWidget* tabTo(QWidget* window, const std::function<bool(QWidget*)>& found) {
    QWidget* start = nullptr;
    for (int step = 0; step < 400; ++step) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && window->isAncestorOf(focused) && found(focused))
            return focused;
        if (focused == start && step > 0)
            return nullptr;
        if (!start)
            start = focused;
        QTest::keyClick(focused ? focused : window, Qt::Key_Tab);
    }
    return nullptr;
}

std::function<bool(QWidget*)> buttonNamed(const QString& name) {
    return [name](QWidget* widget) {
        return qobject_cast<QPushButton*>(widget) && widget->accessibleName() == name;
    };
}

bool activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, 5000);
}

}  // namespace

class KeyboardJourneyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        app::installAreas();
        QVERIFY(m_program.start(u"admin"_s));
        m_program.mainWindow->resize(1480, 900);
    }

    void orderFoundOpenedAndCollectedWithTheKeyboard();

    void cleanupTestCase() { m_program.closeWindows(); }

private:
    // An order with something left to collect, as the service lists it.
    QJsonObject orderToCollect() {
        core::RequestOptions options;
        options.query = {{u"per_page"_s, 100}, {u"status"_s, u"pending"_s}};
        const auto list = testing::finish(m_program.context().api().json(u"orders"_s, options));
        if (!list.value)
            return {};
        for (const QJsonValue& entry : list.value->toObject().value(u"data"_s).toArray()) {
            const QJsonObject order = entry.toObject();
            if (order.value(u"status"_s).toString() == u"pending"_s &&
                orders::payment::CollectionOrder::fromJson(order).outstanding() > 0)
                return order;
        }
        return {};
    }

    host_fixture::RunningProgram m_program;
};

void KeyboardJourneyTest::orderFoundOpenedAndCollectedWithTheKeyboard() {
    const QJsonObject order = orderToCollect();
    QVERIFY(!order.isEmpty());
    const QString orderNo = order.value(u"order_no"_s).toString();

    m_program.root->router().push(u"/orders"_s);
    modules::ModulePageView* page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = m_program.mainWindow->findChild<modules::ModulePageView*>()) &&
                                 !page->visibleRows().isEmpty(),
                             20000);
    QVERIFY(activate(m_program.mainWindow));

    // Tab to the keyword box and type the order number.
    QWidget* keywordBox = page->filterControl(u"keyword"_s);
    QVERIFY(keywordBox);
    QWidget* keyword = tabTo(m_program.mainWindow, [keywordBox](QWidget* widget) {
        return widget == keywordBox || keywordBox->isAncestorOf(widget);
    });
    QVERIFY2(keyword, "Tab never reaches the keyword box");
    QTest::keyClicks(keyword, orderNo);
    QTRY_VERIFY_WITH_TIMEOUT(
        page->visibleRows().size() == 1 &&
            page->visibleRows().first().value(u"order_no"_s).toString() == orderNo,
        20000);

    // Tab on to the table and open the row with Enter.
    QWidget* table =
        tabTo(m_program.mainWindow, [page](QWidget* widget) { return widget == page->table(); });
    QVERIFY2(table, "Tab never reaches the order table");
    if (!page->table()->currentIndex().isValid())
        QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    QString detailLabel;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(detailLabel = windowLabelStartingWith(*m_program.host, u"dialog-"_s)).isEmpty(), 20000);
    QWidget* detail = m_program.host->windows().window(detailLabel);
    QVERIFY(detail);
    QVERIFY(activate(detail));

    // In the detail window, Tab to "线上收款码" and press it with the space bar.
    QWidget* collect = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((collect = tabTo(detail, buttonNamed(u"线上收款码"_s))), 20000);
    QTest::keyClick(collect, Qt::Key_Space);
    QString paymentLabel;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(paymentLabel = windowLabelStartingWith(*m_program.host, u"dialog-order-payment-qr-"_s))
             .isEmpty(),
        20000);
    QWidget* paymentWindow = m_program.host->windows().window(paymentLabel);
    orders::payment::OrderOnlinePaymentDialog* payment = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (payment = paymentWindow->findChild<orders::payment::OrderOnlinePaymentDialog*>()) &&
            !payment->isLoading(),
        20000);
    QVERIFY(activate(paymentWindow));

    // The amount starts at what is left; Tab to "生成收款码" and press it.
    QWidget* generate = tabTo(
        paymentWindow, [payment](QWidget* widget) { return widget == payment->generateButton(); });
    QVERIFY2(generate, "Tab never reaches the generate button");
    QTest::keyClick(generate, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!payment->intent().isEmpty(), 20000);
    QVERIFY(payment->qrView()->isVisible());
    widget_actions::snapshot(paymentWindow, u"keyboard-journey-collection"_s);

    // "关闭" closes the window.
    QWidget* close = tabTo(paymentWindow,
                           [payment](QWidget* widget) { return widget == payment->closeButton(); });
    QVERIFY2(close, "Tab never reaches the close button");
    QTest::keyClick(close, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(paymentLabel), 10000);
}

QTEST_MAIN(KeyboardJourneyTest)
#include "tst_keyboard_journey.moc"
