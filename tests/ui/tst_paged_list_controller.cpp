/*
 * Drives PagedListController without any view. Each test reads the loadRequested emissions, where
 * argument 0 is the page and argument 2 the ticket, and answers them with finishLoad or failLoad.
 * finishLoad returns whether the answer was accepted and shown. It returns false for a stale
 * ticket, and also when the current page lies beyond the new total. The selection tests hand the
 * controller each page's row ids, select rows by index, and read the selection back by id.
 */
#include <QSignalSpy>
#include <QTest>

#include "client/ui/paged_list_controller.h"

using namespace xianyue::ui;
using namespace Qt::Literals::StringLiterals;

// The one owner of a list's page number: restarts, fall-back, newest answer, selection by id.
class PagedListControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restartOnALatePageLoadsPageOneOnce_data();
    void restartOnALatePageLoadsPageOneOnce();
    void fallsBackWhenTheTotalShrinks_data();
    void fallsBackWhenTheTotalShrinks();
    void onlyTheNewestAnswerIsShown();
    void selectionIsKeptByIdAcrossPages();
    void unselectableRowsStayOut();
};

namespace {

// A controller on `page` of a list of `total` rows, its loads answered.
void settleOn(PagedListController& controller, int page, qint64 total) {
    // Both answers use the ticket that is current at that moment, so neither is treated as stale.
    controller.finishLoad(controller.currentTicket(), total);
    controller.goToPage(page);
    controller.finishLoad(controller.currentTicket(), total);
}

}  // namespace

void PagedListControllerTest::restartOnALatePageLoadsPageOneOnce_data() {
    QTest::addColumn<qint64>("newTotal");
    QTest::newRow("filter keeps many rows") << qint64(300);
    QTest::newRow("filter keeps a few rows") << qint64(3);
    QTest::newRow("filter keeps nothing") << qint64(0);
}

void PagedListControllerTest::restartOnALatePageLoadsPageOneOnce() {
    QFETCH(qint64, newTotal);
    PagedListController controller;
    settleOn(controller, 5, 300);
    QCOMPARE(controller.page(), 5);
    QSignalSpy loads(&controller, &PagedListController::loadRequested);
    // A restart from page 5 must request page 1 exactly once, whatever the new total, even 3 rows
    // or 0.
    controller.restart();
    // loads.last().at(2) is the ticket of the restart's request.
    QVERIFY(controller.finishLoad(loads.last().at(2).toULongLong(), newTotal));
    QCOMPARE(loads.count(), 1);
    QCOMPARE(loads.first().at(0).toInt(), 1);
    QCOMPARE(controller.page(), 1);
    QVERIFY(!controller.isLoading());
}

void PagedListControllerTest::fallsBackWhenTheTotalShrinks_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<qint64>("newTotal");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<bool>("fellBack");
    QTest::newRow("still in range") << 3 << qint64(30) << 3 << false;
    // The rows fit a page size at which 23 rows make three pages. Page 5 falls back to 3, a second
    // load is requested for page 3, and the answer for page 5 is not shown.
    QTest::newRow("beyond the new last page") << 5 << qint64(23) << 3 << true;
    // With no rows left, the fall-back is page 1.
    QTest::newRow("everything gone") << 4 << qint64(0) << 1 << true;
}

void PagedListControllerTest::fallsBackWhenTheTotalShrinks() {
    QFETCH(int, page);
    QFETCH(qint64, newTotal);
    QFETCH(int, expectedPage);
    QFETCH(bool, fellBack);
    PagedListController controller;
    settleOn(controller, page, 100);
    QSignalSpy loads(&controller, &PagedListController::loadRequested);
    controller.reload();
    const bool shown = controller.finishLoad(loads.last().at(2).toULongLong(), newTotal);
    QCOMPARE(shown, !fellBack);
    QCOMPARE(controller.page(), expectedPage);
    // A fall-back adds exactly one load, and it is the last one, for the new page.
    QCOMPARE(loads.count(), fellBack ? 2 : 1);
    QCOMPARE(loads.last().at(0).toInt(), expectedPage);
}

void PagedListControllerTest::onlyTheNewestAnswerIsShown() {
    PagedListController controller;
    QSignalSpy loads(&controller, &PagedListController::loadRequested);
    controller.restart();
    const quint64 older = loads.last().at(2).toULongLong();
    controller.restart();
    const quint64 newer = loads.last().at(2).toULongLong();
    // The older ticket's answer is refused, and the controller keeps waiting for the newer one.
    QVERIFY(!controller.finishLoad(older, 40));
    QVERIFY(controller.isLoading());
    QVERIFY(controller.finishLoad(newer, 12));
    QCOMPARE(controller.total(), qint64(12));
    // A failure of an old load does not end the newer one.
    controller.restart();
    // newer became stale with this restart, so its failure leaves the fresh load running.
    controller.failLoad(newer);
    QVERIFY(controller.isLoading());
}

void PagedListControllerTest::selectionIsKeptByIdAcrossPages() {
    PagedListController controller;
    controller.setVisibleRows({u"a"_s, u"b"_s, u"c"_s});
    // Indices refer to the rows just set, so 0 and 2 are a and c.
    controller.setVisibleSelection({0, 2});
    QCOMPARE(controller.selectedIds(), (QStringList{u"a"_s, u"c"_s}));

    // The next page: nothing of it is selected, the first page's rows stay selected.
    controller.setVisibleRows({u"d"_s, u"e"_s});
    QVERIFY(controller.selectedVisibleRows().isEmpty());
    // Setting the selection for visible rows changes only those rows; a and c from the other page
    // stay selected.
    controller.setVisibleSelection({1});
    QCOMPARE(controller.selectedIds(), (QStringList{u"a"_s, u"c"_s, u"e"_s}));

    // Back on the first page its rows show as selected; unticking one keeps the others.
    controller.setVisibleRows({u"a"_s, u"b"_s, u"c"_s});
    QCOMPARE(controller.selectedVisibleRows(), (QList<int>{0, 2}));
    // Only c stays ticked on the first page, so a drops out while e from the other page is kept.
    controller.setVisibleSelection({2});
    QCOMPARE(controller.selectedIds(), (QStringList{u"c"_s, u"e"_s}));
}

void PagedListControllerTest::unselectableRowsStayOut() {
    PagedListController controller;
    // The second list names the rows that cannot be selected.
    controller.setVisibleRows({u"a"_s, u"b"_s, u"c"_s}, {u"b"_s});
    controller.setVisibleSelection({0, 1, 2});
    QCOMPARE(controller.selectedIds(), (QStringList{u"a"_s, u"c"_s}));
    // Selecting an unselectable row by id is ignored as well.
    controller.setSelected(u"b"_s, true);
    QVERIFY(!controller.isSelected(u"b"_s));
}

QTEST_MAIN(PagedListControllerTest)
#include "tst_paged_list_controller.moc"
