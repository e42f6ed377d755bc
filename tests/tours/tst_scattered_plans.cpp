// Scattered-tour plans: what the record reads, the decision rules of the store, and the plan
// list, window and relay in the running program (paging and filtering on the service, a plan
// confirmed and another rejected in their windows, a fen-short plan that cannot be confirmed).

#include "client/app/root/app_root.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/scattered/scattered_install.h"
#include "client/tours/scattered/scattered_plan_record.h"
#include "client/tours/scattered/scattered_plan_store.h"
#include "client/tours/scattered/scattered_plan_window.h"
#include "client/tours/scattered/scattered_tour_plan_view.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/toast.h"
#include "host/host.h"
#include "tests/app/shell/host_fixture.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/core/session/task_outcome.h"

#include <QAccessible>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using tours::scattered::ScatteredPlan;
using tours::scattered::ScatteredTourStore;

namespace {

// Presses the control through its accessibility action interface, as a screen reader would.
void pressAction(QObject* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Looks up the row's offered action by key. An action that is not offered counts as disabled, so a
// negative check also passes when the action is missing altogether.
bool actionEnabled(const ui::DataTable* table, int row, const QString& key) {
    for (const auto& offered : table->rowActionsOf(row)) {
        if (offered.action.key == key)
            return offered.enabled;
    }
    return false;
}

}  // namespace

// Each `_data` slot feeds the slot of the same name, which runs once for each row.
class ScatteredPlansTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labels_data();
    void labels();
    void fullyConfirmedComparesFen_data();
    void fullyConfirmedComparesFen();
    void costPriceCountsEmptyQuantitiesOnce();
    void travelDaysOutsideTheRangeSendNothing_data();
    void travelDaysOutsideTheRangeSendNothing();
    void plansAreDecidedInTheirWindows();
};

// Listed codes get their label, an unlisted status written in Chinese is shown as it is, an
// unlisted Latin code becomes 未知状态, and an empty status becomes 未填写.
void ScatteredPlansTest::labels_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::newRow("listed") << u"GROUP_FEE_PAID"_s << u"已付团费"_s;
    QTest::newRow("chinese unlisted") << u"待出团"_s << u"待出团"_s;
    QTest::newRow("latin unlisted") << u"on_hold"_s << u"未知状态"_s;
    QTest::newRow("empty") << QString() << u"未填写"_s;
}

void ScatteredPlansTest::labels() {
    QFETCH(QString, status);
    QFETCH(QString, label);
    QCOMPARE(tours::scattered::orderStatusLabel(status), label);
}

// The amounts are compared in whole fen. 5360 and "5360.00" are both 536000 fen; 5359.99 is one
// fen short. 0.1 + 0.2 is 0.30000000000000004 as a double, but it is 30 fen like 0.3. Two missing
// amounts are both zero, so the plan counts as fully confirmed.
void ScatteredPlansTest::fullyConfirmedComparesFen_data() {
    QTest::addColumn<QJsonValue>("total");
    QTest::addColumn<QJsonValue>("confirmed");
    QTest::addColumn<bool>("full");
    QTest::newRow("equal") << QJsonValue(5360) << QJsonValue(u"5360.00"_s) << true;
    QTest::newRow("0.01 short") << QJsonValue(5360) << QJsonValue(5359.99) << false;
    // 0.1 + 0.2 is a hair above 0.3 as a double, but the same thirty fen.
    QTest::newRow("binary fraction") << QJsonValue(0.1 + 0.2) << QJsonValue(0.3) << true;
    QTest::newRow("missing amounts") << QJsonValue() << QJsonValue() << true;
}

void ScatteredPlansTest::fullyConfirmedComparesFen() {
    QFETCH(QJsonValue, total);
    QFETCH(QJsonValue, confirmed);
    QFETCH(bool, full);
    const ScatteredPlan plan = tours::scattered::readScatteredPlan(
        {{u"total_amount"_s, total}, {u"confirmed_payment_amount"_s, confirmed}});
    QCOMPARE(plan.fullyConfirmed(), full);
}

// The cost is 100.5 × 2 = 201.00, plus 30 for the zero quantity, plus 7 for the missing quantity:
// 238.00, or 23800 fen. So an empty or zero quantity counts the price once.
void ScatteredPlansTest::costPriceCountsEmptyQuantitiesOnce() {
    const ScatteredPlan plan = tours::scattered::readScatteredPlan(
        {{u"items"_s, QJsonArray{QJsonObject{{u"cost_price"_s, 100.5}, {u"quantity"_s, 2}},
                                 QJsonObject{{u"cost_price"_s, u"30"_s}, {u"quantity"_s, 0}},
                                 QJsonObject{{u"cost_price"_s, 7}}}},
         {u"scattered_plan_status"_s, u"CONFIRMED"_s},
         {u"scattered_plan_confirmed_by_name"_s, u"沈若溪"_s},
         {u"scattered_plan_rejected_by_name"_s, u"别人"_s},
         {u"departure_date"_s, u"2026-12-01T00:00:00+08:00"_s}});
    QCOMPARE(plan.orderCostPrice(), core::Fen(23800));
    // The status is read in lower case. With "confirmed", the decision name comes from the
    // confirmed-by field, and the rejected-by field is ignored.
    QCOMPARE(plan.planStatus, u"confirmed"_s);
    QCOMPARE(plan.decisionBy, u"沈若溪"_s);
    // Only the date part of the departure timestamp is kept.
    QCOMPARE(plan.departureDate, u"2026-12-01"_s);
    // planMoney takes fen: 123456789 fen is ¥1,234,567.89, with thousands separators.
    QCOMPARE(tours::scattered::planMoney(123456789), u"¥1,234,567.89"_s);
}

// Zero, above 365, fractional, or missing: each must be refused before any request.
void ScatteredPlansTest::travelDaysOutsideTheRangeSendNothing_data() {
    QTest::addColumn<std::optional<double>>("days");
    QTest::newRow("0") << std::optional<double>(0);
    QTest::newRow("366") << std::optional<double>(366);
    QTest::newRow("2.5") << std::optional<double>(2.5);
    QTest::newRow("none") << std::optional<double>();
}

void ScatteredPlansTest::travelDaysOutsideTheRangeSendNothing() {
    QFETCH(std::optional<double>, days);
    // Nothing listens at the window's address: a request would fail with a connection error.
    shell_fixture::Window window;
    // The permission code lets the confirm action run, so the refusal can only come from the days
    // check.
    window.signIn({.role = u"planner"_s, .codes = {u"scattered_tour_plan.confirm"_s}});
    auto outcome = testing::finish(
        window.context.store<ScatteredTourStore>().confirm(u"o-1"_s, days, u"备注"_s));
    // The task itself finishes with a value; the refusal is carried as success false with the days
    // message.
    QVERIFY(outcome.value);
    QVERIFY(!outcome.value->success);
    QCOMPARE(outcome.value->message, u"请输入 1 至 365 天的行程天数"_s);
}

// Runs the program as a planner on the plan list. It checks paging and filtering on the service,
// the export, and the confirm button on plans that are short or fully paid, then confirms one plan
// and rejects another in their windows.
void ScatteredPlansTest::plansAreDecidedInTheirWindows() {
    tours::scattered::installScattered();
    host_fixture::RunningProgram program;
    QVERIFY(program.start(u"planner"_s));
    core::WindowContext& context = program.context();
    program.root->router().push(u"/scattered-tour-plans"_s);
    tours::scattered::ScatteredTourPlanView* page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (page = program.mainWindow->findChild<tours::scattered::ScatteredTourPlanView*>()), 20000);
    auto& store = context.store<ScatteredTourStore>();
    ui::ListPageFrame* frame = page->frame();
    // The seeded service holds 150 plans, and the list's first page shows 10 of them.
    QTRY_VERIFY_WITH_TIMEOUT(store.isLoaded() && page->pageRows().size() == 10, 20000);
    QCOMPARE(store.total(), 150);

    // Paged on the service: page 3 shows other plans; a filter change goes back to page 1.
    const QString firstOnPageOne = page->pageRows().first().orderId;
    frame->controller()->goToPage(3);
    QTRY_COMPARE_WITH_TIMEOUT(frame->controller()->page(), 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(page->pageRows().first().orderId != firstOnPageOne, 10000);
    frame->filterBar()->setValue(u"plan_status"_s, u"pending"_s);
    // The test emits valueChanged itself after setting the value, which is what makes the page
    // apply the filter and return to page 1.
    Q_EMIT frame->filterBar()->valueChanged(u"plan_status"_s, u"pending"_s);
    QTRY_COMPARE_WITH_TIMEOUT(frame->controller()->page(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        store.total() < 150 && !page->pageRows().isEmpty() &&
            std::all_of(page->pageRows().cbegin(), page->pageRows().cend(),
                        [](const ScatteredPlan& plan) { return plan.planStatus == u"pending"; }),
        10000);
    // The export reads every filtered plan, not only the page.
    auto everything = testing::finish(store.loadAll(page->currentQuery()));
    QVERIFY(everything.value);
    QCOMPARE(everything.value->size(), store.total());

    // A pending plan a fen short cannot be confirmed; one paid in full can.
    frame->controller()->choosePageSize(50);
    QTRY_VERIFY_WITH_TIMEOUT(page->pageRows().size() == 50, 10000);
    int shortRow = -1;
    int fullRow = -1;
    int otherRow = -1;
    for (int i = 0; i < page->pageRows().size(); ++i) {
        const ScatteredPlan& plan = page->pageRows().at(i);
        // Amounts are in fen, so a difference of 1 is exactly one fen short. The first such row is
        // used, then the first and second fully paid rows.
        if (plan.totalAmount - plan.confirmedPaymentAmount == 1 && shortRow < 0)
            shortRow = i;
        else if (plan.fullyConfirmed() && fullRow < 0)
            fullRow = i;
        else if (plan.fullyConfirmed() && otherRow < 0)
            otherRow = i;
    }
    QVERIFY(shortRow >= 0 && fullRow >= 0 && otherRow >= 0);
    QVERIFY(!actionEnabled(frame->table(), shortRow, u"confirm"_s));
    QVERIFY(actionEnabled(frame->table(), fullRow, u"confirm"_s));
    const ScatteredPlan toConfirm = page->pageRows().at(fullRow);
    const ScatteredPlan toReject = page->pageRows().at(otherRow);

    // --- confirmed in its window: the days are checked there first
    page->runRowAction(u"confirm"_s, toConfirm);
    QString label;
    QTRY_VERIFY_WITH_TIMEOUT(!(label = host_fixture::windowLabelStartingWith(
                                   *program.host, u"dialog-scattered-tour-plan-"_s))
                                  .isEmpty(),
                             15000);
    tours::scattered::ScatteredTourPlanWindowView* window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = host_fixture::viewIn<tours::scattered::ScatteredTourPlanWindowView>(*program.host,
                                                                                      label)),
        10000);
    QCOMPARE(window->mode(), u"confirm"_s);
    window->daysEdit()->setText(u"366"_s);
    window->remarkEdit()->setPlainText(u"  核对无误  "_s);
    pressAction(window->submitButton());
    // The main window's store refuses 366 without a request; the window stays.
    QTRY_VERIFY_WITH_TIMEOUT(
        ui::ToastStack::of(window)->messages().contains(u"请输入 1 至 365 天的行程天数"_s), 15000);
    QVERIFY(program.host->windows().window(label));
    QTRY_VERIFY(!window->isBusy());
    window->daysEdit()->setText(u"6"_s);
    pressAction(window->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(!program.host->windows().window(label), 30000);
    // The decision is read back from the service: status, days, trimmed remark, and a non-empty
    // decision name.
    auto confirmed = testing::finish(store.loadDetail(toConfirm.orderId));
    QVERIFY(confirmed.value);
    QCOMPARE(confirmed.value->planStatus, u"confirmed"_s);
    QCOMPARE(confirmed.value->travelDays, 6);
    QCOMPARE(confirmed.value->decisionRemark, u"核对无误"_s);
    QVERIFY(!confirmed.value->decisionBy.isEmpty());

    // --- rejected in its window
    page->runRowAction(u"reject"_s, toReject);
    QTRY_VERIFY_WITH_TIMEOUT(!(label = host_fixture::windowLabelStartingWith(
                                   *program.host, u"dialog-scattered-tour-plan-"_s))
                                  .isEmpty(),
                             15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = host_fixture::viewIn<tours::scattered::ScatteredTourPlanWindowView>(*program.host,
                                                                                      label)),
        10000);
    QCOMPARE(window->mode(), u"reject"_s);
    window->remarkEdit()->setPlainText(u"证件信息不完整"_s);
    pressAction(window->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(!program.host->windows().window(label), 30000);
    // The list reloads: the rejected plan leaves the pending filter.
    QTRY_VERIFY_WITH_TIMEOUT(!store.getByOrderID(toReject.orderId) ||
                                 store.getByOrderID(toReject.orderId)->planStatus == u"rejected",
                             15000);
    auto rejected = testing::finish(store.loadDetail(toReject.orderId));
    QVERIFY(rejected.value);
    QCOMPARE(rejected.value->planStatus, u"rejected"_s);
    // Closes the program's windows before the test ends.
    program.closeWindows();
}

QTEST_MAIN(ScatteredPlansTest)
#include "tst_scattered_plans.moc"
