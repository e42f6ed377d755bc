/*
 * Drives a FilterBar through its public calls, its controls and the keyboard to check which
 * filters fit the compact row, how the expand button reveals the rest, and what survives a second
 * setFilters call that rebuilds the bar. Small helpers build Select, Keyword and DateRange
 * descriptions, and shownKeys reads visibility back in the order bar.filters() returns. Values,
 * loaded choices and tab order are each set up before a rebuild and read after it, so those tests
 * depend on that call order.
 */
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "client/ui/filter_bar.h"
#include "client/ui/inputs.h"
#include "client/ui/search_box.h"
#include "client/ui/select_inputs.h"

using namespace xianyue::ui;
using namespace Qt::Literals::StringLiterals;

class FilterBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compactRowAndExpansion_data();
    void compactRowAndExpansion();
    void valuesOutliveARebuild();
    void resetIsSilentAndRestoresDefaults();
    void loadedChoicesOutliveARebuild();
    void tabOrderFollowsTheBarAfterARebuild();
};

namespace {

// Each select has three options, and the first, "all", is also its default. A select that was
// never touched therefore reads back as "all", as the "t" check after the rebuild relies on.
FilterField select(const QString& key) {
    return FilterField{.key = key,
                       .label = key,
                       .kind = FilterKind::Select,
                       .options = {{u"全部"_s, u"all"_s}, {u"甲"_s, u"a"_s}, {u"乙"_s, u"b"_s}},
                       .defaultValue = u"all"_s};
}

FilterField keyword(const QString& key) {
    return FilterField{.key = key, .label = key, .kind = FilterKind::Keyword};
}

FilterField range(const QString& key) {
    return FilterField{.key = key, .label = key, .kind = FilterKind::DateRange};
}

// Collects the keys whose controls would be visible if the bar were shown, so it works before
// show(). It follows the filter order, not the layout's.
QStringList shownKeys(const FilterBar& bar) {
    QStringList keys;
    for (const FilterField& filter : bar.filters()) {
        if (bar.control(filter.key)->isVisibleTo(&bar))
            keys.append(filter.key);
    }
    return keys;
}

}  // namespace

// In each row the compact keys fill four slots when a range counts as two: 1+2+1 for k, r and s,
// and 1 each for a to d. Two filters fill only two slots, so no button appears.
void FilterBarTest::compactRowAndExpansion_data() {
    QTest::addColumn<QList<FilterField>>("filters");
    QTest::addColumn<QStringList>("compact");
    QTest::newRow("few filters: no button")
        << QList<FilterField>{keyword(u"k"_s), select(u"s"_s)} << QStringList{u"k"_s, u"s"_s};
    QTest::newRow("a range takes two slots")
        << QList<FilterField>{keyword(u"k"_s), range(u"r"_s), select(u"s"_s), select(u"t"_s)}
        << QStringList{u"k"_s, u"r"_s, u"s"_s};
    QTest::newRow("many selects") << QList<FilterField>{select(u"a"_s), select(u"b"_s),
                                                        select(u"c"_s), select(u"d"_s),
                                                        select(u"e"_s), range(u"f"_s)}
                                  << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
}

void FilterBarTest::compactRowAndExpansion() {
    QFETCH(QList<FilterField>, filters);
    QFETCH(QStringList, compact);
    FilterBar bar;
    bar.setFilters(filters);
    bar.show();
    QCOMPARE(shownKeys(bar), compact);
    // The button should exist only when some filter is left out of the compact row.
    const bool expandable = compact.size() < filters.size();
    QCOMPARE(bar.expandButton()->isVisibleTo(&bar), expandable);
    if (!expandable)
        return;
    QCOMPARE(bar.expandButton()->text(), u"展开"_s);
    // The spy is made just before the accessible press, and its count is checked before the Space
    // press, so it counts that press alone.
    QSignalSpy toggled(&bar, &FilterBar::expandedToggled);
    // A screen reader's press shows the rest, as a click does.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(bar.expandButton());
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // QTRY_COMPARE polls, so the accessible press need not take effect synchronously.
    QTRY_COMPARE(shownKeys(bar).size(), filters.size());
    QCOMPARE(bar.expandButton()->text(), u"收起"_s);
    QCOMPARE(toggled.count(), 1);
    // Space on the button clicks it again, which must collapse the bar back to the same compact
    // keys.
    QTest::keyClick(bar.expandButton(), Qt::Key_Space);
    QCOMPARE(shownKeys(bar), compact);
}

void FilterBarTest::valuesOutliveARebuild() {
    FilterBar bar;
    bar.setFilters({keyword(u"k"_s), select(u"s"_s)});
    QSignalSpy changed(&bar, &FilterBar::valueChanged);
    // The value is changed on the control itself, not through the bar, and the bar must still emit
    // valueChanged exactly once.
    auto* choice = qobject_cast<SelectInput*>(bar.control(u"s"_s));
    choice->setValue(u"b"_s);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(bar.value(u"s"_s), u"b"_s);

    // Another tab brings other filters but keeps "s".
    bar.setFilters({select(u"s"_s), select(u"t"_s)});
    // The rebuild is silent: the count stays at one even though "s" gets a new control, and that
    // new control is seeded with the kept "b".
    QCOMPARE(changed.count(), 1);
    QCOMPARE(bar.value(u"s"_s), u"b"_s);
    QCOMPARE(qobject_cast<SelectInput*>(bar.control(u"s"_s))->value(), u"b"_s);
    // A key that is new to the bar starts at its field's default.
    QCOMPARE(bar.value(u"t"_s), u"all"_s);
}

void FilterBarTest::resetIsSilentAndRestoresDefaults() {
    FilterBar bar;
    bar.setFilters({keyword(u"k"_s), select(u"s"_s), range(u"r"_s)});
    // The box is set silently first and then through the bar, and after the reset both the bar's
    // value and the box's own text must be empty.
    qobject_cast<SearchBox*>(bar.control(u"k"_s))->setKeywordSilently(u"x"_s);
    bar.setValue(u"k"_s, u"张三"_s);
    bar.setValue(u"s"_s, u"a"_s);
    auto* dates = qobject_cast<DateRangeInput*>(bar.control(u"r"_s));
    // The user types both days.
    QTest::keyClicks(dates->startInput(), u"2026-01-01"_s);
    // Return commits each typed day, so range() sees both days before the spies are made.
    QTest::keyClick(dates->startInput(), Qt::Key_Return);
    QTest::keyClicks(dates->endInput(), u"2026-01-31"_s);
    QTest::keyClick(dates->endInput(), Qt::Key_Return);
    QCOMPARE(bar.range(u"r"_s), std::pair(u"2026-01-01"_s, u"2026-01-31"_s));

    // The spies start after the setup, so only clearValues can add to their counts.
    QSignalSpy changed(&bar, &FilterBar::valueChanged);
    QSignalSpy ranges(&bar, &FilterBar::rangeChanged);
    bar.clearValues();
    QCOMPARE(changed.count() + ranges.count(), 0);
    QCOMPARE(bar.value(u"k"_s), QString());
    QCOMPARE(qobject_cast<SearchBox*>(bar.control(u"k"_s))->text(), QString());
    // The select returns to its field default, not to an empty value.
    QCOMPARE(bar.value(u"s"_s), u"all"_s);
    QCOMPARE(qobject_cast<SelectInput*>(bar.control(u"s"_s))->value(), u"all"_s);
    QCOMPARE(dates->start(), QString());
}

void FilterBarTest::loadedChoicesOutliveARebuild() {
    FilterBar bar;
    bar.setFilters({select(u"store"_s)});
    // Replaces the select's three built-in options with two loaded ones. The last two arguments
    // are passed through and not read back here.
    bar.setChoices(u"store"_s, {{u"全部门店"_s, u"all"_s}, {u"一店"_s, u"s1"_s}}, u"请选择门店"_s,
                   true);
    bar.setValue(u"store"_s, u"s1"_s);
    bar.setFilters({select(u"store"_s), keyword(u"k"_s)});
    auto* store = qobject_cast<SelectInput*>(bar.control(u"store"_s));
    // After the rebuild the select still holds the two loaded choices rather than the three from
    // select(), and it still shows the chosen label.
    QCOMPARE(store->count(), 2);
    QCOMPARE(store->currentText(), u"一店"_s);
}

// A rebuild (a tab with other filters, a reset) makes new controls; Tab still reaches them where
// the bar stands, between what comes before and after it, in the order they are shown.
void FilterBarTest::tabOrderFollowsTheBarAfterARebuild() {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* before = new QPushButton(u"重置筛选"_s, &page);
    auto* bar = new FilterBar(&page);
    auto* after = new QPushButton(u"下一页"_s, &page);
    layout->addWidget(before);
    layout->addWidget(bar);
    layout->addWidget(after);
    bar->setFilters({keyword(u"关键词"_s), select(u"门店"_s)});
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // The rebuild happens after the page is shown and active, so the checked order is the one set
    // up after a rebuild, with the range inserted between the two old filters.
    bar->setFilters({keyword(u"关键词"_s), range(u"下单日期"_s), select(u"门店"_s)});

    QStringList order;
    before->setFocus();
    // At most five presses: the expected list has five stops, and the loop stops early once focus
    // reaches the button after the bar.
    for (int i = 0; i < 5; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        // The name given to the control, else what it reads (the plain button's text).
        order.append(!focused ? QString()
                     : !focused->accessibleName().isEmpty()
                         ? focused->accessibleName()
                         : QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name));
        if (focused == after)
            break;
    }
    // The range gives two stops, each named by its field label followed by which end of the range
    // it is.
    QCOMPARE(order.join(u" | "_s),
             u"关键词 | 下单日期 开始日期 | 下单日期 结束日期 | 门店 | 下一页"_s);
}

// Creates the application object and runs each private slot as a test, with each data slot feeding
// rows to the slot of the same name.
QTEST_MAIN(FilterBarTest)
#include "tst_filter_bar.moc"
