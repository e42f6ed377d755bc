// The rules of tour products and departures that other areas rely on: bookability (order creation
// picks departures by it), the shown status, capacity confirmation counting, the ledger figures,
// and how product records are read.

#include "client/tours/departure_ledger.h"
#include "client/tours/departure_record.h"
#include "client/tours/product_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::tours;

namespace {

// The status is passed through deriveDepartureStatus with capacity and confirmed seats, so each
// row carries the status the client would show. For example, recruiting with 20 of 20 confirmed
// becomes full. Pending seats play no part in the status.
DepartureRecord departure(int capacity, int confirmed, int pending, const QString& date,
                          const QString& status = u"recruiting"_s) {
    DepartureRecord d;
    d.id = u"d-1"_s;
    d.maxCapacity = capacity;
    d.confirmedCount = confirmed;
    d.pendingCount = pending;
    d.departureDate = date;
    d.status = deriveDepartureStatus(status, capacity, confirmed);
    return d;
}

// Builds the raw JSON under the service's keys and reads it through readCapacityOrder, so the
// reader's key mapping is tested along with the rules that use it. An omitted payment status is
// sent as an empty string.
CapacityOrder order(const QString& id, int seats, bool fullyPaid, const QString& capacity,
                    const QString& paymentStatus = {}) {
    QJsonObject raw{{u"order_id"_s, id},
                    {u"capacity_seats"_s, seats},
                    {u"is_fully_paid"_s, fullyPaid},
                    {u"capacity_status"_s, capacity},
                    {u"payment_status"_s, paymentStatus}};
    return readCapacityOrder(raw);
}

}  // namespace

// Tests only free functions on records and JSON, so no service, window or event loop is needed.
class TourRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bookability_data();
    void bookability();
    void statusIsDerivedFromSeats_data();
    void statusIsDerivedFromSeats();
    void fullIsSentAsRecruiting();
    void emptyTourCodeIsLeftToTheService();
    void tripLength_data();
    void tripLength();
    void rosterFileNameReplacesUnsafeCharacters();

    void collectionStatus_data();
    void collectionStatus();
    void capacitySelectionCountsTouristsOfConfirmableOrders();

    void ledgerFigures_data();
    void ledgerFigures();
    void zeroLedgerShowsTheBanner();

    void productStatus_data();
    void productStatus();
    void priceOptionsHaveExactlyOneDefault();
    void productWithoutOptionsGetsDefaultPrice();
    void itineraryDayGivenAsText();
    void itemLinesSplitAtSeparators();
    void tourTypesSortBySortThenName();
};

// Remaining seats are capacity − confirmed − pending, and at least one must be left. With 20 − 18
// − 2 = 0 the row is not bookable; with 20 − 17 − 2 = 1 it is. A day before today fails even with
// seats left. Today itself counts, and a date with a time is judged by its date. Any status other
// than recruiting fails, and so does zero capacity. With 15 + 9 = 24 of 20 seats taken, the row is
// overbooked.
void TourRulesTest::bookability_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("bookable");
    // Today is 2026-07-01 in Shanghai.
    QTest::newRow("18 confirmed, 2 pending: no seat") << 20 << 18 << 2 << u"2026-07-10"_s
                                                      << u"recruiting"_s << false;
    QTest::newRow("17 confirmed, 2 pending: one seat") << 20 << 17 << 2 << u"2026-07-10"_s
                                                       << u"recruiting"_s << true;
    QTest::newRow("seat left but date past") << 20 << 17 << 2 << u"2026-06-30"_s
                                             << u"recruiting"_s << false;
    QTest::newRow("departs today") << 20 << 0 << 0 << u"2026-07-01"_s << u"recruiting"_s << true;
    QTest::newRow("date with time") << 20 << 0 << 0 << u"2026-07-01 08:00:00"_s << u"recruiting"_s
                                    << true;
    QTest::newRow("full by confirmed") << 20 << 20 << 0 << u"2026-07-10"_s << u"recruiting"_s
                                       << false;
    QTest::newRow("in progress") << 20 << 3 << 0 << u"2026-07-10"_s << u"in_progress"_s << false;
    QTest::newRow("departed") << 20 << 3 << 0 << u"2026-07-10"_s << u"departed"_s << false;
    QTest::newRow("completed") << 20 << 3 << 0 << u"2026-07-10"_s << u"completed"_s << false;
    QTest::newRow("cancelled") << 20 << 3 << 0 << u"2026-07-10"_s << u"cancelled"_s << false;
    QTest::newRow("no capacity") << 0 << 0 << 0 << u"2026-07-10"_s << u"recruiting"_s << false;
    QTest::newRow("overbooked") << 20 << 15 << 9 << u"2026-07-10"_s << u"recruiting"_s << false;
}

void TourRulesTest::bookability() {
    QFETCH(int, capacity);
    QFETCH(int, confirmed);
    QFETCH(int, pending);
    QFETCH(QString, date);
    QFETCH(QString, status);
    QFETCH(bool, bookable);
    const DepartureRecord d = departure(capacity, confirmed, pending, date, status);
    // Today is passed in, so the cases hold on any run day. remainingSeats must not go negative
    // even for the overbooked row, where 20 − 15 − 9 would give −4.
    QCOMPARE(isBookable(d, QDate(2026, 7, 1)), bookable);
    QVERIFY(remainingSeats(d) >= 0);
}

// The service's status is corrected by the seat counts. full with seats free is shown as
// recruiting, and recruiting with every seat confirmed is shown as full. departed is shown as
// in_progress. completed and cancelled are kept as they are, and an unknown value falls back to
// recruiting.
void TourRulesTest::statusIsDerivedFromSeats_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("full with half the seats") << u"full"_s << 20 << 10 << u"recruiting"_s;
    QTest::newRow("recruiting but all confirmed") << u"recruiting"_s << 20 << 20 << u"full"_s;
    QTest::newRow("departed") << u"departed"_s << 20 << 20 << u"in_progress"_s;
    QTest::newRow("completed stays") << u"completed"_s << 20 << 20 << u"completed"_s;
    QTest::newRow("cancelled stays") << u"cancelled"_s << 20 << 0 << u"cancelled"_s;
    QTest::newRow("unknown") << u"open"_s << 0 << 0 << u"recruiting"_s;
}

void TourRulesTest::statusIsDerivedFromSeats() {
    QFETCH(QString, service);
    QFETCH(int, capacity);
    QFETCH(int, confirmed);
    QFETCH(QString, shown);
    QCOMPARE(deriveDepartureStatus(service, capacity, confirmed), shown);
}

// readDeparture takes total_seats and booked_seats as capacity and confirmed, so 10 of 10 reads as
// full. full is only a shown state, so the payload sends recruiting back. The leader's name is
// turned into an id through the (id, name) list. Capacity is written under both seat keys.
void TourRulesTest::fullIsSentAsRecruiting() {
    const DepartureRecord d = readDeparture({{u"departure_id"_s, u"d"_s},
                                             {u"status"_s, u"recruiting"_s},
                                             {u"total_seats"_s, 10},
                                             {u"booked_seats"_s, 10},
                                             {u"leader_name"_s, u"王导"_s}});
    QCOMPARE(d.status, u"full"_s);
    const QJsonObject payload = departurePayload(d, {{u"e-7"_s, u"王导"_s}});
    QCOMPARE(payload.value(u"status"_s).toString(), u"recruiting"_s);
    QCOMPARE(payload.value(u"leader_id"_s).toString(), u"e-7"_s);
    QCOMPARE(payload.value(u"total_seats"_s).toInt(), 10);
    QCOMPARE(payload.value(u"max_capacity"_s).toInt(), 10);
}

// A new departure has no tour code and no return date, and the payload leaves both keys out so the
// service fills them. A tour code of only spaces is treated as empty.
void TourRulesTest::emptyTourCodeIsLeftToTheService() {
    DepartureRecord d = newDeparture(QDate(2026, 7, 10));
    d.productId = u"p"_s;
    QVERIFY(!departurePayload(d, {}).contains(u"tour_code"_s));
    QVERIFY(!departurePayload(d, {}).contains(u"return_date"_s));
    d.tourCode = u"  "_s;
    QVERIFY(!departurePayload(d, {}).contains(u"tour_code"_s));
}

// Days are counted inclusively, as return − departure + 1: a same-day trip is 1 day. A return
// before the departure, or no return, gives "-". Counting runs across a month end: the 30th of one
// month to the 2nd of the next is 4 days.
void TourRulesTest::tripLength_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QTest::newRow("six days") << u"2026-07-10"_s << u"2026-07-15"_s << u"6 天"_s;
    QTest::newRow("same day") << u"2026-07-10"_s << u"2026-07-10"_s << u"1 天"_s;
    QTest::newRow("return before") << u"2026-07-10"_s << u"2026-07-09"_s << u"-"_s;
    QTest::newRow("no return") << u"2026-07-10"_s << QString() << u"-"_s;
    QTest::newRow("across a month") << u"2026-01-30"_s << u"2026-02-02"_s << u"4 天"_s;
}

void TourRulesTest::tripLength() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, text);
    QCOMPARE(tripLengthText(from, to), text);
}

void TourRulesTest::rosterFileNameReplacesUnsafeCharacters() {
    DepartureRecord d;
    d.id = u"id-1"_s;
    d.tourCode = u"A/B:C*?\"<>|\\"_s;
    QCOMPARE(rosterExportFileName(d), u"团期游客信息_A_B_C_______.xlsx"_s);
    d.tourCode.clear();
    QCOMPARE(rosterExportFileName(d), u"团期游客信息_id-1.xlsx"_s);
}

// A fully paid order gets the full-payment label whatever its payment status. Otherwise the
// payment status picks the label: the mixed-case Finance_Pending and to_confirm share the
// awaiting-finance label, and deposit_paid gets the deposit label.
void TourRulesTest::collectionStatus_data() {
    QTest::addColumn<bool>("fullyPaid");
    QTest::addColumn<QString>("paymentStatus");
    QTest::addColumn<QString>("collection");
    QTest::newRow("fully paid") << true << u"pending"_s << u"已确认全款"_s;
    QTest::newRow("finance pending") << false << u"Finance_Pending"_s << u"待财务确认"_s;
    QTest::newRow("awaiting confirm") << false << u"to_confirm"_s << u"待财务确认"_s;
    QTest::newRow("deposit") << false << u"deposit_paid"_s << u"已登记定金"_s;
}

void TourRulesTest::collectionStatus() {
    QFETCH(bool, fullyPaid);
    QFETCH(QString, paymentStatus);
    QFETCH(QString, collection);
    QCOMPARE(order(u"o"_s, 1, fullyPaid, u"pending"_s, paymentStatus).collectionStatus,
             collection);
}

// An order is confirmable when it is fully paid and its capacity status is pending or empty. a and
// d qualify. b is unpaid, c is already confirmed, e is rejected, and t carries the string "true"
// rather than a JSON true. The seats of the ids passed in are summed, so a and d give 3 + 1 = 4.
// An empty capacity status gets the same label as pending.
void TourRulesTest::capacitySelectionCountsTouristsOfConfirmableOrders() {
    // "1" (true as text) is not exactly true: only a real true counts as fully paid.
    CapacityOrder textFlag = readCapacityOrder(
        {{u"order_id"_s, u"t"_s}, {u"capacity_seats"_s, 7}, {u"is_fully_paid"_s, u"true"_s}});
    const QList<CapacityOrder> orders{
        order(u"a"_s, 3, true, u"pending"_s),   order(u"b"_s, 2, false, u"pending"_s),
        order(u"c"_s, 4, true, u"confirmed"_s), order(u"d"_s, 1, true, QString()),
        order(u"e"_s, 5, true, u"rejected"_s),  textFlag};
    const QStringList preselected = confirmableOrderIds(orders);
    // The ids come back in the order of the list.
    QCOMPARE(preselected, (QStringList{u"a"_s, u"d"_s}));
    QCOMPARE(selectedSeats(orders, preselected), 4);
    QCOMPARE(selectedSeats(orders, {u"a"_s}), 3);
    QCOMPARE(selectedSeats(orders, {}), 0);
    QCOMPARE(capacityStatusLabel(orders[3].capacityStatus), u"待确认"_s);
}

// Amounts are compared in cents and may arrive as numbers or text. Ordinary: unpaid = order − paid
// = 4000.05; pending spend = estimated − actual = 4500.20; expected profit = order − estimated =
// 2999.90; balance = paid − actual = 3500.05. Overpaid and overspent: unpaid and pending spend
// stop at 0 instead of −50 and −40; profit is 100 − 80 = 20; balance is 150 − 120 = 30. Settled
// loss: 100 − 130.5 = −30.5.
void TourRulesTest::ledgerFigures_data() {
    QTest::addColumn<QJsonObject>("summary");
    QTest::addColumn<qint64>("unpaid");
    QTest::addColumn<qint64>("pendingSpend");
    QTest::addColumn<qint64>("expectedProfit");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<bool>("settled");
    QTest::newRow("ordinary") << QJsonObject{{u"total_order_amount"_s, 10000.10},
                                             {u"total_paid_amount"_s, u"6000.05"_s},
                                             {u"estimated_cost"_s, 7000.2},
                                             {u"actual_cost"_s, 2500}}
                              << qint64(400005) << qint64(450020) << qint64(299990)
                              << qint64(350005) << false;
    QTest::newRow("overpaid and overspent")
        << QJsonObject{{u"total_order_amount"_s, 100},
                       {u"total_paid_amount"_s, 150},
                       {u"estimated_cost"_s, 80},
                       {u"actual_cost"_s, 120}}
        << qint64(0) << qint64(0) << qint64(2000) << qint64(3000) << false;
    QTest::newRow("loss, settled") << QJsonObject{{u"total_order_amount"_s, 100},
                                                  {u"estimated_cost"_s, 130.5},
                                                  {u"accounting_status"_s, u"settled"_s},
                                                  {u"settled_gross_profit"_s, -31}}
                                   << qint64(10000) << qint64(13050) << qint64(-3050)
                                   << qint64(0) << true;
}

void TourRulesTest::ledgerFigures() {
    QFETCH(QJsonObject, summary);
    QFETCH(qint64, unpaid);
    QFETCH(qint64, pendingSpend);
    QFETCH(qint64, expectedProfit);
    QFETCH(qint64, balance);
    QFETCH(bool, settled);
    // ledgerJson wraps the summary with empty income and cost rows, so only the summary drives the
    // figures.
    const DepartureLedger ledger = readLedger(ledgerJson(summary, QJsonArray(), QJsonArray()));
    const LedgerFigures f = tours::ledgerFigures(ledger);
    QCOMPARE(f.unpaid, unpaid);
    QCOMPARE(f.pendingSpend, pendingSpend);
    QCOMPARE(f.expectedProfit, expectedProfit);
    QCOMPARE(f.currentBalance, balance);
    QCOMPARE(f.settledProfit.has_value(), settled);
    if (settled)
        QCOMPARE(*f.settledProfit, qint64(-3100));
    QVERIFY(!f.showsZeroBanner);
}

void TourRulesTest::zeroLedgerShowsTheBanner() {
    // The banner still shows although outstanding_payable_amount is 12, so that field does not
    // count as data against the banner.
    const QJsonObject zero{{u"total_order_amount"_s, 0}, {u"outstanding_payable_amount"_s, 12}};
    QVERIFY(tours::ledgerFigures(readLedger(ledgerJson(zero, QJsonArray(), QJsonArray())))
                .showsZeroBanner);
    // A cost row, even of nothing, is something to show.
    const QJsonArray costs{QJsonObject{{u"cost_type"_s, u"ground"_s}}};
    const DepartureLedger withRow = readLedger(ledgerJson(zero, QJsonArray(), costs));
    QVERIFY(!tours::ledgerFigures(withRow).showsZeroBanner);
    QCOMPARE(costTypeLabel(withRow.costs.first().costType), u"地接"_s);
    // Rows wrapped in a page answer are read too.
    const DepartureLedger wrapped = readLedger(ledgerJson(
        zero, QJsonObject{{u"data"_s, QJsonArray{QJsonObject{{u"order_no"_s, u"XY1"_s}}}}},
        QJsonArray()));
    QCOMPARE(wrapped.income.size(), 1);
}

// An explicit product_status_code wins over status. Otherwise the status label is read from status
// or product_status: 已下架 becomes inactive, 上架中 becomes active and 草稿箱 becomes draft. An unknown or
// missing value becomes active.
void TourRulesTest::productStatus_data() {
    QTest::addColumn<QJsonObject>("raw");
    QTest::addColumn<QString>("code");
    QTest::newRow("code wins over status") << QJsonObject{{u"product_status_code"_s, u"draft"_s},
                                                          {u"status"_s, u"active"_s}}
                                           << u"draft"_s;
    QTest::newRow("label 已下架") << QJsonObject{{u"status"_s, u"已下架"_s}} << u"inactive"_s;
    QTest::newRow("label 上架中") << QJsonObject{{u"product_status"_s, u"上架中"_s}}
                                 << u"active"_s;
    QTest::newRow("label 草稿") << QJsonObject{{u"status"_s, u"草稿箱"_s}} << u"draft"_s;
    QTest::newRow("unknown is active") << QJsonObject{{u"status"_s, u"on_sale"_s}} << u"active"_s;
    QTest::newRow("missing is active") << QJsonObject{} << u"active"_s;
}

void TourRulesTest::productStatus() {
    QFETCH(QJsonObject, raw);
    QFETCH(QString, code);
    QCOMPARE(productStatusCode(raw), code);
    // normalizeProductRow stores the derived code, and running it again on its own output changes
    // nothing.
    const QJsonObject row = normalizeProductRow(raw);
    QCOMPARE(row.value(u"product_status_code"_s).toString(), code);
    QCOMPARE(normalizeProductRow(row), row);
}

// The options arrive as JSON text holding four entries. The first has a name and a price. The
// second has a description, adult_price and is_default true. The third has only a price and
// is_default 1. The fourth is a plain string split at the full-width colon into description and
// price.
void TourRulesTest::priceOptionsHaveExactlyOneDefault() {
    const QJsonObject product{
        {u"price_options"_s,
         QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{u"name"_s, u"成人"_s}, {u"price"_s, 100}},
                                  QJsonObject{{u"description"_s, u"儿童"_s},
                                              {u"adult_price"_s, 60},
                                              {u"is_default"_s, true}},
                                  QJsonObject{{u"price"_s, 80}, {u"is_default"_s, 1}},
                                  u"老人：88.5"_s})
             .toJson(QJsonDocument::Compact))}};
    const QList<PriceOption> options = readPriceOptions(product);
    QCOMPARE(options.size(), 4);
    // With no name or description, the label is numbered by position counting from 1, so the third
    // option gets 3.
    QCOMPARE(options[2].description, u"价格 3"_s);
    QCOMPARE(options[3].description, u"老人"_s);
    QCOMPARE(options[3].price, 88.5);
    int defaults = 0;
    for (const PriceOption& option : options)
        defaults += option.isDefault ? 1 : 0;
    // Only the second option ends up as the default, and the product's default price is its
    // adult_price of 60.
    QCOMPARE(defaults, 1);
    QVERIFY(options[1].isDefault);
    QCOMPARE(productDefaultPrice(product), 60.0);
}

void TourRulesTest::productWithoutOptionsGetsDefaultPrice() {
    // With no options, the product's own price, here given as text, becomes a single default
    // option under the default label.
    const QList<PriceOption> options = readPriceOptions({{u"price"_s, u"3680"_s}});
    QCOMPARE(options.size(), 1);
    QCOMPARE(options.first().description, u"默认价格"_s);
    QCOMPARE(options.first().price, 3680.0);
    QVERIFY(options.first().isDefault);
}

void TourRulesTest::itineraryDayGivenAsText() {
    // Text days are read as 第 N 天 followed by a title, with the spaces around N and the title
    // optional. An object with no day number takes its 1-based position, here 3.
    const QList<ItineraryDay> days = readItinerary(
        QJsonArray{u"第1天  杭州—昆明"_s, u"第 12 天 返程"_s, QJsonObject{{u"title"_s, u"x"_s}}});
    QCOMPARE(days.size(), 3);
    QCOMPARE(days[0].title, u"杭州—昆明"_s);
    QCOMPARE(days[1].title, u"返程"_s);
    QCOMPARE(days[2].dayNumber, 3);
}

void TourRulesTest::itemLinesSplitAtSeparators() {
    // Splits at new lines, ASCII semicolons and full-width semicolons, trims each piece and drops
    // empty ones.
    QCOMPARE(readItemLines(QJsonValue(u"a\nb;c；\n\n d "_s)),
             (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
}

void TourRulesTest::tourTypesSortBySortThenName() {
    // The id may come from tour_type_id, and the code from code or value. The entry with neither
    // code nor value is dropped, leaving three. A negative sort is read as 0, which puts it first.
    // The two tied at 5 are then ordered by name.
    const QList<TourType> types = readTourTypes(QJsonArray{
        QJsonObject{{u"id"_s, u"3"_s}, {u"name"_s, u"周边游"_s}, {u"code"_s, u"z"_s}, {u"sort"_s, 5}},
        QJsonObject{{u"id"_s, u"2"_s}, {u"name"_s, u"出境游"_s}, {u"value"_s, u"c"_s}, {u"sort"_s, 5}},
        QJsonObject{{u"tour_type_id"_s, u"1"_s}, {u"name"_s, u"国内游"_s}, {u"code"_s, u"g"_s},
                    {u"sort"_s, -3}},
        QJsonObject{{u"id"_s, u"4"_s}, {u"name"_s, u"无编码"_s}}});
    QCOMPARE(types.size(), 3);
    QCOMPARE(types[0].name, u"国内游"_s);
    QCOMPARE(types[0].sort, 0);
    QCOMPARE(types[1].name, u"出境游"_s);  // chu before zhou
    // A code is looked up to its name; the name 周边游 passed in the code's place comes back
    // unchanged.
    QCOMPARE(tourTypeName(types, u"c"_s), u"出境游"_s);
    QCOMPARE(tourTypeName(types, u"周边游"_s), u"周边游"_s);
}

QTEST_GUILESS_MAIN(TourRulesTest)
#include "tst_tour_rules.moc"
