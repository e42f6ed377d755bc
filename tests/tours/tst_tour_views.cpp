// The tour forms and dialogs as a user drives them, with the work they hand on recorded by a
// fake: product form rules (price options, packages, description cleaning), the departure record
// rules, capacity preselection, the ledger cards and the calendar.

#include "client/core/common/dates.h"
#include "client/core/window/window_context.h"
#include "client/tours/departure_actions.h"
#include "client/tours/departure_ledger.h"
#include "client/tours/product_actions.h"
#include "client/tours/views/capacity_dialog.h"
#include "client/tours/views/departure_calendar.h"
#include "client/tours/views/departure_ledger_view.h"
#include "client/tours/views/departure_record_dialog.h"
#include "client/tours/views/product_form.h"
#include "tests/ui/accessibility_verify.h"
#include "client/ui/month_calendar.h"
#include "client/ui/rich_text_editor.h"
#include "tests/core/session/task_outcome.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QJsonArray>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::tours;
using namespace xianyue::tours::views;

namespace {

// Presses the button through its accessibility press action rather than a mouse event, so the
// button must offer that action. A failed QVERIFY here returns from the helper only, but the
// calling test is still marked failed.
void press(QAbstractButton* button) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Keeps every record passed to saveProduct and answers with the same record. The other calls
// return their input or fixed values without any network.
class FakeProductActions : public ProductActions {
public:
    QList<QJsonObject> saved;
    QCoro::Task<ProductSaveResult> saveProduct(QJsonObject record, QString) override {
        saved.append(record);
        co_return ProductSaveResult{record, u"线路已创建"_s};
    }
    QCoro::Task<TourType> saveTourType(TourType type) override { co_return type; }
    QCoro::Task<void> removeTourType(QString) override { co_return; }
    QCoro::Task<QStringList> uploadAsset(AssetKind, QString, QString, QByteArray) override {
        co_return QStringList{u"https://cdn.example.com/a.png"_s};
    }
};

// Records each saved departure and the ids sent for capacity confirmation, and reports as many
// confirmed orders as ids given. The remaining calls return empty values.
class FakeDepartureActions : public DepartureActions {
public:
    QList<DepartureRecord> saved;
    QStringList confirmedIds;
    QCoro::Task<DepartureRecord> saveDeparture(DepartureRecord d) override {
        saved.append(d);
        co_return d;
    }
    QCoro::Task<DepartureRecord> saveTourist(QString, RosterTourist, bool) override { co_return {}; }
    QCoro::Task<DepartureRecord> removeTourist(QString, QString) override { co_return {}; }
    QCoro::Task<RosterExport> exportRoster(QString) override { co_return {}; }
    QCoro::Task<QJsonObject> loadFinance(QString) override { co_return {}; }
    QCoro::Task<DepartureRecord> markAccounted(QString) override { co_return {}; }
    QCoro::Task<std::pair<DepartureRecord, int>> confirmCapacity(QString, QStringList ids,
                                                                 QString) override {
        confirmedIds = ids;
        co_return std::pair{DepartureRecord(), int(ids.size())};
    }
    QCoro::Task<DepartureRecord> rejectCapacity(QString, QString) override { co_return {}; }
};

// A product that passes validation as it stands. Its description carries an inline handler, a
// script element and a javascript: link for the cleaning check.
QJsonObject completeProduct() {
    return {{u"product_name"_s, u"测试线路"_s},
            {u"tour_type"_s, u"国内游"_s},
            {u"line_type"_s, u"长线"_s},
            {u"departure_city"_s, u"杭州"_s},
            {u"destination"_s, u"丽江"_s},
            {u"duration_days"_s, 6},
            {u"overview"_s, u"概况一"_s},
            {u"highlights"_s, u"亮点一"_s},
            {u"price_options"_s,
             QJsonArray{QJsonObject{{u"description"_s, u"成人"_s}, {u"price"_s, 100},
                                    {u"settlement_price"_s, 80}}}},
            {u"description"_s,
             u"<p onclick=\"x()\">好<script>alert(1)</script><a href=\"javascript:x\">链</a></p>"_s}};
}

// Builds the order directly, bypassing readCapacityOrder. Its collection label follows the paid
// flag as the reader would set it.
CapacityOrder capacityOrder(const QString& id, int seats, bool paid, const QString& status) {
    CapacityOrder o;
    o.id = id;
    o.orderNo = u"XY"_s + id;
    o.touristCount = seats;
    o.isFullyPaid = paid;
    o.collectionStatus = paid ? u"已确认全款"_s : u"已登记定金"_s;
    o.capacityStatus = status;
    return o;
}

}  // namespace

class TourViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void removingTheDefaultPricePromotesTheFirst();
    void unnamedPackageBlocksSaving();
    void savedRecordIsCleanedAndComplete();
    void departureRulesInOrder_data();
    void departureRulesInOrder();
    void capacityPreselectsConfirmableOrders();
    void ledgerCardsAndZeroBanner();
    void calendarOpensOnTodayInShanghai();

private:
    std::unique_ptr<core::WindowContext> m_context;
};

// One context with an empty API configuration is shared by every dialog; the fakes, not a service,
// receive the dialogs' work.
void TourViewsTest::initTestCase() {
    m_context = std::make_unique<core::WindowContext>(u"dialog-test-1"_s, core::ApiConfig{},
                                                      nullptr);
}

// A new form starts with one option, and that option is the default. The last remaining option
// cannot be removed. After two more are added and the third is made default, removing it leaves
// two options, and the default falls back to the first.
void TourViewsTest::removingTheDefaultPricePromotesTheFirst() {
    FakeProductActions actions;
    ProductRouteFormDialog form({}, {}, {}, actions);
    QCOMPARE(form.priceOptionCount(), 1);
    QCOMPARE(form.defaultPriceOption(), 0);
    form.removePriceOption(0);  // the last option cannot go
    QCOMPARE(form.priceOptionCount(), 1);
    form.addPriceOption();
    form.addPriceOption();
    form.setDefaultPriceOption(2);
    QCOMPARE(form.defaultPriceOption(), 2);
    form.removePriceOption(2);
    QCOMPARE(form.priceOptionCount(), 2);
    QCOMPARE(form.defaultPriceOption(), 0);
}

// validate maps each failing field to its message and is empty when all fields pass. A package
// fails with no name or with a negative settlement price, and passes with 5.5. A non-numeric
// option price makes the price options fail.
void TourViewsTest::unnamedPackageBlocksSaving() {
    FakeProductActions actions;
    ProductRouteFormDialog form(completeProduct(), {}, {}, actions);
    QVERIFY(form.validate().isEmpty());
    form.addPackage();
    form.setPackage(0, QString(), u"10"_s, u"5"_s);
    QCOMPARE(form.validate().value(u"optional_fee_packages"_s),
             u"自选包需填写名称和正确的价格/结算价"_s);
    form.setPackage(0, u"演出"_s, u"10"_s, u"-1"_s);
    QVERIFY(form.validate().contains(u"optional_fee_packages"_s));
    form.setPackage(0, u"演出"_s, u"10"_s, u"5.5"_s);
    QVERIFY(form.validate().isEmpty());
    form.setPriceOption(0, u"成人"_s, u"abc"_s, u"80"_s);
    QCOMPARE(form.validate().value(u"price_options"_s),
             u"请至少填写一组价格说明、价格和正确的结算价"_s);
}

// Saving runs as a task, so the record is awaited with QTRY_COMPARE. The saved record must show
// the cleaning: the onclick attribute, the whole script element and the javascript: address are
// gone, while the link's text stays. With no leader given, leader_name defaults to 未指定. The added
// itinerary day is numbered 1, and adult_price is taken from the default option, 100.
void TourViewsTest::savedRecordIsCleanedAndComplete() {
    FakeProductActions actions;
    ProductRouteFormDialog form(completeProduct(), {}, {}, actions);
    form.resize(1180, 860);
    form.show();
    VERIFY_ACCESSIBLE(&form);
    QCOMPARE(form.saveButton()->text(), u"创建线路"_s);
    form.addItineraryDay();
    press(form.saveButton());
    QTRY_COMPARE(actions.saved.size(), 1);
    const QJsonObject record = actions.saved.first();
    // The script goes, and so does the link whose address was a script.
    QCOMPARE(record.value(u"description"_s).toString(), u"<p>好链</p>"_s);
    QCOMPARE(record.value(u"tour_type"_s).toString(), u"国内游"_s);
    QCOMPARE(record.value(u"line_type"_s).toString(), u"长线"_s);
    QCOMPARE(record.value(u"leader_name"_s).toString(), u"未指定"_s);
    QCOMPARE(record.value(u"itineraries"_s).toArray().first().toObject().value(u"day_number"_s).toInt(), 1);
    QCOMPARE(record.value(u"adult_price"_s).toDouble(), 100.0);
    QCOMPARE(productPayload(record).value(u"line_type"_s).toString(), u"长线"_s);
}

// Each row fails only the rule named by its message. The no-product row also lacks a leader and a
// return date, yet it reports the product, so product comes first.
void TourViewsTest::departureRulesInOrder_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("leader");
    QTest::addColumn<QString>("message");
    QTest::newRow("no product") << QString() << u"2026-07-10"_s << QString() << QString()
                                << u"请选择所属线路"_s;
    QTest::newRow("return before departure") << u"p1"_s << u"2026-07-10"_s << u"2026-07-09"_s
                                             << u"e1"_s << u"返程日期不能早于出发日期"_s;
    QTest::newRow("no leader") << u"p1"_s << u"2026-07-10"_s << u"2026-07-15"_s << QString()
                               << u"请选择旅游管家"_s;
    QTest::newRow("complete") << u"p1"_s << u"2026-07-10"_s << u"2026-07-15"_s << u"e1"_s
                              << QString();
}

void TourViewsTest::departureRulesInOrder() {
    QFETCH(QString, product);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, leader);
    QFETCH(QString, message);
    FakeDepartureActions actions;
    DepartureDialogInput input;
    input.mode = DepartureDialogMode::Create;
    input.departure = newDeparture(QDate(2026, 7, 1));
    input.productOptions = {{u"p1"_s, u"丽江6日"_s, u"杭州"_s, 6, 4280}};
    input.employeeOptions = {{u"e1"_s, u"王导"_s}};
    TourDepartureRecordDialog dialog(*m_context, input, actions);
    dialog.chooseProduct(product);
    dialog.setDepartureDate(from);
    // A product of 6 days fills the return date as the departure plus 5, before any return date
    // typed in replaces it.
    if (!product.isEmpty())
        QCOMPARE(dialog.formDeparture().returnDate, u"2026-07-15"_s);  // days − 1 after
    if (!to.isEmpty())
        dialog.setReturnDate(to);
    dialog.setLeader(leader);
    QCOMPARE(dialog.validate(), message);
    // On success the departure city is copied from the chosen product and the tour code is left
    // for the service. The saved record holds the leader's name looked up from the employee id.
    if (message.isEmpty()) {
        QCOMPARE(dialog.formDeparture().departureCity, u"杭州"_s);
        QVERIFY(dialog.formDeparture().tourCode.isEmpty());
        QVERIFY(testing::finish(dialog.save()).finished);
        QCOMPARE(actions.saved.size(), 1);
        QCOMPARE(actions.saved.first().leaderName, u"王导"_s);
    }
}

void TourViewsTest::capacityPreselectsConfirmableOrders() {
    FakeDepartureActions actions;
    DepartureRecord departure;
    departure.id = u"d1"_s;
    departure.maxCapacity = 20;
    departure.capacityOrders = {capacityOrder(u"a"_s, 3, true, u"pending"_s),
                                capacityOrder(u"b"_s, 2, false, u"pending"_s),
                                capacityOrder(u"c"_s, 4, true, u"confirmed"_s),
                                capacityOrder(u"d"_s, 1, true, u"pending"_s)};
    // a and d are preselected because they are fully paid and pending, giving 3 + 1 = 4 seats. b
    // is unpaid, so its row's checkbox is disabled and selecting it changes nothing. Once d is
    // unselected, confirming sends only a.
    CapacityConfirmationDialog dialog(departure, actions, true);
    QCOMPARE(dialog.selectedIds(), (QStringList{u"a"_s, u"d"_s}));
    QCOMPARE(dialog.selectedSeatCount(), 4);
    dialog.setSelected(u"b"_s, true);  // not fully paid: cannot be chosen
    QCOMPARE(dialog.selectedSeatCount(), 4);
    auto* check = qobject_cast<QCheckBox*>(
        dialog.table()->cellWidget(1, 0)->findChild<QCheckBox*>());
    QVERIFY(check && !check->isEnabled());
    dialog.setSelected(u"d"_s, false);
    QCOMPARE(dialog.selectedSeatCount(), 3);
    press(dialog.confirmButton());
    QTRY_COMPARE(actions.confirmedIds, QStringList{u"a"_s});
}

void TourViewsTest::ledgerCardsAndZeroBanner() {
    FakeDepartureActions actions;
    DepartureRecord departure;
    departure.id = u"d1"_s;
    departure.productName = u"丽江6日"_s;
    // With this summary: unpaid 12000 − 9000.5 = 2999.5; expected profit 12000 − 13000 = −1000,
    // shown with the minus before the sign; pending spend 13000 − 4000 = 9000. The heading shows
    // booked/total seats. The account button is hidden because the ledger is settled.
    departure.finance = ledgerJson(QJsonObject{{u"departure_date"_s, u"2026-07-10"_s},
                                               {u"accounting_status"_s, u"settled"_s},
                                               {u"total_order_amount"_s, 12000},
                                               {u"total_paid_amount"_s, 9000.5},
                                               {u"estimated_cost"_s, 13000},
                                               {u"actual_cost"_s, 4000},
                                               {u"settled_gross_profit"_s, 5000.5},
                                               {u"booked_seats"_s, 8},
                                               {u"total_seats"_s, 20}},
                                   QJsonArray(), QJsonArray());
    DepartureLedgerView ledger(*m_context, departure, actions);
    QCOMPARE(ledger.cardValue(u"未收款"_s), u"¥2,999.5"_s);
    QCOMPARE(ledger.cardValue(u"预计利润"_s), u"-¥1,000"_s);
    QCOMPARE(ledger.cardValue(u"预计待支出"_s), u"¥9,000"_s);
    QCOMPARE(ledger.cardValue(u"审结利润"_s), u"¥5,000.5"_s);
    QVERIFY(ledger.headingText().contains(u"报名：8/20"_s));
    QVERIFY(!ledger.accountButton()->isVisibleTo(&ledger));
    QVERIFY(!ledger.showsZeroBanner());

    // An empty summary with the record pending shows the zero banner and brings back the account
    // button.
    departure.finance = ledgerJson(QJsonObject{}, QJsonArray(), QJsonArray());
    departure.accountingStatus = u"pending"_s;
    DepartureLedgerView empty(*m_context, departure, actions);
    QVERIFY(empty.showsZeroBanner());
    QVERIFY(empty.accountButton()->isVisibleTo(&empty));
}

void TourViewsTest::calendarOpensOnTodayInShanghai() {
    // 2026-07-09 20:00 UTC is already 2026-07-10 in Shanghai.
    core::ScopedClock clock(QDateTime(QDate(2026, 7, 9), QTime(20, 0), QTimeZone::utc()));
    DepartureRecord a;
    a.id = u"a"_s;
    a.productName = u"丽江"_s;
    a.tourCode = u"YN-1"_s;
    a.departureDate = u"2026-07-10"_s;
    QList<DepartureRecord> departures{a, a, a};
    departures[1].id = u"b"_s;
    departures[2].id = u"c"_s;
    DepartureCalendarView calendar(departures);
    QCOMPARE(calendar.calendar()->chosenDay(), QDate(2026, 7, 10));
    QCOMPARE(calendar.calendar()->titleText(), u"2026年7月"_s);
    // Three departures fall on the chosen day: two are named in the cell and the third is counted
    // in the overflow line. The day list still holds all three, and a day with none shows a single
    // placeholder.
    QCOMPARE(calendar.calendar()->cellTexts(QDate(2026, 7, 10)),
             (QStringList{u"丽江"_s, u"丽江"_s, u"还有 1 个团期"_s}));
    QCOMPARE(calendar.dayListTexts().size(), 3);
    calendar.calendar()->chooseDay(QDate(2026, 7, 11));
    QCOMPARE(calendar.dayListTexts(), QStringList{u"当日暂无出发团期"_s});
}

QTEST_MAIN(TourViewsTest)
#include "tst_tour_views.moc"
