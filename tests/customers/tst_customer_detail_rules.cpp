// The customer detail's rules: how associations fold into the shown record, relatives, the
// portrait's estimates, the update body and the benefit tables.

#include "client/customers/customer_associations.h"
#include "client/customers/customer_record.h"
#include "client/customers/customer_relatives.h"
#include "client/customers/detail/customer_benefit_rows.h"
#include "client/customers/detail/customer_detail_rules.h"
#include "client/customers/detail/customer_portrait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::customers;

namespace {

// Parses a JSON literal and returns its top-level array. Text that is not a JSON array gives an
// empty array.
QJsonArray array(const char* json) {
    return QJsonDocument::fromJson(json).array();
}

// Parses a JSON literal and returns its top-level object. Text that is not a JSON object gives an
// empty object.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

class CustomerDetailRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mergesAssociations_data();
    void mergesAssociations();
    void mapsRelations_data();
    void mapsRelations();
    void checksRelativeInput_data();
    void checksRelativeInput();
    void relativeBodyIsTrimmed();
    void estimatesThePortrait_data();
    void estimatesThePortrait();
    void portraitKeepsServiceFigures();
    void updateBodySavesWhatTheFormShows();
    void editFormNamesTheMissingField_data();
    void editFormNamesTheMissingField();
    void balanceAdjustmentInput_data();
    void balanceAdjustmentInput();
    void couponTablesLeaveGiftsOut();
};

// Order and follow-up results are written as space-separated "identity:field" pairs, so one string
// compares both content and order.
void CustomerDetailRulesTest::mergesAssociations_data() {
    QTest::addColumn<QJsonObject>("customer");
    QTest::addColumn<QJsonObject>("associations");
    QTest::addColumn<QString>("expectedOrders");     // ids in order, each with its status
    QTest::addColumn<QString>("expectedFollowUps");  // ids in order, each with its content
    QTest::addColumn<QString>("expectedStatus");

    const QJsonObject customer =
        object(R"({"customer_id":"c1","status":"pending","customer_name":"王"})");
    // The service's lists come first and win on shared ids. Here "orders" gives o3 and o1, with o1
    // overriding the profile's "paid" with "completed", and then the profile-only o2 is appended.
    // Follow-ups do the same: list item f1 replaces the profile's content, then f2 follows. The
    // profile's valid status "active" replaces "pending".
    QTest::newRow("an item in both takes the list's values, list first")
        << customer << object(R"({"customerID":"c1",
              "profile":{"status":"active",
                         "purchase_history":[{"order_id":"o1","status":"paid"},{"order_id":"o2","status":"paid"}],
                         "follow_ups":[{"follow_up_id":"f1","content":"旧"},{"id":"f2","content":"档案"}]},
              "orders":[{"id":"o3","status":"pending"},{"order_id":"o1","status":"completed"}],
              "followUps":[{"id":"f1","content":"新"}]})")
        << u"o3:pending o1:completed o2:paid"_s << u"f1:新 f2:档案"_s << u"active"_s;
    // Items without an id are matched on order_no, so the list's "refunded" entry replaces the
    // profile's "paid" N1 instead of appearing twice.
    QTest::newRow("orders matched by number") << customer << object(R"({"customerID":"c1",
              "profile":{"purchase_history":[{"order_no":"N1","status":"paid","amount":10}]},
              "orders":[{"order_no":"N1","status":"refunded"}]})")
                                              << u"N1:refunded"_s << QString() << u"pending"_s;
    QTest::newRow("an invalid profile status is ignored")
        << customer << object(R"({"customerID":"c1","profile":{"status":"vip"}})") << QString()
        << QString() << u"pending"_s;
    // The associations belong to c2 while the record is c1, so the merged record keeps no orders,
    // no follow-ups and its own status.
    QTest::newRow("another customer's answer changes nothing")
        << customer << object(R"({"customerID":"c2","profile":{"status":"active"},
                      "orders":[{"order_id":"x"}]})")
        << QString() << QString() << u"pending"_s;
}

void CustomerDetailRulesTest::mergesAssociations() {
    QFETCH(QJsonObject, customer);
    QFETCH(QJsonObject, associations);
    QFETCH(QString, expectedOrders);
    QFETCH(QString, expectedFollowUps);
    QFETCH(QString, expectedStatus);
    // Besides the rows' expectations, purchase_history must always equal the merged orders array.
    const QJsonObject merged =
        mergeAssociations(customer, CustomerAssociations::fromJson(associations));
    QStringList orders;
    for (const QJsonValue& value : merged.value(u"orders"_s).toArray())
        orders << associationIdentity(value.toObject(), AssociationKind::Order) + u':' +
                      value.toObject().value(u"status"_s).toString();
    QCOMPARE(orders.join(u' '), expectedOrders);
    QCOMPARE(merged.value(u"purchase_history"_s), merged.value(u"orders"_s));
    QStringList followUps;
    for (const QJsonValue& value : merged.value(u"follow_ups"_s).toArray())
        followUps << associationIdentity(value.toObject(), AssociationKind::FollowUp) + u':' +
                         value.toObject().value(u"content"_s).toString();
    QCOMPARE(followUps.join(u' '), expectedFollowUps);
    QCOMPARE(merged.value(u"status"_s).toString(), expectedStatus);
}

// relationCode maps a received label or code to a code, and relationText maps the code back to
// shown text. Labels that do not tell members apart get the "未区分" text, and anything unknown
// becomes "other".
void CustomerDetailRulesTest::mapsRelations_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("undifferentiated label")
        << u"兄弟姐妹"_s << u"sibling"_s << u"兄弟姐妹（未区分）"_s;
    QTest::newRow("self") << u"本人"_s << u"self"_s << u"本人"_s;
    QTest::newRow("parents") << u"父母"_s << u"parent"_s << u"父母（未区分）"_s;
    QTest::newRow("a table label") << u"舅妈"_s << u"maternal_uncle_wife"_s << u"舅妈"_s;
    QTest::newRow("a code") << u"travel_companion"_s << u"travel_companion"_s << u"同行人"_s;
    QTest::newRow("unknown") << u"干爹"_s << u"other"_s << u"其他"_s;
}

void CustomerDetailRulesTest::mapsRelations() {
    QFETCH(QString, received);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(relationCode(received), code);
    QCOMPARE(relationText(code), text);
    // relation_code wins over relation when the service sends both.
    const QJsonObject relative = normalizeRelative(
        {{u"id"_s, u"r"_s}, {u"relation_code"_s, received}, {u"relation"_s, u"朋友"_s}});
    QCOMPARE(relative.value(u"relation"_s).toString(), code);
}

// Both refused phones have 11 characters or fewer than 11. "12345678901" has the right length but
// is refused for its second digit. An empty phone counts as not given, while a blank name and a
// missing relation each have their own message.
void CustomerDetailRulesTest::checksRelativeInput_data() {
    QTest::addColumn<QJsonObject>("relative");
    QTest::addColumn<QString>("problem");
    const QJsonObject valid{{u"name"_s, u"李四"_s}, {u"relation"_s, u"spouse"_s}};
    QJsonObject shortPhone = valid;
    shortPhone.insert(u"phone"_s, u"1234"_s);
    QJsonObject landline = valid;
    landline.insert(u"phone"_s, u"12345678901"_s);
    QJsonObject mobile = valid;
    mobile.insert(u"phone"_s, u"13812345678"_s);
    QJsonObject emptyPhone = valid;
    emptyPhone.insert(u"phone"_s, u""_s);
    QTest::newRow("short phone refused") << shortPhone << u"请输入正确的 11 位手机号"_s;
    QTest::newRow("second digit 2 refused") << landline << u"请输入正确的 11 位手机号"_s;
    QTest::newRow("mobile accepted") << mobile << QString();
    QTest::newRow("empty phone accepted") << emptyPhone << QString();
    QTest::newRow("no name") << QJsonObject{{u"name"_s, u"  "_s}, {u"relation"_s, u"son"_s}}
                             << u"请输入关系人姓名"_s;
    QTest::newRow("no relation") << QJsonObject{{u"name"_s, u"李四"_s}} << u"请选择关系"_s;
}

void CustomerDetailRulesTest::checksRelativeInput() {
    QFETCH(QJsonObject, relative);
    QFETCH(QString, problem);
    QCOMPARE(relativeInputProblem(relative), problem);
}

// Name and phone are trimmed, an empty birthday becomes JSON null, and a field never given
// (gender) still appears as an empty string.
void CustomerDetailRulesTest::relativeBodyIsTrimmed() {
    const QJsonObject body = relativeWriteBody({{u"name"_s, u" 李四 "_s},
                                                {u"relation"_s, u"son"_s},
                                                {u"phone"_s, u" 13812345678 "_s},
                                                {u"birthday"_s, u""_s}});
    QCOMPARE(body.value(u"name"_s).toString(), u"李四"_s);
    QCOMPARE(body.value(u"phone"_s).toString(), u"13812345678"_s);
    QVERIFY(body.value(u"birthday"_s).isNull());
    QCOMPARE(body.value(u"gender"_s).toString(), QString());
}

// Every row shares the same customer id, the last travel date 2026-07-02 and today 2026-12-16.
// Only the spending and the status change, and the expected order count, score, level, frequency
// text and first amount bracket all come from those two inputs.
void CustomerDetailRulesTest::estimatesThePortrait_data() {
    QTest::addColumn<double>("spent");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("orders");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("bracket");
    QTest::newRow("75,000 active")
        << 75'000.0 << u"active"_s << 4 << 62 << u"待培育客户"_s << u"高频复购"_s << u"1 万-2 万"_s;
    QTest::newRow("no spending") << 0.0 << u"sleeping"_s << 0 << 3 << u"普通客户"_s << u"暂无消费"_s
                                 << u"暂无消费"_s;
    QTest::newRow("at 100,000") << 100'000.0 << u"active"_s << 5 << 77 << u"潜力客户"_s
                                << u"高频复购"_s << u"2 万-5 万"_s;
    QTest::newRow("at 30,000 pending")
        << 30'000.0 << u"pending"_s << 3 << 35 << u"普通客户"_s << u"稳定复购"_s << u"1 万-2 万"_s;
    QTest::newRow("small spending")
        << 2'000.0 << u"active"_s << 1 << 18 << u"普通客户"_s << u"低频消费"_s << u"1 万以下"_s;
    QTest::newRow("capped at 100")
        << 900'000.0 << u"active"_s << 5 << 92 << u"高价值客户"_s << u"高频复购"_s << u"5 万以上"_s;
}

void CustomerDetailRulesTest::estimatesThePortrait() {
    QFETCH(double, spent);
    QFETCH(QString, status);
    QFETCH(int, orders);
    QFETCH(int, score);
    QFETCH(QString, level);
    QFETCH(QString, frequency);
    QFETCH(QString, bracket);
    // No profile is given, so every figure is derived, and orderCount must be marked derived. The
    // July travel date gives the "暑期" season. The value trend covers six months, ending at today's
    // month 2026-12 and starting at 2026-07.
    PortraitInput input;
    input.customer = {{u"customer_id"_s, u"c1"_s},
                      {u"total_spent"_s, spent},
                      {u"status"_s, status},
                      {u"last_travel_date"_s, u"2026-07-02"_s}};
    input.today = QDate(2026, 12, 16);
    const CustomerPortrait portrait = deriveCustomerPortrait(input);
    QCOMPARE(portrait.orderCount.value, orders);
    QVERIFY(portrait.orderCount.derived);
    QCOMPARE(portrait.score.value, score);
    QCOMPARE(portrait.level.value, level);
    QCOMPARE(portrait.frequencyText.value, frequency);
    QCOMPARE(portrait.amountBrackets.value.first().label, bracket);
    QCOMPARE(portrait.season.value, u"暑期"_s);
    QCOMPARE(portrait.valueTrend.value.size(), 6);
    QCOMPARE(portrait.valueTrend.value.last().month, u"2026-12"_s);
    QCOMPARE(portrait.valueTrend.value.first().month, u"2026-07"_s);
    // Nothing is made up that reads as a record of something that happened.
    QVERIFY(portrait.purchaseHistory.isEmpty());
    QVERIFY(portrait.couponRecords.isEmpty());
    QVERIFY(portrait.activityRecords.isEmpty());
}

// When the profile sends order_count, rfm_score and customer_level, those figures are kept and not
// marked derived.
void CustomerDetailRulesTest::portraitKeepsServiceFigures() {
    PortraitInput input;
    input.customer = {{u"total_spent"_s, 75'000}, {u"status"_s, u"active"_s}};
    input.profile = object(R"({"order_count":7,"rfm_score":90,"customer_level":"高价值客户",
        "product_type_distribution":[{"label":"亲子游","count":1},{"label":"研学游","count":3},
                                     {"count":9}]})");
    input.today = QDate(2026, 12, 16);
    const CustomerPortrait portrait = deriveCustomerPortrait(input);
    QCOMPARE(portrait.orderCount.value, 7);
    QVERIFY(!portrait.orderCount.derived);
    QCOMPARE(portrait.score.value, 90);
    QVERIFY(!portrait.level.derived);
    // Percentages count over every entry; the entry without a label is dropped.
    QCOMPARE(portrait.productTypes.value.size(), 2);
    QCOMPARE(portrait.productTypes.value.at(1).percent, 23.08);
    QCOMPARE(seasonOfMonth(9), u"秋季"_s);
    QCOMPARE(seasonOfMonth(2), u"寒假"_s);
    QCOMPARE(seasonOfMonth(4), u"平季"_s);
    // A tag containing the word takes priority. Otherwise the destination text or the customer
    // type decides the label, as the three calls show.
    QCOMPARE(productTypeLabel({u"亲子"_s}, u"三亚"_s, u"individual"_s), u"亲子游"_s);
    QCOMPARE(productTypeLabel({}, u"云南包车"_s, u"individual"_s), u"定制包车"_s);
    QCOMPARE(productTypeLabel({}, u"北京"_s, u"enterprise"_s), u"企业团建"_s);
}

// The body carries id_card, passport, category_id and tag_ids as set, turns an empty birthday into
// null, and leaves out owner_id and store_id. Unset text fields such as wechat are sent as empty
// strings.
void CustomerDetailRulesTest::updateBodySavesWhatTheFormShows() {
    CustomerRecord record;
    record.customerId = u"c1"_s;
    record.customerName = u"王五"_s;
    record.phone = u"13800000000"_s;
    record.idCard = u"110101199001011234"_s;
    record.passport = u"E12345678"_s;
    record.categoryId = u"4f1c8a2e-1b2c-4d3e-8f9a-0b1c2d3e4f5a"_s;
    record.ownerId = u"owner"_s;
    record.storeId = u"store"_s;
    record.birthday = QString();
    record.tagIds = {u"t1"_s};
    QJsonObject body = customerUpdateBody(record);
    QCOMPARE(body.value(u"id_card"_s).toString(), record.idCard);
    QCOMPARE(body.value(u"passport"_s).toString(), record.passport);
    QCOMPARE(body.value(u"category_id"_s).toString(), record.categoryId);
    QVERIFY(body.contains(u"birthday"_s));
    QVERIFY(body.value(u"birthday"_s).isNull());
    QVERIFY(!body.contains(u"owner_id"_s));
    QVERIFY(!body.contains(u"store_id"_s));
    QCOMPARE(body.value(u"tag_ids"_s).toArray(), QJsonArray{u"t1"_s});
    QCOMPARE(body.value(u"wechat"_s).toString(), QString());
    QCOMPARE(customerUpdatePath(record), u"customers/c1"_s);
    // With the category "未分级", category_id is left out of the body. A birthday that is set is sent
    // as is, and a pool customer is saved through customer-pool/<id> instead of customers/<id>.
    record.categoryId = u"未分级"_s;
    record.isInPool = true;
    record.birthday = u"1990-01-01"_s;
    body = customerUpdateBody(record);
    QVERIFY(!body.contains(u"category_id"_s));
    QCOMPARE(body.value(u"birthday"_s).toString(), u"1990-01-01"_s);
    QCOMPARE(customerUpdatePath(record), u"customer-pool/c1"_s);
}

// Both fields are checked after trimming, as the " " rows show, and one message names whichever of
// the two fields are missing.
void CustomerDetailRulesTest::editFormNamesTheMissingField_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("problem");
    QTest::newRow("both") << u""_s << u" "_s << u"请输入客户姓名和联系电话"_s;
    QTest::newRow("name") << u" "_s << u"138"_s << u"请输入客户姓名"_s;
    QTest::newRow("phone") << u"王"_s << u""_s << u"请输入联系电话"_s;
    QTest::newRow("complete") << u"王"_s << u"138"_s << QString();
}

void CustomerDetailRulesTest::editFormNamesTheMissingField() {
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, problem);
    QCOMPARE(editFormProblem(name, phone), problem);
}

// An amount is accepted only when it is above zero with at most two decimals, and a direction must
// be chosen. So 12.50 and 8 pass, while 1.005, 0, -5 and an empty direction fail.
void CustomerDetailRulesTest::balanceAdjustmentInput_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("two decimals") << u"increase"_s << u"12.50"_s << true;
    QTest::newRow("whole") << u"decrease"_s << u"8"_s << true;
    QTest::newRow("three decimals") << u"increase"_s << u"1.005"_s << false;
    QTest::newRow("zero") << u"increase"_s << u"0"_s << false;
    QTest::newRow("negative") << u"increase"_s << u"-5"_s << false;
    QTest::newRow("no direction") << u""_s << u"5"_s << false;
}

void CustomerDetailRulesTest::balanceAdjustmentInput() {
    QFETCH(QString, direction);
    QFETCH(QString, amount);
    QFETCH(bool, accepted);
    // The fields are customer id, direction, amount, reason and key, in that order. A problem text
    // that is empty means the input is accepted.
    const BalanceAdjustment adjustment{u"c1"_s, direction, amount, u"原因"_s, u"key"_s};
    QCOMPARE(balanceAdjustmentProblem(adjustment).isEmpty(), accepted);
}

void CustomerDetailRulesTest::couponTablesLeaveGiftsOut() {
    BenefitSources sources;
    sources.customerId = u"c1"_s;
    // The issue records hold the coupon i1 twice and the gift i2. Only one "满减券" row is expected
    // among coupons to use, and the gift is not among them.
    sources.issueRecords = array(R"([
        {"record_id":"i1","record_type":"coupon","item_name":"满减券","quantity":2},
        {"record_id":"i2","record_type":"gift","item_name":"旅行箱"},
        {"record_id":"i1","record_type":"coupon","item_name":"满减券","quantity":2}])");
    // Store records are filtered by customer: the pending gift for c1 is shown, while the one for
    // c2 is dropped. That leaves exactly one gift to collect.
    sources.storeRecords = {QJsonObject{{u"id"_s, u"g1"_s},
                                        {u"customer_id"_s, u"c1"_s},
                                        {u"list"_s, u"issue-records"_s},
                                        {u"type"_s, u"礼品"_s},
                                        {u"status"_s, u"待领取"_s},
                                        {u"name"_s, u"颈枕"_s}},
                            QJsonObject{{u"id"_s, u"g2"_s},
                                        {u"customer_id"_s, u"c2"_s},
                                        {u"list"_s, u"issue-records"_s},
                                        {u"type"_s, u"礼品"_s},
                                        {u"status"_s, u"待领取"_s},
                                        {u"name"_s, u"别人的"_s}}};
    const BenefitRows rows = benefitRows(sources);
    QCOMPARE(rows.couponsToUse.size(), 1);
    QCOMPARE(rows.couponsToUse.first().value(u"name"_s).toString(), u"满减券"_s);
    QCOMPARE(rows.giftsToCollect.size(), 1);
    QCOMPARE(rows.giftsToCollect.first().value(u"name"_s).toString(), u"颈枕"_s);
}

QTEST_GUILESS_MAIN(CustomerDetailRulesTest)
#include "tst_customer_detail_rules.moc"
