#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "client/ui/pagination.h"

using namespace xianyue::ui;
using namespace Qt::Literals::StringLiterals;

class PaginationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rangeText_data();
    void rangeText();
    void pageBeyondTotalFallsBack_data();
    void pageBeyondTotalFallsBack();
    void pageSizeChangeReturnsToFirstPage();
    void jumpInputIsClamped_data();
    void jumpInputIsClamped();
    void pageNumbersAroundCurrent_data();
    void pageNumbersAroundCurrent();
};

void PaginationTest::rangeText_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no rows") << 1 << 10 << 0 << QStringLiteral("显示 0-0 条，共 0 条");
    QTest::newRow("short first page") << 1 << 10 << 5 << QStringLiteral("显示 1-5 条，共 5 条");
    QTest::newRow("full page") << 2 << 20 << 40 << QStringLiteral("显示 21-40 条，共 40 条");
    QTest::newRow("last partial page")
        << 3 << 10 << 25 << QStringLiteral("显示 21-25 条，共 25 条");
}

void PaginationTest::rangeText() {
    QFETCH(int, page);
    QFETCH(int, pageSize);
    QFETCH(int, total);
    QFETCH(QString, expected);
    QCOMPARE(DesktopPagination::rangeText(page, pageSize, total), expected);

    DesktopPagination pager;
    pager.setPageSize(pageSize);
    pager.setTotal(total);
    pager.setCurrentPage(page);
    QCOMPARE(pager.rangeText(), expected);
}

void PaginationTest::pageBeyondTotalFallsBack_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("newTotal");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<bool>("asks");
    QTest::newRow("still in range") << 3 << 30 << 3 << false;
    QTest::newRow("beyond the new last page") << 5 << 23 << 3 << true;
    QTest::newRow("everything gone") << 4 << 0 << 1 << true;
}

void PaginationTest::pageBeyondTotalFallsBack() {
    QFETCH(int, page);
    QFETCH(int, newTotal);
    QFETCH(int, expectedPage);
    QFETCH(bool, asks);
    DesktopPagination pager;
    pager.setTotal(100);
    pager.setCurrentPage(page);
    QSignalSpy requested(&pager, &DesktopPagination::pageRequested);
    pager.setTotal(newTotal);
    QCOMPARE(pager.currentPage(), expectedPage);
    QCOMPARE(requested.count(), asks ? 1 : 0);
    if (asks)
        QCOMPARE(requested.first(), (QList<QVariant>{expectedPage, 10}));
}

void PaginationTest::pageSizeChangeReturnsToFirstPage() {
    DesktopPagination pager;
    QCOMPARE(pager.pageSizes(), (QList<int>{10, 20, 50}));
    pager.setTotal(200);
    pager.setCurrentPage(4);
    QSignalSpy requested(&pager, &DesktopPagination::pageRequested);
    auto* sizes = pager.findChild<QComboBox*>();
    QVERIFY(sizes);
    QCOMPARE(sizes->currentText(), QStringLiteral("10 条/页"));
    sizes->setCurrentIndex(2);
    Q_EMIT sizes->activated(2);
    QCOMPARE(pager.currentPage(), 1);
    QCOMPARE(pager.pageSize(), 50);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.first(), (QList<QVariant>{1, 50}));

    // A page may bring its own sizes.
    pager.setPageSizes({5, 10, 20, 50});
    QCOMPARE(sizes->count(), 4);
    QCOMPARE(pager.pageSize(), 50);
}

void PaginationTest::jumpInputIsClamped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expectedPage");
    QTest::newRow("inside") << QStringLiteral("7") << 7;
    QTest::newRow("beyond the last page") << QStringLiteral("999") << 13;
}

void PaginationTest::jumpInputIsClamped() {
    QFETCH(QString, typed);
    QFETCH(int, expectedPage);
    DesktopPagination pager;
    pager.setTotal(125);
    auto* jump = pager.findChild<QLineEdit*>(QStringLiteral("pageJump"));
    QVERIFY(jump);
    QSignalSpy requested(&pager, &DesktopPagination::pageRequested);
    QTest::keyClicks(jump, typed);
    QTest::keyClick(jump, Qt::Key_Return);
    QCOMPARE(pager.currentPage(), expectedPage);
    QCOMPARE(requested.count(), 1);
    QVERIFY(jump->text().isEmpty());
}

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
    pager.setTotal(total);
    pager.setCurrentPage(page);
    QStringList numbers;
    QString current;
    for (QPushButton* button : pager.findChildren<QPushButton*>(QStringLiteral("pageButton"))) {
        if (button->isHidden() || button->text().isEmpty())
            continue;
        numbers.append(button->text());
        if (button->property("current").toBool())
            current = button->text();
    }
    QCOMPARE(numbers, shown);
    QCOMPARE(current, QString::number(page));
}

QTEST_MAIN(PaginationTest)
#include "tst_pagination.moc"
