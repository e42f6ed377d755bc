// Measures the kit's table where list pages feel it: putting a large page on screen, and
// scrolling. Run offscreen:
//
//   QT_QPA_PLATFORM=offscreen bench_ui_table
//
// Target 1: a DataTable over 10,000 rows x 12 columns is populated and painted once in under 5 %
// of the time a QTableWidget with the same texts takes, measured in the same run. The texts are
// formatted before the clock starts (a page arrives formatted); each table exists, empty, with
// its columns, as on a page that is already open.
// Target 2: scrolling one page costs the same at 1,000, 10,000 and 100,000 rows (model reads and
// time per page do not grow with the row count).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextStream>
#include <algorithm>

#include "client/ui/data_table.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"

using namespace xianyue::ui;

namespace {

constexpr int columnCount = 12;
constexpr int repeats = 3;

QList<TableColumn> benchColumns() {
    QList<TableColumn> columns;
    for (int c = 0; c < columnCount - 1; ++c)
        columns.append({QStringLiteral("c%1").arg(c), QStringLiteral("字段%1").arg(c + 1),
                        c % 4 == 3 ? Qt::AlignRight : Qt::AlignLeft, 120});
    columns.append({QStringLiteral("actions"), QStringLiteral("操作"), Qt::AlignLeft, 140});
    return columns;
}

// The page as it arrives: display texts formatted once, shared by both tables.
QList<TableRow> benchRows(int count) {
    QList<TableRow> rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        TableRow row;
        row.id = QString::number(r);
        row.cells.reserve(columnCount);
        for (int c = 0; c < columnCount - 1; ++c)
            row.cells.append({QStringLiteral("第%1行 字段%2 文本").arg(r).arg(c + 1)});
        row.cells.append(TableCell{});
        rows.append(std::move(row));
    }
    return rows;
}

// Counts model reads, to show that scrolling touches only what is on screen.
class CountingModel : public TableRowsModel {
public:
    mutable qint64 reads = 0;
    QVariant data(const QModelIndex& index, int role) const override {
        ++reads;
        return TableRowsModel::data(index, role);
    }
};

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The realistic case: the page and its (empty) table exist; a page of 10,000 rows arrives and is
// shown. Widget construction is timed apart, the same way for both tables.
struct Timing {
    double construct = 0;  // creating the empty table, columns set
    double fill = 0;       // the rows arrive and the first frame is painted
};

Timing timeDataTable(const QList<TableRow>& rows) {
    QElapsedTimer timer;
    timer.start();
    TableRowsModel model;
    model.setColumns(benchColumns());
    DataTable table;
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(1200, 800);
    table.setSelectable(true);
    table.setModel(&model);
    applyColumnLayout(table, model.columns());
    table.setRowActions({{QStringLiteral("detail"), QStringLiteral("详情")},
                         {QStringLiteral("delete"), QStringLiteral("删除"), true}});
    table.show();
    table.grab();
    Timing timing;
    timing.construct = timer.nsecsElapsed() / 1e6;

    timer.restart();
    model.setRows(rows);
    const QPixmap painted = table.grab();
    timing.fill = timer.nsecsElapsed() / 1e6;
    return timing;
}

Timing timeTableWidget(const QList<TableRow>& rows) {
    QElapsedTimer timer;
    timer.start();
    QTableWidget table;
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(1200, 800);
    table.setColumnCount(columnCount);
    QStringList headers;
    for (const TableColumn& column : benchColumns())
        headers.append(column.title);
    table.setHorizontalHeaderLabels(headers);
    table.show();
    table.grab();
    Timing timing;
    timing.construct = timer.nsecsElapsed() / 1e6;

    timer.restart();
    table.setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const TableRow& row = rows[r];
        for (int c = 0; c < columnCount; ++c)
            table.setItem(r, c, new QTableWidgetItem(row.cells[c].text));
    }
    const QPixmap painted = table.grab();
    timing.fill = timer.nsecsElapsed() / 1e6;
    return timing;
}

struct ScrollCost {
    double microsecondsPerPage = 0;
    double readsPerPage = 0;
};

ScrollCost scrollCost(int rowCount) {
    CountingModel model;
    model.setColumns(benchColumns());
    model.setRows(benchRows(rowCount));
    DataTable table;
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(1200, 800);
    table.setSelectable(true);
    table.setModel(&model);
    applyColumnLayout(table, model.columns());
    table.setRowActions({{QStringLiteral("detail"), QStringLiteral("详情")}});
    table.show();
    table.horizontalScrollBar()->setValue(200);  // pinned overlays on: the worst case
    QApplication::processEvents();
    table.grab();

    constexpr int pages = 20;
    QScrollBar* bar = table.verticalScrollBar();
    // Scroll through the middle of the list.
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    table.grab();
    model.reads = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pages; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
        table.grab();
    }
    return {timer.nsecsElapsed() / 1e3 / pages, double(model.reads) / pages};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyAppStyle(app);
    QTextStream out(stdout);
    bool ok = true;

    const QList<TableRow> rows = benchRows(10000);
    // One warm-up of each so fonts, style and caches are loaded before the clock runs.
    timeDataTable(rows);
    timeTableWidget(rows);
    QList<double> ourFill, ourConstruct, widgetFill, widgetConstruct;
    for (int i = 0; i < repeats; ++i) {
        const Timing ours = timeDataTable(rows);
        const Timing widget = timeTableWidget(rows);
        ourFill.append(ours.fill);
        ourConstruct.append(ours.construct);
        widgetFill.append(widget.fill);
        widgetConstruct.append(widget.construct);
    }
    const double share = 100.0 * median(ourFill) / median(widgetFill);
    const double shareWithConstruction = 100.0 * (median(ourFill) + median(ourConstruct)) /
                                         (median(widgetFill) + median(widgetConstruct));
    out << QStringLiteral("10000 rows x 12 columns arrive and are painted once (median of %1)\n")
               .arg(repeats);
    out << QStringLiteral("  DataTable     %1 ms   (creating the empty table: %2 ms)\n")
               .arg(median(ourFill), 0, 'f', 2)
               .arg(median(ourConstruct), 0, 'f', 2);
    out << QStringLiteral("  QTableWidget  %1 ms   (creating the empty table: %2 ms)\n")
               .arg(median(widgetFill), 0, 'f', 2)
               .arg(median(widgetConstruct), 0, 'f', 2);
    out << QStringLiteral("  share         %1 % (target < 5 %); with table creation %2 %\n")
               .arg(share, 0, 'f', 2)
               .arg(shareWithConstruction, 0, 'f', 2);
    if (share >= 5.0)
        ok = false;

    out << QStringLiteral("scrolling one page (mean of 20 pages)\n");
    QList<ScrollCost> costs;
    for (int count : {1000, 10000, 100000}) {
        const ScrollCost cost = scrollCost(count);
        costs.append(cost);
        out << QStringLiteral("  %1 rows: %2 us, %3 model reads per page\n")
                   .arg(count, 6)
                   .arg(cost.microsecondsPerPage, 0, 'f', 0)
                   .arg(cost.readsPerPage, 0, 'f', 0);
    }
    // The same work per page whatever the row count: reads within 10 %, time within 2x (time
    // is noisy on a shared machine; reads are exact).
    const double readSpread = costs.last().readsPerPage / std::max(1.0, costs.first().readsPerPage);
    const double timeSpread =
        costs.last().microsecondsPerPage / std::max(1.0, costs.first().microsecondsPerPage);
    out << QStringLiteral("  100000 vs 1000 rows: reads x%1, time x%2\n")
               .arg(readSpread, 0, 'f', 2)
               .arg(timeSpread, 0, 'f', 2);
    if (readSpread > 1.1 || timeSpread > 2.0)
        ok = false;

    out << (ok ? "targets met\n" : "TARGET MISSED\n");
    out.flush();
    return ok ? 0 : 1;
}
