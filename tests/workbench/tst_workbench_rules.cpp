// The workbench's rules without widgets: ranges, store choice, the card matrix, ranking rates,
// the "万" form and the gauge, schedule entries and links.
#include "client/workbench/workbench_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::workbench;

// Registers the enums as metatypes so they can be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(WorkbenchType)
Q_DECLARE_METATYPE(RangeKind)
Q_DECLARE_METATYPE(LinkTarget)
Q_DECLARE_METATYPE(CardTone)

namespace {

// If the JSON fails to parse or its top level is not an object, the result is an empty object, so
// a typo in a literal shows up as missing figures rather than as an error.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Expects ISO yyyy-MM-dd; a malformed string gives an invalid QDate.
QDate day(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// One fixture is shared by the card, reminder and finance tests, with one JSON object per figure
// source. Most expected numbers in cardMatrix_data trace back to a single field here. For example,
// the loss, risk and refund counts 1, 2 and 3 in the finance overview sum to the 6 that the
// finance risk card expects.
WorkbenchFigures demoFigures() {
    WorkbenchFigures figures;
    // Fractional amounts show the rounding that the cards apply: 8600.4 is expected as ¥8,600 and
    // 23456.5 as ¥23,457. task_completion_rate 0.5 is expected as 50%, while
    // target_completion_rate 34.7 is expected as 34.7%.
    figures.personal = object(R"({"today_revenue": 1200, "weekly_revenue": 8600.4,
        "monthly_revenue": 52000, "monthly_target": 150000, "target_completion_rate": 34.7,
        "pending_confirm_orders": 3, "pending_ticket_orders": 2, "follow_up_customers": 9,
        "overdue_receivable_nodes": 4, "pending_refunds": 0, "pending_final_payment_orders": 5,
        "pending_final_payment_amount": 23456.5, "monthly_orders": 17, "task_completion_rate": 0.5})");
    // The task counts 6 and 1 differ from the personal ones, 9 and 4, so each card row shows which
    // source it read. Today's follow-up card expects 6 and 1 from here. Week and month expect the
    // 9 from the personal figures, yet month's refund card still shows the 1 from here.
    figures.tasks = object(R"({"follow_up_customers": 6, "overdue_receivable_nodes": 1})");
    figures.financeOverview = object(R"({"confirmed_income": 98000, "pending_receivable": 12000,
        "confirmed_expense": 30000, "unpaid_amount": 4000, "gross_profit": -1500,
        "coupon_cost": 300, "loss_departure_count": 1, "risk_departure_count": 2, "pending_refunds": 3})");
    // These are nested sections. The store card reads total_paid_amount as its value and
    // total_amount as its foot. summaryReminders reads operations.pending_items and the first
    // hot_products entry.
    figures.summary = object(R"({"sales_summary": {"summary": {"total_order_count": 42,
        "total_amount": 380000, "total_paid_amount": 250000, "total_people": 96}},
        "operations": {"pending_refunds": 0, "overdue_receivables": 7, "pending_receivable": 64000,
        "pending_final_payment_orders": 11, "pending_items": 9, "pending_approvals": 2},
        "overview": {"new_customers": 13, "monthly_revenue": 450000, "monthly_target": 600000},
        "hot_products": {"items": [{"product_name": "云南大理六日游", "order_count": 8}]}})");
    return figures;
}

}  // namespace

// Each slot X_data fills a table and QTest runs the matching slot X once per row.
class WorkbenchRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ranges_data();
    void ranges();
    void storeChoice();
    void storeSelectionSurvivesReload_data();
    void storeSelectionSurvivesReload();
    void cardMatrix_data();
    void cardMatrix();
    void metricLines();
    void rankingRates_data();
    void rankingRates();
    void moneyForms_data();
    void moneyForms();
    void gauge();
    void trendKeepsLastFourteenPeriods();
    void scheduleEntries();
    void todoTexts();
    void reminders();
    void financeRows();
    void actions();
};

// A week starts on Monday, and every range ends on today rather than at the end of the week or
// month. Sunday 2026-12-20 maps back to Monday 12-14. Sunday 2026-11-01 reaches back into October,
// to 10-26.
void WorkbenchRulesTest::ranges_data() {
    QTest::addColumn<RangeKind>("kind");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::newRow("today") << RangeKind::Today << day("2026-12-16") << day("2026-12-16")
                           << day("2026-12-16");
    QTest::newRow("week, Wednesday")
        << RangeKind::Week << day("2026-12-16") << day("2026-12-14") << day("2026-12-16");
    QTest::newRow("week, Sunday belongs to the week begun six days before")
        << RangeKind::Week << day("2026-12-20") << day("2026-12-14") << day("2026-12-20");
    QTest::newRow("week, Monday") << RangeKind::Week << day("2026-12-14") << day("2026-12-14")
                                  << day("2026-12-14");
    QTest::newRow("week across a month")
        << RangeKind::Week << day("2026-11-01") << day("2026-10-26") << day("2026-11-01");
    QTest::newRow("month on the 1st")
        << RangeKind::Month << day("2026-12-01") << day("2026-12-01") << day("2026-12-01");
    QTest::newRow("month") << RangeKind::Month << day("2026-12-16") << day("2026-12-01")
                           << day("2026-12-16");
}

void WorkbenchRulesTest::ranges() {
    QFETCH(RangeKind, kind);
    QFETCH(QDate, today);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    // adminDefaultRange is checked again on every row, independent of the row's data. It expects
    // month-to-date: the 1st through the given day.
    const DayRange range = rangeFor(kind, today);
    QCOMPARE(range.start, start);
    QCOMPARE(range.end, end);
    QCOMPARE(adminDefaultRange(day("2026-12-20")),
             (DayRange{day("2026-12-01"), day("2026-12-20")}));
}

void WorkbenchRulesTest::storeChoice() {
    // Both key spellings appear, store_id/store_name and id/name, and storeChoices must accept
    // either. s4 is disabled, one entry has an empty id and one has an empty name; none of these
    // three may appear in the result.
    const QJsonValue stores = QJsonDocument::fromJson(R"([
        {"store_id": "s3", "store_name": "西湖店", "sort": 3},
        {"store_id": "s1", "store_name": "总店", "sort": 9, "is_primary": true},
        {"id": "s2", "name": "滨江店", "sort": 1, "is_current_user_primary": true},
        {"store_id": "s4", "store_name": "停用店", "sort": 0, "status": "disabled"},
        {"store_id": "", "store_name": "无编号", "sort": 0},
        {"store_id": "s5", "store_name": "", "sort": 0}])")
                                  .array();
    const StoreChoices choices = storeChoices(stores);
    QStringList ids;
    for (const StoreOption& store : choices.stores)
        ids.append(store.id);
    // The user's primary store first, then by sort; disabled and nameless stores dropped.
    QCOMPARE(ids, (QStringList{u"s2"_s, u"s3"_s, u"s1"_s}));
    // s2 wins through is_current_user_primary even though s1 carries is_primary, so the user's own
    // primary store outranks the enterprise's.
    QCOMPARE(choices.preferredId, u"s2"_s);

    // Without a primary store of the user's own, the enterprise's leads.
    const QJsonValue enterprise = QJsonDocument::fromJson(R"([
        {"store_id": "s3", "store_name": "西湖店", "sort": 3},
        {"store_id": "s1", "store_name": "总店", "sort": 9, "is_primary": true}])")
                                      .array();
    // With no user-primary flag present, is_primary chooses s1 even though s1's sort of 9 places
    // it after s3.
    QCOMPARE(storeChoices(enterprise).preferredId, u"s1"_s);
    // The label text depends only on the workbench type.
    QCOMPARE(allStoresLabel(WorkbenchType::Store), u"全部授权门店"_s);
    QCOMPARE(allStoresLabel(WorkbenchType::Finance), u"全部门店"_s);
}

// The rows separate first load from reload. On first load, previous is ignored and only the Store
// type preselects preferredId. On reload, a previous id that is still offered is kept. A vanished
// id falls back to preferredId for Store and to the first-load default of other types.
void WorkbenchRulesTest::storeSelectionSurvivesReload_data() {
    QTest::addColumn<WorkbenchType>("type");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<bool>("firstLoad");
    QTest::addColumn<QString>("kept");
    QTest::newRow("store type preselects the primary store")
        << WorkbenchType::Store << QString() << true << u"s2"_s;
    QTest::newRow("other types start with all")
        << WorkbenchType::Finance << QString() << true << QString();
    QTest::newRow("a store still offered stays")
        << WorkbenchType::Finance << u"s3"_s << false << u"s3"_s;
    QTest::newRow("a vanished store falls back to all")
        << WorkbenchType::Finance << u"gone"_s << false << QString();
    QTest::newRow("store type falls back to the primary store")
        << WorkbenchType::Store << u"gone"_s << false << u"s2"_s;
    QTest::newRow("store type keeps all when chosen")
        << WorkbenchType::Store << QString() << false << QString();
}

void WorkbenchRulesTest::storeSelectionSurvivesReload() {
    QFETCH(WorkbenchType, type);
    QFETCH(QString, previous);
    QFETCH(bool, firstLoad);
    QFETCH(QString, kept);
    // The choices are fixed: s2 is preferred and s3 is also offered. The id "gone" never appears
    // among them.
    StoreChoices choices;
    choices.stores = {{u"s2"_s, u"滨江店"_s}, {u"s3"_s, u"西湖店"_s}};
    choices.preferredId = u"s2"_s;
    QCOMPARE(keptStoreSelection(type, choices, previous, firstLoad), kept);
}

// Each expected card is one string joined in the same order that cardMatrix builds. Money cards
// have an empty unit, which shows up as an empty field between two pipes.
void WorkbenchRulesTest::cardMatrix_data() {
    QTest::addColumn<WorkbenchType>("type");
    QTest::addColumn<RangeKind>("range");
    QTest::addColumn<QStringList>("cards");  // label|value|unit|foot|badge, one a card
    QTest::addColumn<QList<LinkTarget>>("targets");

    using T = LinkTarget;
    // The value ¥1,200 comes from today_revenue, and the badge 34.7% comes from
    // target_completion_rate. The follow-up card reads the tasks object (6 and 1), not the
    // personal figures (9 and 4).
    QTest::newRow("employee, today")
        << WorkbenchType::Employee << RangeKind::Today
        << QStringList{u"今日业绩|¥1,200||本月目标 ¥150,000|34.7%"_s,
                       u"待确认订单|3|单|待出票 2 单|需处理"_s,
                       u"待跟进客户|6|位|逾期回款节点 1 个|需处理"_s,
                       u"待退款事项|0|笔|待尾款 5 单|正常"_s}
        << QList<T>{T::Income, T::Orders, T::CustomerFollowUps, T::Refunds};
    // For the week, the fourth card changes from refunds to pending final payments, and its target
    // becomes Receivables. Its foot rounds 23456.5 up to ¥23,457.
    QTest::newRow("employee, week")
        << WorkbenchType::Employee << RangeKind::Week
        << QStringList{u"本周业绩|¥8,600||本月业绩 ¥52,000|34.7%"_s,
                       u"本月订单|17|单|待确认 3 单|正常"_s,
                       u"待跟进客户|9|位|客户满意度 -|需处理"_s,
                       u"待尾款订单|5|单|待收 ¥23,457|需处理"_s}
        << QList<T>{T::Income, T::Orders, T::CustomerFollowUps, T::Receivables};
    // For the month, the first card's badge reads 正常 instead of the completion percentage that
    // today and week show. The task rate 0.5 appears as 50%.
    QTest::newRow("employee, month: follow-ups from the personal figures")
        << WorkbenchType::Employee << RangeKind::Month
        << QStringList{u"本月业绩|¥52,000||本月目标 ¥150,000|正常"_s,
                       u"本月订单|17|单|任务完成率 50%|正常"_s,
                       u"待跟进客户|9|位|待确认 3 单|需处理"_s,
                       u"待退款事项|0|笔|逾期回款节点 1 个|正常"_s}
        << QList<T>{T::Income, T::Orders, T::CustomerFollowUps, T::Refunds};
    // The gross profit of -1500 is expected as -¥1,500, with the sign before the currency mark.
    // The risk value 6 equals the fixture's loss, risk and refund counts added together.
    QTest::newRow("finance") << WorkbenchType::Finance << RangeKind::Week
                             << QStringList{u"已确认收入|¥98,000||待收 ¥12,000|正常"_s,
                                            u"已确认支出|¥30,000||未付 ¥4,000|正常"_s,
                                            u"毛利|-¥1,500||优惠成本 ¥300|正常"_s,
                                            u"风险事项|6|项|待退款 3 笔|需处理"_s}
                             << QList<T>{T::Income, T::Expenses, T::OperatingReport, T::Refunds};
    // The store cards read the nested summary: 42 from total_order_count, ¥250,000 from
    // total_paid_amount and ¥380,000 from total_amount. The card order also differs here, with
    // Orders first.
    QTest::newRow("store, month") << WorkbenchType::Store << RangeKind::Month
                                  << QStringList{u"本月订单|42|单|按已确认收款统计|正常"_s,
                                                 u"本月业绩|¥250,000||订单金额 ¥380,000|正常"_s,
                                                 u"待处理退款|0|项|待收尾款 11 单|正常"_s,
                                                 u"回款提醒|7|项|待收 ¥64,000|需处理"_s}
                                  << QList<T>{T::Orders, T::Income, T::Refunds, T::Receivables};
}

void WorkbenchRulesTest::cardMatrix() {
    QFETCH(WorkbenchType, type);
    QFETCH(RangeKind, range);
    QFETCH(QStringList, cards);
    QFETCH(QList<LinkTarget>, targets);
    // Every row builds its cards from the same fixture; only the type and the range change.
    const QList<MetricCard> made = metricCards(type, range, demoFigures());
    QCOMPARE(made.size(), cards.size());
    for (qsizetype i = 0; i < made.size(); ++i) {
        const MetricCard& card = made.at(i);
        // badge() is called as a method, so the badge text is worked out from the card rather than
        // read from a stored field.
        QCOMPARE(
            QStringList({card.label, card.value, card.unit, card.foot, card.badge()}).join(u'|'),
            cards.at(i));
        QCOMPARE(card.target, targets.at(i));
    }
    // Tone is checked only on the finance gross-profit card, where -1500 must give Negative.
    if (type == WorkbenchType::Finance)
        QCOMPARE(made.at(2).tone, CardTone::Negative);
    // The today orders card must carry the status "pending". The actions test shows that linkFor
    // appends this status as status=pending.
    if (type == WorkbenchType::Employee && range == RangeKind::Today)
        QCOMPARE(made.at(1).linkStatus, u"pending"_s);
}

// The line depends on the type, the range and the third argument. Passing false gives the "still
// syncing" text for that type.
void WorkbenchRulesTest::metricLines() {
    QCOMPARE(metricLine(WorkbenchType::Finance, RangeKind::Week, true),
             u"财务汇总已同步，流水按本周筛选"_s);
    QCOMPARE(metricLine(WorkbenchType::Store, RangeKind::Today, true),
             u"今日本店经营数据已按门店权限同步"_s);
    QCOMPARE(metricLine(WorkbenchType::Employee, RangeKind::Today, false),
             u"正在同步个人运营数据"_s);
}

// A rate may come either as a fraction or as a percentage, and 80% is the threshold. 1.0 counts as
// a whole fraction, which is 100%. 0.799 is read as 79.9% and falls below the threshold, just as
// 79.9 does.
void WorkbenchRulesTest::rankingRates_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("status");
    QTest::newRow("0.85 as a fraction") << 0.85 << u"高转化"_s;
    QTest::newRow("85 as a percentage") << 85.0 << u"高转化"_s;
    QTest::newRow("1 is a whole fraction") << 1.0 << u"高转化"_s;
    QTest::newRow("80 exactly") << 80.0 << u"高转化"_s;
    QTest::newRow("79.9") << 79.9 << u"待提升"_s;
    QTest::newRow("0.799") << 0.799 << u"待提升"_s;
}

void WorkbenchRulesTest::rankingRates() {
    QFETCH(double, rate);
    QFETCH(QString, status);
    // The entry has no department, so the subject falls back to a placeholder. The paid amount
    // 12345.6 rounds to ¥12,346, and total_amount does not appear in the expected subtitle.
    QJsonObject entry{{u"employee_name"_s, u"许知夏"_s},
                      {u"conversion_rate"_s, rate},
                      {u"order_count"_s, 4},
                      {u"paid_amount"_s, 12345.6},
                      {u"total_amount"_s, 20000}};
    const BoardRow row = rankingRow(entry);
    QCOMPARE(row.statusLabel.text, status);
    QCOMPARE(row.subtitle, u"4 单 · 已回款 ¥12,346"_s);
    QCOMPARE(row.subject, u"未设置部门"_s);
    // An empty object still yields a row, with a placeholder title.
    QCOMPARE(rankingRow({}).title, u"未命名员工"_s);
}

// Below 10000 the value stays in whole yuan with grouping, so 9999.4 becomes ¥9,999. From 10000 up
// it is divided by 10000 and shown with one decimal: 123456 becomes 12.3456 and then 12.3万, and
// 10000 keeps its trailing zero as 1.0万.
void WorkbenchRulesTest::moneyForms_data() {
    QTest::addColumn<double>("yuan");
    QTest::addColumn<QString>("wan");
    QTest::newRow("below ten thousand") << 9999.4 << u"¥9,999"_s;
    QTest::newRow("ten thousand") << 10000.0 << u"¥1.0万"_s;
    QTest::newRow("one decimal") << 123456.0 << u"¥12.3万"_s;
    QTest::newRow("zero") << 0.0 << u"¥0"_s;
}

void WorkbenchRulesTest::moneyForms() {
    QFETCH(double, yuan);
    QFETCH(QString, wan);
    QCOMPARE(formatWan(yuan), wan);
    // 1234567.5 rounds up to ¥1,234,568. formatPercent reads 0.855 as a fraction, giving 85.5%,
    // and reads 85 as already a percentage, giving 85% with no decimals.
    QCOMPARE(formatMoney(1234567.5), u"¥1,234,568"_s);
    QCOMPARE(formatPercent(0.855), u"85.5%"_s);
    QCOMPARE(formatPercent(85), u"85%"_s);
}

void WorkbenchRulesTest::gauge() {
    // 450000 / 600000 gives 75. An overshoot is capped at 100, and a zero target gives no value at
    // all instead of dividing by zero.
    QCOMPARE(targetPercent(450000, 600000), std::optional<double>(75.0));
    QCOMPARE(targetPercent(900000, 600000), std::optional<double>(100.0));
    QVERIFY(!targetPercent(900000, 0).has_value());
}

// Sixteen monthly periods go in, 2025-01 through 2026-04, and only the last 14 may come out. That
// drops 2025-01 and 2025-02, so the first point is 2025-03 with a total of 3 × 1000 = 3000. Month
// labels drop the year and the leading zero, while periodLabel turns a full date into MM-dd.
void WorkbenchRulesTest::trendKeepsLastFourteenPeriods() {
    QJsonArray trend;
    for (int month = 1; month <= 12; ++month)
        trend.append(QJsonObject{{u"period"_s, u"2025-%1"_s.arg(month, 2, 10, QChar(u'0'))},
                                 {u"total_amount"_s, month * 1000},
                                 {u"paid_amount"_s, month * 500}});
    for (int month = 1; month <= 4; ++month)
        trend.append(QJsonObject{{u"period"_s, u"2026-%1"_s.arg(month, 2, 10, QChar(u'0'))},
                                 {u"total_amount"_s, 1},
                                 {u"paid_amount"_s, 2}});
    const QJsonObject summary{{u"sales_performance"_s, QJsonObject{{u"trend"_s, trend}}}};
    const QList<TrendPoint> points = trendPoints(summary);
    QCOMPARE(points.size(), 14);
    QCOMPARE(points.first().label, u"3月"_s);
    QCOMPARE(points.first().totalAmount, 3000.0);
    QCOMPARE(points.last().label, u"4月"_s);
    QCOMPARE(periodLabel(u"2026-03-08"_s), u"03-08"_s);
}

void WorkbenchRulesTest::scheduleEntries() {
    const QList<TodoItem> todos = todoItems(QJsonDocument::fromJson(R"({"items": [
        {"id": "a", "title": "回访", "due_date": "2026-12-16T09:30:00", "priority": "high"},
        {"id": "b", "title": "整理名单", "due_date": "2026-12-16", "completed": true},
        {"id": "c", "title": "复核流水", "due_date": "2026-12-15", "readonly": true},
        {"id": "d", "title": "无日期"}]})")
                                                .object());
    const QList<ScheduleEntry> entries = xianyue::workbench::scheduleEntries(todos);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).title, u"复核流水"_s);
    QCOMPARE(entries.at(0).status, u"系统任务"_s);
    QCOMPARE(entries.at(0).description, u"系统生成待办，不支持手动完成"_s);
    QCOMPARE(entries.at(1).time, u"09:30"_s);
    QCOMPARE(entries.at(1).status, u"待处理"_s);
    // A date without a time shows as all day, and a missing description gets a placeholder text.
    QCOMPARE(entries.at(2).time, u"全天"_s);
    QCOMPARE(entries.at(2).status, u"已完成"_s);
    QCOMPARE(entries.at(2).description, u"未填写待办说明"_s);
}

void WorkbenchRulesTest::todoTexts() {
    // The priorities urgent and medium map to danger and warn. Once completed is set, the tone
    // becomes success whatever the priority.
    TodoItem item;
    item.priority = u"urgent"_s;
    QCOMPARE(item.tone(), u"danger"_s);
    item.priority = u"medium"_s;
    QCOMPARE(item.tone(), u"warn"_s);
    item.completed = true;
    QCOMPARE(item.tone(), u"success"_s);
}

void WorkbenchRulesTest::reminders() {
    // The expected order is follow-ups first, then birthdays, then VIP visits. A follow-up with a
    // next date shows that date; one without a date gets a prompt to add a record instead.
    const QJsonObject tasks = object(R"({"customer_alerts": {
        "follow_ups": [{"customer_name": "王建华", "next_follow_up_date": "2026-12-20"},
                       {"customer_name": "李秀英"}, {"customer_name": "第三位"}],
        "birthdays": [{"customer_name": "张志强", "birthday": "1980-12-18"}],
        "vip_visits": [{"customer_name": "刘美玲"}]}})");
    QStringList texts;
    for (const Reminder& reminder : employeeReminders(tasks, {}))
        texts.append(reminder.title + u'|' + reminder.detail);
    QCOMPARE(texts,
             (QStringList{
                 u"王建华待跟进|下次跟进日期：2026-12-20"_s, u"李秀英待跟进|请及时补充跟进记录"_s,
                 u"张志强生日提醒|生日：1980-12-18"_s, u"刘美玲重点回访|请安排重点回访"_s}));
    // Three summary reminders are expected. The first uses operations.pending_items (9), and the
    // third joins the first hot product's name with its order_count.
    const QList<Reminder> store = summaryReminders(demoFigures().summary);
    QCOMPARE(store.size(), 3);
    QCOMPARE(store.at(0).detail, u"当前共有 9 项待处理"_s);
    QCOMPARE(store.at(2).detail, u"云南大理六日游 · 8 单"_s);
    // The third finance reminder combines loss_departure_count and risk_departure_count.
    QCOMPARE(financeReminders(demoFigures().financeOverview).at(2).detail,
             u"亏损团期 1 个，风险团期 2 个"_s);
}

void WorkbenchRulesTest::financeRows() {
    // The title comes from product_name. The subtitle joins the order number, customer and product
    // with " · ", and store_name_snapshot does not appear in it. The type and the status are both
    // mapped to display text.
    const BoardRow income = financeRow(object(
        R"({"id": "r1", "type": "income", "amount": 1000, "status": "pending", "order_no": "XY01",
            "customer_name": "王建华", "product_name": "大理六日游", "store_name_snapshot": "总店"})"));
    QCOMPARE(income.title, u"大理六日游"_s);
    QCOMPARE(income.subtitle, u"XY01 · 王建华 · 大理六日游"_s);
    QCOMPARE(income.subject, u"收入"_s);
    QCOMPARE(income.statusLabel.text, u"待确认"_s);
    // Without a product, the title falls back to a text based on the type, and without order
    // fields the subtitle is generic. An unknown status passes through unchanged, while an empty
    // one becomes 未知.
    const BoardRow bare = financeRow(object(R"({"type": "expense", "status": "odd"})"));
    QCOMPARE(bare.title, u"支出登记"_s);
    QCOMPARE(bare.subtitle, u"财务流水"_s);
    QCOMPARE(bare.statusLabel.text, u"odd"_s);
    QCOMPARE(financeStatusLabel(QString()).text, u"未知"_s);
}

void WorkbenchRulesTest::actions() {
    // Routes are looked up by the Chinese action label; a label outside the known set is rejected.
    QCOMPARE(actionRoute(u"导出日志"_s), u"/enterprise/logs"_s);
    QVERIFY(isKnownAction(u"导出流水"_s));
    QVERIFY(!isKnownAction(u"随便看看"_s));

    // The fields are positional: workbench type, the range 12-14 to 12-16, store id, store name,
    // and then today's date.
    LinkContext context{WorkbenchType::Store,
                        {day("2026-12-14"), day("2026-12-16")},
                        u"s1"_s,
                        u"总店"_s,
                        day("2026-12-16")};
    // The query order is context, start and end dates, store id, the store name percent-encoded as
    // UTF-8, and last the extra status argument.
    const WorkbenchLink orders = linkFor(LinkTarget::Orders, context, u"pending"_s);
    QCOMPARE(orders.address(),
             u"/orders?workbench_context=orders&start_date=2026-12-14&end_date=2026-12-16"
             "&store_id=s1&store_name=%E6%80%BB%E5%BA%97&status=pending"_s);
    // The Departures link looks ahead: its end_date is seven days after 2026-12-16, which is both
    // today and the range end in this context.
    const WorkbenchLink departures = linkFor(LinkTarget::Departures, context);
    QCOMPARE(departures.queryValue(u"end_date"_s), u"2026-12-23"_s);
    // The Approvals link carries no start_date at all.
    QCOMPARE(linkFor(LinkTarget::Approvals, context).queryValue(u"start_date"_s), QString());
    QCOMPARE(linkFor(LinkTarget::Expenses, context).queryValue(u"record_type"_s), u"expense"_s);
    QCOMPARE(linkFor(LinkTarget::Refunds, context).queryValue(u"status"_s), u"action_required"_s);
}

// The rules use no widgets, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(WorkbenchRulesTest)
#include "tst_workbench_rules.moc"
