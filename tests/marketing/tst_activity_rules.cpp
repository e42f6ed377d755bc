// The rules of marketing events that need no service: status names, check-in groups, reading
// every page, the event form's route rows and their saving plan, file names, export rows and the
// picker's query.

#include "client/marketing/activity_records.h"
#include "client/marketing/views/invitation_customer_picker.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::marketing::activity;

namespace {

// Builds a checked-in invitation whose id and customer name are both `name`. Every other field
// keeps its default, so a missing date can be tested with an empty `day`.
Invitation checkedIn(const QString& name, const QString& day, const QString& period) {
    Invitation invitation;
    invitation.invitationId = name;
    invitation.customerName = name;
    invitation.attendanceDate = day;
    invitation.attendancePeriod = period;
    invitation.checkinStatus = u"checked_in"_s;
    return invitation;
}

// Returns the first value stored under `key`, or the marker "<absent>". The marker lets a test
// tell a key left out of the query from one sent with an empty value.
QString queryValue(const xianyue::core::QueryItems& query, const QString& key) {
    for (const auto& [name, value] : query)
        if (name == key)
            return value.toString();
    return u"<absent>"_s;
}

}  // namespace

class ActivityRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusFromCodes_data();
    void statusFromCodes();
    void checkInsGroupByDayAndHalfDay();
    void everyPageReaderStops_data();
    void everyPageReaderStops();
    void productRows_data();
    void productRows();
    void routeSavePlanAddsBeforeItRemoves();
    void fileNamesLoseReservedCharacters();
    void invitationExportOrdersAndFills();
    void pickerQuery();
    void pickerRefusesVisitedWithUnvisited();
};

// The status can come from either "status" or "event_status_code", in English or Chinese codes.
// Any other code, and a row with neither field, falls to "ended".
void ActivityRulesTest::statusFromCodes_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("status");
    QTest::newRow("upcoming") << u"status"_s << u"UPCOMING"_s << u"upcoming"_s;
    QTest::newRow("preparing") << u"status"_s << u"筹备中"_s << u"upcoming"_s;
    QTest::newRow("running") << u"event_status_code"_s << u"running"_s << u"ongoing"_s;
    QTest::newRow("进行中") << u"status"_s << u"进行中"_s << u"ongoing"_s;
    QTest::newRow("anything else") << u"status"_s << u"cancelled"_s << u"ended"_s;
    QTest::newRow("missing") << u"other"_s << u"x"_s << u"ended"_s;
}

void ActivityRulesTest::statusFromCodes() {
    QFETCH(QString, field);
    QFETCH(QString, code);
    QFETCH(QString, status);
    // Both the plain status function and the list row built from a record with event id 7 must
    // give the same status, so the list never disagrees with the rule.
    QCOMPARE(normalisedStatus({{field, code}}), status);
    QCOMPARE(listRow({{u"event_id"_s, 7}, {field, code}}).value(u"status"_s).toString(), status);
}

// The rows are given out of order on purpose. The expected headings sort by date, then morning
// before afternoon, with the undated group last. Day numbers count distinct dates rather than
// calendar days: 2026-07-10 is day 1 and 2026-07-12 is day 2, even though the 11th has no one. 丙
// and 戊 share 07-10 afternoon, hence the count of 2.
void ActivityRulesTest::checkInsGroupByDayAndHalfDay() {
    const QList<Invitation> rows = {
        checkedIn(u"甲"_s, u"2026-07-12"_s, u"morning"_s),
        checkedIn(u"乙"_s, QString(), u"morning"_s),
        checkedIn(u"丙"_s, u"2026-07-10"_s, u"afternoon"_s),
        checkedIn(u"丁"_s, u"2026-07-10"_s, u"morning"_s),
        checkedIn(u"戊"_s, u"2026-07-10"_s, u"afternoon"_s),
    };
    const QList<CheckInGroup> groups = groupCheckIns(rows);
    QStringList headings;
    for (const CheckInGroup& group : groups)
        headings.append(group.heading);
    QCOMPARE(headings, (QStringList{u"第1天 2026-07-10 上午 · 已签到 1 人"_s,
                                    u"第1天 2026-07-10 下午 · 已签到 2 人"_s,
                                    u"第2天 2026-07-12 上午 · 已签到 1 人"_s,
                                    u"未设置参加日期 上午 · 已签到 1 人"_s}));
    // Inside a group the input order is kept: 丙 came before 戊 in the list, so 丙 comes first.
    QCOMPARE(groups.at(1).rows.first().customerName, u"丙"_s);
}

// The page size passed is 500, and a total of -1 means the service gave none. Reading stops on an
// empty page, on a short page (499 < 500), or once the rows gathered reach the total. It continues
// on a full page when the total is unknown or larger. The last row shows page 1000 stops even with
// a full page and a total of 9,000,000 still far off.
void ActivityRulesTest::everyPageReaderStops_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("rowsOnPage");
    QTest::addColumn<int>("gathered");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("stops");
    QTest::newRow("empty page") << 3 << 0 << 1000 << -1 << true;
    QTest::newRow("short page") << 1 << 499 << 499 << -1 << true;
    QTest::newRow("total covered") << 2 << 500 << 1000 << 1000 << true;
    QTest::newRow("more to come") << 2 << 500 << 1000 << 1500 << false;
    QTest::newRow("no total, full page") << 2 << 500 << 1000 << -1 << false;
    QTest::newRow("page limit") << 1000 << 500 << 500000 << 9000000 << true;
}

void ActivityRulesTest::everyPageReaderStops() {
    QFETCH(int, page);
    QFETCH(int, rowsOnPage);
    QFETCH(int, gathered);
    QFETCH(int, total);
    QFETCH(bool, stops);
    QCOMPARE(lastPageReached(page, rowsOnPage, 500, gathered, total), stops);
}

// Each row is a route id and a price text, and p1 and p2 are the only known routes. A row blank in
// both halves is dropped. A row with just one half, an unknown id, a negative price or a
// non-numeric price refuses the whole list, and a price of 0 passes.
void ActivityRulesTest::productRows_data() {
    QTest::addColumn<QList<ProductRow>>("rows");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("kept");
    QTest::newRow("route without price refused")
        << QList<ProductRow>{{u"p1"_s, QString()}} << false << 0;
    QTest::newRow("empty row ignored")
        << QList<ProductRow>{{u"p1"_s, u"100"_s}, {QString(), u" "_s}} << true << 1;
    QTest::newRow("price without route refused")
        << QList<ProductRow>{{QString(), u"100"_s}} << false << 0;
    QTest::newRow("unknown route refused") << QList<ProductRow>{{u"p9"_s, u"10"_s}} << false << 0;
    QTest::newRow("negative price refused") << QList<ProductRow>{{u"p1"_s, u"-1"_s}} << false << 0;
    QTest::newRow("text price refused") << QList<ProductRow>{{u"p1"_s, u"abc"_s}} << false << 0;
    QTest::newRow("two routes, zero price allowed")
        << QList<ProductRow>{{u"p1"_s, u"0"_s}, {u"p2"_s, u"12.5"_s}} << true << 2;
}

void ActivityRulesTest::productRows() {
    QFETCH(QList<ProductRow>, rows);
    QFETCH(bool, accepted);
    QFETCH(int, kept);
    const auto checked = checkProductRows(rows, {u"p1"_s, u"p2"_s});
    QCOMPARE(checked.has_value(), accepted);
    if (checked) {
        QCOMPARE(checked->size(), kept);
        // The sort values are renumbered 0, 1, … over the kept rows, so a dropped empty row leaves
        // no gap.
        for (int i = 0; i < checked->size(); ++i)
            QCOMPARE(checked->at(i).sort, i);
    }
}

// Each product is id, price, sort. Here a is untouched, b disappears, c changes price from 300 to
// 350 and sort from 2 to 1, and d is new. So exactly one entry lands in each of added, changed and
// removed.
void ActivityRulesTest::routeSavePlanAddsBeforeItRemoves() {
    const QList<ActivityProduct> saved{{u"a"_s, 100, 0}, {u"b"_s, 200, 1}, {u"c"_s, 300, 2}};
    const QList<ActivityProduct> wanted{{u"a"_s, 100, 0}, {u"c"_s, 350, 1}, {u"d"_s, 50, 2}};
    const RouteSavePlan plan = planRouteSave(saved, wanted);
    QCOMPARE(plan.added.size(), 1);
    QCOMPARE(plan.added.first().productId, u"d"_s);
    QCOMPARE(plan.changed.size(), 1);
    QCOMPARE(plan.changed.first().productId, u"c"_s);
    QCOMPARE(plan.removed, QStringList{u"b"_s});
    // Nothing changed: nothing to do.
    const RouteSavePlan none = planRouteSave(saved, saved);
    QVERIFY(none.added.isEmpty() && none.changed.isEmpty() && none.removed.isEmpty());
}

void ActivityRulesTest::fileNamesLoseReservedCharacters() {
    QCOMPARE(cleanFileName(u"a\\b/c:d*e?f\"g<h>i|j 活动"_s), u"a_b_c_d_e_f_g_h_i_j 活动"_s);
}

void ActivityRulesTest::invitationExportOrdersAndFills() {
    Invitation done = checkedIn(u"甲"_s, u"2026-07-10"_s, u"morning"_s);
    // A check-in time that cannot be read as a time is exported as-is, which column 6 of the last
    // row checks.
    done.checkinAt = u"not a time"_s;
    Invitation waiting;
    waiting.customerName = u"乙"_s;
    waiting.checkinStatus = u"pending"_s;
    // Two invitations give three rows: a header plus one row per invitation.
    const auto rows = invitationExportRows({done, waiting});
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).first(), u"序号"_s);
    // Not yet checked in first, numbered from 1, blanks filled.
    QCOMPARE(rows.at(1), (QList<QString>{u"1"_s, u"—"_s, u"乙"_s, u"—"_s, u"—"_s, u"未填写"_s,
                                         u"—"_s, u"未签到"_s, u"—"_s}));
    // Column 5 joins the attendance date with the half-day label, the same label the check-in
    // group headings use for morning.
    QCOMPARE(rows.at(2).at(5), u"2026-07-10 上午"_s);
    QCOMPARE(rows.at(2).at(6), u"not a time"_s);
}

// The customer_name filter is also sent as the keyword, and the empty phone filter is left out
// entirely. The page size is sent as text, and excluded ids are joined with commas.
void ActivityRulesTest::pickerQuery() {
    PickerFilters filters;
    filters.values = {
        {u"customer_name"_s, u"王"_s}, {u"phone"_s, QString()}, {u"birthday_month"_s, u"3"_s}};
    const auto query = xianyue::marketing::activity::pickerQuery(filters, 2, 20, {u"x"_s, u"y"_s});
    QCOMPARE(queryValue(query, u"keyword"_s), u"王"_s);
    QCOMPARE(queryValue(query, u"customer_name"_s), u"王"_s);
    QCOMPARE(queryValue(query, u"phone"_s), u"<absent>"_s);
    QCOMPARE(queryValue(query, u"page_size"_s), u"20"_s);
    QCOMPARE(queryValue(query, u"excluded_customer_ids"_s), u"x,y"_s);
    // A list too long for an address is left to the picker's own marking.
    QStringList many;
    // 200 ids of 36 characters each make 7,399 characters once joined with commas. The test
    // expects a list this long to be dropped from the query rather than sent.
    for (int i = 0; i < 200; ++i)
        many.append(u"00000000-0000-0000-0000-%1"_s.arg(i, 12, 10, QLatin1Char('0')));
    QCOMPARE(queryValue(xianyue::marketing::activity::pickerQuery(filters, 1, 10, many),
                        u"excluded_customer_ids"_s),
             u"<absent>"_s);
}

// checkPickerFilters returns no value when the filters are acceptable, and an error text
// otherwise. A visited destination alone is accepted; adding an unvisited one as well brings the
// error.
void ActivityRulesTest::pickerRefusesVisitedWithUnvisited() {
    PickerFilters filters;
    filters.values = {{u"visited_destination"_s, u"三亚"_s}};
    QVERIFY(!checkPickerFilters(filters));
    filters.values.insert(u"unvisited_destination"_s, u"丽江"_s);
    QCOMPARE(checkPickerFilters(filters).value_or(QString()), u"去过和未去过目的地只能填写一个"_s);
}

QTEST_GUILESS_MAIN(ActivityRulesTest)
#include "tst_activity_rules.moc"
