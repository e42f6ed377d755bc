// The batch rules that decide money and identity: which spreadsheet row is the header, which
// existing customer an imported row is, what a row costs, and which rows a retry sends again.

#include "client/core/spreadsheet/sheet_rows.h"
#include "client/orders/order_batch_rules.h"

#include <QJsonArray>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::orders::batch;
using core::spreadsheet::SheetRow;

// Registers the candidate list so it can be a QTest data column.
Q_DECLARE_METATYPE(QList<xianyue::orders::batch::Candidate>)

namespace {

// Wraps cell lists as sheet rows numbered from firstNumber (1 by default), so sourceRow reads like
// a spreadsheet row number, while findHeader reports list positions.
QList<SheetRow> sheet(const QList<QStringList>& cells, int firstNumber = 1) {
    QList<SheetRow> rows;
    for (int i = 0; i < cells.size(); ++i)
        rows.append({firstNumber + i, cells.at(i)});
    return rows;
}

// A row for the existing customer c-1 with a fixed phone and the tourist count set through
// setTouristCount; every tourist is named after the customer.
BatchRow rowWith(const QString& name, int tourists) {
    BatchRow row = emptyRow();
    row.customerMode = u"existing"_s;
    row.customerId = u"c-1"_s;
    row.customerName = name;
    row.contactPhone = u"13800000000"_s;
    setTouristCount(row, tourists);
    for (BatchTourist& tourist : row.tourists)
        tourist.name = name;
    return row;
}

}  // namespace

// No widgets are used, so QTEST_GUILESS_MAIN runs these without a GUI.
class OrderBatchRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headerScoring_data();
    void headerScoring();
    void importedItemsKeepSheetNumbers();
    void importRefusals_data();
    void importRefusals();
    void customerMatching_data();
    void customerMatching();
    void rowAmounts_data();
    void rowAmounts();
    void retrySendsOnlyFailedRowsWithTheirKeys();
    void fullResubmitSkipsCreatedRows();
    void newCustomerRowsCannotPayFromBalance();
};

void OrderBatchRulesTest::headerScoring_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<int>("headerRow");
    QTest::addColumn<int>("nameColumn");
    QTest::addColumn<int>("identityColumn");
    QTest::addColumn<int>("phoneColumn");

    // Two note rows sit above the header, so it is found at list index 2. Headings with brackets,
    // a star or extra words still count as name, identity and phone, in columns 1, 2 and 3.
    QTest::newRow("notes above, bracketed and starred headings")
        << QList<QStringList>{{u"2026 春季团员名单"_s},
                              {u"请按模板填写"_s, u""_s},
                              {u"序号"_s, u"客户姓名（必填）"_s, u"证件号码*"_s, u"手机"_s},
                              {u"1"_s, u"张三"_s, u"110101199003074514"_s, u"13800000001"_s}}
        << 2 << 1 << 2 << 3;
    // A byte order mark, inner blanks, a colon, a bracketed note and a no-break space are all
    // ignored when headings are matched.
    QTest::newRow("marks, blanks and no-break spaces are ignored")
        << QList<QStringList>{{u"\uFEFF姓 名："_s, u"身份证号 [18位]"_s, u"联系\u00A0电话"_s}} << 0
        << 0 << 1 << 2;
    // 姓名 and 客户名 both mean name, and 护照号 and 身份证 both mean identity; the leftmost of each wins,
    // and with no phone heading the phone column is -1.
    QTest::newRow("the first column of a field wins")
        << QList<QStringList>{{u"姓名"_s, u"客户名"_s, u"护照号"_s, u"身份证"_s}} << 0 << 0 << 2
        << -1;
    // Row 0 has identity and phone but no name; row 1 wins because it has the name column.
    QTest::newRow("a row with the name column beats one with more other fields")
        << QList<QStringList>{{u"手机号"_s, u"备注"_s, u"证件号"_s}, {u"姓名"_s, u"证件号"_s}} << 1
        << 0 << 1 << -1;
    // Both rows have a name and an identity heading; the earlier row wins.
    QTest::newRow("the earliest row wins a tie")
        << QList<QStringList>{{u"姓名"_s, u"证件号"_s}, {u"客户"_s, u"护照"_s}} << 0 << 0 << 1
        << -1;
    // The header is in the eleventh row, past the first ten, so nothing is found and every index
    // is -1.
    QTest::newRow("only the first ten rows are searched")
        << QList<QStringList>{{u"a"_s},
                              {u"b"_s},
                              {u"c"_s},
                              {u"d"_s},
                              {u"e"_s},
                              {u"f"_s},
                              {u"g"_s},
                              {u"h"_s},
                              {u"i"_s},
                              {u"j"_s},
                              {u"姓名"_s, u"证件号"_s}}
        << -1 << -1 << -1 << -1;
}

void OrderBatchRulesTest::headerScoring() {
    QFETCH(QList<QStringList>, rows);
    const HeaderMatch header = findHeader(sheet(rows));
    QTEST(header.rowIndex, "headerRow");
    QTEST(header.name, "nameColumn");
    QTEST(header.identity, "identityColumn");
    QTEST(header.phone, "phoneColumn");
}

// The header is sheet row 3. Items keep their sheet numbers: row 4 is the first item and row 6 the
// second, while row 5, with only a remark, is skipped.
void OrderBatchRulesTest::importedItemsKeepSheetNumbers() {
    const QList<SheetRow> rows =
        sheet({{u"名单"_s},
               {u""_s},
               {u"序号"_s, u"客户姓名（必填）"_s, u"证件号码*"_s, u"手机"_s, u"备注"_s},
               {u"1"_s, u"张三"_s, u"110101199003074514"_s, u"+86 138-0000-0001"_s, u"靠窗"_s},
               {u"2"_s, u""_s, u""_s, u""_s, u"只有备注"_s},
               {u"3"_s, u""_s, u"E12345678"_s, u""_s, u""_s}});
    const ImportParse parse = importItems(rows);
    QVERIFY(parse.error.isEmpty());
    QCOMPARE(parse.items.size(), 2);
    QCOMPARE(parse.items[0].sourceRow, 4);
    // The phone is normalised: +86, blanks and dashes are dropped.
    QCOMPARE(parse.items[0].phone, u"13800000001"_s);
    QCOMPARE(parse.items[0].remark, u"靠窗"_s);
    QCOMPARE(parse.items[1].sourceRow, 6);
    // Row 6 has no name but has an identity, and is still kept.
    QCOMPARE(parse.items[1].identity, u"E12345678"_s);

    // Each missing column has its own message. A header with no data under its name and identity
    // columns gives the no-valid-customer message, and an empty sheet gives the no-valid-data
    // message.
    QCOMPARE(importItems(sheet({{u"手机号"_s, u"证件号"_s}})).error,
             u"导入文件缺少“客户名、客户姓名或姓名”列"_s);
    QCOMPARE(importItems(sheet({{u"姓名"_s, u"手机号"_s}})).error,
             u"导入文件缺少“身份证号、护照号或证件号”列"_s);
    QCOMPARE(importItems(sheet({{u"姓名"_s, u"证件号"_s}, {u""_s, u""_s, u"x"_s}})).error,
             u"未识别到有效客户数据"_s);
    QCOMPARE(importItems({}).error, u"导入文件中没有有效数据"_s);
}

void OrderBatchRulesTest::importRefusals_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("lock file") << u"~$名单.xlsx"_s
                               << u"请选择真实 Excel 文件，不要选择 Office 临时文件"_s;
    QTest::newRow("old workbook") << u"名单.XLS"_s << u"旧版 .xls 文件请先另存为 .xlsx 后再导入"_s;
    QTest::newRow("other kind") << u"名单.txt"_s << u"仅支持 .xlsx 或 .csv 文件"_s;
    QTest::newRow("workbook") << u"C:\\导入\\名单.xlsx"_s << QString();
    QTest::newRow("csv") << u"名单.csv"_s << QString();
}

void OrderBatchRulesTest::importRefusals() {
    QFETCH(QString, fileName);
    QTEST(importFileRefusal(fileName), "refusal");
}

// Each row gives the typed name, identity and phone, the existing customers, and the expected
// match kind, customer id and reason. Taken together, the rows show the search order: identity
// first, then phone, then name.
void OrderBatchRulesTest::customerMatching_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QList<Candidate>>("pool");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("customerId");
    QTest::addColumn<QString>("reason");

    const Candidate zhang{u"c-zhang"_s, u"张三"_s, u"13800000001"_s, u"11010119900307451x"_s, {}};
    const Candidate zhangTwin{u"c-zhang2"_s, u"张三"_s, u"13900000002"_s, {}, {}};
    const Candidate li{u"c-li"_s, u"李四"_s, u"13800000009"_s, {}, u"E1234-5678"_s};
    const Candidate liSamePhone{u"c-li2"_s, u"李四娘"_s, u"13800000009"_s, {}, {}};
    const Candidate wang{u"c-wang"_s, u"王五"_s, u"13700000000"_s, u"110101198001010011"_s, {}};

    const int matched = int(MatchKind::Matched);
    const int conflict = int(MatchKind::Conflict);
    const int fresh = int(MatchKind::New);

    // The blank and the lower-case x are normalised, so the identity picks zhang rather than the
    // twin with the same name.
    QTest::newRow("identity, written with blanks and lower-case x")
        << u"张 三"_s << u"110101 19900307451x"_s << u""_s << QList<Candidate>{zhang, zhangTwin}
        << matched << u"c-zhang"_s << u"按证件号匹配"_s;
    // The passport matches once the dash is removed and case is ignored.
    QTest::newRow("passport with a dash")
        << u"李四"_s << u"e12345678"_s << u""_s << QList<Candidate>{li} << matched << u"c-li"_s
        << u"按证件号匹配"_s;
    // Two customers share the identity, so no one is picked and the row needs a manual choice.
    QTest::newRow("identity shared by two customers")
        << u"张三"_s << u"11010119900307451X"_s << u""_s
        << QList<Candidate>{zhang, Candidate{u"c-z3"_s, u"张三丰"_s, {}, zhang.idCard, {}}}
        << conflict << QString() << u"证件号匹配到多位客户，请手动选择"_s;
    // The identity matches nobody, and the phone matches a customer with no identity on file,
    // which is accepted despite the different name.
    QTest::newRow("phone, customer without identity")
        << u"王小五"_s << u"110101199901010022"_s << u"13900000002"_s << QList<Candidate>{zhangTwin}
        << matched << u"c-zhang2"_s << u"按手机号匹配"_s;
    // The phone matches but the stored identity differs, so the row becomes a new customer instead
    // of falling back to the name.
    QTest::newRow("phone, identities differ")
        << u"王五"_s << u"110101199901010022"_s << u"13700000000"_s << QList<Candidate>{wang}
        << fresh << QString() << u"手机号相同但证件号不一致，按新客户处理"_s;
    // Two customers share the phone, so the phone decides nothing and the exact name picks li; 李四娘
    // is a different name.
    QTest::newRow("a shared phone falls through to the name")
        << u"李四"_s << u""_s << u"13800000009"_s << QList<Candidate>{li, liSamePhone} << matched
        << u"c-li"_s << u"按客户名匹配"_s;
    // Same name but a different stored identity, so the row is a new customer.
    QTest::newRow("name, identities differ")
        << u"王五"_s << u"110101199901010022"_s << u""_s << QList<Candidate>{wang} << fresh
        << QString() << u"客户名相同但证件号不一致，按新客户处理"_s;
    QTest::newRow("name shared by two customers")
        << u"张三"_s << u""_s << u""_s << QList<Candidate>{zhang, zhangTwin} << conflict
        << QString() << u"客户名匹配到多位客户，请手动选择"_s;
    // Nothing matches on identity, phone or name.
    QTest::newRow("nobody") << u"赵六"_s << u"110101199901010022"_s << u"13600000000"_s
                            << QList<Candidate>{zhang, li} << fresh << QString()
                            << u"未匹配到已有客户"_s;
}

void OrderBatchRulesTest::customerMatching() {
    QFETCH(QString, name);
    QFETCH(QString, identity);
    QFETCH(QString, phone);
    QFETCH(QList<Candidate>, pool);
    // Blanks are removed from the name and the phone is normalised before matching; the item's
    // source row is 4.
    const ImportItem item{name.remove(u' '), identity, normalizePhone(phone), {}, 4};
    const MatchDecision decision = matchCustomer(item, pool);
    QTEST(int(decision.kind), "kind");
    QTEST(decision.customer ? decision.customer->id : QString(), "customerId");
    QTEST(decision.reason, "reason");

    // The row built from the decision is existing unless the match is new, needs confirmation only
    // on a conflict, and shows the reason as its status.
    const BatchRow row = rowFromImport(item, decision);
    QCOMPARE(row.customerMode, decision.kind == MatchKind::New ? u"new"_s : u"existing"_s);
    QCOMPARE(row.needsConfirmation, decision.kind == MatchKind::Conflict);
    QCOMPARE(row.statusText, decision.reason);
    // With false as the second argument, a matched row is complete, a new-customer row only with
    // both a phone and an identity, and a conflict row never.
    QCOMPARE(rowComplete(row, false),
             decision.kind == MatchKind::Matched ||
                 (decision.kind == MatchKind::New && !phone.isEmpty() && !identity.isEmpty()));
}

// Amounts are in hundredths; each row is a collection mode with a deposit and the expected total,
// settlement and paid amounts.
void OrderBatchRulesTest::rowAmounts_data() {
    QTest::addColumn<QString>("collection");
    QTest::addColumn<qint64>("deposit");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("settlement");
    QTest::addColumn<qint64>("paid");
    // Unpaid collects nothing.
    QTest::newRow("uncollected") << u"unpaid"_s << qint64(50000) << qint64(334900) << qint64(261222)
                                 << qint64(0);
    QTest::newRow("deposit") << u"deposit"_s << qint64(50000) << qint64(334900) << qint64(261222)
                             << qint64(50000);
    // A deposit of 999900 is more than the 334900 total, so 334900 is paid.
    QTest::newRow("deposit above the total is capped")
        << u"deposit"_s << qint64(999900) << qint64(334900) << qint64(261222) << qint64(334900);
    QTest::newRow("full") << u"full"_s << qint64(0) << qint64(334900) << qint64(261222)
                          << qint64(334900);
}

void OrderBatchRulesTest::rowAmounts() {
    QFETCH(QString, collection);
    QFETCH(qint64, deposit);
    BatchCommon common;
    common.unitPrice = 100000;
    common.collection = collection;
    common.paymentMethod = u"cash"_s;
    // Three tourists at 1000, the photo package, a coupon of 50.
    BatchRow row = rowWith(u"张三"_s, 3);
    row.packageIds = {u"photo-service"_s};
    row.couponCode = u"QX-50"_s;
    row.couponDiscount = 5000;
    row.deposit = deposit;
    const RowAmounts amounts = orders::batch::rowAmounts(common, row);
    QTEST(amounts.total, "total");
    QTEST(amounts.settlement, "settlement");
    QFETCH(qint64, paid);
    QCOMPARE(amounts.paid, paid);

    // The request sends the row in yuan: 334900 as 3349.0 and 261222 as 2612.22.
    const QJsonObject sent = batchRequest(common, {row}, {0})[u"rows"_s][0].toObject();
    QCOMPARE(sent[u"total_amount"_s].toDouble(), 3349.0);
    QCOMPARE(sent[u"settlement_amount"_s].toDouble(), 2612.22);
    QCOMPARE(sent[u"paid_amount"_s].toDouble(), paid / 100.0);
    // The deposit is capped at the total in the request as well.
    QCOMPARE(sent[u"deposit_amount"_s].toDouble(), std::min<qint64>(deposit, 334900) / 100.0);
    // The package name carries its price, 39900 as ¥399.00.
    QCOMPARE(sent[u"order_packages"_s][0][u"name"_s].toString(), u"旅拍套餐 ¥399.00"_s);
    // The second tourist is sent with relation other.
    QCOMPARE(sent[u"tourists"_s][1][u"relation"_s].toString(), u"other"_s);
}

void OrderBatchRulesTest::retrySendsOnlyFailedRowsWithTheirKeys() {
    BatchCommon common;
    common.unitPrice = 100000;
    common.productId = u"p"_s;
    QList<BatchRow> rows{rowWith(u"甲"_s, 1), rowWith(u"乙"_s, 1), rowWith(u"丙"_s, 2)};
    // Without the retry flag, every row not yet created is sent by index; here that is all three.
    const QList<int> first = rowsToSend(rows, false);
    QCOMPARE(first, (QList<int>{0, 1, 2}));
    const QJsonArray firstSent = batchRequest(common, rows, first)[u"rows"_s].toArray();
    QCOMPARE(rowsToSend(rows, true), QList<int>{});  // nothing has failed yet

    // The answer numbers rows from 1 through client_row_no, so 2 is the row at index 1.
    applyResults(
        rows,
        readBatchAnswer(QJsonObject{
            {u"rows"_s, QJsonArray{QJsonObject{{u"client_row_no"_s, 1},
                                               {u"success"_s, true},
                                               {u"order_no"_s, u"DD001"_s}},
                                   QJsonObject{{u"client_row_no"_s, 2},
                                               {u"success"_s, false},
                                               {u"error_message"_s, u"手机号码格式不正确"_s}},
                                   QJsonObject{{u"client_row_no"_s, 3}, {u"success"_s, true}}}}}));
    QCOMPARE(rows[0].statusText, u"创建成功：DD001"_s);
    QCOMPARE(rows[1].statusText, u"创建失败：手机号码格式不正确"_s);
    // A success without an order number gets a generic created text.
    QCOMPARE(rows[2].statusText, u"创建成功：已生成订单"_s);
    // The result line names the 1-based row number.
    QCOMPARE(resultLine(*rows[1].lastResult), u"第 2 行 失败：手机号码格式不正确"_s);

    const QList<int> retry = rowsToSend(rows, true);
    // A retry sends only the failed row.
    QCOMPARE(retry, QList<int>{1});
    const QJsonArray retried = batchRequest(common, rows, retry)[u"rows"_s].toArray();
    QCOMPARE(retried.size(), 1);
    QCOMPARE(retried[0][u"client_row_no"_s].toInt(), 2);
    // The retried row carries the same idempotency key it had in the first request.
    QCOMPARE(retried[0][u"idempotency_key"_s], firstSent[1][u"idempotency_key"_s]);
    // Keys start with a fixed batch-row prefix.
    QVERIFY(retried[0][u"idempotency_key"_s].toString().startsWith(u"desktop-batch-order:row-"_s));
}

void OrderBatchRulesTest::fullResubmitSkipsCreatedRows() {
    QList<BatchRow> rows{rowWith(u"甲"_s, 1), rowWith(u"乙"_s, 1)};
    // Results are given directly here; the second one fails with no message.
    applyResults(rows, {{1, true, u"DD001"_s, u"o-1"_s, {}}, {2, false, {}, {}, {}}});
    // A failure without a message gets a default text asking the user to check the row.
    QCOMPARE(rows[1].statusText,
             u"创建失败：未返回具体原因，请检查该行客户、游客、线路、团期和价格信息"_s);
    rows.append(rowWith(u"丙"_s, 1));
    // A full resend skips the created row 0 but includes the failed row and the row added after
    // the answer.
    QCOMPARE(rowsToSend(rows, false), (QList<int>{1, 2}));
    // A retry sends only the failed row; the added row has no result yet.
    QCOMPARE(rowsToSend(rows, true), QList<int>{1});
}

void OrderBatchRulesTest::newCustomerRowsCannotPayFromBalance() {
    BatchCommon common;
    common.collection = u"full"_s;
    common.paymentMethod = u"customer_balance"_s;
    BatchRow known = rowWith(u"甲"_s, 1);
    BatchRow fresh = rowWith(u"乙"_s, 1);
    fresh.customerMode = u"new"_s;
    fresh.customerId.clear();
    // Only rows whose indices are passed are checked, so with just the known customer's row there
    // is no refusal.
    QVERIFY(!checkBalanceRows(common, {known, fresh}, {0}));
    // Passing index 1 as well gives a refusal with the 1-based row number 2.
    QCOMPARE(checkBalanceRows(common, {known, fresh}, {0, 1}).value_or(QString()),
             u"第 2 行为新客户，不能使用客户余额支付"_s);
    common.paymentMethod = u"cash"_s;
    // With cash, new-customer rows are not refused.
    QVERIFY(!checkBalanceRows(common, {known, fresh}, {0, 1}));
    // A new-customer row is sent without customer_id.
    QVERIFY(
        !batchRequest(common, {fresh}, {0})[u"rows"_s][0].toObject().contains(u"customer_id"_s));
}

// QTEST_GUILESS_MAIN creates a core application without widgets.
QTEST_GUILESS_MAIN(OrderBatchRulesTest)
#include "tst_order_batch_rules.moc"
