// The base-cost rules without widgets: amounts as exact fen, draft validation in order, whether
// a preview still matches, the status line, failure reports and the permission of each action.
#include "client/core/api/api_error.h"
#include "client/tours/base_cost_amount.h"
#include "client/tours/base_cost_draft.h"
#include "client/tours/base_cost_record.h"
#include "client/tours/base_cost_requests.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::tours;

namespace {

// Builds one editor item per amount, all with the same category name and empty first and last
// fields, so that only the amounts differ between rows.
QList<EditorItem> itemsOf(const QStringList& amounts) {
    QList<EditorItem> items;
    for (const QString& amount : amounts)
        items.append({QString(), u"线路推广费"_s, amount, QString()});
    return items;
}

}  // namespace

// Tests pure functions only, each test either standalone or fed by the _data table just before it.
class BaseCostRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows with an empty "normalised" column must be refused, and their shown text is "-".
    // Together the rows show the accepted form: blanks around the text are trimmed, there is no
    // sign, no leading zero (except a bare "0"), at most 13 integer digits and two decimals, and
    // only ASCII digits.
    void parsesAndNormalisesAmounts_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("normalised");  // empty: refused
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << u"12"_s << u"12.00"_s << u"¥12.00"_s;
        QTest::newRow("one decimal") << u" 12.5 "_s << u"12.50"_s << u"¥12.50"_s;
        QTest::newRow("million") << u"1000000"_s << u"1000000.00"_s << u"¥1,000,000.00"_s;
        QTest::newRow("zero") << u"0"_s << u"0.00"_s << u"¥0.00"_s;
        QTest::newRow("13 digits")
            << u"9999999999999.99"_s << u"9999999999999.99"_s << u"¥9,999,999,999,999.99"_s;
        QTest::newRow("leading zero") << u"01"_s << QString() << u"-"_s;
        QTest::newRow("sign") << u"+5"_s << QString() << u"-"_s;
        QTest::newRow("three decimals") << u"1.234"_s << QString() << u"-"_s;
        QTest::newRow("blank inside") << u"1 2"_s << QString() << u"-"_s;
        QTest::newRow("bare point") << u"1."_s << QString() << u"-"_s;
        QTest::newRow("14 digits") << u"12345678901234"_s << QString() << u"-"_s;
        QTest::newRow("full-width digits") << u"１２"_s << QString() << u"-"_s;
        QTest::newRow("empty") << QString() << QString() << u"-"_s;
    }
    // Three functions are checked against each row. normalizedOrSame hands back the input
    // unchanged when it is refused, so "+5" stays "+5". displayOf adds the yuan sign and thousands
    // separators, for example "1000000" becomes "¥1,000,000.00".
    void parsesAndNormalisesAmounts() {
        QFETCH(QString, input);
        QFETCH(QString, normalised);
        QFETCH(QString, shown);
        const std::optional<BaseCostAmount> amount = BaseCostAmount::parse(input);
        QCOMPARE(amount.has_value(), !normalised.isEmpty());
        if (amount)
            QCOMPARE(amount->text(), normalised);
        QCOMPARE(BaseCostAmount::normalizedOrSame(input),
                 normalised.isEmpty() ? input : normalised);
        QCOMPARE(BaseCostAmount::displayOf(input), shown);
    }

    // The amounts are added as whole fen, 10 + 20 = 30, so the total is exactly "0.30" with no
    // floating-point error. sumOfValid skips "bad" instead of failing.
    void sumsExactlyInFen() {
        const std::optional<BaseCostAmount> sum =
            BaseCostAmount::sumOfValid({u"0.10"_s, u"0.20"_s, u"bad"_s});
        QVERIFY(sum);
        QCOMPARE(sum->text(), u"0.30"_s);
        QCOMPARE(sum->display(), u"¥0.30"_s);
        // A negative text from the service shows with its sign.
        QCOMPARE(BaseCostAmount::displayOf(u"-1234.5"_s), u"-¥1,234.50"_s);
        // Overflow is reported, never wrapped.
        const QList<BaseCostAmount> huge = {BaseCostAmount::fromFen(INT64_MAX),
                                            BaseCostAmount::fromFen(1)};
        QVERIFY(!BaseCostAmount::sum(huge));
    }

    // The refusal is the first error in item order, and the message carries the item's 1-based
    // number. In the "zero" row, item 1 ("1") passes and item 2 ("0") is not positive, so the
    // message names item 2. A 14-digit amount gets its own digits message rather than the general
    // amount message, and a name of only blanks counts as missing.
    void refusesDraftsItemByItem_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::newRow("valid") << QStringList{u"a"_s, u"b"_s} << QStringList{u"0.10"_s, u"0.2"_s}
                               << QString();
        QTest::newRow("zero") << QStringList{u"a"_s, u"b"_s} << QStringList{u"1"_s, u"0"_s}
                              << u"第 2 条成本项金额必须为正数，且最多保留两位小数"_s;
        QTest::newRow("01") << QStringList{u"a"_s} << QStringList{u"01"_s}
                            << u"第 1 条成本项金额必须为正数，且最多保留两位小数"_s;
        QTest::newRow("-5") << QStringList{u"a"_s} << QStringList{u"-5"_s}
                            << u"第 1 条成本项金额必须为正数，且最多保留两位小数"_s;
        QTest::newRow("1.234") << QStringList{u"a"_s, u"b"_s, u"c"_s}
                               << QStringList{u"1"_s, u"2"_s, u"1.234"_s}
                               << u"第 3 条成本项金额必须为正数，且最多保留两位小数"_s;
        QTest::newRow("1 2") << QStringList{u"a"_s} << QStringList{u"1 2"_s}
                             << u"第 1 条成本项金额必须为正数，且最多保留两位小数"_s;
        QTest::newRow("14 digits")
            << QStringList{u"a"_s, u"b"_s} << QStringList{u"1"_s, u"12345678901234"_s}
            << u"第 2 条成本项金额最多 13 位整数"_s;
        // The name is checked before the amount of the same item.
        QTest::newRow("name first") << QStringList{u"a"_s, u"  "_s} << QStringList{u"1"_s, u"0"_s}
                                    << u"请填写第 2 条成本项名称"_s;
        QTest::newRow("long name") << QStringList{QString(101, u'名')} << QStringList{u"1"_s}
                                   << u"第 1 条成本项名称不能超过 100 个字符"_s;
        QTest::newRow("no items") << QStringList() << QStringList() << u"请至少保留一条成本项"_s;
    }
    // Each item is built with empty first and last fields. value_or turns an accepted draft into
    // an empty string so it compares with the empty refusal column.
    void refusesDraftsItemByItem() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, amounts);
        QFETCH(QString, refusal);
        QList<EditorItem> items;
        for (qsizetype i = 0; i < names.size(); ++i)
            items.append({QString(), names.at(i), amounts.at(i), QString()});
        QCOMPARE(draftRefusal(items).value_or(QString()), refusal);
    }

    // draftBody trims names and remarks and normalises amounts ("12.5" becomes "12.50"). It leaves
    // out a remark that is blank, both for the whole draft and for an item. It numbers "sort" from
    // 1, so the second item gets 2. It writes "version" only when one is given: nullopt omits it
    // and 7 is included.
    void buildsTheDraftBody() {
        QList<EditorItem> items = {{u"k1"_s, u" 推广 "_s, u"12.5"_s, u"  "_s},
                                   {u"k2"_s, u"物料"_s, u"3"_s, u" 海报 "_s}};
        const QJsonObject created = draftBody(u"p1"_s, items, u"  "_s, std::nullopt);
        QVERIFY(!created.contains(u"version"_s));
        QVERIFY(!created.contains(u"remark"_s));
        const QJsonArray list = created.value(u"items"_s).toArray();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject().value(u"category_name"_s).toString(), u"推广"_s);
        QCOMPARE(list.at(0).toObject().value(u"amount"_s).toString(), u"12.50"_s);
        QVERIFY(!list.at(0).toObject().contains(u"remark"_s));
        QCOMPARE(list.at(1).toObject().value(u"remark"_s).toString(), u"海报"_s);
        QCOMPARE(list.at(1).toObject().value(u"sort"_s).toInt(), 2);
        QCOMPARE(draftBody(u"p1"_s, items, u"备注"_s, 7).value(u"version"_s).toInt(), 7);
    }

    // The preview total is compared as an amount, not as text. So "0.3" matches "0.1" + "0.2", and
    // a missing total never matches.
    void tellsWhetherThePreviewMatches_data() {
        QTest::addColumn<QString>("previewTotal");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact") << u"0.30"_s << QStringList{u"0.10"_s, u"0.20"_s} << true;
        QTest::newRow("unnormalised") << u"0.3"_s << QStringList{u"0.1"_s, u"0.2"_s} << true;
        QTest::newRow("differs") << u"0.31"_s << QStringList{u"0.10"_s, u"0.20"_s} << false;
        QTest::newRow("missing") << QString() << QStringList{u"1"_s} << false;
    }
    // The status line is ready exactly when the preview matches. Its ready text includes the
    // preview's eligible order count, here 3.
    void tellsWhetherThePreviewMatches() {
        QFETCH(QString, previewTotal);
        QFETCH(QStringList, amounts);
        QFETCH(bool, matches);
        AllocationPreview preview;
        preview.totalAmount = previewTotal;
        preview.eligibleOrderCount = 3;
        QCOMPARE(previewMatches(preview, itemsOf(amounts)), matches);
        const StatusLine line = statusLineOf(true, preview, itemsOf(amounts));
        QCOMPARE(line.ready, matches);
        QCOMPARE(line.text, matches ? u"预览已完成：3 笔有效订单可参与分摊。"_s
                                    : u"成本项已变更，需重新生成预览后才能确认分摊。"_s);
    }

    // A 409 keeps the server's message, or else the fallback, and adds a hint to preview again; it
    // is the only status that clears previews. A 403 is replaced by a fixed permission message.
    // Other statuses show the server's message, or the fallback when that is blank, as in the 500
    // row.
    void reportsFailuresByStatus_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("clears");
        QTest::newRow("409") << u"分摊预览已失效"_s << 409
                             << u"分摊预览已失效，订单集合或草稿已变化，请重新预览"_s << true;
        QTest::newRow("409 without text")
            << QString() << 409 << u"确认基础成本分摊失败，订单集合或草稿已变化，请重新预览"_s
            << true;
        QTest::newRow("403") << u"无权限"_s << 403 << u"当前账号没有线路基础成本操作权限"_s
                             << false;
        QTest::newRow("other") << u"网络异常"_s << 0 << u"网络异常"_s << false;
        QTest::newRow("default") << QString() << 500 << u"确认基础成本分摊失败"_s << false;
    }
    void reportsFailuresByStatus() {
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(bool, clears);
        const FailureReport report =
            failureReportOf(core::ApiRequestError(message, status), u"确认基础成本分摊失败"_s);
        QCOMPARE(report.text, shown);
        QCOMPARE(report.clearsPreviews, clears);
    }

    // The reader accepts loose input. A version sent as the string "3" reads as 3, and items sent
    // as a JSON text are parsed. Unknown sheet statuses show "-", while an unknown order status is
    // shown as given. The time text drops the "T" and the offset but keeps the clock time as
    // written. A run number of 0 shows "-".
    void readsSheetsWithDefaults() {
        const BaseCostSheet sheet = readBaseCostSheet(
            QJsonObject{{u"pool_id"_s, u"p"_s},
                        {u"status"_s, u"stale"_s},
                        {u"version"_s, u"3"_s},
                        {u"items"_s, u"[{\"category_name\":\"a\",\"amount\":\"1.5\"}]"_s}});
        QCOMPARE(sheet.version, 3);
        QCOMPARE(sheet.items.size(), 1);
        QCOMPARE(sheet.itemsTotal, 1);  // the page's length without items_total
        QCOMPARE(sheetStatusLabel(sheet.status), u"待重新分摊"_s);
        QCOMPARE(sheetStatusLabel(u"other"_s), u"-"_s);
        QCOMPARE(allocationOrderStatusLabel(u"refunded"_s), u"已退款"_s);
        QCOMPARE(allocationOrderStatusLabel(u"paid"_s), u"paid"_s);
        QCOMPARE(allocationOrderStatusLabel(QString()), u"-"_s);
        QCOMPARE(baseCostTimeText(u"2026-01-05T16:00:00+08:00"_s), u"2026-01-05 16:00:00"_s);
        QCOMPARE(baseCostTimeText(QString()), u"-"_s);
        QCOMPARE(runLabel(2), u"V2"_s);
        QCOMPARE(runLabel(0), u"-"_s);
        // items_count is read into an optional count, and created_by is read into createdByName.
        const SheetListPage page = readSheetListPage(QJsonObject{
            {u"data"_s, QJsonArray{QJsonObject{{u"items_count"_s, 4}, {u"created_by"_s, u"张"_s}}}},
            {u"total"_s, 1}});
        QCOMPARE(page.rows.first().itemCount.value_or(-1), 4);
        QCOMPARE(page.rows.first().createdByName, u"张"_s);
    }

    // Maps twelve actions to permission codes under one prefix. The four read actions need "view".
    // Creating, editing, both previews and confirming need "manage". Both reallocation steps need
    // "reallocate", and void needs its own code.
    void eachActionNeedsItsPermission_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("code");
        const QString base = u"finance.product_base_cost."_s;
        const QList<std::pair<QString, QString>> table = {
            {u"list-pools"_s, u"view"_s},       {u"get-pool"_s, u"view"_s},
            {u"list-allocations"_s, u"view"_s}, {u"settlement-impact"_s, u"view"_s},
            {u"create-pool"_s, u"manage"_s},    {u"update-draft"_s, u"manage"_s},
            {u"preview"_s, u"manage"_s},        {u"preview-allocations"_s, u"manage"_s},
            {u"confirm"_s, u"manage"_s},        {u"reallocation-preview"_s, u"reallocate"_s},
            {u"reallocate"_s, u"reallocate"_s}, {u"void"_s, u"void"_s}};
        for (const auto& [action, code] : table)
            QTest::newRow(qPrintable(action)) << action << base + code;
    }
    // This checks that each listed action is known and has the expected code. It does not check
    // that baseCostActions has no other entries.
    void eachActionNeedsItsPermission() {
        QFETCH(QString, action);
        QFETCH(QString, code);
        QVERIFY(baseCostActions().contains(action));
        QCOMPARE(baseCostPermissionOf(action), code);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(BaseCostRulesTest)
#include "tst_base_cost_rules.moc"
