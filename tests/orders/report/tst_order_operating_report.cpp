// The order operating report: what each cell shows, the query its filters and the workbench
// link send, the CSV of the page on screen, and the page against the local service filtering
// and paging.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/core/api/api_client.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/orders/report/operating_report_rules.h"
#include "client/orders/report/order_operating_report_view.h"
#include "client/ui/data_table.h"
#include "client/ui/inputs.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/select_inputs.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::orders::report;

using RouteQuery = QMap<QString, QString>;

namespace {

// Finds a column by key in reportColumns(); an unknown key ends the run with qFatal instead of
// returning, so callers always get a real column.
const ReportColumn& column(const QString& key) {
    for (const ReportColumn& candidate : reportColumns()) {
        if (candidate.key == key)
            return candidate;
    }
    qFatal("no column %s", qPrintable(key));
}

// Turns query items into encoded text, so that a whole query can be compared as one string,
// including its key order and percent-encoding.
QString queryText(const core::QueryItems& items) {
    return core::encodeQuery(items);
}

// Triggers the press action through accessibility, as a user activating the button would; only
// push buttons are pressed here, so there is no toggle branch.
void press(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

}  // namespace

// Slots run in declaration order; the last one starts a local service and the full client, and the
// others use the rules alone or a single view.
class OperatingReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cells_data();
    void cells();
    void columnsAndPins();
    void queries_data();
    void queries();
    void workbenchLinks_data();
    void workbenchLinks();
    void exportHoldsThePageAsShown();
    void reportPageFiltersAndPages();
};

// Each row gives a report line, a column key and the exact text shown. Money columns fall back to
// ￥0.00 when the value is missing or not a number, and text columns fall back to a dash.
void OperatingReportTest::cells_data() {
    QTest::addColumn<QJsonObject>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::newRow("missing profit") << QJsonObject{} << u"profit"_s << u"￥0.00"_s;
    QTest::newRow("profit not a number")
        << QJsonObject{{u"profit"_s, u"abc"_s}} << u"profit"_s << u"￥0.00"_s;
    // Money is grouped by thousands with two decimals.
    QTest::newRow("grouped money")
        << QJsonObject{{u"income"_s, 1234567.5}} << u"income"_s << u"￥1,234,567.50"_s;
    // Money sent as text is parsed, and 88.005 rounds up to 88.01.
    QTest::newRow("money as text")
        << QJsonObject{{u"expense"_s, u"88.005"_s}} << u"expense"_s << u"￥88.01"_s;
    QTest::newRow("missing system") << QJsonObject{} << u"system"_s << u"-"_s;
    // A value of only blanks counts as missing.
    QTest::newRow("blank route") << QJsonObject{{u"route"_s, u"  "_s}} << u"route"_s << u"-"_s;
    // people_count is not a money column, so a number is shown plainly.
    QTest::newRow("count as number")
        << QJsonObject{{u"people_count"_s, 4}} << u"people_count"_s << u"4"_s;
}

void OperatingReportTest::cells() {
    QFETCH(QJsonObject, line);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QCOMPARE(cellText(line, column(key)), shown);
}

void OperatingReportTest::columnsAndPins() {
    const QList<ReportColumn>& columns = reportColumns();
    QCOMPARE(columns.first().label, u"日期"_s);
    QCOMPARE(columns.last().label, u"结算状态"_s);
    QCOMPARE(column(u"operator"_s).label, u"操作"_s);
    QVERIFY(column(u"profit"_s).money && column(u"profit"_s).alignRight);
    QVERIFY(column(u"people_count"_s).alignRight && !column(u"people_count"_s).money);

    // "操作" is data here: only the first column and "结算状态" are pinned.
    QTemporaryDir dir;
    // The view needs a window context with storage and an API config; this test only reads its
    // table layout after show().
    core::LocalStorage storage(dir.filePath(u"s.json"_s));
    core::WindowContext context(u"main"_s,
                                core::ApiConfig::fromSettings(u"http://127.0.0.1:9/api"_s, {}),
                                nullptr, &storage);
    OrderOperatingReportView view(context, nullptr, {});
    view.resize(1200, 900);
    view.show();
    ui::DataTable* table = view.table();
    QCOMPARE(table->leftPinnedColumn(), 0);
    // Only the last index, size - 1, is pinned on the right; the 操作 column sits before it and is
    // not pinned.
    QCOMPARE(table->rightPinnedColumns(), QList<int>{int(columns.size()) - 1});
}

// Columns are the filters, an optional store id and the exact encoded query for page 1 with 10 per
// page.
void OperatingReportTest::queries_data() {
    QTest::addColumn<ReportFilters>("filters");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("query");
    ReportFilters plain;
    // Unset statuses are sent as all, and include_unsettled defaults to true; dates, keyword and
    // supplier are left out when empty.
    QTest::newRow("defaults")
        << plain << QString()
        << u"receipt_status=all&expense_status=all&settlement_status=all&include_unsettled=true"
           u"&page=1&per_page=10"_s;
    ReportFilters typed;
    typed.startDate = u"2026-12-01"_s;
    typed.endDate = u"2026-12-31"_s;
    typed.keyword = u" XY001 "_s;
    typed.supplier = u"华东"_s;
    typed.settlementStatus = u"已最终结算"_s;
    typed.includeUnsettled = false;
    // The keyword is trimmed, and Chinese text is percent-encoded as UTF-8. include_unsettled
    // follows the filter, and store_id comes last, after the paging keys.
    QTest::newRow("typed, in the workbench context")
        << typed << u"store-1"_s
        << u"start_date=2026-12-01&end_date=2026-12-31&keyword=XY001&supplier=%E5%8D%8E%E4%B8%9C"
           u"&receipt_status=all&expense_status=all"
           u"&settlement_status=%E5%B7%B2%E6%9C%80%E7%BB%88%E7%BB%93%E7%AE%97"
           u"&include_unsettled=false&page=1&per_page=10&store_id=store-1"_s;
    ReportFilters halfRange;
    halfRange.startDate = u"2026-12-01"_s;
    // A start date without an end date drops both dates from the query.
    QTest::newRow("half a range is no range")
        << halfRange << QString()
        << u"receipt_status=all&expense_status=all&settlement_status=all&include_unsettled=true"
           u"&page=1&per_page=10"_s;
}

void OperatingReportTest::queries() {
    QFETCH(ReportFilters, filters);
    QFETCH(QString, store);
    QFETCH(QString, query);
    QCOMPARE(queryText(reportQuery(filters, 1, 10, store)), query);
}

// Each row is a route query and the context expected from it: whether it applies, the start date
// kept and the store id.
void OperatingReportTest::workbenchLinks_data() {
    QTest::addColumn<RouteQuery>("routeQuery");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("store");
    using Q = RouteQuery;
    QTest::newRow("whole link") << Q{{u"workbench_context"_s, u"operating-report"_s},
                                     {u"start_date"_s, u"2026-12-01"_s},
                                     {u"end_date"_s, u"2026-12-31"_s},
                                     {u"store_id"_s, u"s1"_s}}
                                << true << u"2026-12-01"_s << u"s1"_s;
    // With only a start date the range is cleared, yet the store id still applies.
    QTest::newRow("only a start clears the range but keeps the store")
        << Q{{u"workbench_context"_s, u"operating-report"_s},
             {u"start_date"_s, u"2026-12-01"_s},
             {u"store_id"_s, u"s1"_s}}
        << true << QString() << u"s1"_s;
    // Without workbench_context=operating-report, the other keys are ignored.
    QTest::newRow("without the context nothing applies") << Q{{u"start_date"_s, u"2026-12-01"_s},
                                                              {u"end_date"_s, u"2026-12-31"_s},
                                                              {u"store_id"_s, u"s1"_s}}
                                                         << false << QString() << QString();
}

void OperatingReportTest::workbenchLinks() {
    QFETCH(RouteQuery, routeQuery);
    QFETCH(bool, present);
    QFETCH(QString, start);
    QFETCH(QString, store);
    const WorkbenchContext context = workbenchContext(routeQuery);
    QCOMPARE(context.present, present);
    QCOMPARE(context.startDate, start);
    QCOMPARE(context.storeId, store);
}

// Two lines of one page. The first has a comma and quotes in its route, a formula in sales and a
// large income. The second has only a date and an income, so most of its cells are empty marks.
void OperatingReportTest::exportHoldsThePageAsShown() {
    const QList<QJsonObject> lines{QJsonObject{{u"date"_s, u"2026-12-16"_s},
                                               {u"route"_s, u"杭州,千岛湖 \"精品\" 3日"_s},
                                               {u"income"_s, 12345.6},
                                               {u"sales"_s, u"=HYPERLINK(\"x\")"_s},
                                               {u"settlement_status"_s, u"已最终结算"_s}},
                                   QJsonObject{{u"date"_s, u"2026-12-15"_s}, {u"income"_s, 99}}};
    const modules::CsvFile file = reportCsv(lines);
    // The file starts with the three-byte UTF-8 byte order mark, which is skipped before the text
    // is split.
    QVERIFY(file.content.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(file.content.mid(3));
    const QStringList rows = text.split(u'\n');
    QCOMPARE(rows.size(), 3);  // header and the two lines of the page, no trailing break
    QVERIFY(!text.contains(u'\r'));
    // Header labels follow the column order of reportColumns().
    QVERIFY(rows.at(0).startsWith(u"日期,线路,人数,销售,收入,优惠券,"_s));
    QVERIFY(rows.at(0).endsWith(u",操作,收款情况,支出情况,结算状态"_s));
    // The shared formula guard marks every cell that starts with "-", the empty mark included.
    QVERIFY2(rows.at(1).startsWith(u"2026-12-16,\"杭州,千岛湖 \"\"精品\"\" 3日\",'-,"
                                   u"\"'=HYPERLINK(\"\"x\"\")\",\"￥12,345.60\",￥0.00,"_s),
             qPrintable(rows.at(1)));
    QVERIFY(rows.at(1).endsWith(u",已最终结算"_s));
    // The missing route, people count and sales each become the guarded '-', while an income of 99
    // shows as ￥99.00.
    QVERIFY(rows.at(2).startsWith(u"2026-12-15,'-,'-,'-,￥99.00,"_s));
    // The file name puts the given date after a fixed title.
    QCOMPARE(reportFileName(u"2026-12-16"_s), u"订单经营分类统计-2026-12-16.csv"_s);
}

void OperatingReportTest::reportPageFiltersAndPages() {
    QTemporaryDir data;
    // The service keeps its data in a temporary folder and is started with port 0. Its apiBase()
    // goes into XIANYUE_API_BASE before the host is created, so the client built below talks to
    // it.
    service::LocalService service({.dataDir = data.path()});
    QVERIFY(service.start(0));
    qputenv("XIANYUE_API_BASE", service.apiBase().toUtf8());
    host::Host host(host::appConfig());
    app::installClient(host);
    installOperatingReport();
    host::HostWindow* mainWindow = host.createMainWindow();
    QVERIFY(mainWindow);
    auto* root = mainWindow->findChild<app::AppRoot*>();
    QVERIFY(root);
    // The router is ready once it has a route; this waits up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(root->router().hasRoute(), 10000);
    core::WindowContext& context = root->context();
    // Logs in through the session store and runs the task to its end with finish(); a failed login
    // stops the test with its message.
    const testing::TaskOutcome login =
        testing::finish(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));

    root->router().push(u"/finance/operating-report"_s);
    OrderOperatingReportView* view = nullptr;
    // The view is created by the route push, so it is looked up until it appears.
    QTRY_VERIFY_WITH_TIMEOUT((view = mainWindow->findChild<OrderOperatingReportView*>()), 10000);
    // The first load runs against the service; once lines arrive, total() holds the full record
    // count.
    QTRY_VERIFY_WITH_TIMEOUT(!view->lines().isEmpty(), 20000);
    const qint64 everything = view->total();
    // More than 10 records are needed for a second page to exist.
    QVERIFY(everything > 10);
    QCOMPARE(view->lines().size(), 10);
    QCOMPARE(view->summaryLabel()->text(),
             u"当前第 1 页显示 10 条，共 %1 条记录"_s.arg(everything));
    QCOMPARE(view->footerLabel()->text(), u"第 1 页，每页 10 条"_s);
    // A screenshot of the window is saved only when XIANYUE_SNAPSHOT_DIR is set.
    if (const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR"); !folder.isEmpty()) {
        mainWindow->resize(1368, 900);
        QTest::qWait(200);
        mainWindow->grab().save(folder + u"/operating-report.png"_s);
    }

    // The second page.
    QSignalSpy loaded(view, &OrderOperatingReportView::loaded);
    view->controller()->goToPage(2);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
    QCOMPARE(view->footerLabel()->text(), u"第 2 页，每页 10 条"_s);

    // Only settled orders (few on a demo agency, every one of them settled); "查询" returns to
    // page 1.
    view->settlementInput()->setValue(u"已最终结算"_s);
    // Setting the settlement filter alone does not load; the search button applies it.
    press(view->searchButton());
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
    // The search returns to page 1 even though page 2 was shown.
    QCOMPARE(view->controller()->page(), 1);
    QVERIFY(view->total() < everything);
    for (const QJsonObject& line : view->lines())
        QCOMPARE(line.value(u"settlement_status"_s).toString(), u"已最终结算"_s);

    // "重置" restores every filter and the whole list.
    press(view->resetButton());
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, 20000);
    // Reset brings the filters back to a default ReportFilters and the total back to the full
    // count.
    QCOMPARE(view->filters(), ReportFilters());
    QCOMPARE(view->total(), everything);

    // A workbench link narrows to one store; its lone start date clears the range.
    const QString storeId = view->lines().first().value(u"store_id"_s).toString();
    QVERIFY(!storeId.isEmpty());
    root->router().push(
        u"/finance/operating-report?workbench_context=operating-report"
        u"&start_date=2026-01-01&store_id="_s +
        storeId);
    // Pushing the link reloads the view: its lone start date is dropped by the workbench rules,
    // and the store id narrows the list.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 4, 20000);
    QCOMPARE(view->storeId(), storeId);
    QVERIFY(view->filters().startDate.isEmpty());
    QVERIFY(view->total() < everything);
    for (const QJsonObject& line : view->lines())
        QCOMPARE(line.value(u"store_id"_s).toString(), storeId);

    // Windows are destroyed and deferred deletions flushed before the host and the service go out
    // of scope.
    for (const QString& known : host.windows().labels())
        host.windows().destroy(known);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(OperatingReportTest)
#include "tst_order_operating_report.moc"
