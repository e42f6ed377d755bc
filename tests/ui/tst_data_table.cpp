/*
 * Exercises DataTable with TableRowsModel and CellDelegate: pinned left and right overlays that
 * stay at the edges while the middle scrolls, row action buttons and their overflow, the selection
 * column and 全选 box, sorting that only asks the owner, screen-reader access, keyboard handling,
 * the empty state, filling the width, header state saved per key, and exact cell painting. Most
 * tests go through Fixture, which fills a model, sets it on a 640×420 table, applies the column
 * layout and shows it. To see what a user would see at a point, the helpers hit-test the table's
 * child widgets, because an overlay widget covers part of the table's own viewport.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStaticText>
#include <QTest>
#include <QVBoxLayout>

#include "client/ui/data_table.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"

using namespace xianyue::ui;

namespace {

// Columns "列0".."列{n-1}" with a "操作" column inserted at actionAt (-1: none).
QList<TableColumn> makeColumns(int count, int actionAt) {
    // The action column's header is padded with spaces, and headerSeenAt trims it. Example:
    // makeColumns(12, 5) gives c0..c4, then actions at index 5, then c5..c11, so model column 6
    // carries the header 列5.
    QList<TableColumn> columns;
    for (int i = 0; i < count; ++i)
        columns.append(
            {QStringLiteral("c%1").arg(i), QStringLiteral("列%1").arg(i), Qt::AlignLeft, 140});
    if (actionAt >= 0)
        columns.insert(actionAt,
                       {QStringLiteral("actions"), QStringLiteral(" 操作 "), Qt::AlignLeft, 160});
    return columns;
}

// Each row's id is its index and each cell reads "r{row}c{col}", so row 2, column 1 is "r2c1";
// columns must match the model's count, action column included.
QList<TableRow> makeRows(int rows, int columns) {
    QList<TableRow> result;
    for (int r = 0; r < rows; ++r) {
        TableRow row;
        row.id = QString::number(r);
        for (int c = 0; c < columns; ++c)
            row.cells.append({QStringLiteral("r%1c%2").arg(r).arg(c)});
        result.append(row);
    }
    return result;
}

// The column a user sees at x (viewport coordinates) in the first visible row: a pinned overlay
// if one covers that point, else the table's own column.
int columnSeenAt(DataTable& table, int x) {
    // y = 5 lies inside the first visible row. The point is mapped into table coordinates because
    // overlays are found with childAt on the table itself.
    const QPoint inTable = table.viewport()->mapTo(&table, QPoint(x, 5));
    QWidget* hit = table.childAt(inTable);
    for (QTableView* pinned : {table.leftPinnedView(), table.rightPinnedView()}) {
        // A hit on the overlay or on any widget inside it means the overlay covers the point, and
        // the column is read in the overlay's own viewport coordinates.
        if (hit && (hit == pinned || pinned->isAncestorOf(hit)))
            return pinned->columnAt(pinned->viewport()->mapFrom(&table, inTable).x());
    }
    // With no overlay there, the table's own column at x is used, which is -1 past the last
    // column.
    return table.columnAt(x);
}

// The header a user sees at x in the header row.
QString headerSeenAt(DataTable& table, int x) {
    // A negative y of half the header height lands in the middle of the header row, which sits
    // above the viewport.
    const QPoint inTable =
        table.viewport()->mapTo(&table, QPoint(x, -table.horizontalHeader()->height() / 2));
    QWidget* hit = table.childAt(inTable);
    QHeaderView* header = table.horizontalHeader();
    for (QTableView* pinned : {table.leftPinnedView(), table.rightPinnedView()}) {
        // Any widget inside an overlay at that point means the overlay's header is the one a user
        // sees.
        if (hit && pinned->isAncestorOf(hit))
            header = pinned->horizontalHeader();
    }
    const int logical = header->logicalIndexAt(header->viewport()->mapFrom(&table, inTable));
    // The logical index from whichever header was hit is looked up in the table's model, and the
    // text is trimmed so " 操作 " compares as "操作".
    return table.model()->headerData(logical, Qt::Horizontal).toString().trimmed();
}

// Drags the right edge of a column's header until the column is `width` wide, as a user would.
void dragColumnEdge(QHeaderView* header, int column, int width) {
    // The edge is the section's last pixel, where the resize handle sits. Example: a 140 px column
    // starting at 140 has its edge at 279, and reaching 260 px means moving to 279 + 260 - 140 =
    // 399.
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const QPoint from(edge, header->height() / 2);
    const QPoint to(edge + width - header->sectionSize(column), header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    // The move event is built by hand so that it carries the held left button, which the header
    // needs in order to treat it as a drag that resizes the section.
    QMouseEvent move(QEvent::MouseMove, to, header->viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
}

// The model is declared before the table, so the table is destroyed first and never outlives its
// model.
struct Fixture {
    TableRowsModel model;
    DataTable table;

    // Rows default to 30. Cells per row come from the model's column count, so the action column
    // gets a cell too.
    Fixture(int columns, int actionAt, int rows = 30) {
        model.setColumns(makeColumns(columns, actionAt));
        model.setRows(makeRows(rows, int(model.columns().size())));
        table.resize(640, 420);
        table.setModel(&model);
        // Gives each column its declared width (140 px, or 160 px for actions). With ten data
        // columns the content is 1560 px wide in a 640 px table, so it scrolls sideways.
        applyColumnLayout(table, model.columns());
        table.show();
        QCoreApplication::processEvents();  // the view lays out its rows lazily
    }

    // Sets a fraction of the scroll range, for example 0.5 of a maximum of 900 gives 450, then
    // processes events so the overlays are placed before the test looks.
    void scrollTo(double fraction) {
        QScrollBar* bar = table.horizontalScrollBar();
        bar->setValue(int(bar->maximum() * fraction));
        QCoreApplication::processEvents();
    }
};

}  // namespace

// Each slot checks one behaviour, and a _data partner feeds rows to the slot of the same name.
class DataTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pinnedColumnsStayAtEdges_data();
    void pinnedColumnsStayAtEdges();
    void pinnedRowsLineUpWhenScrolledDown();
    void pinsFollowModelResetThatAddsColumns_data();
    void pinsFollowModelResetThatAddsColumns();
    void rightPinExemptionAndDeclaredPins();
    void rowActionClicks_data();
    void rowActionClicks();
    void selectionColumn();
    void firstThreeActionsAreButtons_data();
    void firstThreeActionsAreButtons();
    void rowMenuWorksThroughItsAccessibleActions();
    void unselectableRowsStayOutOfSelectAll();
    void oneOpeningPerGesture();
    void screenReaderReadsRows();
    void screenReaderActsLikeTheMouse_data();
    void screenReaderActsLikeTheMouse();
    void tabLeavesTheTable();
    void sortAsksOwner();
    void sortFromTheKeyboard_data();
    void sortFromTheKeyboard();
    void emptyTextAndLoading();
    void columnsFillTheWidth_data();
    void columnsFillTheWidth();
    void headerStateKeptPerPage();
    void cellTextIsDrawnAsQtElidesIt_data();
    void cellTextIsDrawnAsQtElidesIt();
    void fewerRowsLeaveNoUnpaintedArea();
};

void DataTableTest::pinnedColumnsStayAtEdges_data() {
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<double>("scroll");
    QTest::newRow("start") << false << 0.0;
    QTest::newRow("middle") << false << 0.5;
    QTest::newRow("end") << false << 1.0;
    QTest::newRow("selectable, middle") << true << 0.5;
    QTest::newRow("selectable, end") << true << 1.0;
}

// Ten data columns plus 操作 at index 10 always scroll. At every scroll position the leftmost pixel
// must show column 0 and the rightmost must show the action column with its header.
void DataTableTest::pinnedColumnsStayAtEdges() {
    QFETCH(bool, selectable);
    QFETCH(double, scroll);
    Fixture f(10, 10);
    f.table.setSelectable(selectable);
    QVERIFY(f.table.horizontalScrollBar()->maximum() > 0);
    f.scrollTo(scroll);

    // Two pixels in from the right edge keeps the probe off the border but still inside the last
    // visible column.
    const int right = f.table.viewport()->width() - 2;
    QCOMPARE(columnSeenAt(f.table, 1), 0);
    QCOMPARE(headerSeenAt(f.table, 1), QStringLiteral("列0"));
    QCOMPARE(columnSeenAt(f.table, right), 10);
    QCOMPARE(headerSeenAt(f.table, right), QStringLiteral("操作"));
    // The selection column stays left of the pinned data column.
    QCOMPARE(f.table.verticalHeader()->isVisible(), selectable);
    if (selectable)
        QVERIFY(f.table.verticalHeader()->geometry().right() <
                f.table.viewport()->geometry().left());
    // Content scrolls between the pins.
    if (scroll > 0.3)
        QVERIFY(columnSeenAt(f.table, 200) > 1);
}

void DataTableTest::pinnedRowsLineUpWhenScrolledDown() {
    // 500 rows give a vertical range over 2000 px, so the 1234 px jumps below land on different
    // rows.
    Fixture f(10, 10, 500);
    QVERIFY(f.table.verticalScrollBar()->maximum() > 2000);
    // Scroll down first, while the overlays are still hidden, then sideways, then down again.
    f.table.verticalScrollBar()->setValue(f.table.verticalScrollBar()->maximum() / 2);
    f.scrollTo(0.5);
    QTableView* left = f.table.leftPinnedView();
    QTableView* right = f.table.rightPinnedView();
    QVERIFY(left->isVisible() && right->isVisible());
    // Two passes, the first right after the overlays appear and the second after a further 1234 px
    // jump, each requiring both overlays to show the same row at the same viewport y as the table.
    for (int step = 0; step < 2; ++step) {
        const int row = f.table.rowAt(5);
        QVERIFY(row > 0);
        for (QTableView* pinned : {left, right}) {
            QCOMPARE(pinned->rowAt(5), row);
            QCOMPARE(pinned->rowViewportPosition(row), f.table.rowViewportPosition(row));
        }
        f.table.verticalScrollBar()->setValue(f.table.verticalScrollBar()->value() + 1234);
    }
}

void DataTableTest::pinsFollowModelResetThatAddsColumns_data() {
    QTest::addColumn<int>("actionAt");
    QTest::addColumn<double>("scroll");
    QTest::newRow("action column last, start") << 12 << 0.0;
    QTest::newRow("action column last, end") << 12 << 1.0;
    QTest::newRow("action column in the middle, start") << 5 << 0.0;
    QTest::newRow("action column in the middle, end") << 5 << 1.0;
}

void DataTableTest::pinsFollowModelResetThatAddsColumns() {
    QFETCH(int, actionAt);
    QFETCH(double, scroll);
    // Three columns and no action column: nothing is pinned on the right and there is no
    // horizontal scroll.
    Fixture f(3, -1);
    QCOMPARE(f.table.rightPinnedColumns(), QList<int>());
    QCOMPARE(f.table.horizontalScrollBar()->maximum(), 0);

    // A new page with more columns arrives as one reset.
    f.model.setColumns(makeColumns(12, actionAt));
    f.model.setRows(makeRows(30, 13));
    applyColumnLayout(f.table, f.model.columns());
    QCoreApplication::processEvents();
    QCOMPARE(f.table.leftPinnedColumn(), 0);
    QCOMPARE(f.table.rightPinnedColumns(), QList<int>{actionAt});
    f.scrollTo(scroll);

    QCOMPARE(columnSeenAt(f.table, 1), 0);
    QCOMPARE(columnSeenAt(f.table, f.table.viewport()->width() - 2), actionAt);
    QCOMPARE(headerSeenAt(f.table, f.table.viewport()->width() - 2), QStringLiteral("操作"));

    // Back to fewer columns: the old pins are gone.
    f.model.setColumns(makeColumns(2, -1));
    f.model.setRows(makeRows(3, 2));
    QCOMPARE(f.table.rightPinnedColumns(), QList<int>());
    QVERIFY(!f.table.rightPinnedView()->isVisible());
}

void DataTableTest::rightPinExemptionAndDeclaredPins() {
    Fixture f(10, 6);
    // With automatic pinning of action columns off, column 6 scrolls with the rest, so at the
    // start the right edge shows some other column.
    f.table.setActionColumnsPinned(false);
    QCOMPARE(f.table.rightPinnedColumns(), QList<int>());
    f.scrollTo(0.0);
    QVERIFY(columnSeenAt(f.table, f.table.viewport()->width() - 2) != 6);

    // A table may still pin its own column to the right edge, named by its header.
    f.table.setDeclaredRightPins({QStringLiteral("列9")});
    QCOMPARE(f.table.rightPinnedColumns(), QList<int>{10});
    QCOMPARE(columnSeenAt(f.table, f.table.viewport()->width() - 2), 10);
    QCOMPARE(f.table.leftPinnedColumn(), 0);
}

void DataTableTest::rowActionClicks_data() {
    QTest::addColumn<double>("scroll");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("pinned overlay, delete") << 0.0 << 1 << QStringLiteral("delete") << true;
    QTest::newRow("pinned overlay, detail") << 0.0 << 0 << QStringLiteral("detail") << true;
    QTest::newRow("in place, delete") << 1.0 << 4 << QStringLiteral("delete") << true;
    QTest::newRow("disabled action") << 0.0 << 3 << QStringLiteral("delete") << false;
}

void DataTableTest::rowActionClicks() {
    QFETCH(double, scroll);
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(bool, emitted);
    // Eight data columns plus actions make nine, and the ten replacement rows carry nine cells
    // each, so per-row action settings can be applied.
    Fixture f(8, 8);
    QList<TableRow> rows = makeRows(10, 9);
    // Row 2 offers only detail, and row 3 shows delete but disabled, which the "disabled action"
    // data row expects to emit nothing.
    rows[2].offersAllActions = false;
    rows[2].actionKeys = {QStringLiteral("detail")};
    rows[3].disabledActions = {QStringLiteral("delete")};
    f.model.setRows(rows);
    f.table.setRowActions({{QStringLiteral("detail"), QStringLiteral("详情")},
                           {QStringLiteral("delete"), QStringLiteral("删除"), true}});
    f.scrollTo(scroll);
    QSignalSpy triggered(&f.table, &DataTable::rowActionTriggered);

    // rowActionRect is in table coordinates, and childAt finds whichever widget is drawn there,
    // overlay or table viewport, so the click goes where a user's would.
    const QRect button = f.table.rowActionRect(row, key);
    QVERIFY(!button.isEmpty());
    QWidget* target = f.table.childAt(button.center());
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&f.table, button.center()));
    if (emitted) {
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.first().at(0).toString(), key);
        QCOMPARE(triggered.first().at(1).toInt(), row);
    } else {
        QCOMPARE(triggered.count(), 0);
    }
    // A row that does not offer an action draws no button for it.
    QVERIFY(f.table.rowActionRect(2, QStringLiteral("delete")).isEmpty());
}

void DataTableTest::firstThreeActionsAreButtons_data() {
    QTest::addColumn<int>("actions");
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<QStringList>("buttons");
    const QStringList all{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                          QStringLiteral("d"), QStringLiteral("e")};
    // Up to three actions show as buttons; with more, the first three are followed by a "__more__"
    // entry that holds the rest.
    QTest::newRow("three fit a narrow column") << 3 << 132 << all.mid(0, 3);
    QTest::newRow("four: three and more")
        << 4 << 184 << (all.mid(0, 3) << QStringLiteral("__more__"));
    // A wide column does not pull a fourth action out of "更多".
    QTest::newRow("five in a wide column")
        << 5 << 400 << (all.mid(0, 3) << QStringLiteral("__more__"));
    QTest::newRow("two") << 2 << 184 << all.mid(0, 2);
}

void DataTableTest::firstThreeActionsAreButtons() {
    QFETCH(int, actions);
    QFETCH(int, columnWidth);
    QFETCH(QStringList, buttons);
    Fixture f(3, 3, 3);
    // With fill width off, the action column keeps the width given here instead of stretching to
    // the table.
    f.table.setFillWidth(false);
    f.table.setBaseColumnWidth(3, columnWidth);
    QList<RowAction> offered;
    const QStringList labels{QStringLiteral("详情"), QStringLiteral("编辑"),
                             QStringLiteral("新增收款"), QStringLiteral("删除"),
                             QStringLiteral("导出订单")};
    for (int i = 0; i < actions; ++i)
        offered.append({QString(QChar(u'a' + i)), labels.at(i)});
    f.table.setRowActions(offered);
    QCoreApplication::processEvents();
    QStringList shown;
    // Also probes d and e, so a fourth or fifth action drawn as its own button makes the test
    // fail. shown keeps each key once, in probing order, and must equal the expected list.
    for (const QString& key : buttons + QStringList{QStringLiteral("d"), QStringLiteral("e")}) {
        if (!f.table.rowActionRect(0, key).isEmpty() && !shown.contains(key))
            shown.append(key);
    }
    QCOMPARE(shown, buttons);
}

void DataTableTest::rowMenuWorksThroughItsAccessibleActions() {
    Fixture f(3, 3, 3);
    f.table.setRowActions({{QStringLiteral("detail"), QStringLiteral("详情")},
                           {QStringLiteral("edit"), QStringLiteral("编辑")},
                           {QStringLiteral("pay"), QStringLiteral("新增收款")},
                           {QStringLiteral("delete"), QStringLiteral("删除"), true}});
    QSignalSpy triggered(&f.table, &DataTable::rowActionTriggered);
    f.table.setFocus();
    // The current row is 1, and the keyboard-opened menu must act on that row rather than on the
    // event's position.
    f.table.setCurrentIndex(f.model.index(1, 0));
    // The menu key offers the row's actions; a screen reader presses one.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), QCursor::pos());
    QCoreApplication::sendEvent(&f.table, &menuKey);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = f.table.findChild<QMenu*>()) && menu->isVisible());
    QAccessibleInterface* menuAccess = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(menuAccess);
    QAccessibleInterface* remove = nullptr;
    for (int i = 0; i < menuAccess->childCount(); ++i) {
        if (menuAccess->child(i)->text(QAccessible::Name) == QStringLiteral("删除"))
            remove = menuAccess->child(i);
    }
    QVERIFY(remove && remove->actionInterface());
    // Pressing the item's accessible action must emit rowActionTriggered("delete", 1) just once,
    // as a mouse choice would, and the menu must close.
    remove->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(triggered.first(), (QList<QVariant>{QStringLiteral("delete"), 1}));
    QTRY_VERIFY(!menu || !menu->isVisible());
}

void DataTableTest::unselectableRowsStayOutOfSelectAll() {
    Fixture f(3, -1, 4);
    QList<TableRow> rows = makeRows(4, 3);
    // Row 1 cannot be chosen: 全选 skips it yet still shows fully checked, and setRowSelected on it
    // is ignored.
    rows[1].selectable = false;
    f.model.setRows(rows);
    f.table.setSelectable(true);
    auto* all = f.table.findChild<QCheckBox*>(QStringLiteral("selectAllCheck"));
    all->click();
    QCOMPARE(f.table.selectedRows(), (QList<int>{0, 2, 3}));
    QCOMPARE(all->checkState(), Qt::Checked);
    f.table.setRowSelected(1, true);
    QCOMPARE(f.table.selectedRows(), (QList<int>{0, 2, 3}));
    all->click();
    QVERIFY(f.table.selectedRows().isEmpty());
}

void DataTableTest::oneOpeningPerGesture() {
    Fixture f(3, -1, 4);
    QSignalSpy clicked(&f.table, &DataTable::rowClicked);
    QSignalSpy byKey(&f.table, &DataTable::rowActivatedByKey);
    const QRect cell = f.table.visualRect(f.model.index(2, 1));
    // A double click as the system delivers it: press, release, double-click press, release.
    QWidget* viewport = f.table.viewport();
    const QPoint at = cell.center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // The second press arrives as MouseButtonDblClick, as the platform sends it; the whole gesture
    // must give one rowClicked, not one per press.
    QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &second);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 2);
    f.table.setFocus();
    f.table.setCurrentIndex(f.model.index(3, 0));
    // Keypad Enter and Return each count once as a key activation of the current row 3.
    QTest::keyClick(&f.table, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&f.table, Qt::Key_Return);
    QCOMPARE(byKey.count(), 2);
    QCOMPARE(byKey.first().at(0).toInt(), 3);
}

namespace {

// A selectable table with a second line in the first column and a "操作" column.
struct AccessibleFixture : Fixture {
    // Row 0's first cell gets a second line, row 1's delete is disabled and row 2 cannot be
    // chosen. The four cells per row cover three data columns and 操作.
    AccessibleFixture() : Fixture(3, 3, 4) {
        QList<TableRow> rows = makeRows(4, 4);
        rows[0].cells[0].secondary = QStringLiteral("13800001111");
        rows[1].disabledActions = {QStringLiteral("delete")};
        rows[2].selectable = false;
        model.setRows(rows);
        table.setSelectable(true);
        table.setRowActions({{QStringLiteral("detail"), QStringLiteral("详情")},
                             {QStringLiteral("delete"), QStringLiteral("删除"), true}});
    }
    QAccessibleTableInterface* grid() {
        return QAccessible::queryAccessibleInterface(&table)->tableInterface();
    }
    // Columns of the accessible table: the selection column first, then the model's.
    QAccessibleInterface* cell(int row, int modelColumn) {
        // The accessible table puts the selection column at 0, so model column c is accessible
        // column c + 1.
        return grid()->cellAt(row, modelColumn + 1);
    }
    QAccessibleInterface* checkOf(int row) { return grid()->cellAt(row, 0); }
};

}  // namespace

// Every value a row shows is read: both lines of a cell, the row's check state, its actions.
void DataTableTest::screenReaderReadsRows() {
    AccessibleFixture f;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&f.table);
    QCOMPARE(face->role(), QAccessible::Table);
    QVERIFY(f.grid());
    QCOMPARE(f.grid()->rowCount(), 4);
    // Five accessible columns: the selection column, three data columns and 操作.
    QCOMPARE(f.grid()->columnCount(), 5);

    // A cell's name joins its two lines with a space; the action cell names every action joined
    // with "、" and marks disabled ones with "（不可用）".
    QCOMPARE(f.cell(0, 0)->text(QAccessible::Name), QStringLiteral("r0c0 13800001111"));
    QCOMPARE(f.cell(1, 0)->text(QAccessible::Name), QStringLiteral("r1c0"));
    QCOMPARE(f.cell(0, 3)->text(QAccessible::Name), QStringLiteral("详情、删除"));
    QCOMPARE(f.cell(1, 3)->text(QAccessible::Name), QStringLiteral("详情、删除（不可用）"));
    QCOMPARE(
        f.cell(0, 1)->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
        QStringLiteral("列1"));

    QAccessibleInterface* check = f.checkOf(1);
    QCOMPARE(check->role(), QAccessible::CheckBox);
    // A check's name is "选择" followed by the text of the row's first cell.
    QCOMPARE(check->text(QAccessible::Name), QStringLiteral("选择 r1c0"));
    QVERIFY(check->state().checkable);
    QVERIFY(!check->state().checked);
    f.table.setRowSelected(1, true);
    QVERIFY(f.checkOf(1)->state().checked);
    QVERIFY(f.cell(1, 0)->state().selected);
    // A row that cannot be chosen offers no check.
    QVERIFY(!f.checkOf(2)->state().checkable);
    QVERIFY(f.checkOf(2)->actionInterface()->actionNames().isEmpty());

    // The head of the selection column is the "全选" box itself, with its mixed state.
    QAccessibleInterface* all = face->child(0);
    // With only row 1 chosen out of the selectable rows 0, 1 and 3, the 全选 head reports the mixed
    // state.
    QCOMPARE(all->object(), f.table.selectAllBox());
    QCOMPARE(all->text(QAccessible::Name), QStringLiteral("全选"));
    QVERIFY(all->state().checkStateMixed);
    // The first five children form the header row, with 全选 in the selection column's place, and
    // each row of five follows: row 1, accessible column 1 is child 2 * 5 + 1 = 11.
    QCOMPARE(face->indexOfChild(f.cell(1, 0)), 2 * 5 + 1);
}

void DataTableTest::screenReaderActsLikeTheMouse_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::addColumn<QString>("triggeredKey");
    QTest::addColumn<int>("clickedRow");
    // "" means no triggered key and -1 no clicked row. Row 2 cannot be chosen, so 全选 gives {0, 1,
    // 3}. The row action is named by its label "删除", and row 1's disabled delete triggers nothing.
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    QTest::newRow("row check, toggle") << "check" << 1 << toggle << QList<int>{1} << "" << -1;
    QTest::newRow("row check, press") << "check" << 3 << press << QList<int>{3} << "" << -1;
    QTest::newRow("全选, toggle") << "all" << -1 << toggle << QList<int>{0, 1, 3} << "" << -1;
    QTest::newRow("全选, press") << "all" << -1 << press << QList<int>{0, 1, 3} << "" << -1;
    QTest::newRow("row action by label")
        << "actions" << 0 << "删除" << QList<int>{} << "delete" << -1;
    QTest::newRow("disabled row action") << "actions" << 1 << "删除" << QList<int>{} << "" << -1;
    QTest::newRow("cell press opens like a click")
        << "cell" << 2 << press << QList<int>{} << "" << 2;
}

// Each accessible action does exactly what the mouse does on the same spot.
void DataTableTest::screenReaderActsLikeTheMouse() {
    QFETCH(QString, target);
    QFETCH(int, row);
    QFETCH(QString, action);
    QFETCH(QList<int>, selectedAfter);
    QFETCH(QString, triggeredKey);
    QFETCH(int, clickedRow);
    AccessibleFixture f;
    QSignalSpy triggered(&f.table, &DataTable::rowActionTriggered);
    QSignalSpy clicked(&f.table, &DataTable::rowClicked);
    // Picks the target: a row's check cell, the 全选 box's own interface, the 操作 cell (model column
    // 3), or otherwise the first data cell.
    QAccessibleInterface* face = target == u"check" ? f.checkOf(row)
                                 : target == u"all"
                                     ? QAccessible::queryAccessibleInterface(f.table.selectAllBox())
                                 : target == u"actions" ? f.cell(row, 3)
                                                        : f.cell(row, 0);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(action);
    QCOMPARE(f.table.selectedRows(), selectedAfter);
    QCOMPARE(triggered.count(), triggeredKey.isEmpty() ? 0 : 1);
    if (!triggeredKey.isEmpty()) {
        QCOMPARE(triggered.first().at(0).toString(), triggeredKey);
        QCOMPARE(triggered.first().at(1).toInt(), row);
    }
    QCOMPARE(clicked.count(), clickedRow < 0 ? 0 : 1);
    if (clickedRow >= 0)
        QCOMPARE(clicked.first().at(0).toInt(), clickedRow);
    if (target == u"all") {
        // Once more clears, as a second click would.
        face->actionInterface()->doAction(action);
        QCOMPARE(f.table.selectedRows(), QList<int>());
    }
}

// Tab goes to the next control, not to the next cell; arrows still move the current cell.
void DataTableTest::tabLeavesTheTable() {
    // A button placed after the table gives Tab somewhere to go, and the window must be active for
    // focus to move.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    TableRowsModel model;
    model.setColumns(makeColumns(4, -1));
    model.setRows(makeRows(5, 4));
    auto* table = new DataTable(&window);
    table->setModel(&model);
    auto* after = new QPushButton(QStringLiteral("下一页"), &window);
    layout->addWidget(table);
    layout->addWidget(after);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    table->setFocus();
    table->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(table, Qt::Key_Right);
    QCOMPARE(table->currentIndex(), model.index(0, 1));
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex(), model.index(1, 1));
    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
}

void DataTableTest::selectionColumn() {
    Fixture f(4, -1, 5);
    f.table.setSelectable(true);
    QSignalSpy changed(&f.table, &DataTable::selectedRowsChanged);
    QHeaderView* checks = f.table.verticalHeader();
    // Clicks the middle of the selection column, 5 px into the row's section, in the vertical
    // header's viewport.
    const auto clickRow = [&](int row) {
        QTest::mouseClick(checks->viewport(), Qt::LeftButton, {},
                          QPoint(checks->width() / 2, checks->sectionViewportPosition(row) + 5));
    };
    clickRow(1);
    clickRow(3);
    QCOMPARE(f.table.selectedRows(), (QList<int>{1, 3}));
    // Clicking a chosen row again unchooses it, leaving {3}.
    clickRow(1);
    QCOMPARE(f.table.selectedRows(), QList<int>{3});

    auto* all = f.table.findChild<QCheckBox*>(QStringLiteral("selectAllCheck"));
    QVERIFY(all);
    // Some rows chosen shows 全选 partly checked; one click then chooses all five, and a second
    // clears them.
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    all->click();
    QCOMPARE(f.table.selectedRows(), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(all->checkState(), Qt::Checked);
    all->click();
    QCOMPARE(f.table.selectedRows(), QList<int>());

    // A new page drops the selection and says so.
    clickRow(2);
    changed.clear();
    // New rows reset the model, which must clear the selection, emit selectedRowsChanged at least
    // once and uncheck 全选.
    f.model.setRows(makeRows(5, 4));
    QCOMPARE(f.table.selectedRows(), QList<int>());
    QVERIFY(changed.count() >= 1);
    QCOMPARE(all->checkState(), Qt::Unchecked);
}

void DataTableTest::sortAsksOwner() {
    Fixture f(10, 10);
    f.table.setColumnSortable(0, true);
    f.table.setColumnSortable(2, true);
    QSignalSpy requested(&f.table, &DataTable::sortRequested);
    QHeaderView* header = f.table.horizontalHeader();
    // Clicks 10 px inside a column's header on the header view it is given, so the same helper
    // works on the left overlay's header.
    const auto clickHeader = [&](QHeaderView* h, int column) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
    };

    // Three clicks on a sortable column cycle ascending, descending, then none: the third request
    // carries column -1 and the table reports no sort column.
    clickHeader(header, 2);
    clickHeader(header, 2);
    clickHeader(header, 2);
    QCOMPARE(requested.count(), 3);
    QCOMPARE(requested.at(0), (QList<QVariant>{2, QVariant::fromValue(Qt::AscendingOrder)}));
    QCOMPARE(requested.at(1), (QList<QVariant>{2, QVariant::fromValue(Qt::DescendingOrder)}));
    QCOMPARE(requested.at(2).at(0).toInt(), -1);
    QCOMPARE(f.table.sortColumn(), -1);

    // A column that does not sort neither asks nor shows an indicator.
    clickHeader(header, 3);
    QCOMPARE(requested.count(), 3);
    QCOMPARE(header->sortIndicatorSection(), -1);

    // The pinned first column sorts from its own header too, and the table shows it.
    f.scrollTo(1.0);
    QVERIFY(f.table.leftPinnedView()->isVisible());
    // Scrolled to the end, column 0 shows in the left overlay, and a click on its header must
    // still request a sort and move the main header's indicator to 0.
    clickHeader(f.table.leftPinnedView()->horizontalHeader(), 0);
    QCOMPARE(requested.count(), 4);
    QCOMPARE(requested.last().at(0).toInt(), 0);
    QCOMPARE(header->sortIndicatorSection(), 0);
    // The table never sorts the model itself.
    QCOMPARE(f.model.rowAt(0).id, QStringLiteral("0"));
}

void DataTableTest::sortFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    // entry is the menu item chosen: 0 ascending, 1 descending, 2 clearing, which requests column
    // -1 with its order left unchecked.
    QTest::newRow("menu key, ascending")
        << int(Qt::Key_Menu) << int(Qt::NoModifier) << 0 << 2 << int(Qt::AscendingOrder);
    QTest::newRow("shift+F10, descending")
        << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 1 << 2 << int(Qt::DescendingOrder);
    QTest::newRow("clearing") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 2 << -1
                              << int(Qt::AscendingOrder);
}

void DataTableTest::sortFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, entry);
    QFETCH(int, column);
    QFETCH(int, order);
    Fixture f(10, 10);
    f.table.setColumnSortable(2, true);
    // The table starts sorted ascending on column 2, and the menu's choice must replace that.
    f.table.setSortIndicator(2, Qt::AscendingOrder);
    QSignalSpy requested(&f.table, &DataTable::sortRequested);
    f.table.setFocus();
    // A column that does not sort offers no menu.
    f.table.setCurrentIndex(f.model.index(1, 3));
    QTest::keyClick(&f.table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!f.table.findChild<QMenu*>());
    f.table.setCurrentIndex(f.model.index(1, 2));
    // The menu key or Shift+F10 on a cell of sortable column 2 opens its sort menu.
    QTest::keyClick(&f.table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = f.table.findChild<QMenu*>()) && menu->isVisible());
    // The entry is chosen the way a screen reader does.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(face && face->child(entry));
    QAccessibleInterface* item = face->child(entry);
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(requested.count(), 1);
    QCOMPARE(requested.first().at(0).toInt(), column);
    if (column >= 0)
        QCOMPARE(requested.first().at(1).value<Qt::SortOrder>(), Qt::SortOrder(order));
    QCOMPARE(f.table.sortColumn(), column);
}

void DataTableTest::emptyTextAndLoading() {
    // With no rows, the empty label shows the given text centred in the viewport; it hides while
    // loading and once rows arrive.
    Fixture f(3, -1, 0);
    f.table.setEmptyText(QStringLiteral("没有符合条件的记录"));
    auto* empty = f.table.findChild<QLabel*>(QStringLiteral("tableEmpty"));
    QVERIFY(empty);
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("没有符合条件的记录"));
    QVERIFY(f.table.viewport()->geometry().contains(empty->geometry().center()));
    f.table.setLoading(true);
    QVERIFY(!empty->isVisible());
    f.table.setLoading(false);
    f.model.setRows(makeRows(2, 3));
    QVERIFY(!empty->isVisible());
}

void DataTableTest::columnsFillTheWidth_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("selectable");
    QTest::newRow("no rows") << 0 << false;
    QTest::newRow("rows") << 5 << false;
    QTest::newRow("rows, selectable") << 5 << true;
}

void DataTableTest::columnsFillTheWidth() {
    QFETCH(int, rows);
    QFETCH(bool, selectable);
    // A model set without any width: every column shows, and together they fill the table.
    TableRowsModel model;
    // Four columns with 操作 last and no applyColumnLayout, so all widths come from the table
    // itself.
    model.setColumns(makeColumns(3, 3));
    model.setRows(makeRows(rows, 4));
    DataTable table;
    table.resize(700, 300);
    table.setSelectable(selectable);
    table.setModel(&model);
    table.show();
    QCoreApplication::processEvents();
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        // Each column is at least 48 px, and together they equal the viewport's width, so there is
        // neither a gap nor a horizontal scroll.
        QVERIFY2(table.columnWidth(c) >= 48, qPrintable(QString::number(c)));
        total += table.columnWidth(c);
    }
    QCOMPARE(total, table.viewport()->width());
    QCOMPARE(table.horizontalScrollBar()->maximum(), 0);
    // Pinned columns keep their width; the others took the spare room.
    QCOMPARE(table.columnWidth(0), table.baseColumnWidth(0));
    QCOMPARE(table.columnWidth(3), table.baseColumnWidth(3));
    QVERIFY(table.columnWidth(1) > table.baseColumnWidth(1));
}

void DataTableTest::headerStateKeptPerPage() {
    const QString key = QStringLiteral("orders-test");
    {
        // The first table is destroyed before the next is built, so its column width and sort,
        // stored under the key, must come back on a new table that only shares the key.
        Fixture first(6, 6);
        first.table.setStateKey(key);
        first.table.setColumnSortable(2, true);
        dragColumnEdge(first.table.horizontalHeader(), 1, 260);
        QTest::mouseClick(
            first.table.horizontalHeader()->viewport(), Qt::LeftButton, {},
            QPoint(first.table.horizontalHeader()->sectionViewportPosition(2) + 10, 10));
        QCOMPARE(first.table.sortColumn(), 2);
    }
    Fixture again(6, 6);
    again.table.setStateKey(key);
    QCOMPARE(again.table.columnWidth(1), 260);
    QCOMPARE(again.table.sortColumn(), 2);
    QCOMPARE(again.table.horizontalHeader()->sortIndicatorSection(), 2);

    // A different key starts from defaults: column 1 not at 260 and no sort.
    Fixture other(6, 6);
    other.table.setStateKey(QStringLiteral("another-page"));
    QVERIFY(other.table.columnWidth(1) != 260);
    QCOMPARE(other.table.sortColumn(), -1);
}

void DataTableTest::cellTextIsDrawnAsQtElidesIt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::newRow("fits") << QStringLiteral("第1行 ok") << int(Qt::AlignLeft);
    QTest::newRow("too long") << QStringLiteral("第12345行 字段10 很长的文本 Long text")
                              << int(Qt::AlignLeft);
    QTest::newRow("too long, right aligned")
        << QStringLiteral("￥1,234,567,890.00 元整 合计") << int(Qt::AlignRight);
    QTest::newRow("line break shows as a space")
        << QStringLiteral("上一行\n下一行 还有更多文字") << int(Qt::AlignLeft);
}

void DataTableTest::cellTextIsDrawnAsQtElidesIt() {
    // The delegate shapes a text once and cuts the elided form from that shape; the cell must
    // show exactly what drawing Qt's own elided text in the same place shows, also when drawn
    // again from its cache.
    QFETCH(QString, text);
    QFETCH(int, align);
    TableRowsModel model;
    // A single 120 px column painted by CellDelegate alone, with no view involved.
    model.setColumns({{QStringLiteral("c"), QStringLiteral("列"), Qt::Alignment(align), 120}});
    model.setRows({TableRow{QStringLiteral("1"), {TableCell{text, {}, {}}}}});
    TablePaintState state;
    CellDelegate delegate(&state);
    QFont font;
    font.setPixelSize(14);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, theme::rowHeight);
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    option.state = QStyle::State_Enabled;

    // The expected image is drawn by hand. It has the card ground, a 1 px line along the bottom,
    // and the text made one line and elided by Qt. The text is placed inside the cell padding and
    // centred vertically.
    QImage expected(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(theme::card));
    {
        QPainter p(&expected);
        p.fillRect(QRect(0, option.rect.bottom(), option.rect.width(), 1), QColor(0xeef1f5));
        const QRect content =
            option.rect.adjusted(CellDelegate::cellPadding, 0, -CellDelegate::cellPadding, 0);
        QString oneLine = text;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QStaticText shown(QFontMetrics(font).elidedText(oneLine, Qt::ElideRight, content.width()));
        shown.setTextFormat(Qt::PlainText);
        shown.prepare(QTransform(), font);
        // Right-aligned text ends at the content's last pixel: x = content.right() + 1 - text
        // width.
        const qreal x =
            align == Qt::AlignRight ? content.right() + 1 - shown.size().width() : content.left();
        p.setFont(font);
        p.setPen(QColor(theme::text));
        p.drawStaticText(QPointF(x, (content.height() - shown.size().height()) / 2), shown);
    }
    // Two passes: the second paint comes from the delegate's cache and must still match pixel for
    // pixel.
    for (int pass = 0; pass < 2; ++pass) {
        QImage drawn(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        // Starting transparent means the delegate must paint every pixel itself, ground included,
        // to equal the opaque expected image.
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        delegate.paint(&p, option, model.index(0, 0));
        p.end();
        QCOMPARE(drawn, expected);
    }
}

void DataTableTest::fewerRowsLeaveNoUnpaintedArea() {
    // A viewport full of rows paints opaquely (nothing beneath is drawn); once a page with few
    // rows replaces it, the space below them must show the table's ground again.
    Fixture f(3, -1, 60);
    // Painting the 60-row page first fills the viewport with opaque rows before the switch to two
    // rows.
    f.table.grab();
    f.model.setRows(makeRows(2, 3));
    const QImage shot = f.table.grab().toImage();
    // Two rows end at 2 × rowHeight, so 3 × rowHeight + 10 lies below them. That pixel must be
    // opaque and equal the viewport's Base colour.
    const QPoint below = f.table.viewport()->mapTo(&f.table, QPoint(20, 3 * theme::rowHeight + 10));
    const QColor seen = shot.pixelColor(below);
    QCOMPARE(seen.alpha(), 255);
    QCOMPARE(seen, f.table.viewport()->palette().color(QPalette::Base));
}

QTEST_MAIN(DataTableTest)
#include "tst_data_table.moc"
