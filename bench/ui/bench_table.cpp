// Measures the kit's table where list pages feel it: putting a large page on screen, and
// scrolling. Run offscreen:
//
//   QT_QPA_PLATFORM=offscreen bench_ui_table
//
// Target 1: a DataTable over 10,000 rows x 12 columns is populated and painted once in at most
// 0.30 times the time a QTableWidget with the same texts takes, measured in the same run, both
// under the application's style sheet and both painted with grab(). The page arrives as formatted
// texts (formatting is the same work for either table and happens before the clock starts);
// populating is each table's own share: our model's rows and cells, the widget's items. Each table
// exists, empty, with its columns, as on a page that is already open.
//
// Target 2: scrolling one page costs the same at 1,000, 10,000 and 100,000 rows (model reads and
// time per page do not grow with the row count).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextStream>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <time.h>
#endif

#include "client/ui/data_table.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"

using namespace xianyue::ui;

namespace {

constexpr int columnCount = 12;
// DataTable's populate + paint as a share of QTableWidget's, at most.
constexpr double maxShare = 0.30;
constexpr int repeats = 9;

QList<TableColumn> benchColumns() {
    QList<TableColumn> columns;
    for (int c = 0; c < columnCount - 1; ++c)
        columns.append({QStringLiteral("c%1").arg(c), QStringLiteral("字段%1").arg(c + 1),
                        c % 4 == 3 ? Qt::AlignRight : Qt::AlignLeft, 120});
    columns.append({QStringLiteral("actions"), QStringLiteral("操作"), Qt::AlignLeft, 140});
    return columns;
}

// The page as it arrives: one formatted text per cell (the action column has none).
using PageTexts = QList<QStringList>;

PageTexts benchPage(int count) {
    PageTexts page;
    page.reserve(count);
    for (int r = 0; r < count; ++r) {
        QStringList texts;
        texts.reserve(columnCount);
        for (int c = 0; c < columnCount - 1; ++c)
            texts.append(QStringLiteral("第%1行 字段%2 文本").arg(r).arg(c + 1));
        texts.append(QString());
        page.append(std::move(texts));
    }
    return page;
}

// Our model's share of populating: the rows and cells it serves from.
QList<TableRow> tableRows(const PageTexts& page) {
    QList<TableRow> rows;
    rows.reserve(page.size());
    for (qsizetype r = 0; r < page.size(); ++r) {
        TableRow row;
        row.id = QString::number(r);
        row.cells.reserve(page[r].size());
        for (const QString& text : page[r])
            row.cells.append(TableCell{text, {}, {}});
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

// Times the calling thread's CPU use where the platform offers it, so other processes on a
// shared machine do not blur the comparison; elsewhere wall time.
class CpuTimer {
public:
    CpuTimer() { restart(); }
    void restart() { m_start = now(); }
    double elapsedMs() const { return (now() - m_start) / 1e6; }

private:
    static qint64 now() {
#ifdef Q_OS_UNIX
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#else
        static QElapsedTimer wall;
        if (!wall.isValid())
            wall.start();
        return wall.nsecsElapsed();
#endif
    }
    qint64 m_start = 0;
};

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The realistic case: the page and its (empty) table exist; a page of 10,000 rows arrives and is
// shown. Widget construction is timed apart, the same way for both tables.
struct Timing {
    double construct = 0;  // creating the empty table, columns set
    double populate = 0;   // the rows arrive: the table's own copy of the page
    double paint = 0;      // the first frame after that
    double fill() const { return populate + paint; }
};

Timing timeDataTable(const PageTexts& page) {
    CpuTimer timer;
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
    timing.construct = timer.elapsedMs();

    timer.restart();
    model.setRows(tableRows(page));
    timing.populate = timer.elapsedMs();
    timer.restart();
    const QPixmap painted = table.grab();
    timing.paint = timer.elapsedMs();
    return timing;
}

Timing timeTableWidget(const PageTexts& page) {
    CpuTimer timer;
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
    timing.construct = timer.elapsedMs();

    timer.restart();
    table.setRowCount(int(page.size()));
    for (int r = 0; r < page.size(); ++r) {
        for (int c = 0; c < columnCount; ++c)
            table.setItem(r, c, new QTableWidgetItem(page[r][c]));
    }
    timing.populate = timer.elapsedMs();
    timer.restart();
    const QPixmap painted = table.grab();
    timing.paint = timer.elapsedMs();
    return timing;
}

struct ScrollCost {
    double microsecondsPerPage = 0;
    double readsPerPage = 0;
};

ScrollCost scrollCost(int rowCount) {
    CountingModel model;
    model.setColumns(benchColumns());
    model.setRows(tableRows(benchPage(rowCount)));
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
    CpuTimer timer;
    for (int i = 0; i < pages; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
        table.grab();
    }
    return {timer.elapsedMs() * 1e3 / pages, double(model.reads) / pages};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyAppStyle(app);
    QTextStream out(stdout);
    bool ok = true;

    const PageTexts page = benchPage(10000);
    // One warm-up of each so fonts, style and caches are loaded before the clock runs.
    timeDataTable(page);
    timeTableWidget(page);
    QList<Timing> ours, widget;
    for (int i = 0; i < repeats; ++i) {
        ours.append(timeDataTable(page));
        widget.append(timeTableWidget(page));
    }
    const auto medianOf = [](const QList<Timing>& timings, double (*part)(const Timing&)) {
        QList<double> values;
        for (const Timing& t : timings)
            values.append(part(t));
        return median(values);
    };
    const auto fill = [](const Timing& t) { return t.fill(); };
    const auto populate = [](const Timing& t) { return t.populate; };
    const auto paint = [](const Timing& t) { return t.paint; };
    const auto construct = [](const Timing& t) { return t.construct; };
    const double share = 100.0 * medianOf(ours, fill) / medianOf(widget, fill);
    const double shareWithConstruction = 100.0 *
                                         (medianOf(ours, fill) + medianOf(ours, construct)) /
                                         (medianOf(widget, fill) + medianOf(widget, construct));
    out << QStringLiteral("10000 rows x 12 columns arrive and are painted once (median of %1)\n")
               .arg(repeats);
    const auto line = [&](const QString& name, const QList<Timing>& timings) {
        out << QStringLiteral(
                   "  %1 %2 ms = populate %3 + paint %4   (creating the empty table: %5 ms)\n")
                   .arg(name, -13)
                   .arg(medianOf(timings, fill), 6, 'f', 2)
                   .arg(medianOf(timings, populate), 0, 'f', 2)
                   .arg(medianOf(timings, paint), 0, 'f', 2)
                   .arg(medianOf(timings, construct), 0, 'f', 2);
    };
    line(QStringLiteral("DataTable"), ours);
    line(QStringLiteral("QTableWidget"), widget);
    out << QStringLiteral("  ratio         %1x (target at most %2x); with table creation %3x\n")
               .arg(share / 100.0, 0, 'f', 3)
               .arg(maxShare, 0, 'f', 2)
               .arg(shareWithConstruction / 100.0, 0, 'f', 3);
    if (share / 100.0 > maxShare)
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
