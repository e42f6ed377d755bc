// The workbench in the running program: every demo role lands on its own workbench with its
// figures, a store manager sent to the admin workbench lands on the store one with the primary
// store chosen, cards, quick actions and to-dos work through the screen reader's actions, and
// the administrator's dashboard draws its trend, gauge and ranking.
#include "client/app/areas/install_areas.h"
#include "client/core/common/dates.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/data_table.h"
#include "client/ui/inputs.h"
#include "client/ui/search_box.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "client/workbench/admin_workbench_dashboard.h"
#include "client/workbench/employee_schedule_calendar.h"
#include "client/workbench/metric_card_button.h"
#include "client/workbench/workbench_view.h"
#include "tests/app/shell/host_fixture.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::workbench;

namespace {

// Drives a widget through its accessibility action interface, as a screen reader would, instead of
// with mouse events. A failing QVERIFY here returns only from this helper; QTest still records the
// failure for the calling test.
void press(QWidget* widget, const QString& action) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(action);
}

// Collects the texts of the toasts currently on the stack for the anchor, so a test can wait for a
// message with QTRY.
QStringList toastTexts(QWidget* anchor) {
    QStringList texts;
    for (const ui::Toast* toast : ui::ToastStack::of(anchor)->toasts())
        texts.append(toast->text());
    return texts;
}

}  // namespace

class WorkbenchPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Areas are installed once for the run; each test then starts its own program.
    void initTestCase() { app::installAreas(); }
    void init() { m_program = std::make_unique<host_fixture::RunningProgram>(); }
    // Windows are closed before the program is destroyed, so no test sees another test's views.
    void cleanup() {
        m_program->closeWindows();
        m_program.reset();
    }

    void everyRoleLandsOnItsOwnWorkbench_data();
    void everyRoleLandsOnItsOwnWorkbench();
    void managerSentToAdminLandsOnStoreWorkbench();
    void cardsAndQuickActionsOpenTheirPages();
    void readOnlyTodoRefusesAndOwnTodoIsTicked();
    void adminDashboardDrawsTrendGaugeAndRanking();
    void employeeCalendarShowsTheMonth();

private:
    // Returns nullptr if the login, the push to /workbench, or the wait for a loaded view fails.
    // The caller's QVERIFY(view) then stops the test.
    WorkbenchView* startAs(const QString& account) {
        if (!m_program->start(account))
            return nullptr;
        m_program->mainWindow->resize(1480, 900);
        // The login form sends the user on; signed in from here, the test goes to the workbench,
        // which the guard turns into the user's own.
        if (!testing::finish(m_program->root->router().push(u"/workbench"_s)).finished)
            return nullptr;
        WorkbenchView* view = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // The view is looked up again on every poll, because the route guard may replace
                // it while it redirects.
                view = m_program->mainWindow->findChild<WorkbenchView*>();
                return view && view->isLoaded();
            },
            20000);
        // qWaitFor can time out after 20 s, so the loaded state is checked once more here.
        return view && view->isLoaded() ? view : nullptr;
    }

    std::unique_ptr<host_fixture::RunningProgram> m_program;
};

void WorkbenchPagesTest::everyRoleLandsOnItsOwnWorkbench_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("type");
    QTest::newRow("admin") << u"admin"_s << u"/workbench/admin"_s << int(WorkbenchType::Admin);
    QTest::newRow("manager") << u"manager"_s << u"/workbench/store"_s << int(WorkbenchType::Store);
    QTest::newRow("finance") << u"finance"_s << u"/workbench/finance"_s
                             << int(WorkbenchType::Finance);
    // Staff stays on /workbench itself, while the other roles are redirected to a typed sub-path.
    QTest::newRow("staff") << u"staff"_s << u"/workbench"_s << int(WorkbenchType::Employee);
}

void WorkbenchPagesTest::everyRoleLandsOnItsOwnWorkbench() {
    QFETCH(QString, account);
    QFETCH(QString, path);
    QFETCH(int, type);
    WorkbenchView* view = startAs(account);
    QVERIFY(view);
    QCOMPARE(m_program->root->router().current().path, path);
    QCOMPARE(int(view->type()), type);
    // For every type but Admin, each metric card must show a value other than "-".
    if (view->type() != WorkbenchType::Admin) {
        for (const MetricCardButton* card : view->metricCards())
            QVERIFY2(card->valueText() != u"-", qPrintable(card->card().label));
    }
    QVERIFY(!view->todoBoxes().isEmpty());
    QVERIFY(!view->reminderTitles().isEmpty());
    // Not every workbench has a table. Where there is one, its rows arrive later, so QTRY waits
    // for them.
    if (view->table())
        QTRY_VERIFY(view->table()->model()->rowCount() > 0);
    // The short wait lets pending layout and updates settle before the accessibility findings are
    // collected.
    QTest::qWait(100);
    const QStringList findings = ui::accessibilityFindings(view);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
}

void WorkbenchPagesTest::managerSentToAdminLandsOnStoreWorkbench() {
    WorkbenchView* view = startAs(u"manager"_s);
    QVERIFY(view);
    // The manager asks for the admin workbench; the guard must turn the route into the store one.
    const auto shown = testing::finish(m_program->root->router().push(u"/workbench/admin"_s));
    QVERIFY(shown.finished);
    QTRY_COMPARE(m_program->root->router().current().path, u"/workbench/store"_s);
    // The view is found again, since the redirect can build a new one.
    QTRY_VERIFY((view = m_program->mainWindow->findChild<WorkbenchView*>()) && view->isLoaded());
    // The manager's primary store is chosen, not all of them.
    QTRY_VERIFY(!view->storeSelect()->currentData().toString().isEmpty());
    // The first entry is the all-stores choice, yet the current data is not empty, so a specific
    // store is selected.
    QCOMPARE(view->storeSelect()->itemText(0), u"全部授权门店"_s);

    // The status tabs filter the ranking on the page.
    const int all = view->table()->model()->rowCount();
    view->statusTabs()->setCurrentValue(u"high"_s);
    for (int row = 0; row < view->table()->model()->rowCount(); ++row)
        QCOMPARE(view->table()->model()->index(row, 4).data().toString(), u"高转化"_s);
    QVERIFY(view->table()->model()->rowCount() <= all);
}

void WorkbenchPagesTest::cardsAndQuickActionsOpenTheirPages() {
    WorkbenchView* view = startAs(u"finance"_s);
    QVERIFY(view);
    // Switching to the week range must reload the figures, which shows in the metric line's 本周
    // text.
    view->rangeTabs()->setCurrentValue(u"week"_s);
    QTRY_VERIFY(view->metricLineLabel()->text().contains(u"本周"_s));

    // The first finance card is confirmed income. Pressing it must open the ledger with type,
    // status and an end date of today in Shanghai time.
    MetricCardButton* income = view->metricCards().first();
    QCOMPARE(income->card().label, u"已确认收入"_s);
    QVERIFY(income->isEnabled());
    press(income, QAccessibleActionInterface::pressAction());
    core::Router& router = m_program->root->router();
    QTRY_COMPARE(router.current().path, u"/finance/records"_s);
    QCOMPARE(router.current().query.value(u"workbench_context"_s), u"finance-records"_s);
    QCOMPARE(router.current().query.value(u"record_type"_s), u"income"_s);
    QCOMPARE(router.current().query.value(u"status"_s), u"confirmed"_s);
    QCOMPARE(router.current().query.value(u"end_date"_s),
             core::todayInShanghai().toString(Qt::ISODate));

    // Back on the workbench, each quick action opens its page, or waits disabled for it.
    QVERIFY(testing::finish(router.push(u"/workbench/finance"_s)).finished);
    QTRY_VERIFY((view = m_program->mainWindow->findChild<WorkbenchView*>()) && view->isLoaded());
    const QStringList labels = workbenchConfig(WorkbenchType::Finance).quickActions;
    // Each quick action is looked up by its label (the last button with that text wins), except
    // 导出流水. A disabled button must carry the "later version" tooltip.
    for (const QString& label : labels) {
        if (label == u"导出流水")
            continue;
        QPushButton* button = nullptr;
        for (QPushButton* candidate : view->quickActionButtons()) {
            if (candidate->text() == label)
                button = candidate;
        }
        QVERIFY(button);
        if (!button->isEnabled()) {
            QCOMPARE(button->toolTip(), u"「%1」将在后续版本开放"_s.arg(label));
            continue;
        }
        press(button, QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(router.current().path, actionRoute(label));
        // After each page opens, the test routes back and finds the new view before pressing the
        // next action.
        QVERIFY(testing::finish(router.push(u"/workbench/finance"_s)).finished);
        QTRY_VERIFY((view = m_program->mainWindow->findChild<WorkbenchView*>()) &&
                    view->isLoaded());
    }
    // A label with no route must not navigate; it shows a toast naming the label instead.
    view->triggerAction(u"不存在的入口"_s);
    QTRY_VERIFY(toastTexts(view).contains(u"暂未找到“不存在的入口”对应的业务入口"_s));
}

void WorkbenchPagesTest::readOnlyTodoRefusesAndOwnTodoIsTicked() {
    WorkbenchView* view = startAs(u"admin"_s);
    QVERIFY(view);
    QCheckBox* system = nullptr;
    QCheckBox* own = nullptr;
    for (QCheckBox* box : view->todoBoxes()) {
        // System to-dos are recognised by the "system:" id prefix. The first such box and the
        // first unchecked own box are taken.
        const QString id = box->property("todoId").toString();
        if (id.startsWith(u"system:") && !system)
            system = box;
        if (!id.startsWith(u"system:") && !box->isChecked() && !own)
            own = box;
    }
    QVERIFY(system && own);
    // Toggling a system item shows the service's refusal and leaves the box unchecked.
    press(system, QAccessibleActionInterface::toggleAction());
    QTRY_VERIFY(toastTexts(view).contains(u"系统待办不支持手动完成"_s));
    QVERIFY(!system->isChecked());

    const QString ownId = own->property("todoId").toString();
    QSignalSpy updated(view, &WorkbenchView::todoUpdated);
    press(own, QAccessibleActionInterface::toggleAction());
    // One request per item: the box waits disabled until the answer.
    QVERIFY(!own->isEnabled());
    QTRY_COMPARE(updated.size(), 1);
    QCOMPARE(updated.first().first().toBool(), true);
    // The lambda is invoked inside QTRY_VERIFY, which evaluates it again on each retry. The box is
    // found by its id because the list may be rebuilt after the update.
    QTRY_VERIFY([&] {
        for (QCheckBox* box : view->todoBoxes()) {
            if (box->property("todoId").toString() == ownId)
                return box->isChecked() && box->isEnabled();
        }
        return false;
    }());

    // The search narrows the to-dos and reminders.
    view->searchBox()->setText(u"没有这样的事项"_s);
    QTRY_COMPARE(view->todoBoxes().size(), 0);
    QCOMPARE(view->reminderTitles(), QStringList{u"暂无业务提醒"_s});
}

void WorkbenchPagesTest::adminDashboardDrawsTrendGaugeAndRanking() {
    WorkbenchView* view = startAs(u"admin"_s);
    QVERIFY(view);
    AdminWorkbenchDashboard* dashboard = view->dashboard();
    QVERIFY(dashboard);
    const QDate today = core::todayInShanghai();
    // The default range runs from the first of the current month to today, and the range text
    // shows both ends in ISO form.
    QCOMPARE(dashboard->range(), adminDefaultRange(today));
    QCOMPARE(
        dashboard->rangeText(),
        u"当前统计范围：%1 至 %2"_s.arg(QDate(today.year(), today.month(), 1).toString(Qt::ISODate),
                                        today.toString(Qt::ISODate)));
    // The trend chart must have two series and no empty text; the gauge has one series and a
    // percentage value. The ranking holds 1 to 8 rows, and there are 5 figure cards.
    QTRY_COMPARE(dashboard->trendChart()->series().size(), 2);
    QVERIFY(dashboard->trendEmptyText().isEmpty());
    QCOMPARE(dashboard->gaugeChart()->series().size(), 1);
    QVERIFY(dashboard->gaugeValueText().endsWith(u'%'));
    QVERIFY(dashboard->rankingTable()->model()->rowCount() > 0);
    QVERIFY(dashboard->rankingTable()->model()->rowCount() <= 8);
    QCOMPARE(dashboard->figureCards().size(), 5);

    // A wider range reloads the figures for it.
    QSignalSpy loaded(view, &WorkbenchView::loaded);
    // Typing a start date three months back and pressing Return must trigger a reload. The loaded
    // spy and the request's range start confirm it.
    QLineEdit* start = dashboard->rangeInput()->startInput();
    start->setFocus();
    start->setText(today.addMonths(-3).toString(Qt::ISODate));
    QTest::keyClick(start, Qt::Key_Return);
    QTRY_VERIFY(!loaded.isEmpty());
    QCOMPARE(view->currentRequest().range.start, today.addMonths(-3));

    // The employees link opens the employee list (or waits disabled for it).
    QPushButton* employees = dashboard->employeesButton();
    // The employees link is pressed only when enabled; a disabled link is accepted as is.
    if (employees->isEnabled()) {
        press(employees, QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(m_program->root->router().current().path, u"/enterprise/employees"_s);
    }
}

void WorkbenchPagesTest::employeeCalendarShowsTheMonth() {
    WorkbenchView* view = startAs(u"staff"_s);
    QVERIFY(view);
    EmployeeScheduleCalendar* calendar = view->calendar();
    QVERIFY(calendar);
    // Next moves the shown month to the first of the following month. The current button returns
    // to the reference month and reselects the reference day.
    const QDate reference = calendar->referenceDay();
    QVERIFY(reference.isValid());
    QVERIFY(calendar->countText().endsWith(u"项安排"_s));
    press(calendar->nextButton(), QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(calendar->shownMonth(),
                 QDate(reference.year(), reference.month(), 1).addMonths(1));
    press(calendar->currentButton(), QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(calendar->shownMonth(), QDate(reference.year(), reference.month(), 1));
    QCOMPARE(calendar->selectedDay(), reference);
    // Arrow keys move the selected day.
    calendar->grid()->setFocus();
    QTest::keyClick(calendar->grid(), Qt::Key_Right);
    QCOMPARE(calendar->selectedDay(), reference.addDays(1));
    QVERIFY(calendar->dayPanelText().contains(u"项待跟进"_s));
}

QTEST_MAIN(WorkbenchPagesTest)
#include "tst_workbench_pages.moc"
