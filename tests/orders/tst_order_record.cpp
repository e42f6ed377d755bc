/*
 * Data-driven Qt tests for how raw order, payment and refund objects are normalised for display,
 * and how status, payment-method and order-type text is turned into codes. Each test slot has a
 * matching _data slot that adds named columns and rows. QTest runs the _data slot first, then runs
 * the test slot once per row, and QFETCH pulls each column by name and type. Object rows are
 * checked as subsets through compareMembers, so a row lists only the members it cares about. The
 * idempotence checks feed a result back through the same normaliser and require an identical
 * object.
 */
#include "client/orders/order_record.h"
#include "client/orders/order_vocabularies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::orders;

namespace {

// QJsonDocument::fromJson returns a null document on malformed text, and object() of that is
// empty. A typo in a row's literal therefore gives an empty object instead of a failure. An empty
// expected object then makes compareMembers pass without checking anything.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Every member of `expected` must be in `actual` with the same value.
void compareMembers(const QJsonObject& actual, const QJsonObject& expected) {
    // Only keys of expected are checked, so extra members in actual are ignored. A key missing
    // from actual reads back as undefined through value(). Parsed JSON never yields undefined, so
    // a missing member always fails.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        // The failure message shows the key and what actual holds under it, wrapped as a
        // one-member object. For example, a wrong tone prints tone = {"tone":"warn"}.
        const QByteArray context = it.key().toUtf8() + " = " +
                                   QJsonDocument(QJsonObject{{it.key(), actual.value(it.key())}})
                                       .toJson(QJsonDocument::Compact);
        // On a mismatch, QVERIFY2 returns from this helper, not from the calling slot. The
        // remaining keys go unchecked, but later checks in the caller still run.
        QVERIFY2(actual.value(it.key()) == it.value(), context.constData());
    }
}

}  // namespace

// moc finds the private slots, and QTest calls each non-_data slot once per row of its _data
// partner. Q_OBJECT in a .cpp file is why the generated moc file is included at the end.
class OrderRecordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizeOrder_data();
    void normalizeOrder();
    void normalizingTwiceChangesNothing_data();
    void normalizingTwiceChangesNothing();
    void listRows_data();
    void listRows();
    void statusCodeToSend_data();
    void statusCodeToSend();
    void paymentMethods_data();
    void paymentMethods();
    void orderTypeReadings_data();
    void orderTypeReadings();
};

// The service record row is traced as follows. Total 3000 minus paid 1000 gives remaining_amount
// 2000. "2024-06-01 10:20:00" is cut to the day. The subtitle joins customer and product with " ·
// ". Codes gain display labels, while status_code and order_type_code keep the raw codes.
void OrderRecordTest::normalizeOrder_data() {
    QTest::addColumn<QJsonObject>("raw");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("service record")
        << parse(
               "{\"order_id\":\"o1\",\"order_no\":\"TO-1\",\"status\":\"deposit_paid\","
               "\"order_type\":\"reserved\",\"payment_status\":\"partial\","
               "\"customer_name\":\"张三\",\"product_name\":\"海滨五日游\","
               "\"store_name_snapshot\":\"一店\",\"total_amount\":3000,\"paid_amount\":1000,"
               "\"order_date\":\"2024-06-01 10:20:00\",\"departure_date\":\"2024-07-01\","
               "\"handler_name\":\"周宁\",\"handler_id\":\"h1\",\"activity_name\":\"夏季活动\"}")
        << parse(
               "{\"id\":\"o1\",\"order_id\":\"o1\",\"title\":\"TO-1\",\"order_no\":\"TO-1\","
               "\"subtitle\":\"张三 · 海滨五日游\",\"customer\":\"张三\",\"store_name\":\"一店\","
               "\"order_type\":\"预留订单\",\"order_type_code\":\"reserved\",\"tab\":\"reserved\","
               "\"total_amount\":3000,\"amount\":3000,\"paid_amount\":1000,"
               "\"remaining_amount\":2000,\"order_date\":\"2024-06-01\","
               "\"departure_date\":\"2024-07-01\",\"status\":\"已付定金\","
               "\"order_status\":\"已付定金\",\"status_code\":\"deposit_paid\","
               "\"status_filter_code\":\"deposit_paid\",\"collection_status\":\"部分收款\","
               "\"payment_status\":\"partial\",\"handler_name\":\"周宁\",\"handler_id\":\"h1\","
               "\"tone\":\"warn\",\"tags\":[],\"activity_name\":\"夏季活动\"}");
    // Alternative member names are read as the canonical ones. The amount arrives as the string
    // "1280.5" and must come out as the number 1280.5. With nothing paid, remaining equals the
    // total.
    QTest::newRow("alternative names")
        << parse(
               "{\"id\":\"o2\",\"title\":\"TO-2\",\"customer\":\"李四\",\"routeName\":\"古镇\","
               "\"amount\":\"1280.5\",\"store_name\":\"二店\"}")
        << parse(
               "{\"order_id\":\"o2\",\"order_no\":\"TO-2\",\"customer_name\":\"李四\","
               "\"product_name\":\"古镇\",\"subtitle\":\"李四 · 古镇\",\"total_amount\":1280.5,"
               "\"store_name_snapshot\":\"二店\",\"remaining_amount\":1280.5}");
    // An empty input must still produce every default. These are the confirmed tab, a pending
    // filter code but an empty status_code, "未分配" as handler, zero amounts and the warn tone.
    QTest::newRow("defaults")
        << QJsonObject()
        << parse(
               "{\"order_type\":\"确认订单\",\"tab\":\"confirmed\",\"status\":\"待确认\","
               "\"status_code\":\"\",\"status_filter_code\":\"pending\","
               "\"collection_status\":\"未收款\",\"handler_name\":\"未分配\",\"handler_id\":\"\","
               "\"subtitle\":\"\",\"total_amount\":0,\"paid_amount\":0,\"remaining_amount\":0,"
               "\"tone\":\"warn\"}");
    // A list sent as JSON text is parsed only when the text holds an array. "not json" and an
    // object text both become []. Non-object elements such as 1 are dropped from real arrays too.
    QTest::newRow("lists sent as JSON text")
        << parse(
               "{\"tourists\":\"[{\\\"name\\\":\\\"张三\\\"}]\",\"payments\":\"not json\","
               "\"items\":\"{\\\"a\\\":1}\",\"selected_fee_packages\":[1,{\"name\":\"接送\"}]}")
        << parse(
               "{\"tourists\":[{\"name\":\"张三\"}],\"payments\":[],\"items\":[],"
               "\"selected_fee_packages\":[{\"name\":\"接送\"}]}");
    // shipped is shown with the fully-paid label and filtered as group_fee_paid, but status_code
    // still keeps shipped.
    QTest::newRow("shipped reads as fully paid")
        << parse("{\"status\":\"shipped\"}")
        << parse(
               "{\"status\":\"已付全款\",\"status_code\":\"shipped\","
               "\"status_filter_code\":\"group_fee_paid\",\"tone\":\"warn\"}");
    QTest::newRow("revoked reads as cancelled")
        << parse("{\"status\":\"revoked\"}")
        << parse(
               "{\"status\":\"已取消\",\"status_filter_code\":\"cancelled\",\"tone\":\"danger\"}");
    // The completed status must yield the "已完成" order_status and the success tone.
    QTest::newRow("completed") << parse("{\"status\":\"completed\"}")
                               << parse("{\"order_status\":\"已完成\",\"tone\":\"success\"}");
    // A status the normaliser does not know uses the raw text for the label, the code and the
    // filter code alike.
    QTest::newRow("unknown status shows its code")
        << parse("{\"status\":\"on_hold\"}")
        << parse(
               "{\"status\":\"on_hold\",\"status_code\":\"on_hold\","
               "\"status_filter_code\":\"on_hold\"}");
    // A legacy type code is shown as a confirmed order, and order_type_code keeps the raw value.
    QTest::newRow("old type code") << parse("{\"order_type\":\"team_person\"}")
                                   << parse(
                                          "{\"order_type\":\"确认订单\",\"tab\":\"confirmed\","
                                          "\"order_type_code\":\"team_person\"}");
    // The next rows cover aliases and labels for order types. Each must land on the right label
    // and tab in the list reading, for example the list reads single as confirmed.
    QTest::newRow("reservation alias")
        << parse("{\"order_type\":\"reservation\"}")
        << parse("{\"order_type\":\"预留订单\",\"tab\":\"reserved\"}");
    QTest::newRow("custom tour alias")
        << parse("{\"order_type\":\"custom_tour\"}")
        << parse("{\"order_type\":\"线下补录订单\",\"tab\":\"offline_adjustment\"}");
    QTest::newRow("team label") << parse("{\"order_type\":\"个人订单\"}")
                                << parse("{\"order_type\":\"确认订单\",\"tab\":\"confirmed\"}");
    QTest::newRow("list reads single as confirmed")
        << parse("{\"order_type\":\"single\"}")
        << parse("{\"order_type\":\"确认订单\",\"tab\":\"confirmed\"}");
    // An unknown type keeps its raw code as the label but is still placed in the confirmed tab.
    QTest::newRow("unknown type shows its code in the confirmed tab")
        << parse("{\"order_type\":\"custom\"}")
        << parse("{\"order_type\":\"custom\",\"tab\":\"confirmed\"}");
    // Only the ISO-like date with a time part is cut to its first ten characters. Other date text
    // passes through unchanged.
    QTest::newRow("dates cut to the day, other texts kept")
        << parse("{\"order_date\":\"2024-06-01T10:20:00+08:00\",\"departure_date\":\"6/1/2024\"}")
        << parse("{\"order_date\":\"2024-06-01\",\"departure_date\":\"6/1/2024\"}");
    // Paid "120" becomes the number 120. Then 100.1 - 120 = -19.9, which is clamped to 0
    // remaining.
    QTest::newRow("overpaid order has nothing remaining")
        << parse("{\"total_amount\":100.1,\"paid_amount\":\"120\"}")
        << parse("{\"total_amount\":100.1,\"paid_amount\":120,\"remaining_amount\":0}");
    // QJsonValue compares doubles exactly. The row passes only if both the total and the remainder
    // are rounded to two decimals, giving 0.3 and 0.3 - 0.1 = 0.2.
    QTest::newRow("amounts exact to the fen")
        << parse("{\"total_amount\":0.30000000000000004,\"paid_amount\":0.1}")
        << parse("{\"total_amount\":0.3,\"remaining_amount\":0.2}");
    // The non-numeric total "abc" falls back to the amount member, 50.
    QTest::newRow("amount that is no number")
        << parse("{\"total_amount\":\"abc\",\"amount\":50}") << parse("{\"total_amount\":50}");
    // A collection label with no payment_status keeps the label as given and leaves payment_status
    // empty.
    QTest::newRow("service collection label without code")
        << parse("{\"collection_status\":\"待财务确认\"}")
        << parse("{\"collection_status\":\"待财务确认\",\"payment_status\":\"\"}");
}

void OrderRecordTest::normalizeOrder() {
    QFETCH(QJsonObject, raw);
    QFETCH(QJsonObject, expected);
    // The call is qualified with orders:: because inside this member function an unqualified
    // normalizeOrder would name the slot itself.
    compareMembers(orders::normalizeOrder(raw), expected);
}

// Each row is normalised once, and that output is normalised again. The labels-only row checks
// that display labels fed back in are read as their own codes.
void OrderRecordTest::normalizingTwiceChangesNothing_data() {
    QTest::addColumn<QJsonObject>("raw");
    QTest::newRow("full") << parse(
        "{\"order_id\":\"o1\",\"status\":\"shipped\","
        "\"order_type\":\"team\",\"payment_status\":\"paid\","
        "\"total_amount\":10,\"order_date\":\"2024-06-01 10:00\"}");
    QTest::newRow("empty") << QJsonObject();
    QTest::newRow("labels only") << parse("{\"status\":\"待确认\",\"order_type\":\"预留订单\"}");
}

void OrderRecordTest::normalizingTwiceChangesNothing() {
    QFETCH(QJsonObject, raw);
    const QJsonObject once = orders::normalizeOrder(raw);
    // QCOMPARE compares whole objects, not subsets. Any member added, dropped or changed on the
    // second pass fails the row.
    QCOMPARE(orders::normalizeOrder(once), once);
}

// payment picks the payment-row or refund-row normaliser. Both receive order id "o1", which must
// appear in the result even though no raw row carries it.
void OrderRecordTest::listRows_data() {
    QTest::addColumn<bool>("payment");
    QTest::addColumn<QJsonObject>("raw");
    QTest::addColumn<QJsonObject>("expected");

    // Names are mapped as id→payment_id, method→payment_method and receipt_no→ticket_no. The
    // payment timestamp is cut to the day as created_at, the string "200" becomes 200, and the
    // review code gains its label.
    QTest::newRow("confirmed payment")
        << true
        << parse(
               "{\"id\":\"p1\",\"amount\":\"200\",\"method\":\"wechat\","
               "\"receipt_no\":\"R1\",\"payment_date\":\"2024-06-02T08:00:00Z\","
               "\"review_status\":\"confirmed\"}")
        << parse(
               "{\"payment_id\":\"p1\",\"order_id\":\"o1\",\"amount\":200,"
               "\"payment_method\":\"wechat\",\"ticket_no\":\"R1\",\"created_at\":\"2024-06-02\","
               "\"review_status\":\"已确认\"}");
    // A row with no review_status must show the awaiting-finance label.
    QTest::newRow("payment awaiting review")
        << true
        << parse("{\"payment_id\":\"p2\",\"ticket_no\":\"T\",\"created_at\":\"2024-06-03\"}")
        << parse(
               "{\"ticket_no\":\"T\",\"created_at\":\"2024-06-03\",\"review_status\":"
               "\"待财务确认\"}");
    QTest::newRow("rejected payment") << true << parse("{\"review_status\":\"rejected\"}")
                                      << parse("{\"review_status\":\"已驳回\"}");
    // The refund code paid is shown as "已完成", status_code keeps paid, and refund_date is cut to
    // the day as created_at.
    QTest::newRow("paid refund")
        << false
        << parse(
               "{\"id\":\"r1\",\"amount\":50,\"reason\":\"改期\",\"status\":\"paid\","
               "\"refund_date\":\"2024-06-05 09:00:00\"}")
        << parse(
               "{\"refund_id\":\"r1\",\"order_id\":\"o1\",\"amount\":50,\"reason\":\"改期\","
               "\"status\":\"已完成\",\"status_code\":\"paid\",\"created_at\":\"2024-06-05\"}");
    // An approved refund is still shown with the awaiting-approval label.
    QTest::newRow("pending refund")
        << false << parse("{\"status\":\"approved\"}") << parse("{\"status\":\"待审批\"}");
    QTest::newRow("rejected refund")
        << false << parse("{\"status\":\"rejected\"}") << parse("{\"status\":\"已驳回\"}");
}

void OrderRecordTest::listRows() {
    QFETCH(bool, payment);
    QFETCH(QJsonObject, raw);
    QFETCH(QJsonObject, expected);
    const QJsonObject row =
        payment ? normalizePaymentRow(raw, u"o1"_s) : normalizeRefundRow(raw, u"o1"_s);
    compareMembers(row, expected);
    // Kept rows are normalised again when the list is rebuilt.
    QCOMPARE(payment ? normalizePaymentRow(row, u"o1"_s) : normalizeRefundRow(row, u"o1"_s), row);
}

// Labels map to status codes, for example "预留" to pending and "待出团" to paid. Codes and unknown
// text pass through unchanged. Whitespace-only input becomes pending.
void OrderRecordTest::statusCodeToSend_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("sent");
    QTest::newRow("reserved label") << u"预留"_s << u"pending"_s;
    QTest::newRow("fully paid label") << u"已付全款"_s << u"group_fee_paid"_s;
    QTest::newRow("cancelled label") << u"已取消"_s << u"cancelled"_s;
    QTest::newRow("awaiting collection") << u"待收款"_s << u"confirmed"_s;
    QTest::newRow("awaiting departure") << u"待出团"_s << u"paid"_s;
    QTest::newRow("on tour") << u"出团中"_s << u"in_progress"_s;
    QTest::newRow("partial refund") << u"部分退款"_s << u"refunding"_s;
    QTest::newRow("code passes") << u"shipped"_s << u"shipped"_s;
    QTest::newRow("other text passes") << u"挂起"_s << u"挂起"_s;
    QTest::newRow("nothing") << u"  "_s << u"pending"_s;
}

void OrderRecordTest::statusCodeToSend() {
    QFETCH(QString, given);
    QFETCH(QString, sent);
    // orderStatusCodeToSend is expected to return the sent column's code for each given text.
    QCOMPARE(orderStatusCodeToSend(given), sent);
}

// Method text maps to codes. Only the part before the colon of "online_qr:wechat" is kept. The
// mixed label matches with or without blanks around "+". A label with a parenthesised note still
// matches, and unknown text passes through.
void OrderRecordTest::paymentMethods_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("sent");
    QTest::newRow("online qr with channel") << u"online_qr:wechat"_s << u"online_qr"_s;
    QTest::newRow("mixed label") << u"余额 + 其他方式"_s << u"mixed"_s;
    QTest::newRow("mixed label without blanks") << u"余额+其他方式"_s << u"mixed"_s;
    QTest::newRow("cash") << u"现金"_s << u"cash"_s;
    QTest::newRow("card") << u"刷卡"_s << u"credit_card"_s;
    QTest::newRow("transfer") << u"转账"_s << u"bank_transfer"_s;
    QTest::newRow("refund to balance") << u"退到余额"_s << u"customer_balance"_s;
    QTest::newRow("balance code") << u"balance"_s << u"customer_balance"_s;
    QTest::newRow("original route with account")
        << u"原路退回（退回付款账号）"_s << u"original_route"_s;
    QTest::newRow("code passes") << u"alipay"_s << u"alipay"_s;
    QTest::newRow("unknown passes") << u"支票"_s << u"支票"_s;
}

void OrderRecordTest::paymentMethods() {
    QFETCH(QString, given);
    QFETCH(QString, sent);
    // normalizePaymentMethod is expected to return the sent column's code for each given text.
    QCOMPARE(normalizePaymentMethod(given), sent);
}

// Each value is read both as a list entry and as a form entry. In these rows only "custom"
// differs, being confirmed in the list but an offline adjustment in the form. Unknown text falls
// back to confirmed in both.
void OrderRecordTest::orderTypeReadings_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("listType");
    QTest::addColumn<int>("formType");
    const int confirmed = int(OrderType::Confirmed);
    const int reserved = int(OrderType::Reserved);
    const int offline = int(OrderType::OfflineAdjustment);
    QTest::newRow("custom is an offline order only in the form")
        << u"custom"_s << confirmed << offline;
    QTest::newRow("person") << u"person"_s << confirmed << confirmed;
    QTest::newRow("reserve") << u"reserve"_s << reserved << reserved;
    QTest::newRow("offline") << u"offline"_s << offline << offline;
    QTest::newRow("individual service") << u"individual_service"_s << offline << offline;
    QTest::newRow("label") << u"线下补录订单"_s << offline << offline;
    QTest::newRow("unknown") << u"cruise"_s << confirmed << confirmed;
}

void OrderRecordTest::orderTypeReadings() {
    QFETCH(QString, value);
    QFETCH(int, listType);
    QFETCH(int, formType);
    // The enum results are cast to int so they can be compared with the int columns.
    QCOMPARE(int(orderTypeOf(value, OrderTypeReading::List)), listType);
    QCOMPARE(int(orderTypeOf(value, OrderTypeReading::Form)), formType);
}

// QTEST_GUILESS_MAIN builds a main that runs the test object under a QCoreApplication, without a
// GUI.
QTEST_GUILESS_MAIN(OrderRecordTest)
#include "tst_order_record.moc"
