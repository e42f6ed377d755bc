/*
 * Exercises the desktop pager on its own, through setState and a custom range format, and bound to
 * a PagedListController. When bound, choices made on the page-size box, the jump field and the
 * page buttons must come out as loadRequested signals and page changes on the controller. The
 * widget is read only through children found by object name or type: the pageRange label, the
 * pageJump edit, the pageButton buttons and the single combo box. Renaming those children breaks
 * these tests. Each bound case first calls finishLoad with currentTicket(), so the controller has
 * a total before any navigation starts.
 */
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"

using namespace xianyue::ui;
using namespace Qt::Literals::StringLiterals;

// The pager shows what its controller holds and hands the user's choices to it; the page
// number and its fall-back live in the controller alone.
class PaginationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rangeTextOnScreen_data();
    void rangeTextOnScreen();
    void listOwnWording_data();
    void listOwnWording();
    void pageSizeChangeReturnsToFirstPage();
    void jumpInputIsClamped_data();
    void jumpInputIsClamped();
    void pageNumbersAroundCurrent_data();
    void pageNumbersAroundCurrent();
    void currentPageIsCheckedForScreenReaders();
};

namespace {

// Returns the range label's text only while it would be visible within the pager. A hidden or
// missing label therefore reads as an empty string and fails the comparison, rather than passing
// on stale text.
QString shownRange(const DesktopPagination& pager) {
    auto* label = pager.findChild<QLabel*>(u"pageRange"_s);
    return label && label->isVisibleTo(&pager) ? label->text() : QString();
}

}  // namespace

// The expected strings run from (page-1)*size+1 to min(page*size, total); for example, page 3 of
// size 10 with 25 rows gives 21-25. A page whose first row lies past the total shows 0-0, the same
// as an empty list.
void PaginationTest::rangeTextOnScreen_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no rows") << 1 << 10 << 0 << u"显示 0-0 条，共 0 条"_s;
    QTest::newRow("short first page") << 1 << 10 << 5 << u"显示 1-5 条，共 5 条"_s;
    QTest::newRow("full page") << 2 << 20 << 40 << u"显示 21-40 条，共 40 条"_s;
    QTest::newRow("last partial page") << 3 << 10 << 25 << u"显示 21-25 条，共 25 条"_s;
    // A page the total no longer reaches (the moment before the fall-back load answers).
    QTest::newRow("page beyond the total") << 4 << 10 << 25 << u"显示 0-0 条，共 25 条"_s;
}

// The same text is checked twice, once as shown by the label and once as returned by rangeText(),
// so the two cannot drift apart.
void PaginationTest::rangeTextOnScreen() {
    QFETCH(int, page);
    QFETCH(int, pageSize);
    QFETCH(int, total);
    QFETCH(QString, expected);
    DesktopPagination pager;
    pager.setState(page, pageSize, total);
    QCOMPARE(shownRange(pager), expected);
    QCOMPARE(pager.rangeText(), expected);
}

// The list supplies its own template with {first}, {last} and {total} placeholders, plus a
// separate text for an empty list. With 23 rows on page 2 of size 10, the placeholders become 11,
// 20 and 23.
void PaginationTest::listOwnWording_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rows") << 23 << u"当前显示 11-20 位，共 23 位客户"_s;
    QTest::newRow("none") << 0 << u"当前显示 0 位客户"_s;
}

void PaginationTest::listOwnWording() {
    QFETCH(int, total);
    QFETCH(QString, expected);
    DesktopPagination pager;
    pager.setRangeFormat(u"当前显示 {first}-{last} 位，共 {total} 位客户"_s,
                         u"当前显示 0 位客户"_s);
    // Page 2 is used only when there are rows; zero rows stay on page 1, so the empty row checks
    // the empty text and not the beyond-the-total case.
    pager.setState(total > 0 ? 2 : 1, 10, total);
    QCOMPARE(shownRange(pager), expected);
}

void PaginationTest::pageSizeChangeReturnsToFirstPage() {
    PagedListController controller;
    DesktopPagination pager;
    pager.bind(&controller);
    // The pager offers exactly 10, 20 and 50 rows per page, so index 2 below means 50.
    QCOMPARE(pager.pageSizes(), (QList<int>{10, 20, 50}));
    // Loads 200 rows, moves to page 4 and completes that load as well, so the size change starts
    // from a settled page other than the first.
    controller.finishLoad(controller.currentTicket(), 200);
    controller.goToPage(4);
    controller.finishLoad(controller.currentTicket(), 200);
    // The spy is attached after the setup loads, so only the load caused by the size change is
    // counted.
    QSignalSpy loads(&controller, &PagedListController::loadRequested);
    auto* sizes = pager.findChild<QComboBox*>();
    QVERIFY(sizes);
    QCOMPARE(sizes->currentText(), u"10 条/页"_s);
    // setCurrentIndex does not emit activated, the signal for a user's choice, so the test emits
    // it by hand to stand for a click.
    sizes->setCurrentIndex(2);
    Q_EMIT sizes->activated(2);
    QCOMPARE(loads.count(), 1);
    // The first two arguments of loadRequested are page and page size: the new size reloads page 1
    // rather than keeping page 4.
    QCOMPARE(loads.first().mid(0, 2), (QList<QVariant>{1, 50}));
    QCOMPARE(pager.currentPage(), 1);
    QCOMPARE(pager.pageSize(), 50);
}

// With 125 rows and the default 10 per page there are 13 pages, so 999 is clamped to 13 while 7
// passes through unchanged.
void PaginationTest::jumpInputIsClamped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expectedPage");
    QTest::newRow("inside") << u"7"_s << 7;
    QTest::newRow("beyond the last page") << u"999"_s << 13;
}

void PaginationTest::jumpInputIsClamped() {
    QFETCH(QString, typed);
    QFETCH(int, expectedPage);
    PagedListController controller;
    DesktopPagination pager;
    pager.bind(&controller);
    controller.finishLoad(controller.currentTicket(), 125);
    auto* jump = pager.findChild<QLineEdit*>(u"pageJump"_s);
    QVERIFY(jump);
    QSignalSpy loads(&controller, &PagedListController::loadRequested);
    QTest::keyClicks(jump, typed);
    // Return commits the typed page. Exactly one load must follow, and the field must be emptied
    // afterwards.
    QTest::keyClick(jump, Qt::Key_Return);
    QCOMPARE(loads.count(), 1);
    QCOMPARE(loads.first().at(0).toInt(), expectedPage);
    QCOMPARE(pager.currentPage(), expectedPage);
    QVERIFY(jump->text().isEmpty());
}

// With 10 rows per page, 45 rows make 5 pages and all of them are shown. 200 rows make 20 pages:
// in the middle, the current page ±2 sits between page 1 and page 20 (1, 8-12, 20). Near either
// end, six consecutive numbers run from that end, plus the opposite end (1-6 and 20, or 1 and
// 15-20).
void PaginationTest::pageNumbersAroundCurrent_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("few pages") << 45 << 2 << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s};
    QTest::newRow("near the start")
        << 200 << 2 << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"20"_s};
    QTest::newRow("in the middle")
        << 200 << 10 << QStringList{u"1"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s, u"20"_s};
    QTest::newRow("near the end") << 200 << 20 << QStringList{u"1"_s,  u"15"_s, u"16"_s, u"17"_s,
                                                              u"18"_s, u"19"_s, u"20"_s};
}

void PaginationTest::pageNumbersAroundCurrent() {
    QFETCH(int, total);
    QFETCH(int, page);
    QFETCH(QStringList, shown);
    DesktopPagination pager;
    pager.setState(page, 10, total);
    QStringList numbers;
    QString current;
    // Buttons that are hidden or have no text are not counted, so only visible numbered buttons
    // are compared, in the order findChildren returns them.
    for (QPushButton* button : pager.findChildren<QPushButton*>(u"pageButton"_s)) {
        if (button->isHidden() || button->text().isEmpty())
            continue;
        numbers.append(button->text());
        // The current page is marked by a true "current" property, and the last button carrying it
        // must show the page that was set.
        if (button->property("current").toBool())
            current = button->text();
    }
    QCOMPARE(numbers, shown);
    QCOMPARE(current, QString::number(page));
}

// Drives the page buttons through their accessible actions, as a screen reader would. The checked
// state reported to accessibility must follow the controller's page.
void PaginationTest::currentPageIsCheckedForScreenReaders() {
    PagedListController controller;
    DesktopPagination pager;
    pager.bind(&controller);
    controller.finishLoad(controller.currentTicket(), 45);
    pager.show();
    QPushButton* third = nullptr;
    for (QPushButton* button : pager.findChildren<QPushButton*>(u"pageButton"_s)) {
        if (button->text() == u"3")
            third = button;
    }
    QVERIFY(third);
    QAccessibleInterface* page3 = QAccessible::queryAccessibleInterface(third);
    QVERIFY(page3 && page3->actionInterface());
    QVERIFY(!page3->state().checked);
    // A screen reader's press goes to the controller like a click.
    page3->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // QTRY_COMPARE runs the event loop until the controller reports page 3, so the press need not
    // take effect synchronously.
    QTRY_COMPARE(controller.page(), 3);
    QVERIFY(page3->state().checked);
    // Its toggle action goes to the page too; the current page cannot be unticked.
    QAccessibleInterface* page2 = nullptr;
    for (QPushButton* button : pager.findChildren<QPushButton*>(u"pageButton"_s)) {
        if (button->text() == u"2")
            page2 = QAccessible::queryAccessibleInterface(button);
    }
    // The first toggle on page 2 moves to it. The second toggle, on what is now the current page,
    // must change nothing; the fixed 50 ms wait gives any such change time to show.
    page2->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(controller.page(), 2);
    page2->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTest::qWait(50);
    QCOMPARE(controller.page(), 2);
    QVERIFY(page2->state().checked);
}

QTEST_MAIN(PaginationTest)
#include "tst_pagination.moc"
