// The product list and the departure plan against the local service with its demo agency, driven
// as a user would: filters return to page 1 and load once, deleting a product with departures is
// refused, the plan holds every departure beyond one page of 500 and counts "today" in Shanghai.
#include "tests/app/shell/shell_fixture.h"

#include "client/core/common/dates.h"
#include "client/tours/departure_store.h"
#include "client/tours/product_store.h"
#include "client/tours/views/tour_departure_plan_view.h"
#include "client/tours/views/tour_product_management_view.h"
#include "tests/ui/accessibility_verify.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::tours;
using namespace xianyue::tours::views;

namespace {

// Builds a plan row with a fixed product, city, leader and adult price of 1000, so the cases vary
// only status, date and seats. The id joins date and status, so two rows with the same date and
// status share an id. The tour code is YN- plus the date, and the keyword cases search it.
DepartureRecord departure(const QString& status, const QString& date, int capacity, int confirmed,
                          int pending) {
    DepartureRecord d;
    d.id = date + status;
    d.productName = u"丽江六日"_s;
    d.tourCode = u"YN-"_s + date;
    d.departureCity = u"杭州"_s;
    d.leaderName = u"王导"_s;
    d.departureDate = date;
    d.status = status;
    d.maxCapacity = capacity;
    d.confirmedCount = confirmed;
    d.pendingCount = pending;
    d.adultPrice = 1000;
    return d;
}

}  // namespace

// The slots share one local service and one signed-in window, both made once in initTestCase. The
// page tests read the demo agency's data through them.
class TourPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void planFilter_data();
    void planFilter();
    void planStatisticsUseTheAgencyDay();
    void productFiltersReturnToTheFirstPageAndLoadOnce();
    void productWithDeparturesIsNotDeleted();
    void planHoldsEveryDeparture();

private:
    // Declared before the service and the window. Members are destroyed in reverse order, so the
    // window goes first, then the service, and the data directory is removed last.
    QTemporaryDir m_data;
    std::unique_ptr<service::LocalService> m_service;
    std::unique_ptr<shell_fixture::Window> m_window;
};

void TourPagesTest::initTestCase() {
    m_service = std::make_unique<service::LocalService>(service::ServiceOptions{.dataDir = m_data.path()});
    QVERIFY(m_service->start(0));
    // The window talks to the address the started service reports, so it can only be built after
    // start succeeds.
    m_window = std::make_unique<shell_fixture::Window>(m_service->apiBase());
    // finish runs the login task to its end; if the task failed, its message is printed.
    const auto login = testing::finish(m_window->session().login(u"planner"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
}

// Every row filters the same recruiting departure on its fixed day. A keyword matches the tour
// code regardless of case, and it also matches the leader's name. A range that ends on the
// departure day passes and one that ends the day before fails, so the end of a range is inclusive.
void TourPagesTest::planFilter_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("rangeStart");
    QTest::addColumn<QString>("rangeEnd");
    QTest::addColumn<bool>("passes");
    QTest::newRow("everything") << u"all"_s << QString() << QString() << QString() << QString() << true;
    QTest::newRow("other tab") << u"full"_s << QString() << QString() << QString() << QString() << false;
    QTest::newRow("keyword any case") << u"all"_s << u"yn-2026"_s << QString() << QString() << QString() << true;
    QTest::newRow("keyword of leader") << u"all"_s << u"王导"_s << QString() << QString() << QString() << true;
    QTest::newRow("keyword missing") << u"all"_s << u"三亚"_s << QString() << QString() << QString() << false;
    QTest::newRow("exact day") << u"all"_s << QString() << u"2026-07-10"_s << QString() << QString() << true;
    QTest::newRow("other day") << u"all"_s << QString() << u"2026-07-11"_s << QString() << QString() << false;
    QTest::newRow("within range") << u"all"_s << QString() << QString() << u"2026-07-01"_s << u"2026-07-10"_s << true;
    QTest::newRow("after range") << u"all"_s << QString() << QString() << u"2026-07-01"_s << u"2026-07-09"_s << false;
    // Only a start is given, later than the departure, and the row still passes: a range missing
    // one end does not filter.
    QTest::newRow("one end of range") << u"all"_s << QString() << QString() << u"2026-08-01"_s << QString() << true;
}

void TourPagesTest::planFilter() {
    QFETCH(QString, tab);
    QFETCH(QString, keyword);
    QFETCH(QString, date);
    QFETCH(QString, rangeStart);
    QFETCH(QString, rangeEnd);
    QFETCH(bool, passes);
    DeparturePlanFilter filter;
    filter.tab = tab;
    filter.keyword = keyword;
    filter.date = date;
    filter.rangeStart = rangeStart;
    filter.rangeEnd = rangeEnd;
    QCOMPARE(passesPlanFilter(departure(u"recruiting"_s, u"2026-07-10"_s, 20, 2, 0), filter), passes);
}

// Worked: two rows are recruiting and both depart on the reference day. Only the costed row is
// low, with 20 − 16 = 4 seats left; the full row, with none left, is not counted. Profit takes the
// settled row's 1234.5 in place of its seats. The others add confirmed × 1000 less ground cost:
// 13000 + 10000 + 5000, so 29234.5 in all.
void TourPagesTest::planStatisticsUseTheAgencyDay() {
    DepartureRecord settled = departure(u"completed"_s, u"2026-07-01"_s, 20, 10, 0);
    settled.settledProfit = 1234.5;
    DepartureRecord costed = departure(u"recruiting"_s, u"2026-07-10"_s, 20, 16, 0);
    GroundArrangement ground;
    ground.totalCost = 3000;
    costed.agencies = {ground};
    const QList<DepartureRecord> all{settled, costed,
                                     departure(u"recruiting"_s, u"2026-07-10"_s, 20, 10, 0),
                                     departure(u"full"_s, u"2026-07-12"_s, 5, 5, 0)};
    // Today is passed in as text, so the result does not depend on the clock.
    const DeparturePlanStatistics s = planStatistics(all, u"2026-07-10"_s);
    QCOMPARE(s.recruiting, 2);
    QCOMPARE(s.departingToday, 2);
    QCOMPARE(s.lowOnSeats, 1);  // 4 seats left on the costed one
    QCOMPARE(s.expectedProfit, 1234.5 + (16 * 1000 - 3000) + 10 * 1000 + 5 * 1000);
}

void TourPagesTest::productFiltersReturnToTheFirstPageAndLoadOnce() {
    TourProductManagementView view(m_window->context);
    view.resize(1368, 824);
    view.show();
    QSignalSpy shown(&view, &TourProductManagementView::rowsShown);
    QVERIFY(shown.wait(10000));
    VERIFY_ACCESSIBLE(&view);
    ui::PagedListController* list = view.frame()->controller();
    QCOMPARE(list->pageSize(), 20);
    // The first card reads 30, which is enough for a second page of 20.
    QCOMPARE(view.frame()->statisticCards().first()->value(), u"30"_s);
    list->goToPage(2);
    QVERIFY(shown.wait(10000));
    QCOMPARE(list->page(), 2);
    // Cleared so that only loads caused by the filter are counted below.
    shown.clear();
    // Filtering while on page 2 returns to page 1 and loads once.
    auto& store = m_window->context.store<ProductStore>();
    view.frame()->filterBar()->setValue(u"status"_s, u"draft"_s);
    // The value is set and the change is then emitted by hand, as a user edit would do. The page
    // is back at 1 before any answer arrives.
    Q_EMIT view.frame()->filterBar()->valueChanged(u"status"_s, u"draft"_s);
    QCOMPARE(list->page(), 1);
    QVERIFY(shown.wait(10000));
    // Waits longer so that a second, unwanted load would have time to appear in the count.
    QTest::qWait(400);
    QCOMPARE(shown.count(), 1);
    // The demo agency holds two draft products.
    QCOMPARE(store.tourProductTotal(), 2);
    QCOMPARE(view.currentQuery().status, u"draft"_s);
}

void TourPagesTest::productWithDeparturesIsNotDeleted() {
    auto& departures = m_window->context.store<DepartureStore>();
    // Departures are loaded first, because the view counts a product's departures from that store.
    QVERIFY(testing::finish(departures.load()).finished);
    TourProductManagementView view(m_window->context);
    view.resize(1368, 824);
    view.show();
    QSignalSpy shown(&view, &TourProductManagementView::rowsShown);
    QVERIFY(shown.wait(10000));
    const QJsonObject product = m_window->context.store<ProductStore>().items().first();
    const int known = view.knownDepartures(product);
    QVERIFY(known > 0);
    // The delete task finishes either way; the toast naming the same count shows that the delete
    // was refused.
    QVERIFY(testing::finish(view.deleteProduct(product)).finished);
    QVERIFY(ui::ToastStack::of(&view)->messages().contains(
        u"该线路已关联 %1 个团期，不能删除"_s.arg(known)));
}

void TourPagesTest::planHoldsEveryDeparture() {
    TourDeparturePlanView view(m_window->context);
    view.resize(1368, 824);
    view.show();
    QSignalSpy shown(&view, &TourDeparturePlanView::rowsShown);
    // More than 500 items means the store fetched past its first page of 500. The timeout is long
    // because several pages must load.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->context.store<DepartureStore>().items().size() > 500, 20000);
    QTRY_VERIFY(view.filtered().size() > 500);
    // Only five rows are drawn, while filtered keeps every departure.
    QCOMPARE(view.visibleRows().size(), 5);
    VERIFY_ACCESSIBLE(&view);
    const DeparturePlanStatistics s =
        planStatistics(m_window->context.store<DepartureStore>().items(), core::todayInShanghaiText());
    // The second card must match the statistics computed with today's date in Shanghai.
    QCOMPARE(view.frame()->statisticCards().at(1)->value(), QString::number(s.departingToday));
    view.frame()->tabs()->setCurrentValue(u"in_progress"_s);
    QTRY_VERIFY(view.filtered().size() < 500);
    for (const DepartureRecord& d : view.filtered())
        QCOMPARE(d.status, u"in_progress"_s);
    // Exporting the selection with nothing selected only asks the user to choose departures first.
    QVERIFY(testing::finish(view.exportDepartures(true)).finished);
    QVERIFY(ui::ToastStack::of(&view)->messages().contains(u"请先选择团期"_s));
}

QTEST_MAIN(TourPagesTest)
#include "tst_tour_pages.moc"
