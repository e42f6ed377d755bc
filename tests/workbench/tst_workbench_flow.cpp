// The workbench against real peers: the local service's statistics agree with the lists their
// cards open, to-dos are ticked one by one and system items refuse, and the flow export reads
// pages by its own count whatever `current_page` the service sends.
#include "client/core/api/api_client.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/workbench/finance_flow_export.h"
#include "client/workbench/workbench_loader.h"
#include "tests/core/api/scripted_http_server.h"
#include "tests/customers/customer_windows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::workbench;

namespace {

// Runs a GET with the given query through testing::finish and hands back the JSON value. On
// failure it only logs the path and message and returns a null QJsonValue. Indexing that null
// value yields undefined values, so the caller's later QCOMPARE or QVERIFY fails on the figures
// rather than the test crashing.
QJsonValue get(core::WindowContext& context, const QString& path, core::QueryItems query = {}) {
    core::RequestOptions options;
    options.query = std::move(query);
    const auto outcome = testing::finish(context.api().json(path, options));
    if (outcome.failed)
        qWarning() << path << outcome.message;
    return outcome.value.value_or(QJsonValue());
}

// Unlike get, this returns the whole outcome, so callers can check failed, status and the
// service's message for refused updates.
testing::TaskOutcome put(core::WindowContext& context, const QString& path,
                         const QJsonObject& body) {
    core::RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    options.body = core::jsonBody(body);
    return testing::finish(context.api().json(path, options));
}

// The confirmed income of the ledger list, read page by page as its page shows it.
qint64 confirmedIncomeFen(core::WindowContext& context, const QString& start, const QString& end,
                          const QString& storeName = {}) {
    // Sums in integer fen rather than summing doubles, so the total can be compared exactly with
    // fenOf of a statistics figure.
    qint64 fen = 0;
    // Pages are read from 1 upward, 100 rows each, until the first empty page. The 1000 cap only
    // bounds the loop if the service never returns an empty page.
    for (int page = 1; page < 1000; ++page) {
        core::QueryItems query{
            {u"status"_s, u"confirmed"_s}, {u"type"_s, u"income"_s}, {u"start_date"_s, start},
            {u"end_date"_s, end},          {u"page"_s, page},        {u"per_page"_s, 100}};
        // The ledger is filtered by store name, while the finance overview is filtered by
        // store_id. The per-store check pairs the two through the same entry of stores/current.
        if (!storeName.isEmpty())
            query.append({u"store_name"_s, storeName});
        const QJsonArray rows = get(context, u"financial-records"_s, query)[u"data"_s].toArray();
        // A failed request also ends here: get returns null, so the data array is empty and the
        // sum stops at what was read so far.
        if (rows.isEmpty())
            break;
        // Each amount in yuan is rounded to fen on its own, for example 12.5 becomes 1250.
        // Rounding avoids a result like 0.29 * 100 = 28.999… being truncated to 28.
        for (const QJsonValue& row : rows)
            fen += std::llround(row[u"amount"_s].toDouble() * 100);
    }
    return fen;
}

// Uses the same rounding as confirmedIncomeFen, so a statistics figure such as 1234.56 becomes
// 123456 and compares exactly with the ledger sum.
qint64 fenOf(const QJsonValue& value) {
    return std::llround(value.toDouble() * 100);
}

// Builds one scripted page inside a code-200 envelope. It holds `count` confirmed income rows with
// ids starting at r<from>, each of amount 10. "total" and "current_page" are written only when
// given, so the data rows can leave either key out entirely.
QByteArray recordsPage(int from, int count, std::optional<int> total,
                       std::optional<int> currentPage) {
    QJsonArray rows;
    for (int i = from; i < from + count; ++i)
        rows.append(QJsonObject{{u"id"_s, u"r%1"_s.arg(i)},
                                {u"type"_s, u"income"_s},
                                {u"amount"_s, 10},
                                {u"status"_s, u"confirmed"_s},
                                {u"record_date"_s, u"2026-12-01"_s}});
    QJsonObject data{{u"data"_s, rows}};
    if (total)
        data.insert(u"total"_s, *total);
    if (currentPage)
        data.insert(u"current_page"_s, *currentPage);
    return QJsonDocument(QJsonObject{{u"code"_s, 200}, {u"message"_s, u"ok"_s}, {u"data"_s, data}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace

// Each slot after initTestCase reuses the one running service. The staff, manager and finance
// checks log into their own CustomerWindows against that service, while the admin windows are
// shared.
class WorkbenchFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dashboardAgreesWithLinkedLists();
    void financeOverviewFollowsTheStore();
    void personalFiguresCoverTheCaller();
    void unknownStoreIsRefused();
    void todosAreTickedOneByOne();
    void loaderFetchesEachType_data();
    void loaderFetchesEachType();
    void exportCountsItsOwnPages_data();
    void exportCountsItsOwnPages();
    void exportRows();

private:
    // Started once in initTestCase and kept for the whole run; every other slot reads its apiBase
    // or depends on the admin login made against it.
    std::unique_ptr<testing::RunningService> m_service;
    std::unique_ptr<CustomerWindows> m_admin;
};

// The service must be started before the admin windows are built, because they take its apiBase. A
// failed start or login stops initTestCase, and with it the whole run.
void WorkbenchFlowTest::initTestCase() {
    m_service = std::make_unique<testing::RunningService>();
    QVERIFY(m_service->started());
    m_admin = std::make_unique<CustomerWindows>(m_service->apiBase());
    QVERIFY(m_admin->login(u"admin"_s));
}

// Uses a 60-day window ending today in Shanghai time. The same start and end are passed to the
// summary, the order list and the ledger sum, so all three count the same period.
void WorkbenchFlowTest::dashboardAgreesWithLinkedLists() {
    core::WindowContext& admin = m_admin->main();
    const QDate today = core::todayInShanghai();
    const QString start = today.addDays(-60).toString(Qt::ISODate);
    const QString end = today.toString(Qt::ISODate);
    const QJsonObject summary = get(admin, u"statistics/dashboard-summary"_s,
                                    {{u"start_date"_s, start},
                                     {u"end_date"_s, end},
                                     {u"ranking_period"_s, u"range"_s},
                                     {u"limit"_s, 20}})
                                    .toObject();
    const QJsonObject sales = summary[u"sales_summary"_s][u"summary"_s].toObject();
    // Requires at least one order in the window; otherwise the later equalities would also hold
    // for an empty database.
    QVERIFY(sales[u"total_order_count"_s].toInt() > 0);

    // The order card opens the order list with the workbench's period: the same count.
    const QJsonObject orders = get(admin, u"orders"_s,
                                   {{u"page"_s, 1},
                                    {u"per_page"_s, 1},
                                    {u"wb_start_date"_s, start},
                                    {u"wb_end_date"_s, end}})
                                   .toObject();
    // per_page 1 is enough here, because only the list's total count is compared. The wb_ dates
    // are the period parameters the order card passes.
    QCOMPARE(orders[u"total"_s].toInt(), sales[u"total_order_count"_s].toInt());
    // The income card opens the confirmed income of the ledger: the same sum.
    QCOMPARE(fenOf(sales[u"total_paid_amount"_s]), confirmedIncomeFen(admin, start, end));

    // At least three trend points, and the last one is the current month in yyyy-MM form.
    const QJsonArray trend = summary[u"sales_performance"_s][u"trend"_s].toArray();
    QVERIFY(trend.size() >= 3);
    QCOMPARE(trend.last()[u"period"_s].toString(), today.toString(u"yyyy-MM"_s));
    const QJsonArray ranking = summary[u"employee_ranking"_s].toArray();
    QVERIFY(!ranking.isEmpty());
    // The ranking must be sorted by total_amount from highest to lowest. Equal neighbours pass.
    for (qsizetype i = 1; i < ranking.size(); ++i)
        QVERIFY(ranking[i - 1][u"total_amount"_s].toDouble() >=
                ranking[i][u"total_amount"_s].toDouble());
    QVERIFY(summary[u"overview"_s][u"monthly_target"_s].toDouble() > 0);
}

// Covers a 90-day window. The unfiltered overview must match the whole ledger, and each store's
// overview must match the ledger filtered to that store's name.
void WorkbenchFlowTest::financeOverviewFollowsTheStore() {
    core::WindowContext& admin = m_admin->main();
    const QJsonArray stores = get(admin, u"stores/current"_s).toArray();
    QVERIFY(!stores.isEmpty());
    const QString start = core::todayInShanghai().addDays(-90).toString(Qt::ISODate);
    const QString end = core::todayInShanghai().toString(Qt::ISODate);
    const QJsonObject all = get(admin, u"statistics/finance/overview"_s,
                                {{u"start_date"_s, start}, {u"end_date"_s, end}})
                                .toObject();
    QCOMPARE(fenOf(all[u"confirmed_income"_s]), confirmedIncomeFen(admin, start, end));
    qint64 perStore = 0;
    for (const QJsonValue& store : stores) {
        const QJsonObject one = get(admin, u"statistics/finance/overview"_s,
                                    {{u"store_id"_s, store[u"store_id"_s].toString()},
                                     {u"start_date"_s, start},
                                     {u"end_date"_s, end}})
                                    .toObject();
        QCOMPARE(fenOf(one[u"confirmed_income"_s]),
                 confirmedIncomeFen(admin, start, end, store[u"store_name"_s].toString()));
        perStore += fenOf(one[u"confirmed_income"_s]);
    }
    // Only "at most" is checked: the per-store sums may fall short of the overall figure, for
    // example when income is not attached to any listed store.
    QVERIFY(perStore <= fenOf(all[u"confirmed_income"_s]));
    // Gross profit is income less settlement cost and coupons, as the ledger's own statistics.
    const QJsonObject statistics = get(admin, u"financial-records/statistics"_s,
                                       {{u"start_date"_s, start}, {u"end_date"_s, end}})
                                       .toObject();
    QCOMPARE(fenOf(all[u"gross_profit"_s]), fenOf(statistics[u"gross_profit"_s]));
    QCOMPARE(fenOf(all[u"combined_expense"_s]), fenOf(statistics[u"combined_expense"_s]));
}

// Logs a second client in as staff, so the personal figures belong to that user and not to the
// shared admin.
void WorkbenchFlowTest::personalFiguresCoverTheCaller() {
    CustomerWindows staffWindows(m_service->apiBase());
    QVERIFY(staffWindows.login(u"staff"_s));
    core::WindowContext& staff = staffWindows.main();
    const QJsonObject personal = get(staff, u"statistics/personal"_s).toObject();
    QCOMPARE(personal[u"monthly_target"_s].toDouble(), 150000.0);
    // The monthly figure may be below the weekly one only in the first six days of a month, when
    // the week can reach back into the previous month.
    QVERIFY(personal[u"monthly_revenue"_s].toDouble() >= personal[u"weekly_revenue"_s].toDouble() ||
            core::todayInShanghai().day() < 7);
    // The follow-up count is the caller's share of the customers waiting for a follow-up.
    const QJsonObject tasks = get(staff, u"statistics/personal-tasks"_s).toObject();
    QCOMPARE(tasks[u"follow_up_customers"_s].toInt(), personal[u"follow_up_customers"_s].toInt());
    // The admin's task figures are checked only for the presence of the key, not for a value.
    const QJsonObject adminTasks = get(m_admin->main(), u"statistics/personal-tasks"_s).toObject();
    const QJsonObject alerts = tasks[u"customer_alerts"_s].toObject();
    QVERIFY(alerts.contains(u"follow_ups"_s));
    QVERIFY(adminTasks.contains(u"follow_up_customers"_s));
}

// An unknown store_id must fail with 404 rather than return empty figures.
void WorkbenchFlowTest::unknownStoreIsRefused() {
    core::RequestOptions options;
    options.query = {{u"store_id"_s, u"no-such-store"_s}};
    const auto outcome =
        testing::finish(m_admin->main().api().json(u"statistics/dashboard-summary"_s, options));
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.status, 404);
}

// Needs at least one read-only system item and one own item that is not yet done. The test fails
// if the seeded to-dos lack either.
void WorkbenchFlowTest::todosAreTickedOneByOne() {
    core::WindowContext& admin = m_admin->main();
    const QList<TodoItem> todos = todoItems(get(admin, u"todos"_s));
    const auto system =
        std::find_if(todos.cbegin(), todos.cend(), [](const TodoItem& t) { return t.readonly; });
    QVERIFY2(system != todos.cend(), "the administrator has read-only system items");
    const auto own = std::find_if(todos.cbegin(), todos.cend(),
                                  [](const TodoItem& t) { return !t.readonly && !t.completed; });
    QVERIFY(own != todos.cend());

    // Ticking a system item must fail, with the service's own message passed through unchanged.
    const auto refused = put(admin, u"todos/"_s + system->id, {{u"completed"_s, true}});
    QVERIFY(refused.failed);
    QCOMPARE(refused.message, u"系统待办不支持手动完成"_s);

    QVERIFY(!put(admin, u"todos/"_s + own->id, {{u"completed"_s, true}}).failed);
    // Reads the list again to confirm the tick was stored, rather than trusting the PUT's answer.
    const QList<TodoItem> after = todoItems(get(admin, u"todos"_s));
    const auto ticked = std::find_if(after.cbegin(), after.cend(),
                                     [&](const TodoItem& t) { return t.id == own->id; });
    QVERIFY(ticked != after.cend() && ticked->completed);

    // Another user's item is not there for the caller.
    CustomerWindows staffWindows(m_service->apiBase());
    QVERIFY(staffWindows.login(u"staff"_s));
    // The same id sent by the staff user gets 404, so another user's item looks absent rather than
    // forbidden.
    const auto foreign = put(staffWindows.main(), u"todos/"_s + own->id, {{u"completed"_s, false}});
    QVERIFY(foreign.failed);
    QCOMPARE(foreign.status, 404);
    // Unticks the item again, so the shared service keeps it open after this test.
    QVERIFY(put(admin, u"todos/"_s + own->id, {{u"completed"_s, false}}).failed == false);
}

// One demo account for each workbench type. The type is carried as an int and cast back in the
// test.
void WorkbenchFlowTest::loaderFetchesEachType_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("type");
    QTest::newRow("employee") << u"staff"_s << int(WorkbenchType::Employee);
    QTest::newRow("store") << u"manager"_s << int(WorkbenchType::Store);
    QTest::newRow("finance") << u"finance"_s << int(WorkbenchType::Finance);
    QTest::newRow("admin") << u"admin"_s << int(WorkbenchType::Admin);
}

void WorkbenchFlowTest::loaderFetchesEachType() {
    QFETCH(QString, account);
    QFETCH(int, type);
    CustomerWindows windows(m_service->apiBase());
    QVERIFY(windows.login(account));
    WorkbenchRequest request;
    request.type = WorkbenchType(type);
    request.range = rangeFor(RangeKind::Month, core::todayInShanghai());
    // Loads the whole workbench as the view would. Every type must bring to-dos and reminders; the
    // switch then checks the figures each type draws.
    const auto outcome = testing::finish(loadWorkbench(windows.main().api(), request));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    const WorkbenchData& data = *outcome.value;
    QVERIFY(!data.todos.isEmpty());
    QVERIFY(!data.reminders.isEmpty());
    switch (request.type) {
        case WorkbenchType::Employee:
            QVERIFY(data.figures.personal.contains(u"monthly_revenue"_s));
            QVERIFY(data.figures.tasks.contains(u"customer_alerts"_s));
            break;
        case WorkbenchType::Finance:
            QVERIFY(data.figures.financeOverview.contains(u"gross_profit"_s));
            QVERIFY(!data.rows.isEmpty());
            break;
        case WorkbenchType::Store:
        case WorkbenchType::Admin:
            QVERIFY(data.figures.summary.contains(u"sales_summary"_s));
            QVERIFY(!data.rows.isEmpty());
            break;
    }
}

// The first three requests return 100, 100 and 50 rows; any further request gets an empty page.
// With a total of 250 and 100 rows per page, ceil(250 / 100) gives 3 requests. Without a total,
// the export reads on until the empty 4th page. A total of 100 stops after one request and 100
// rows.
void WorkbenchFlowTest::exportCountsItsOwnPages_data() {
    QTest::addColumn<int>("total");        // -1: the service sends none
    QTest::addColumn<int>("currentPage");  // -1: omitted; else repeated on every page
    QTest::addColumn<int>("expectedRows");
    QTest::addColumn<int>("expectedRequests");
    QTest::newRow("current_page omitted") << 250 << -1 << 250 << 3;
    QTest::newRow("current_page stuck at 1") << 250 << 1 << 250 << 3;
    QTest::newRow("current_page runs ahead") << 250 << 7 << 250 << 3;
    QTest::newRow("no total: up to the empty page") << -1 << -1 << 250 << 4;
    QTest::newRow("a total of exactly one page") << 100 << 1 << 100 << 1;
}

void WorkbenchFlowTest::exportCountsItsOwnPages() {
    QFETCH(int, total);
    QFETCH(int, currentPage);
    QFETCH(int, expectedRows);
    QFETCH(int, expectedRequests);
    testing::ScriptedHttpServer server;
    QVERIFY(server.start());
    // A value of -1 becomes nullopt, so recordsPage leaves the key out of every page.
    const std::optional<int> sentTotal = total >= 0 ? std::optional<int>(total) : std::nullopt;
    const std::optional<int> sentPage =
        currentPage >= 0 ? std::optional<int>(currentPage) : std::nullopt;
    server.enqueue(testing::ScriptedResponse::json(200, recordsPage(0, 100, sentTotal, sentPage)));
    server.enqueue(
        testing::ScriptedResponse::json(200, recordsPage(100, 100, sentTotal, sentPage)));
    server.enqueue(testing::ScriptedResponse::json(200, recordsPage(200, 50, sentTotal, sentPage)));
    // Every request after the three queued pages gets an empty page, which is what ends the
    // no-total case.
    server.setDefaultResponse(
        testing::ScriptedResponse::json(200, recordsPage(0, 0, sentTotal, sentPage)));
    core::WindowContext context(
        u"main"_s, core::ApiConfig::fromSettings(server.apiBase(), QString()), nullptr);
    WorkbenchRequest request;
    request.type = WorkbenchType::Finance;
    request.status = u"confirmed"_s;
    request.range = {QDate(2026, 12, 1), QDate(2026, 12, 16)};
    const auto outcome = testing::finish(fetchFinanceFlow(context.api(), request));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    QCOMPARE(outcome.value->size(), expectedRows);
    QCOMPARE(server.requests().size(), expectedRequests);
    // Request i must ask for page i + 1, whatever current_page says. With current_page stuck at 1,
    // the export still asks for pages 2 and 3. If it followed the service's count, it would repeat
    // page 2 or stop early.
    for (qsizetype i = 0; i < server.requests().size(); ++i) {
        const QUrlQuery query = server.requests().at(i).query();
        QCOMPARE(query.queryItemValue(u"page"_s), QString::number(i + 1));
        QCOMPARE(query.queryItemValue(u"per_page"_s), u"100"_s);
        QCOMPARE(query.queryItemValue(u"status"_s), u"confirmed"_s);
    }
}

// Builds the CSV rows for one expense record. The result is a header row plus one data row of 12
// columns, with the date cut to the day and type and status shown in Chinese.
void WorkbenchFlowTest::exportRows() {
    const QJsonObject record =
        QJsonDocument::fromJson(
            R"({"id": "r1", "type": "expense", "record_date": "2026-12-01 10:00:00", "amount": 12.5,
            "category_name": "=地接付款", "order_no": "XY1", "counterparty": "大理地接",
            "payment_method": "bank_transfer", "ticket_no": "HD1", "status": "voided", "remark": "备注"})")
            .object();
    const QList<modules::CsvRow> rows = financeFlowCsvRows({record});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().size(), 12);
    QCOMPARE(rows.at(1).at(1).toString(), u"2026-12-01"_s);
    QCOMPARE(rows.at(1).at(3).toString(), u"支出"_s);
    QCOMPARE(rows.at(1).at(7).toString(), u"大理地接"_s);
    QCOMPARE(rows.at(1).at(10).toString(), u"已作废"_s);
    // The shared builder guards the formula-like category.
    const QByteArray csv = modules::buildSharedCsv(rows).content;
    // Checks only that the quoted form appears somewhere in the built bytes, not which column it
    // sits in.
    QVERIFY(csv.contains("'=地接付款"));
    // The file name takes the given day in ISO form.
    QCOMPARE(financeFlowFileName(QDate(2026, 12, 16)), u"收支流水-2026-12-16.csv"_s);
}

QTEST_MAIN(WorkbenchFlowTest)
#include "tst_workbench_flow.moc"
