// The finance centre's normalisations, status collapses, page queries and card figures.

#include "client/core/common/dates.h"
#include "client/finance/finance_query.h"
#include "client/finance/finance_rows.h"
#include "client/finance/finance_voucher.h"
#include "client/finance/order_correction.h"
#include "client/finance/payroll.h"
#include "client/finance/voucher_upload.h"
#include "tests/core/session/task_outcome.h"

#include <QElapsedTimer>

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::finance;

namespace {

// Input that does not parse as JSON gives an empty object, because object() of a null document is
// empty.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A scan that answers from a script, one status per poll, repeating the last.
struct ScriptedScan {
    // Statuses returned in order, one for each poll.
    QStringList answers;
    // Number of polls made so far; the scan tests compare it with the expected count to show where
    // the wait stopped.
    int polls = 0;
};

// Returns answers[min(polls, size−1)] and then counts the poll, so the last answer repeats once
// the script runs out. For example, with {pending, INFECTED} the polls return pending, INFECTED,
// INFECTED.
QCoro::Task<QString> nextStatus(ScriptedScan* scan) {
    const QString answer =
        scan->answers.at(std::min<qsizetype>(scan->polls, scan->answers.size() - 1));
    ++scan->polls;
    co_return answer;
}

// Joins key=value pairs with '&' in query order and without URL encoding, so the expected strings
// can show raw characters and must match the parameter order.
QString queryText(const QueryList& query) {
    QStringList parts;
    for (const auto& [key, value] : query)
        parts.append(key + u'=' + value);
    return parts.join(u'&');
}

}  // namespace

// Pure functions of the finance centre, run without a service. Fixed days are passed in wherever
// today matters, so the results do not depend on the clock.
class FinanceRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the raw record status, the collapsed status and its tone. Case is folded, and
    // an unknown status such as archived falls back to pending with the warn tone.
    void recordStatusCollapses_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("tone");
        QTest::newRow("pending") << u"pending"_s << u"pending"_s << u"warn"_s;
        QTest::newRow("upper case confirmed") << u"CONFIRMED"_s << u"confirmed"_s << u"success"_s;
        QTest::newRow("rejected") << u"rejected"_s << u"rejected"_s << u"danger"_s;
        QTest::newRow("voided") << u"voided"_s << u"voided"_s << u"danger"_s;
        QTest::newRow("unknown") << u"archived"_s << u"pending"_s << u"warn"_s;
    }
    void recordStatusCollapses() {
        QFETCH(QString, status);
        const FinanceRow row = financeRecordRow({{u"status"_s, status}});
        QFETCH(QString, expected);
        QFETCH(QString, tone);
        QCOMPARE(row.status, expected);
        QCOMPARE(row.tone, tone);
    }

    // A record_date with a time and offset shrinks to its day. An amount given as the string
    // "12.5" becomes 12.5. The subtitle joins order number, customer and product with " · ". The
    // title is taken from product_name. The row type for a refund record is expected to be income.
    void recordFields() {
        const FinanceRow row = financeRecordRow(parse(R"({
            "id": "r1", "order_id": "o1", "order_no": "XY1", "customer_name": "王芳",
            "product_name": "云南6日游", "record_date": "2026-03-04T10:00:00+08:00",
            "amount": "12.5", "type": "refund", "operator_name": "张三",
            "payment_method": "bank_transfer", "remark": "备注"})"));
        QCOMPARE(row.id, u"r1"_s);
        QCOMPARE(row.businessID, u"o1"_s);
        QCOMPARE(row.date, u"2026-03-04"_s);
        QCOMPARE(row.title, u"云南6日游"_s);
        QCOMPARE(row.subtitle, u"XY1 · 王芳 · 云南6日游"_s);
        QCOMPARE(row.amount, 12.5);
        QCOMPARE(row.type, u"income"_s);
        QCOMPARE(row.owner, u"张三"_s);
        QCOMPARE(row.remark, u"备注"_s);
    }

    // Title order: description first, then order number, then a generic registration title chosen
    // by type. A missing type gets the income title, and expense gets the expense title.
    void recordTitleFallsBack_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::newRow("description") << uR"({"description":"摘要","order_no":"X"})"_s << u"摘要"_s;
        QTest::newRow("order number") << uR"({"order_no":"X9"})"_s << u"X9"_s;
        QTest::newRow("income") << uR"({"amount":"abc"})"_s << u"收入登记"_s;
        QTest::newRow("expense") << uR"({"type":"expense"})"_s << u"支出登记"_s;
    }
    void recordTitleFallsBack() {
        QFETCH(QString, json);
        QFETCH(QString, title);
        const FinanceRow row = financeRecordRow(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(row.title, title);
        // An amount that is not a number, such as "abc", must still give a finite amount.
        QVERIFY(qIsFinite(row.amount));
    }

    // Against a fixed today, an open plan due the day before becomes overdue, and one due today
    // stays pending. A confirmed plan keeps its status whatever the date. A rejected plan is shown
    // as pending.
    void planOverdue_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("yesterday, open") << u"pending"_s << u"2026-05-09"_s << u"overdue"_s;
        QTest::newRow("today, open") << u"pending"_s << u"2026-05-10"_s << u"pending"_s;
        QTest::newRow("yesterday, confirmed")
            << u"confirmed"_s << u"2026-05-09"_s << u"confirmed"_s;
        QTest::newRow("rejected, tomorrow") << u"rejected"_s << u"2026-05-11"_s << u"pending"_s;
    }
    void planOverdue() {
        QFETCH(QString, status);
        QFETCH(QString, date);
        QFETCH(QString, expected);
        // The plan's title is its order number followed by a fixed suffix, and record_date becomes
        // the due date.
        const FinanceRow row = receivablePlanRow(
            {{u"status"_s, status}, {u"record_date"_s, date}, {u"order_no"_s, u"XY7"_s}},
            QDate(2026, 5, 10));
        QCOMPARE(row.status, expected);
        QCOMPARE(row.dueDate, date);
        QCOMPARE(row.title, u"XY7回款计划"_s);
    }

    // Each row gives raw bill JSON and the expected amount, status, title and category. In the
    // first case outstanding is 0, confirmed is 500 and planned is 800, and the amount is 500. A
    // bill with only a planned amount, even as a string, uses that amount. Raw confirmed shows as
    // pending and pending_review as review. An unknown source_type gets the manual-entry title,
    // and an unknown cost_category gets the other-expense category.
    void payableBill_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        QTest::newRow("outstanding zero, confirmed 500")
            << uR"({"outstanding_amount":0,"confirmed_amount":500,"planned_amount":800,
                   "status":"confirmed","source_type":"departure_ground"})"_s
            << 500.0 << u"pending"_s << u"地接应付"_s << u"团费结算"_s;
        QTest::newRow("only planned, review")
            << uR"({"planned_amount":"320.5","status":"pending_review",
                   "source_type":"departure_vehicle"})"_s
            << 320.5 << u"review"_s << u"车辆应付"_s << u"车辆费用"_s;
        QTest::newRow("paid, hotel category")
            << uR"({"outstanding_amount":90,"status":"paid","cost_category":"hotel",
                   "source_type":"x"})"_s
            << 90.0 << u"paid"_s << u"手工录入"_s << u"住宿费用"_s;
        QTest::newRow("unknown category")
            << uR"({"cost_category":"snacks","source_type":"goods_purchase"})"_s << 0.0
            << u"pending"_s << u"商品采购入库"_s << u"其他额外支出"_s;
    }
    void payableBill() {
        QFETCH(QString, json);
        QFETCH(double, amount);
        QFETCH(QString, status);
        QFETCH(QString, title);
        QFETCH(QString, category);
        const FinanceRow row = payableBillRow(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(row.amount, amount);
        QCOMPARE(row.status, status);
        QCOMPARE(row.title, title);
        QCOMPARE(row.category, category);
    }

    // Voided and rejected both collapse to exception, and approved is shown as pending; issued is
    // kept.
    void invoiceStatus_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("status");
        QTest::newRow("issued") << u"issued"_s << u"issued"_s;
        QTest::newRow("voided") << u"voided"_s << u"exception"_s;
        QTest::newRow("rejected") << u"rejected"_s << u"exception"_s;
        QTest::newRow("approved shows as pending") << u"approved"_s << u"pending"_s;
    }
    void invoiceStatus() {
        QFETCH(QString, raw);
        QFETCH(QString, status);
        // The title is always the fixed invoice-application text, and header_name becomes the
        // customer name.
        const FinanceRow row = invoiceRow({{u"status"_s, raw}, {u"header_name"_s, u"甲公司"_s}});
        QCOMPARE(row.status, status);
        // The service's own status stays on the row: approval acts on it.
        QCOMPARE(row.rawStatus, raw);
        QCOMPARE(row.customerName, u"甲公司"_s);
        QCOMPARE(row.title, u"开票申请"_s);
    }

    // Each record status maps to a reconciliation status and a business label: pending becomes
    // pending_finance and confirmed becomes matched.
    void reconciliation_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reconciliation");
        QTest::addColumn<QString>("business");
        QTest::newRow("pending") << u"pending"_s << u"pending_finance"_s << u"待财务确认"_s;
        QTest::newRow("confirmed") << u"confirmed"_s << u"matched"_s << u"已确认"_s;
        QTest::newRow("rejected") << u"rejected"_s << u"rejected"_s << u"已驳回"_s;
        QTest::newRow("voided") << u"voided"_s << u"voided"_s << u"已作废"_s;
    }
    void reconciliation() {
        QFETCH(QString, status);
        QFETCH(QString, reconciliation);
        QFETCH(QString, business);
        // The record's amount fills both the business and the finance amount, so the difference is
        // 0.
        const FinanceRow row =
            reconciliationRow(financeRecordRow({{u"status"_s, status}, {u"amount"_s, 88}}));
        QCOMPARE(row.reconciliationStatus, reconciliation);
        QCOMPARE(row.businessStatus, business);
        QCOMPARE(row.businessAmount, 88.0);
        QCOMPARE(row.financeAmount, 88.0);
        QCOMPARE(row.diffAmount, 0.0);
        // A paid payable bill reconciles as matched and carries the paid business label.
        const FinanceRow bill = reconciliationRow(payableBillRow({{u"status"_s, u"paid"_s}}));
        QCOMPARE(bill.reconciliationStatus, u"matched"_s);
        QCOMPARE(bill.businessStatus, u"已付款"_s);
    }

    // An unknown status label echoes the raw text, and an empty status shows "-". An unknown
    // record type or reconciliation status also gives "-". Mismatch uses the danger tone and
    // voided uses info.
    void labels() {
        QCOMPARE(statusLabel(u"pending_finance"_s), u"待财务处理"_s);
        QCOMPARE(statusLabel(u"weird"_s), u"weird"_s);
        QCOMPARE(statusLabel(QString()), u"-"_s);
        QCOMPARE(recordTypeLabel(u"other"_s), u"-"_s);
        QCOMPARE(reconciliationLabel(u"weird"_s), u"-"_s);
        QCOMPARE(reconciliationTone(u"mismatch"_s), u"danger"_s);
        QCOMPARE(reconciliationTone(u"voided"_s), u"info"_s);
    }

    // Tab 0 holds receipts, tab 1 refunds and tab 2 payables. Receipts and refunds add order_only,
    // the income or expense type, and customer_name. Their pending_finance, matched and voided
    // filters become status=pending, confirmed and voided. Their action_required and mismatch
    // filters go out as reconciliation_status. Payables send matched as paid, pending_finance as
    // action_required and rejected as it is. An "all" filter sends no status on any tab.
    void reconciliationQuery_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        // Every expected query starts with the page and page size taken from the filters, followed
        // by both display flags.
        const QString common = u"page=2&per_page=20&display_dates=true&display_search=true"_s;
        const QString orderPart = u"&order_only=true&type="_s;
        QTest::newRow("receipts, pending finance")
            << 0 << u"pending_finance"_s
            << common + orderPart + u"income&customer_name=王&status=pending"_s;
        QTest::newRow("refunds, matched")
            << 1 << u"matched"_s
            << common + orderPart + u"expense&customer_name=王&status=confirmed"_s;
        QTest::newRow("receipts, action required")
            << 0 << u"action_required"_s
            << common + orderPart +
                   u"income&customer_name=王&reconciliation_status=action_required"_s;
        QTest::newRow("receipts, mismatch")
            << 0 << u"mismatch"_s
            << common + orderPart + u"income&customer_name=王&reconciliation_status=mismatch"_s;
        QTest::newRow("refunds, voided")
            << 1 << u"voided"_s << common + orderPart + u"expense&customer_name=王&status=voided"_s;
        QTest::newRow("receipts, all")
            << 0 << u"all"_s << common + orderPart + u"income&customer_name=王"_s;
        QTest::newRow("payables, matched") << 2 << u"matched"_s << common + u"&status=paid"_s;
        QTest::newRow("payables, pending finance")
            << 2 << u"pending_finance"_s << common + u"&status=action_required"_s;
        QTest::newRow("payables, rejected") << 2 << u"rejected"_s << common + u"&status=rejected"_s;
        QTest::newRow("payables, all") << 2 << u"all"_s << common;
    }
    void reconciliationQuery() {
        QFETCH(int, tab);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        FinanceFilters filters;
        filters.page = 2;
        filters.perPage = 20;
        filters.tab = ReconciliationTab(tab);
        filters.status = status;
        filters.customerName = u"王"_s;
        if (filters.tab == ReconciliationTab::Payables)
            filters.customerName.clear();  // hidden on that tab
        QCOMPARE(queryText(pageQuery(FinancePage::Reconciliation, filters)), expected);
    }

    // On the records page the keyword is trimmed and the "all" status and store are left out. The
    // defaults are page 1 and 10 per page. Type refund is not sent, while type expense is sent
    // after the status. The payment-plan query sends its status even when it is "all", as
    // plan_status, and leaves out employee_name. The invoice query passes exception through.
    void otherPageQueries() {
        FinanceFilters filters;
        filters.keyword = u"  云南 "_s;
        filters.status = u"all"_s;
        filters.storeName = u"all"_s;
        filters.employeeName = u"李"_s;
        filters.recordType = u"refund"_s;
        QCOMPARE(queryText(pageQuery(FinancePage::Records, filters)),
                 u"page=1&per_page=10&keyword=云南&employee_name=李"_s);
        filters.recordType = u"expense"_s;
        filters.status = u"pending"_s;
        QVERIFY(queryText(pageQuery(FinancePage::Records, filters))
                    .endsWith(u"status=pending&type=expense"_s));
        filters.status = u"all"_s;
        QCOMPARE(queryText(pageQuery(FinancePage::PaymentPlans, filters)),
                 u"page=1&per_page=10&display_dates=true&display_search=true&keyword=云南"
                 "&plan_status=all"_s);
        filters.status = u"exception"_s;
        QVERIFY(
            queryText(pageQuery(FinancePage::Invoices, filters)).endsWith(u"status=exception"_s));
    }

    // Below 10,000 the card shows the amount with thousands separators and two decimals. From
    // 10,000 up it shows the amount in units of ten thousand, rounded to two decimals with
    // trailing zeros dropped: 123456 becomes 12.3456, which shows as 12.35, and 15000 becomes 1.5.
    void cardMoneyForms_data() {
        QTest::addColumn<double>("yuan");
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << 1234.5 << u"￥1,234.50"_s;
        QTest::newRow("just below") << 9999.99 << u"￥9,999.99"_s;
        QTest::newRow("ten thousand") << 10000.0 << u"￥1万"_s;
        QTest::newRow("two decimals") << 123456.0 << u"￥12.35万"_s;
        QTest::newRow("one decimal") << 15000.0 << u"￥1.5万"_s;
    }
    void cardMoneyForms() {
        QFETCH(double, yuan);
        QFETCH(QString, text);
        QCOMPARE(cardMoney(yuan), text);
        // A negative amount adds a minus sign. The text after the currency sign stays the same,
        // which is why mid(1) drops the first character before comparing.
        QVERIFY(cardMoney(-yuan).contains(u'-'));
        QVERIFY(cardMoney(-yuan).contains(text.mid(1)));
    }

    // The sixth record card shows gross profit: even −0.01 gives the danger tone, and exactly 0
    // gives success.
    void profitTone() {
        LedgerStatistics statistics;
        statistics.grossProfit = -0.01;
        QCOMPARE(recordCards(statistics).at(5).tone, u"danger"_s);
        statistics.grossProfit = 0;
        QCOMPARE(recordCards(statistics).at(5).tone, u"success"_s);
        statistics.pendingIncome = 100;
        statistics.pendingExpense = 20.5;
        statistics.income = 30000;
        statistics.expense = 5000;
        // The first reconciliation card shows the count passed in (42). The second shows pending
        // income plus pending expense: 100 + 20.5 = 120.50. The third shows income plus expense:
        // 30000 + 5000 = 35000, which displays as 3.5 in units of ten thousand.
        const QList<CardFigure> cards = reconciliationCards(statistics, 42, 10);
        QCOMPARE(cards.at(0).value, u"42"_s);
        QCOMPARE(cards.at(1).value, u"￥120.50"_s);
        QCOMPARE(cards.at(2).value, u"￥3.5万"_s);
    }

    // All three plans use a fixed today. One is pending and due the day before (overdue, 300). One
    // is pending and due later (100). One is confirmed (50).
    void pageCards() {
        const QDate today(2026, 5, 10);
        QList<FinanceRow> plans = {
            receivablePlanRow({{u"status"_s, u"pending"_s},
                               {u"record_date"_s, u"2026-05-09"_s},
                               {u"amount"_s, 300}},
                              today),
            receivablePlanRow({{u"status"_s, u"pending"_s},
                               {u"record_date"_s, u"2026-06-01"_s},
                               {u"amount"_s, 100}},
                              today),
            receivablePlanRow({{u"status"_s, u"confirmed"_s}, {u"amount"_s, 50}}, today)};
        // The first card shows the 700 passed in. The overdue card counts one plan and notes its
        // 300. The fourth card's 2 matches the two plans that are not confirmed.
        const QList<CardFigure> cards = planCards({std::nullopt, 700, 50}, plans);
        QCOMPARE(cards.at(0).value, u"￥700.00"_s);
        QCOMPARE(cards.at(2).value, u"1"_s);
        QCOMPARE(cards.at(2).note, u"金额 ￥300.00"_s);
        QCOMPARE(cards.at(3).value, u"2"_s);

        const QList<FinanceRow> bills = {
            payableBillRow({{u"status"_s, u"confirmed"_s}, {u"planned_amount"_s, 100}}),
            payableBillRow({{u"status"_s, u"pending_review"_s}, {u"planned_amount"_s, 40}}),
            payableBillRow({{u"status"_s, u"paid"_s}, {u"planned_amount"_s, 60}})};
        // Totals over all bills: 100 + 40 + 60 = 200. Pending, from raw confirmed: 100. Under
        // review: one bill. Paid: 60.
        const QList<CardFigure> payable = payableCards(bills);
        QCOMPARE(payable.at(0).value, u"￥200.00"_s);
        QCOMPARE(payable.at(1).value, u"￥100.00"_s);
        QCOMPARE(payable.at(2).value, u"1"_s);
        QCOMPARE(payable.at(3).value, u"￥60.00"_s);
    }

    // A PDF of exactly 10 MiB passes, and one byte more is refused. A GIF is refused even when it
    // is tiny. An empty refusal means the file is accepted.
    void voucherChecks_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("pdf at the limit")
            << u"application/pdf"_s << qint64(10 * 1024 * 1024) << QString();
        QTest::newRow("one byte over")
            << u"image/png"_s << qint64(10 * 1024 * 1024 + 1) << u"付款凭证不能超过 10MB"_s;
        QTest::newRow("gif") << u"image/gif"_s << qint64(10)
                             << u"付款凭证仅支持 JPG、PNG、WEBP 或 PDF"_s;
    }
    void voucherChecks() {
        QFETCH(QString, type);
        QFETCH(qint64, size);
        QFETCH(QString, refusal);
        QCOMPARE(voucherRefusal(type, size).value_or(QString()), refusal);
    }

    // The service answer must carry a file_id. The file name and size come from the chosen file,
    // here 12 bytes. An answer without file_id, or an empty chosen file, gives no attachment.
    void uploadAnswer() {
        const VoucherFile chosen{u"回单.pdf"_s, u"application/pdf"_s, QByteArray(12, 'x')};
        const auto filled = attachmentFromUpload({{u"file_id"_s, u"f1"_s}}, chosen);
        QVERIFY(filled);
        QCOMPARE(filled->fileName, u"回单.pdf"_s);
        QCOMPARE(filled->size, 12);
        QVERIFY(!attachmentFromUpload({{u"file_name"_s, u"a.pdf"_s}}, chosen));
        QVERIFY(!attachmentFromUpload({{u"file_id"_s, u"f1"_s}}, VoucherFile{}));
    }

    // The polls count shows the wait stopping at the first verdict. " Clean " passes after three
    // polls, so the status is trimmed and its case folded. INFECTED fails on the second poll and
    // blocked fails on the first.
    void scanVerdicts_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("polls");
        QTest::newRow("passes after waiting")
            << QStringList{u"pending"_s, u"scanning"_s, u" Clean "_s} << QString() << 3;
        QTest::newRow("infected") << QStringList{u"pending"_s, u"INFECTED"_s}
                                  << u"付款凭证未通过安全扫描"_s << 2;
        QTest::newRow("blocked at once")
            << QStringList{u"blocked"_s} << u"付款凭证未通过安全扫描"_s << 1;
    }
    void scanVerdicts() {
        QFETCH(QStringList, answers);
        QFETCH(QString, failure);
        QFETCH(int, polls);
        ScriptedScan scan{answers};
        // std::bind turns nextStatus and the scan into the status callback. The limit is 5 s and
        // the polls are 10 ms apart.
        const auto outcome = xianyue::testing::finish(waitForScan(
            std::bind(&nextStatus, &scan), std::chrono::seconds(5), std::chrono::milliseconds(10)));
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.failed ? outcome.message : QString(), failure);
        QCOMPARE(scan.polls, polls);
    }

    // The wait ends at its limit (30 s in the forms; shortened here) with the time-out text.
    void scanStopsAtItsLimit() {
        // Always answers scanning, so the wait can only end by reaching its limit.
        ScriptedScan scan{{u"scanning"_s}};
        QElapsedTimer clock;
        clock.start();
        // With a 300 ms limit and 100 ms between polls, polls land at about 0, 100, 200 and
        // possibly 300 ms, hence 3 or 4 polls.
        const auto outcome = xianyue::testing::finish(waitForScan(std::bind(&nextStatus, &scan),
                                                                  std::chrono::milliseconds(300),
                                                                  std::chrono::milliseconds(100)));
        QVERIFY(outcome.finished && outcome.failed);
        QCOMPARE(outcome.message, u"付款凭证安全扫描超时，请稍后重试"_s);
        // 290 rather than 300 leaves room for timer slack.
        QVERIFY(clock.elapsed() >= 290);
        QVERIFY2(clock.elapsed() < 2000, "the wait must not run past its limit");
        QVERIFY(scan.polls >= 3 && scan.polls <= 4);
    }

    // The six components are summed in array order. 5000 + 800 + 300 + 0 − 420.50 − 100 = 5579.50.
    // 100 − 300 − 50 is negative, so the result is floored at 0.
    void netPay_data() {
        QTest::addColumn<QList<double>>("components");
        QTest::addColumn<double>("net");
        QTest::newRow("components of the example")
            << QList<double>{5000, 800, 300, 0, 420.50, 100} << 5579.50;
        QTest::newRow("deductions above the pay floor at 0")
            << QList<double>{100, 0, 0, 0, 300, 50} << 0.0;
        QTest::newRow("cents add exactly") << QList<double>{0.1, 0.2, 0, 0, 0, 0} << 0.3;
    }
    void netPay() {
        QFETCH(QList<double>, components);
        QFETCH(double, net);
        std::array<double, 6> values{};
        // Components are copied into a zero-filled array of six, so any missing trailing entries
        // count as 0.
        std::copy(components.cbegin(), components.cend(), values.begin());
        QCOMPARE(computedNetPay(values), net);
    }

    // actual_amount 6000 differs from the computed 5579.5, so the record counts as manual. Setting
    // netPay to the computed value makes it no longer manual. An unknown status becomes pending. A
    // whitespace-only payroll_run_id counts as no run, so the record is open, and a real run id
    // closes it.
    void manualMode() {
        SalaryRecord record = salaryFromJson({{u"base_salary"_s, 5000},
                                              {u"performance_salary"_s, 800},
                                              {u"group_tour_allowance"_s, 300},
                                              {u"social_security"_s, 420.5},
                                              {u"deduction"_s, 100},
                                              {u"actual_amount"_s, 6000},
                                              {u"status"_s, u"unknown"_s},
                                              {u"payroll_run_id"_s, u"  "_s}});
        QVERIFY(hasManualNetPay(record));
        QCOMPARE(record.status, u"pending"_s);
        QVERIFY(record.isOpen());
        record.netPay = 5579.5;
        QVERIFY(!hasManualNetPay(record));
        record.payrollRunId = u"run-1"_s;
        QVERIFY(!record.isOpen());
    }

    // The refusal names the first component that is negative or has more than two decimals. 0.005
    // fails on the performance bonus, and 0.01 passes. A manual amount of −1 is refused, and so is
    // a deduction of −1 in the sixth slot. A salary month needs a two-digit month from 01 to 12.
    void salaryAmounts() {
        std::array<double, 6> values{5000, 0.005, 0, 0, 0, 0};
        QCOMPARE(salaryAmountRefusal(values, std::nullopt).value_or(QString()),
                 u"绩效奖金必须是非负且最多两位小数的金额"_s);
        values[1] = 0.01;
        QVERIFY(!salaryAmountRefusal(values, std::nullopt));
        QCOMPARE(salaryAmountRefusal(values, -1.0).value_or(QString()),
                 u"手工实发金额必须是非负且最多两位小数的金额"_s);
        values[5] = -1;
        QCOMPARE(salaryAmountRefusal(values, std::nullopt).value_or(QString()),
                 u"扣除必须是非负且最多两位小数的金额"_s);
        QVERIFY(isSalaryMonth(u"2026-12"_s));
        QVERIFY(!isSalaryMonth(u"2026-13"_s));
        QVERIFY(!isSalaryMonth(u"2026-1"_s));
    }
    // The order behind the corrections below: paid 800 of 1000.
    static QJsonObject loadedOrder() {
        // correctionSnapshot trims the customer name and shortens order_date to its day, as the
        // first checks of orderCorrectionChecks confirm.
        return correctionSnapshot(parse(R"({"customer_name":" 张三 ","contact_phone":"13800000000",
            "product_name":"安吉竹海","order_date":"2026-03-01T09:00:00+08:00","total_amount":"1000",
            "deposit_amount":200,"remark":"旧备注"})"));
    }

    // Each row gives field changes, the correction reason, the expected refusal and the sorted
    // keys that must be sent. The reason is checked first, even when names are emptied. A
    // whitespace-only phone counts as empty. The total may not drop below the 800 already received
    // or reach 0. The deposit may not exceed the 1000 total. "张三  " trims to the loaded name, so
    // nothing has changed.
    void orderCorrectionChecks_data() {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("no reason") << QVariantMap{{u"remark"_s, u"新备注"_s}} << u"  "_s
                                   << u"请填写订单修正原因"_s << QStringList();
        QTest::newRow("reason too long")
            << QVariantMap{{u"remark"_s, u"新备注"_s}} << QString(201, u'因')
            << u"修正原因不能超过 200 字"_s << QStringList();
        QTest::newRow("reason checked before names")
            << QVariantMap{{u"customer_name"_s, QString()}} << QString() << u"请填写订单修正原因"_s
            << QStringList();
        QTest::newRow("phone emptied")
            << QVariantMap{{u"contact_phone"_s, u" "_s}} << u"录错"_s
            << u"客户姓名、联系电话和线路名称不能为空"_s << QStringList();
        QTest::newRow("order date cleared") << QVariantMap{{u"order_date"_s, QString()}}
                                            << u"录错"_s << u"请选择下单日期"_s << QStringList();
        QTest::newRow("return date malformed")
            << QVariantMap{{u"return_date"_s, u"2026-3-5"_s}} << u"录错"_s << u"返程日期格式无效"_s
            << QStringList();
        QTest::newRow("three decimals")
            << QVariantMap{{u"cost_amount"_s, 10.005}} << u"录错"_s
            << u"订单金额须为非负数，最多保留两位小数"_s << QStringList();
        QTest::newRow("negative deposit")
            << QVariantMap{{u"deposit_amount"_s, -1.0}} << u"录错"_s
            << u"订单金额须为非负数，最多保留两位小数"_s << QStringList();
        QTest::newRow("zero total") << QVariantMap{{u"total_amount"_s, 0.0}} << u"录错"_s
                                    << u"订单总金额须大于 0"_s << QStringList();
        QTest::newRow("total below the receipts")
            << QVariantMap{{u"total_amount"_s, 799.99}} << u"录错"_s
            << u"订单总金额不能低于已确认收款金额"_s << QStringList();
        QTest::newRow("deposit above total")
            << QVariantMap{{u"deposit_amount"_s, 1000.01}} << u"录错"_s
            << u"定金金额不能大于订单总金额"_s << QStringList();
        QTest::newRow("nothing changed")
            << QVariantMap{{u"customer_name"_s, u"张三  "_s}} << u"录错"_s
            << u"请先修改需要修正的订单内容"_s << QStringList();
        QTest::newRow("only the remark")
            << QVariantMap{{u"remark"_s, u"新备注"_s}} << u" 销售录错 "_s << QString()
            << QStringList{u"correction_reason"_s, u"remark"_s};
        // A total equal to the confirmed 800 is allowed; only a total below it is refused.
        QTest::newRow("total equal to the receipts")
            << QVariantMap{{u"total_amount"_s, 800.0}} << u"录错"_s << QString()
            << QStringList{u"correction_reason"_s, u"total_amount"_s};
    }
    void orderCorrectionChecks() {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, reason);
        QFETCH(QString, refusal);
        QFETCH(QStringList, sent);
        const QJsonObject snapshot = loadedOrder();
        QCOMPARE(snapshot.value(u"order_date"_s).toString(), u"2026-03-01"_s);
        QCOMPARE(snapshot.value(u"customer_name"_s).toString(), u"张三"_s);
        // The changes are laid over the snapshot's own values, so every field not named in the row
        // keeps its loaded value.
        QVariantMap values = snapshot.toVariantMap();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            values.insert(it.key(), it.value());
        // 800 is the confirmed receipt amount that the new total is checked against.
        const CorrectionOutcome outcome = checkOrderCorrection(snapshot, values, reason, 800);
        QCOMPARE(outcome.refusal.value_or(QString()), refusal);
        if (refusal.isEmpty()) {
            QStringList keys = outcome.update.keys();
            keys.sort();
            QCOMPARE(keys, sent);
            // Besides the changed fields, only correction_reason is sent, and it is sent trimmed.
            QCOMPARE(outcome.update.value(u"correction_reason"_s).toString(), reason.trimmed());
        }
    }

    // Income, or an expense from the order service, names employee_name as handler. An expense
    // from the desktop source names operator_name instead.
    void voucherNamesItsHandler_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("handler");
        QTest::newRow("income") << u"income"_s << u"enterprise-desktop-2.0"_s << u"经办人：李四"_s;
        QTest::newRow("expense of an order")
            << u"expense"_s << u"order-service"_s << u"经办人：李四"_s;
        QTest::newRow("manual expense")
            << u"expense"_s << u"enterprise-desktop-2.0"_s << u"经办人：王五"_s;
    }
    void voucherNamesItsHandler() {
        QFETCH(QString, type);
        QFETCH(QString, source);
        QFETCH(QString, handler);
        QJsonObject record{{u"record_id"_s, u"FR-1"_s},     {u"type"_s, type},
                           {u"source_service"_s, source},   {u"employee_name"_s, u"李四"_s},
                           {u"operator_name"_s, u"王五"_s}, {u"amount"_s, 1280.5}};
        const VoucherSheet sheet = buildVoucherSheet(record, QDateTime::currentDateTimeUtc());
        QCOMPARE(sheet.handlerLine, handler);
        // The signed amount has two decimals: + for income and − for expense.
        QCOMPARE(sheet.signedAmount, type == u"income" ? u"+¥1280.50"_s : u"-¥1280.50"_s);
        QCOMPARE(sheet.amountLabel, type == u"income" ? u"收入金额"_s : u"支出金额"_s);
    }

    // For an expense with amount "abc", the signed amount shows −0.00. A timestamp of 18:30 UTC
    // shows as the next day at 02:30 Shanghai time (UTC+8), while a bare departure day prints as
    // it is. An unknown status gets the unknown-status label, and a missing store shows "-". The
    // print line is the given now, 01:02:03 UTC, shown as 09:02:03.
    void voucherTexts() {
        const QJsonObject record = parse(R"({"record_id":"FR-9","type":"expense","amount":"abc",
            "record_date":"2026-03-04T18:30:00Z","created_at":"2026-03-04T18:30:00Z",
            "status":"archived","payment_method":"bank_transfer",
            "payment_account":{"bank_name":"招商银行","masked_account_no":"**** 1234"},
            "departure_date":"2026-04-01","description":"地接费用：车费"})");
        const QDateTime now(QDate(2026, 3, 5), QTime(1, 2, 3), Qt::UTC);
        const VoucherSheet sheet = buildVoucherSheet(record, now);
        QCOMPARE(sheet.signedAmount, u"-¥0.00"_s);
        QCOMPARE(sheet.numberLine, u"凭证编号：FR-9"_s);
        QHash<QString, QString> fields;
        for (const VoucherLine& line : sheet.fields)
            fields.insert(line.label, line.value);
        // A point in time is printed as its Shanghai day; a bare day as it is.
        QCOMPARE(fields.value(u"记账日期"_s), u"2026-03-05"_s);
        QCOMPARE(fields.value(u"团期日期"_s), u"2026-04-01"_s);
        QCOMPARE(fields.value(u"状态"_s), u"未知状态"_s);
        QCOMPARE(fields.value(u"支付方式"_s), u"银行转账"_s);
        QCOMPARE(fields.value(u"付款账户"_s), u"招商银行 **** 1234"_s);
        QCOMPARE(fields.value(u"所属门店"_s), u"-"_s);
        QCOMPARE(sheet.summary, u"地接费用：车费"_s);
        QCOMPARE(sheet.createdLine, u"制单日期：2026-03-05 02:30:00"_s);
        QCOMPARE(sheet.printedLine, u"打印时间：2026-03-05 09:02:03"_s);
        // voucherDay returns unparsable text unchanged and turns an empty string into "-".
        QCOMPARE(voucherDay(u"not a date"_s), u"not a date"_s);
        QCOMPARE(voucherDay(QString()), u"-"_s);
    }
    // In calculated mode the manual_amount of 1 is ignored and the net pay is computed as 5579.5.
    // Manual mode sends the manual amount as it is. A new record needs both an employee and a
    // well-formed month. An edit needs neither.
    void salaryRequests_data() {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("netPay");
        QTest::newRow("computed") << QByteArray(R"({"employee_id":"e1","salary_month":"2026-12",
            "base_salary":5000,"performance_salary":800,"group_tour_allowance":300,
            "social_security":420.5,"deduction":100,"mode":"calculated","manual_amount":1})")
                                  << false << QString() << 5579.5;
        QTest::newRow("manual") << QByteArray(R"({"employee_id":"e1","salary_month":"2026-12",
            "base_salary":5000,"mode":"manual","manual_amount":4321.1})")
                                << false << QString() << 4321.1;
        QTest::newRow("no employee") << QByteArray(R"({"salary_month":"2026-12","base_salary":1})")
                                     << false << u"请选择员工"_s << 0.0;
        QTest::newRow("bad month") << QByteArray(R"({"employee_id":"e1","salary_month":"2026-1"})")
                                   << false << u"薪资月份格式应为 YYYY-MM"_s << 0.0;
        QTest::newRow("edit needs neither")
            << QByteArray(R"({"base_salary":100,"department_id":"d9"})") << true << QString()
            << 100.0;
        QTest::newRow("three decimals")
            << QByteArray(R"({"employee_id":"e1","salary_month":"2026-12",
            "performance_salary":0.005})")
            << false << u"绩效奖金必须是非负且最多两位小数的金额"_s << 0.0;
    }
    // An existing record is passed only when editing. Its department d9 is missing from the
    // department list, which holds only d1.
    void salaryRequests() {
        QFETCH(QByteArray, values);
        QFETCH(bool, editing);
        QFETCH(QString, refusal);
        QFETCH(double, netPay);
        std::optional<SalaryRecord> existing;
        if (editing) {
            existing = SalaryRecord{};
            existing->id = u"s1"_s;
            existing->departmentId = u"d9"_s;
            existing->departmentName = u"已撤销部门"_s;
        }
        const SalaryRequest request =
            salaryRequest(QJsonDocument::fromJson(values).object(), existing,
                          {{u"e1"_s, u"陈员工"_s}}, {{u"d1"_s, u"销售部"_s}});
        // A refused request is checked only for its message; the body is examined only when there
        // is no refusal.
        QCOMPARE(request.refusal.value_or(QString()), refusal);
        if (!refusal.isEmpty())
            return;
        // actual_amount carries the net pay: computed, manual, or the base salary alone when
        // editing.
        QCOMPARE(request.body.value(u"actual_amount"_s).toDouble(), netPay);
        // An edit leaves out employee_id and status. A new record sends both and takes the
        // employee name from the employee list.
        QCOMPARE(request.body.contains(u"employee_id"_s), !editing);
        QCOMPARE(request.body.contains(u"status"_s), !editing);
        if (editing)
            QCOMPARE(request.body.value(u"department_name"_s).toString(), u"已撤销部门"_s);
        else
            QCOMPARE(request.body.value(u"employee_name"_s).toString(), u"陈员工"_s);
    }
};

// QTEST_GUILESS_MAIN runs these widget-free checks under a QCoreApplication.
QTEST_GUILESS_MAIN(FinanceRulesTest)
#include "tst_finance_rules.moc"
