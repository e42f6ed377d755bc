// The order list's rules that need no window: what the filters send, the run-time choices, the
// statistic cards, permissions and export names.

#include "client/modules/page/module_list_presentation.h"
#include "client/modules/page/order_export.h"
#include "client/modules/page/order_list_filters.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::modules;

namespace {

// Flattens the query into key=value pairs, sorts them and joins them with '&', so an expected
// string can be compared whatever order toQueryItems yields; for example tab=reserved, page=2 and
// per_page=20 become "page=2&per_page=20&tab=reserved".
QString queryText(const xianyue::orders::OrderListQuery& query) {
    QStringList parts;
    for (const auto& [key, value] : query.toQueryItems()) {
        parts.append(key + u'=' + value.toString());
    }
    parts.sort();
    return parts.join(u'&');
}

// Builds a QJsonObject from a brace list; if a key is repeated, insert replaces the earlier value,
// so the last one wins.
QJsonObject object(std::initializer_list<std::pair<QString, QJsonValue>> members) {
    QJsonObject result;
    for (const auto& [key, value] : members) {
        result.insert(key, value);
    }
    return result;
}

// Keeps only each option's label, in order, so a whole choice list can be checked with one
// QCOMPARE.
QStringList labels(const QList<Option>& options) {
    QStringList result;
    for (const Option& option : options) {
        result.append(option.label);
    }
    return result;
}

}  // namespace

// Checks the order list's pure rules with no window: query building, choice lists, statistic
// cards, permission codes, tones and export names.
class OrderListRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The _data slot fills a table that QtTest runs through the slot of the same name, once for
    // each row.
    void filtersReachTheQuery_data();
    void filtersReachTheQuery();
    void storeChoices();
    void nameChoicesAreDistinctAndCollated();
    void departureChoices();
    void statisticCards();
    void actionPermissions_data();
    void actionPermissions();
    void orderTypeTones_data();
    void orderTypeTones();
    void exportIdsAreTrimmedAndDistinct();
    void exportFileName();
};

void OrderListRulesTest::filtersReachTheQuery_data() {
    QTest::addColumn<QString>("tab");
    // Each entry is split on its first '=', so the value may itself contain '='.
    QTest::addColumn<QStringList>("values");  // key=value
    QTest::addColumn<QStringList>("ranges");  // key=start~end
    QTest::addColumn<QStringList>("route");   // key=value of the page address
    QTest::addColumn<QString>("expected");

    // Every row asks for page 2 with 20 per page, so these two items appear in each expected
    // string.
    const QString paging = u"page=2&per_page=20"_s;
    QTest::newRow("nothing chosen")
        << u"all"_s << QStringList{} << QStringList{} << QStringList{} << paging;
    QTest::newRow("tab") << u"reserved"_s << QStringList{} << QStringList{} << QStringList{}
                         << u"page=2&per_page=20&tab=reserved"_s;
    // "all", a keyword of spaces only and an empty name are each expected to add nothing to the
    // query.
    QTest::newRow("all and blanks are no restriction")
        << u"all"_s << QStringList{u"store_id=all"_s, u"keyword=  "_s, u"handler_name="_s}
        << QStringList{} << QStringList{} << paging;
    QTest::newRow("every select and the keyword")
        << u"all"_s << QStringList{u"keyword=TO-2026"_s, u"status_filter_code=deposit_paid"_s,
                                   u"store_id=s1"_s,     u"product_name=海岛"_s,
                                   u"departure_id=d1"_s, u"handler_name=王"_s}
        << QStringList{} << QStringList{}
        << u"departure_id=d1&handler_name=王&keyword=TO-2026&page=2&per_page=20&product_name=海岛&status_filter_code=deposit_paid&store_id=s1"_s;
    // A range with only one end is expected to produce neither a *_start nor a *_end item.
    QTest::newRow("a range with one end filters nothing")
        << u"all"_s << QStringList{}
        << QStringList{u"order_date=2026-01-01~"_s, u"departure_date=~2026-02-01"_s}
        << QStringList{} << paging;
    QTest::newRow("ranges with both ends")
        << u"all"_s << QStringList{}
        << QStringList{u"order_date=2026-01-01~2026-01-31"_s,
                       u"departure_date=2026-02-01~2026-02-28"_s}
        << QStringList{}
        << u"departure_date_end=2026-02-28&departure_date_start=2026-02-01&order_date_end=2026-01-31&order_date_start=2026-01-01&page=2&per_page=20"_s;
    // With workbench_context=orders, the route's other keys are expected back with a wb_ prefix,
    // and workbench_context itself is not expected in the query.
    QTest::newRow("workbench link")
        << u"all"_s << QStringList{} << QStringList{}
        << QStringList{u"workbench_context=orders"_s, u"start_date=2026-12-01"_s,
                       u"store_name=旗舰店"_s, u"status=PAID"_s}
        << u"page=2&per_page=20&wb_start_date=2026-12-01&wb_status=PAID&wb_store_name=旗舰店"_s;
    // Without workbench_context, the same start_date adds nothing.
    QTest::newRow("other links add nothing") << u"all"_s << QStringList{} << QStringList{}
                                             << QStringList{u"start_date=2026-12-01"_s} << paging;
}

void OrderListRulesTest::filtersReachTheQuery() {
    QFETCH(QString, tab);
    QFETCH(QStringList, values);
    QFETCH(QStringList, ranges);
    QFETCH(QStringList, route);
    QFETCH(QString, expected);

    OrderFilterValues filters;
    // section(u'=', 1) keeps everything after the first '=', so "keyword=  " stores two spaces and
    // "handler_name=" stores an empty string.
    for (const QString& entry : values) {
        filters.values.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    }
    // "order_date=2026-01-01~" splits into the start "2026-01-01" and an empty end.
    for (const QString& entry : ranges) {
        const QString ends = entry.section(u'=', 1);
        filters.ranges.insert(entry.section(u'=', 0, 0),
                              {ends.section(u'~', 0, 0), ends.section(u'~', 1)});
    }
    QHash<QString, QString> routeQuery;
    for (const QString& entry : route) {
        routeQuery.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    }
    // The 2 and 20 here match the paging that every row's expected string carries.
    QCOMPARE(queryText(orderListQuery(tab, filters, 2, 20, routeQuery)), expected);
}

void OrderListRulesTest::storeChoices() {
    // The rows mix key spellings (store_id/id, store_name/name/title) and add a DISABLED status, a
    // primary flag and a repeated id, so the test shows which rows survive and in what order.
    const QJsonArray list{
        object({{u"store_id"_s, u"s3"_s}, {u"store_name"_s, u"三店"_s}, {u"sort"_s, 1}}),
        object({{u"id"_s, u"s2"_s},
                {u"name"_s, u"二店"_s},
                {u"status"_s, u"DISABLED"_s},
                {u"sort"_s, 0}}),
        object({{u"store_id"_s, u"s1"_s},
                {u"title"_s, u"总店"_s},
                {u"is_primary"_s, 1},
                {u"sort"_s, 9}}),
        object({{u"store_id"_s, u"s4"_s}, {u"store_name"_s, u"四店"_s}, {u"sort"_s, 0}}),
        object({{u"store_id"_s, u"s3"_s}, {u"store_name"_s, u"三店重复"_s}, {u"sort"_s, 2}}),
    };
    const QJsonValue stores = object({{u"data"_s, list}});
    const QList<Option> options = storeFilterOptions(stores);
    // Expected: "全部门店" first, the DISABLED s2 left out, and the primary s1 ahead despite its sort
    // of 9. After it come s4 (sort 0) before s3 (sort 1). The repeated s3 appears once, under its
    // first label.
    QCOMPARE(labels(options), (QStringList{u"全部门店"_s, u"总店"_s, u"四店"_s, u"三店"_s}));
    QCOMPARE(options.first().value, u"all"_s);
    QCOMPARE(options.at(1).value, u"s1"_s);
    // A value that is not an object holding a data list still yields the lone "全部门店" choice.
    QCOMPARE(labels(storeFilterOptions(QJsonValue(u"not a list"_s))), QStringList{u"全部门店"_s});
}

void OrderListRulesTest::nameChoicesAreDistinctAndCollated() {
    // zh-CN collation orders by reading (pinyin): 北 (bei) < 海 (hai) < 云 (yun).
    const QList<Option> routes =
        routeFilterOptions({u"云南"_s, u" 北京 "_s, u"海南"_s, u"云南"_s, u""_s});
    QCOMPARE(labels(routes), (QStringList{u"全部线路"_s, u"北京"_s, u"海南"_s, u"云南"_s}));
    // Even an empty name list is expected to start with "全部员工".
    QCOMPARE(staffFilterOptions({}).first().label, u"全部员工"_s);
}

void OrderListRulesTest::departureChoices() {
    // d1 uses the id/productName spellings and an empty date, and d2's date carries a time part.
    const QJsonArray departures{
        object({{u"departure_id"_s, u"d2"_s},
                {u"product_name"_s, u"A"_s},
                {u"departure_date"_s, u"2026-05-02T00:00:00Z"_s}}),
        object({{u"departure_id"_s, u"d3"_s},
                {u"product_name"_s, u"B"_s},
                {u"departure_date"_s, u"2026-04-01"_s}}),
        object({{u"id"_s, u"d1"_s}, {u"productName"_s, u"A"_s}, {u"departure_date"_s, u""_s}}),
        object({{u"departure_id"_s, u"d0"_s},
                {u"product_name"_s, u"A"_s},
                {u"departure_date"_s, u"2026-03-01"_s}}),
    };
    const QList<Option> all = departureFilterOptions(departures);
    // Dates are expected cut to yyyy-MM-dd and sorted ascending, with the departure that has no
    // date last under "未设置出发日期".
    QCOMPARE(labels(all), (QStringList{u"全部团期"_s, u"2026-03-01"_s, u"2026-04-01"_s,
                                       u"2026-05-02"_s, u"未设置出发日期"_s}));
    // Filtering by product "A" keeps d0, d1 and d2 behind the "全部团期" entry, giving 4 options with
    // the earliest, d0, at index 1.
    const QList<Option> onlyA = departureFilterOptions(departures, u"A"_s);
    QCOMPARE(onlyA.size(), 4);
    QCOMPARE(onlyA.at(1).value, u"d0"_s);
}

void OrderListRulesTest::statisticCards() {
    // total_amount arrives as a numeric string and the other values as numbers, so the cards must
    // accept both.
    const QJsonObject statistics = object({
        {u"total_count"_s, 12345},
        {u"total_amount"_s, u"1234567.5"_s},
        {u"pending_count"_s, 3},
        {u"confirmed_count"_s, 1200},
        {u"completed_count"_s, 7},
        {u"cancelled_count"_s, 0},
        {u"unpaid_amount"_s, 0.005},
        {u"paid_amount"_s, 10},
    });
    const QList<StatCard> cards = orderStatisticCards(statistics);
    QCOMPARE(cards.size(), 4);
    // 12345 gains group separators, and "1234567.5" becomes ￥1,234,567.50 with two decimals.
    QCOMPARE(cards.at(0).value, u"12,345"_s);
    QCOMPARE(cards.at(0).footValue, u"￥1,234,567.50"_s);
    // The second card's foot shows confirmed_count, 1200, as "1,200 单".
    QCOMPARE(cards.at(1).footLabel, u"已确认及处理中"_s);
    QCOMPARE(cards.at(1).footValue, u"1,200 单"_s);
    // A cancelled_count of 0 still shows as "0 单" rather than being left out.
    QCOMPARE(cards.at(2).footValue, u"0 单"_s);
    // An unpaid_amount of 0.005 rounds to ￥0.01, and the card is Danger here; the empty statistics
    // object below gives Success.
    QCOMPARE(cards.at(3).value, u"￥0.01"_s);
    QCOMPARE(cards.at(3).tone, Tone::Danger);
    QCOMPARE(orderStatisticCards({}).at(3).tone, Tone::Success);
}

void OrderListRulesTest::actionPermissions_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    // The same kind maps to different codes depending on the label. For example, Detail gives
    // finance.order_settlement.view for "最终结算" but order.view for "详情", and Edit gives order.view
    // for "导出选中" but order.update for "编辑".
    QTest::newRow("refund") << u"新增退款"_s << int(ActionKind::Review) << u"order.refund.create"_s;
    QTest::newRow("settlement") << u"最终结算"_s << int(ActionKind::Detail)
                                << u"finance.order_settlement.view"_s;
    QTest::newRow("detail kind") << u"详情"_s << int(ActionKind::Detail) << u"order.view"_s;
    QTest::newRow("export") << u"导出选中"_s << int(ActionKind::Edit) << u"order.view"_s;
    QTest::newRow("delete") << u"删除"_s << int(ActionKind::Review) << u"order.delete"_s;
    QTest::newRow("create") << u"批量下单"_s << int(ActionKind::List) << u"order.create"_s;
    QTest::newRow("payment counts as creating")
        << u"新增收款"_s << int(ActionKind::Finance) << u"order.create"_s;
    QTest::newRow("edit") << u"编辑"_s << int(ActionKind::Edit) << u"order.update"_s;
}

void OrderListRulesTest::actionPermissions() {
    QFETCH(QString, label);
    QFETCH(int, kind);
    QFETCH(QString, code);
    // Only label and kind are set, through designated initializers; every other field of the
    // ModuleAction keeps its default.
    QCOMPARE(orderActionPermission(ModuleAction{.label = label, .kind = ActionKind(kind)}), code);
}

void OrderListRulesTest::orderTypeTones_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tone");
    // The text may mix a code with a Chinese label; the rows expect reservation→Warn, offline
    // entry or custom_tour→Success, and confirmed→Info.
    QTest::newRow("reserved code") << u"reservation 预留订单"_s << int(Tone::Warn);
    QTest::newRow("offline label") << u"线下补录订单"_s << int(Tone::Success);
    QTest::newRow("custom tour code") << u"custom_tour"_s << int(Tone::Success);
    QTest::newRow("confirmed") << u"confirmed 确认订单"_s << int(Tone::Info);
}

void OrderListRulesTest::orderTypeTones() {
    QFETCH(QString, text);
    QFETCH(int, tone);
    QCOMPARE(orderTypeTone(text), Tone(tone));
}

void OrderListRulesTest::exportIdsAreTrimmedAndDistinct() {
    // The third row holds both order_id and id; the expected result shows order_id wins ("a", not
    // "other") and is dropped as a repeat of the trimmed " a ". The empty order_id is dropped as
    // well.
    const QList<QJsonObject> rows{
        {{u"order_id"_s, u" a "_s}},
        {{u"id"_s, u"b"_s}},
        {{u"order_id"_s, u"a"_s}, {u"id"_s, u"other"_s}},
        {{u"order_id"_s, u""_s}},
    };
    QCOMPARE(orderExportIds(rows), (QStringList{u"a"_s, u"b"_s}));
}

void OrderListRulesTest::exportFileName() {
    // Local time 2026-03-04 05:06:07 becomes orders_20260304_050607.xlsx, with each field
    // zero-padded.
    const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7));
    QCOMPARE(orderExportFileName(local), u"orders_20260304_050607.xlsx"_s);
}

// Starts the run with a GUI-less main, since none of these rules needs a window.
QTEST_GUILESS_MAIN(OrderListRulesTest)
#include "tst_order_list_rules.moc"
