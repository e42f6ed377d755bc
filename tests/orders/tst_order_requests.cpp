/*
 * Tests for turning edited order records into service requests. They cover the service UUID check,
 * random idempotency keys, create and update payloads, list query encoding, and validation of
 * payment registrations and refunds. Payload rows check a subset of members plus an absent list of
 * keys that must not be sent at all. The payment and refund builders return a CheckedRequest,
 * whose refusal text is empty when the request is accepted. Refused rows give an empty body
 * column, so only the refusal is compared for them. Fixed date and key arguments keep every
 * accepted body predictable.
 */
#include "client/core/common/ids.h"
#include "client/orders/order_list_query.h"
#include "client/orders/order_money_requests.h"
#include "client/orders/order_payload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::orders;

namespace {

// A malformed literal here silently yields an empty object. This is the same as in the record
// tests.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// QJsonDocument holds only an object or an array, so the value is wrapped under "v". For example,
// an amount of 200 prints as {"v":200}.
QString compact(const QJsonValue& value) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{u"v"_s, value}}).toJson(QJsonDocument::Compact));
}

// Every member of `expected` must be in `actual` with the same value, every key of `absent`
// missing.
void compareMembers(const QJsonObject& actual, const QJsonObject& expected,
                    const QStringList& absent = {}) {
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        // The message names the key and the actual value, for example amount: {"v":200}.
        const QByteArray context = (it.key() + u": "_s + compact(actual.value(it.key()))).toUtf8();
        QVERIFY2(actual.value(it.key()) == it.value(), context.constData());
    }
    // contains() is used rather than value(), so a key that is present with a null value still
    // counts as sent and fails.
    for (const QString& key : absent)
        QVERIFY2(!actual.contains(key), qPrintable(key + u" should be left out"_s));
}

// The row named "version 4" expects kUuid to be valid. kUuid also serves as a valid id in payloads
// and as the payment tests' order id.
const char* const kUuid = "3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012";
// kOtherUuid is the order id for the refund rows, and any generated refund key must embed it.
const char* const kOtherUuid = "0a1b2c3d-4e5f-1a2b-8c3d-4e5f6a7b8c9d";

}  // namespace

class OrderRequestsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serviceUuid_data();
    void serviceUuid();
    void idempotencyKeysAreRandom();
    void createPayload_data();
    void createPayload();
    void createPayloadWithoutKeyMakesRandomOne();
    void updatePayload_data();
    void updatePayload();
    void listQuery_data();
    void listQuery();
    void paymentRegistration_data();
    void paymentRegistration();
    void refundRequest_data();
    void refundRequest();
};

// Valid ids are dashed 8-4-4-4-12 hex in any case. The rows accept versions 1 and 4 but reject 0
// and 6, reject variant c, and reject braces, surrounding blanks, missing dashes, non-hex digits,
// free text and an empty string.
void OrderRequestsTest::serviceUuid_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("version 4") << QString::fromLatin1(kUuid) << true;
    QTest::newRow("version 1 upper case") << u"0A1B2C3D-4E5F-1A2B-BC3D-4E5F6A7B8C9D"_s << true;
    QTest::newRow("version 6") << u"0a1b2c3d-4e5f-6a2b-8c3d-4e5f6a7b8c9d"_s << false;
    QTest::newRow("version 0") << u"0a1b2c3d-4e5f-0a2b-8c3d-4e5f6a7b8c9d"_s << false;
    QTest::newRow("variant c") << u"0a1b2c3d-4e5f-4a2b-cc3d-4e5f6a7b8c9d"_s << false;
    QTest::newRow("braces") << u"{0a1b2c3d-4e5f-4a2b-8c3d-4e5f6a7b8c9d}"_s << false;
    QTest::newRow("blank around") << u" 0a1b2c3d-4e5f-4a2b-8c3d-4e5f6a7b8c9d"_s << false;
    QTest::newRow("no dashes") << u"0a1b2c3d4e5f4a2b8c3d4e5f6a7b8c9d"_s << false;
    QTest::newRow("not hex") << u"0a1b2c3g-4e5f-4a2b-8c3d-4e5f6a7b8c9d"_s << false;
    QTest::newRow("placeholder id") << u"sample-order-001"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void OrderRequestsTest::serviceUuid() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(core::isServiceUuid(text), valid);
}

// "desktop-order:" is 14 characters, so mid(14) is the generated part, which must itself pass
// isServiceUuid. Two calls must give different keys.
void OrderRequestsTest::idempotencyKeysAreRandom() {
    const QString first = core::makeIdempotencyKey(u"desktop-order:");
    const QString second = core::makeIdempotencyKey(u"desktop-order:");
    QVERIFY(first.startsWith(u"desktop-order:"_s));
    QVERIFY(core::isServiceUuid(QStringView(first).mid(14)));
    QVERIFY(first != second);
}

// absent lists keys the payload must leave out entirely, as opposed to sending them empty.
void OrderRequestsTest::createPayload_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<QStringList>("absent");

    const QJsonObject base{{u"idempotency_key"_s, u"desktop-order:form-key"_s},
                           {u"customer_name"_s, u"张三"_s}};
    // with() copies base and inserts extra's members over it, so extra wins on a duplicate key.
    const auto with = [&base](const QJsonObject& extra) {
        QJsonObject record = base;
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            record.insert(it.key(), it.value());
        return record;
    };

    // A store_id that is not a service UUID is dropped. The store name is still sent as
    // store_name_snapshot, and the caller's idempotency key is kept.
    QTest::newRow("store id that is no UUID")
        << with(parse("{\"store_id\":\"store-1\",\"store_name\":\"一店\"}"))
        << parse(
               "{\"store_name_snapshot\":\"一店\",\"idempotency_key\":\"desktop-order:form-key\"}")
        << QStringList{u"store_id"_s};
    // The label "预留" given as order_status is sent as the status pending.
    QTest::newRow("reserved label sent as pending")
        << with(parse("{\"order_status\":\"预留\"}")) << parse("{\"status\":\"pending\"}")
        << QStringList();
    QTest::newRow("fully paid label") << with(parse("{\"status\":\"已付全款\"}"))
                                      << parse("{\"status\":\"group_fee_paid\"}") << QStringList();
    // The zero-amount line and the line without a method are dropped. paid_amount is recomputed as
    // 300.1 + 199.9 = 500, replacing the given 1. The whole payments array must match exactly: the
    // balance line loses its account, the WeChat line keeps its account and own key, and its empty
    // remark is dropped. With two methods, no top-level payment_method is sent.
    QTest::newRow("two payment lines")
        << with(parse("{\"payment_method\":\"余额 + 其他方式\",\"paid_amount\":1,\"payments\":["
                      "{\"amount\":300.1,\"payment_method\":\"客户余额\","
                      "\"receiving_account_id\":\"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012\"},"
                      "{\"amount\":\"199.9\",\"payment_method\":\"微信\","
                      "\"receiving_account_id\":\"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012\","
                      "\"idempotency_key\":\"k:other\",\"remark\":\"\"},"
                      "{\"amount\":0,\"payment_method\":\"现金\"},"
                      "{\"amount\":50}]}"))
        << parse(
               "{\"paid_amount\":500,\"payments\":["
               "{\"amount\":300.1,\"payment_method\":\"customer_balance\"},"
               "{\"amount\":199.9,\"payment_method\":\"wechat\","
               "\"receiving_account_id\":\"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012\","
               "\"idempotency_key\":\"k:other\"}]}")
        << QStringList{u"payment_method"_s};
    // A single line decides the top-level method, so balance becomes customer_balance rather than
    // the record's cash. Its 80 becomes paid_amount.
    QTest::newRow("one payment line gives the method")
        << with(parse("{\"payment_method\":\"现金\",\"payments\":[{\"amount\":80,"
                      "\"payment_method\":\"balance\"}]}"))
        << parse("{\"payment_method\":\"customer_balance\",\"paid_amount\":80}") << QStringList();
    // An empty payments array is left out. The method label becomes alipay, and "20.5" becomes
    // 20.5.
    QTest::newRow("no payment lines")
        << with(parse("{\"payment_method\":\"支付宝\",\"paid_amount\":\"20.5\",\"payments\":[]}"))
        << parse("{\"payment_method\":\"alipay\",\"paid_amount\":20.5}")
        << QStringList{u"payments"_s};
    // "-" counts as no method chosen. With an empty expected object, only the absence of
    // payment_method is checked.
    QTest::newRow("no method chosen") << with(parse("{\"payment_method\":\"-\"}")) << QJsonObject()
                                      << QStringList{u"payment_method"_s};
    // A UUID customer_id is sent with auto_create_customer false, and contact_person defaults to
    // customer_name.
    QTest::newRow("existing customer")
        << with(parse("{\"customer_id\":\"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012\"}"))
        << parse(
               "{\"customer_id\":\"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012\","
               "\"auto_create_customer\":false,\"contact_person\":\"张三\"}")
        << QStringList();
    // A non-UUID customer id is dropped and auto_create_customer becomes true. The explicit
    // contact_person wins over the customer name.
    QTest::newRow("new customer")
        << with(parse("{\"customer_id\":\"customer-fixed\",\"contact_person\":\"李四\"}"))
        << parse("{\"auto_create_customer\":true,\"contact_person\":\"李四\"}")
        << QStringList{u"customer_id"_s};
    // This record is built without base, showing that alternative names map to the canonical ones
    // and that a missing key is not required here.
    QTest::newRow("alternative names")
        << parse(
               "{\"customer\":\"王五\",\"routeName\":\"古镇\",\"amount\":99.99,"
               "\"cost_amount\":50,\"idempotency_key\":\"k\"}")
        << parse(
               "{\"customer_name\":\"王五\",\"product_name\":\"古镇\",\"total_amount\":99.99,"
               "\"cost_amount\":50}")
        << QStringList();
    // settlement_amount takes precedence over cost_amount, and its string "70" is sent as 70.
    QTest::newRow("settlement amount first")
        << with(parse("{\"settlement_amount\":\"70\",\"cost_amount\":50}"))
        << parse("{\"cost_amount\":70}") << QStringList();
    // The flag text "是", "TRUE" in any case, and "false" become booleans. vehicle_fee "0" is sent
    // as the number 0, not dropped.
    QTest::newRow("vehicle wanted")
        << with(parse("{\"need_vehicle\":\"是\",\"vehicle_fee\":\"0\"}"))
        << parse("{\"need_vehicle\":true,\"vehicle_fee\":0}") << QStringList();
    QTest::newRow("vehicle flag upper case") << with(parse("{\"need_vehicle\":\"TRUE\"}"))
                                             << parse("{\"need_vehicle\":true}") << QStringList();
    QTest::newRow("no vehicle") << with(parse("{\"need_vehicle\":\"false\"}"))
                                << parse("{\"need_vehicle\":false}") << QStringList();
    // A type label becomes its code, while order_type_code wins over a conflicting label. A legacy
    // code such as team is sent unchanged.
    QTest::newRow("order type labels") << with(parse("{\"order_type\":\"团队订单\"}"))
                                       << parse("{\"order_type\":\"confirmed\"}") << QStringList();
    QTest::newRow("order type code first")
        << with(parse("{\"order_type\":\"预留订单\",\"order_type_code\":\"offline_adjustment\"}"))
        << parse("{\"order_type\":\"offline_adjustment\"}") << QStringList();
    QTest::newRow("old type code passes") << with(parse("{\"order_type\":\"team\"}"))
                                          << parse("{\"order_type\":\"team\"}") << QStringList();
    // With only the base, defaults are filled in. Empty lists, zero counts, unpaid amounts and
    // blank remarks are omitted.
    QTest::newRow("nothing") << base
                             << parse(
                                    "{\"order_type\":\"confirmed\",\"status\":\"pending\","
                                    "\"need_vehicle\":false,\"auto_create_customer\":true}")
                             << QStringList{u"tourists"_s, u"items"_s, u"adult_count"_s,
                                            u"paid_amount"_s, u"remark"_s};
    // Counts come from tourist_type, giving 2 adults, 1 child and 0 babies. "1200" becomes 1200,
    // and the empty phone is dropped. Packages become items, with price as unit_price and content
    // as remark.
    QTest::newRow("tourists and packages")
        << with(parse("{\"tourists\":[{\"name\":\"甲\",\"tourist_type\":\"adult\","
                      "\"tourist_price\":\"1200\",\"phone\":\"\",\"relation\":\"self\"},"
                      "{\"name\":\"乙\",\"tourist_type\":\"child\"},"
                      "{\"name\":\"丙\",\"tourist_type\":\"adult\","
                      "\"tourist_id\":\"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012\"}],"
                      "\"order_packages\":[{\"name\":\"接送\",\"content\":\"机场\",\"price\":50,"
                      "\"quantity\":2,\"amount\":100}]}"))
        << parse(
               "{\"adult_count\":2,\"child_count\":1,\"baby_count\":0,"
               "\"tourists\":[{\"name\":\"甲\",\"tourist_type\":\"adult\",\"tourist_price\":1200,"
               "\"relation\":\"self\"},{\"name\":\"乙\",\"tourist_type\":\"child\"},"
               "{\"name\":\"丙\",\"tourist_type\":\"adult\","
               "\"tourist_id\":\"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012\"}],"
               "\"items\":[{\"name\":\"接送\",\"quantity\":2,\"unit_price\":50,\"amount\":100,"
               "\"remark\":\"机场\"}]}")
        << QStringList();
}

void OrderRequestsTest::createPayload() {
    QFETCH(QJsonObject, record);
    QFETCH(QJsonObject, expected);
    QFETCH(QStringList, absent);
    compareMembers(orderCreatePayload(record), expected, absent);
}

// Without a key in the record, every call generates a fresh "desktop-order:" key. The same record
// built twice therefore carries different keys.
void OrderRequestsTest::createPayloadWithoutKeyMakesRandomOne() {
    const QJsonObject record{{u"customer_name"_s, u"张三"_s}};
    const QString first = orderCreatePayload(record).value(u"idempotency_key"_s).toString();
    const QString second = orderCreatePayload(record).value(u"idempotency_key"_s).toString();
    QVERIFY(first.startsWith(u"desktop-order:"_s));
    QVERIFY(core::isServiceUuid(QStringView(first).mid(14)));
    QVERIFY(first != second);
}

// An empty stored column stands for an order not found in the store. createOnly keys must never
// appear in an update.
void OrderRequestsTest::updatePayload_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QJsonObject>("stored");  // empty: not in the store
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<QStringList>("absent");

    const QStringList createOnly{u"idempotency_key"_s, u"payments"_s};
    // The label matches the stored label, whose code is shipped, so shipped is sent instead of the
    // label's usual group_fee_paid. Payments and the key are stripped, and auto_create_customer is
    // false.
    QTest::newRow("shipped order saved with its label keeps shipped")
        << parse(
               "{\"order_status\":\"已付全款\",\"payments\":[{\"amount\":5,"
               "\"payment_method\":\"cash\"}],\"idempotency_key\":\"k\"}")
        << parse("{\"status\":\"已付全款\",\"status_code\":\"shipped\"}")
        << parse("{\"status\":\"shipped\",\"auto_create_customer\":false}") << createOnly;
    // "预留" alone would map to pending. Because the stored order shows that label with the code
    // confirmed, confirmed is kept.
    QTest::newRow("confirmed order keeps confirmed")
        << parse("{\"status\":\"预留\"}")
        << parse("{\"status\":\"预留\",\"status_code\":\"confirmed\"}")
        << parse("{\"status\":\"confirmed\"}") << createOnly;
    // An explicit status_code is sent as is, ahead of both the label and the stored code.
    QTest::newRow("own code sent as it is")
        << parse("{\"status_code\":\"processing\",\"status\":\"已完成\"}")
        << parse("{\"status\":\"预留\",\"status_code\":\"confirmed\"}")
        << parse("{\"status\":\"processing\"}") << QStringList();
    // A label differing from the stored one is mapped normally, so "已完成" becomes completed.
    QTest::newRow("label of another status")
        << parse("{\"order_status\":\"已完成\"}")
        << parse("{\"status\":\"已付全款\",\"status_code\":\"shipped\"}")
        << parse("{\"status\":\"completed\"}") << QStringList();
    // With no status at all, the stored status_code is sent.
    QTest::newRow("no status keeps the stored one")
        << QJsonObject() << parse("{\"status\":\"已付定金\",\"status_code\":\"deposit_paid\"}")
        << parse("{\"status\":\"deposit_paid\"}") << QStringList();
    // Without a stored order, the label is mapped directly, so "预留" becomes pending.
    QTest::newRow("order not in the store") << parse("{\"order_status\":\"预留\"}") << QJsonObject()
                                            << parse("{\"status\":\"pending\"}") << QStringList();
    // A mixed method is left out of an update, while paid_amount is still sent.
    QTest::newRow("mixed method left out")
        << parse("{\"payment_method\":\"混合支付\",\"paid_amount\":300}") << QJsonObject()
        << parse("{\"paid_amount\":300}") << QStringList{u"payment_method"_s};
    QTest::newRow("single method sent")
        << parse("{\"payment_method\":\"微信\"}") << QJsonObject()
        << parse("{\"payment_method\":\"wechat\"}") << QStringList();
    // A list row carries neither the vehicle flag nor the tourists: saving it keeps both.
    QTest::newRow("row without vehicle flag or tourists")
        << parse("{\"customer_name\":\"张三\"}") << QJsonObject() << QJsonObject()
        << QStringList{u"need_vehicle"_s, u"tourists"_s, u"adult_count"_s};
    // An explicit false is sent, unlike a missing flag, which sends nothing.
    QTest::newRow("vehicle flag cleared on purpose")
        << parse("{\"need_vehicle\":false}") << QJsonObject() << parse("{\"need_vehicle\":false}")
        << QStringList();
    QTest::newRow("vehicle flag set") << parse("{\"need_vehicle\":\"是\"}") << QJsonObject()
                                      << parse("{\"need_vehicle\":true}") << QStringList();
}

void OrderRequestsTest::updatePayload() {
    QFETCH(QJsonObject, record);
    QFETCH(QJsonObject, stored);
    QFETCH(QJsonObject, expected);
    QFETCH(QStringList, absent);
    // std::optional(stored) deduces std::optional<QJsonObject>. The empty object stands for "not
    // in the store".
    const auto storedOrder = stored.isEmpty() ? std::nullopt : std::optional(stored);
    compareMembers(orderUpdatePayload(record, storedOrder), expected, absent);
}

// Default paging is page 1 with 10 per page. The value "all" for tab, status or store, and a
// whitespace keyword, are all left out.
void OrderRequestsTest::listQuery_data() {
    QTest::addColumn<OrderListQuery>("query");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("first page") << OrderListQuery() << u"page=1&per_page=10"_s;

    OrderListQuery all;
    all.tab = u"all"_s;
    all.statusFilterCode = u"all"_s;
    all.storeId = u"all"_s;
    all.keyword = u"  "_s;
    QTest::newRow("all and empty left out") << all << u"page=1&per_page=10"_s;

    // The keyword is trimmed before UTF-8 percent-encoding. The date bounds are sent as *_start
    // and *_end, and the parameter order is fixed.
    OrderListQuery filtered;
    filtered.page = 3;
    filtered.perPage = 20;
    filtered.tab = u"reserved"_s;
    filtered.keyword = u" 张三 "_s;
    filtered.statusFilterCode = u"deposit_paid"_s;
    filtered.storeId = u"s1"_s;
    filtered.productName = u"海滨"_s;
    filtered.departureId = u"d1"_s;
    filtered.handlerName = u"周宁"_s;
    filtered.departureDateFrom = u"2024-06-01"_s;
    filtered.departureDateTo = u"2024-06-30"_s;
    filtered.orderDateFrom = u"2024-05-01"_s;
    filtered.orderDateTo = u"2024-05-31"_s;
    QTest::newRow("every filter")
        << filtered
        << u"page=3&per_page=20&tab=reserved&keyword=%E5%BC%A0%E4%B8%89"
           "&status_filter_code=deposit_paid&store_id=s1&product_name=%E6%B5%B7%E6%BB%A8"
           "&departure_id=d1&handler_name=%E5%91%A8%E5%AE%81"
           "&departure_date_start=2024-06-01&departure_date_end=2024-06-30"
           "&order_date_start=2024-05-01&order_date_end=2024-05-31"_s;

    // Each date range is sent only when both its ends are set. A lone from or to is dropped.
    OrderListQuery halfRange;
    halfRange.departureDateFrom = u"2024-06-01"_s;
    halfRange.orderDateTo = u"2024-05-31"_s;
    QTest::newRow("a range needs both ends") << halfRange << u"page=1&per_page=10"_s;

    // Workbench pairs are sent with a wb_ prefix, and the empty store_id is dropped. The output
    // order is start, end, store name, status, not the order given.
    OrderListQuery workbench;
    workbench.workbench = {{u"status"_s, u"paid"_s},
                           {u"start_date"_s, u"2024-06-01"_s},
                           {u"end_date"_s, u"2024-06-30"_s},
                           {u"store_id"_s, u""_s},
                           {u"store_name"_s, u"一店"_s}};
    QTest::newRow("workbench link")
        << workbench
        << u"page=1&per_page=10&wb_start_date=2024-06-01&wb_end_date=2024-06-30"
           "&wb_store_name=%E4%B8%80%E5%BA%97&wb_status=paid"_s;
}

void OrderRequestsTest::listQuery() {
    QFETCH(OrderListQuery, query);
    QFETCH(QString, encoded);
    // The whole encoded string is compared, so parameter order and escaping both matter.
    QCOMPARE(core::encodeQuery(query.toQueryItems()), encoded);
}

// The base order has a total of 1000 and 400 paid, leaving 600 open. An empty refusal means the
// registration is accepted.
void OrderRequestsTest::paymentRegistration_data() {
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QJsonObject>("body");  // when accepted: members the body must carry

    const QString id = QString::fromLatin1(kUuid);
    const auto order = [&id](const char* extra) {
        QJsonObject record{{u"order_id"_s, id},
                           {u"order_status"_s, u"已付定金"_s},
                           {u"total_amount"_s, 1000},
                           {u"paid_amount"_s, 400},
                           {u"payment_method"_s, u"微信"_s},
                           {u"receipt_no"_s, u"R-ORDER"_s}};
        const QJsonObject more = parse(extra);
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            record.insert(it.key(), it.value());
        return record;
    };

    // Zero, negative, and 0.004, which rounds to 0.00, are all refused as non-positive.
    QTest::newRow("zero amount") << order("{}") << 0.0 << QString() << u"收款金额必须大于 0"_s
                                 << QJsonObject();
    QTest::newRow("negative amount")
        << order("{}") << -5.0 << QString() << u"收款金额必须大于 0"_s << QJsonObject();
    QTest::newRow("below one fen")
        << order("{}") << 0.004 << QString() << u"收款金额必须大于 0"_s << QJsonObject();
    // Orders labelled cancelled or refunded refuse any registration.
    QTest::newRow("cancelled order") << order("{\"order_status\":\"已取消\"}") << 10.0 << QString()
                                     << u"当前订单不能登记收款"_s << QJsonObject();
    QTest::newRow("refunded order") << order("{\"order_status\":\"已退款\"}") << 10.0 << QString()
                                    << u"当前订单不能登记收款"_s << QJsonObject();
    // 600.01 exceeds the 600 open.
    QTest::newRow("above what is open")
        << order("{}") << 600.01 << QString() << u"收款金额不能超过订单未收金额"_s << QJsonObject();
    // 500.01 would fit the 600 left by paid_amount alone. The refusal shows that the confirmed and
    // refunded members change the open amount.
    QTest::newRow("confirmed receipts and refunds count")
        << order("{\"confirmed_payment_amount\":300,\"refunded_amount\":200}") << 500.01
        << QString() << u"收款金额不能超过订单未收金额"_s << QJsonObject();
    // Paid 1200 exceeds the total of 1000, leaving nothing open, so even 1.0 is refused.
    QTest::newRow("overpaid order has nothing open")
        << order("{\"paid_amount\":1200}") << 1.0 << QString() << u"收款金额不能超过订单未收金额"_s
        << QJsonObject();
    // A non-UUID order id is refused before any body is built.
    QTest::newRow("placeholder order id")
        << order("{\"order_id\":\"sample-order-001\"}") << 10.0 << QString()
        << u"订单编号无效，无法登记收款"_s << QJsonObject();
    // 600 equals the open amount and is accepted. The cash label becomes cash in both method
    // members. receipt_no comes from the order, while the date and key come from the passed
    // arguments.
    QTest::newRow("exactly what is open, chosen method")
        << order("{}") << 600.0 << u"现金"_s << QString()
        << parse(
               "{\"amount\":600,\"method\":\"cash\",\"payment_method\":\"cash\","
               "\"receipt_no\":\"R-ORDER\",\"payment_date\":\"2024-06-01\","
               "\"idempotency_key\":\"desktop-order-payment:form-key\"}");
    // With no method chosen, the order's WeChat label gives wechat. 100.456 is rounded to 100.46.
    QTest::newRow("order's method when none chosen")
        << order("{}") << 100.456 << QString() << QString()
        << parse("{\"amount\":100.46,\"method\":\"wechat\",\"payment_method\":\"wechat\"}");
}

void OrderRequestsTest::paymentRegistration() {
    QFETCH(QJsonObject, order);
    QFETCH(double, amount);
    QFETCH(QString, method);
    QFETCH(QString, refusal);
    QFETCH(QJsonObject, body);
    const CheckedRequest request = paymentRegistrationRequest(
        order, {amount, method, QString(), u"desktop-order-payment:form-key"_s, u"2024-06-01"_s});
    QCOMPARE(request.refusal, refusal);
    compareMembers(request.body, body);
}

// In the eligibility data, 500 can be refunded in total, with t2 limited to 300 and t1 to 400.
void OrderRequestsTest::refundRequest_data() {
    QTest::addColumn<QJsonObject>("submission");
    QTest::addColumn<QJsonObject>("eligibility");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QJsonObject>("body");

    const QJsonObject eligible = parse(
        "{\"available_refund_amount\":500,\"paid_amount\":800,\"tourists\":["
        "{\"tourist_id\":\"t2\",\"available_amount\":300},"
        "{\"tourist_id\":\"t1\",\"available_amount\":400}]}");
    const QJsonObject nothingReceived = parse(
        "{\"available_refund_amount\":0,\"paid_amount\":0,\"processing_amount\":0,"
        "\"pending_review_amount\":0}");

    // camelCase submission keys become snake_case. Items are sorted by tourist id, so t1 comes
    // before t2. "150.555" is rounded to 150.56. The total of 250.56 stays within 500.
    QTest::newRow("tourists, sorted by id")
        << parse(
               "{\"refundScope\":\"tourist\",\"touristItems\":[{\"touristID\":\"t2\","
               "\"amount\":100},{\"touristID\":\"t1\",\"amount\":\"150.555\"}],"
               "\"reason\":\"改期\",\"refundMethod\":\"支付宝\",\"refundDate\":\"2024-06-03\","
               "\"idempotencyKey\":\"desktop-tourist-refund:form\"}")
        << eligible << QString()
        << parse(
               "{\"refund_scope\":\"tourist\",\"tourist_items\":[{\"tourist_id\":\"t1\","
               "\"amount\":150.56},{\"tourist_id\":\"t2\",\"amount\":100}],\"reason\":\"改期\","
               "\"refund_method\":\"alipay\",\"refund_date\":\"2024-06-03\","
               "\"idempotency_key\":\"desktop-tourist-refund:form\"}");
    // An empty list, an id absent from the eligibility data, and a negative amount all yield the
    // select-a-tourist refusal.
    QTest::newRow("no tourist") << parse("{\"refundScope\":\"tourist\",\"touristItems\":[]}")
                                << eligible << u"请至少选择一名游客并填写退款金额"_s
                                << QJsonObject();
    QTest::newRow("tourist unknown to the eligibility")
        << parse(
               "{\"refundScope\":\"tourist\",\"touristItems\":[{\"touristID\":\"t9\","
               "\"amount\":10}]}")
        << eligible << u"请至少选择一名游客并填写退款金额"_s << QJsonObject();
    QTest::newRow("negative tourist amount")
        << parse(
               "{\"refundScope\":\"tourist\",\"touristItems\":[{\"touristID\":\"t1\","
               "\"amount\":-1}]}")
        << eligible << u"请至少选择一名游客并填写退款金额"_s << QJsonObject();
    // 300.01 exceeds t2's own limit of 300.
    QTest::newRow("above the tourist's own amount")
        << parse(
               "{\"refundScope\":\"tourist\",\"touristItems\":[{\"touristID\":\"t2\","
               "\"amount\":300.01}]}")
        << eligible << u"游客退款金额不能超过该游客可退金额，且合计不能超过已收款"_s
        << QJsonObject();
    // Each amount fits its tourist, with 300 ≤ 400 and 250 ≤ 300. Their sum of 550 exceeds the 500
    // available, and the message quotes 500.00.
    QTest::newRow("tourists together above the order")
        << parse(
               "{\"refundScope\":\"tourist\",\"touristItems\":[{\"touristID\":\"t1\","
               "\"amount\":300},{\"touristID\":\"t2\",\"amount\":250}]}")
        << eligible << u"退款金额不能超过已收款可退金额 500.00 元"_s << QJsonObject();
    // When every item is zero, the refusal asks for an amount and quotes the 500.00 maximum.
    QTest::newRow("tourists with nothing to refund")
        << parse(
               "{\"refundScope\":\"tourist\",\"touristItems\":[{\"touristID\":\"t1\","
               "\"amount\":0}]}")
        << eligible << u"请填写退款金额，最多 500.00 元（已收款可退）"_s << QJsonObject();
    // The default reason and the "other" method fill the gaps, and refund_date comes from the
    // passed date argument.
    QTest::newRow("whole order with defaults")
        << parse("{\"refundScope\":\"order\",\"amount\":500,\"orderDisposition\":\"full_cancel\"}")
        << eligible << QString()
        << parse(
               "{\"refund_scope\":\"order\",\"amount\":500,\"order_disposition\":\"full_cancel\","
               "\"reason\":\"客户申请退款\",\"refund_method\":\"other\","
               "\"refund_date\":\"2024-06-01\"}");
    QTest::newRow("packages refund keeps the order")
        << parse(
               "{\"refundScope\":\"order\",\"amount\":80,\"orderDisposition\":\"financial_only\","
               "\"refundMethod\":\"退到余额\"}")
        << eligible << QString()
        << parse(
               "{\"order_disposition\":\"financial_only\",\"refund_method\":\"customer_balance\"}");
    // A missing disposition is sent as financial_only, never as a cancellation.
    QTest::newRow("unknown disposition does not cancel")
        << parse("{\"refundScope\":\"order\",\"amount\":80}") << eligible << QString()
        << parse("{\"order_disposition\":\"financial_only\"}");
    QTest::newRow("order amount negative") << parse("{\"refundScope\":\"order\",\"amount\":-1}")
                                           << eligible << u"退款金额不能小于 0"_s << QJsonObject();
    QTest::newRow("order amount above available")
        << parse("{\"refundScope\":\"order\",\"amount\":500.01}") << eligible
        << u"退款金额不能超过已收款可退金额 500.00 元"_s << QJsonObject();
    QTest::newRow("order amount zero")
        << parse("{\"refundScope\":\"order\",\"amount\":0}") << eligible
        << u"请填写退款金额，最多 500.00 元（已收款可退）"_s << QJsonObject();
    // A pending-review amount does not raise the limit, and the message quotes 0.00.
    QTest::newRow("pending review blocks a zero refund")
        << parse("{\"refundScope\":\"order\",\"amount\":0}")
        << parse("{\"available_refund_amount\":0,\"pending_review_amount\":200}")
        << u"请填写退款金额，最多 0.00 元（已收款可退）"_s << QJsonObject();
    // With nothing received, the amount is forced to 0 and the method to other. full_cancel is
    // kept, so the order can still be cancelled.
    QTest::newRow("nothing received: cancel with nothing refunded")
        << parse(
               "{\"refundScope\":\"order\",\"amount\":120,\"refundMethod\":\"wechat\","
               "\"orderDisposition\":\"full_cancel\"}")
        << nothingReceived << QString()
        << parse(
               "{\"amount\":0,\"refund_method\":\"other\",\"order_disposition\":\"full_cancel\"}");
}

void OrderRequestsTest::refundRequest() {
    QFETCH(QJsonObject, submission);
    QFETCH(QJsonObject, eligibility);
    QFETCH(QString, refusal);
    QFETCH(QJsonObject, body);
    // The order id is passed separately from the submission and must appear in any generated key.
    const QString orderId = QString::fromLatin1(kOtherUuid);
    const CheckedRequest request =
        orders::refundRequest(orderId, submission, eligibility, u"2024-06-01"_s);
    QCOMPARE(request.refusal, refusal);
    compareMembers(request.body, body);
    // Only accepted requests without a caller key are checked. Their generated key must start with
    // "desktop-order-refund:", the order id and a colon.
    if (request.accepted() && !submission.contains(u"idempotencyKey"_s)) {
        const QString key = request.body.value(u"idempotency_key"_s).toString();
        QVERIFY2(key.startsWith(u"desktop-order-refund:"_s + orderId + u":"_s), qPrintable(key));
    }
}

// QTEST_GUILESS_MAIN builds a main that runs OrderRequestsTest without a GUI application.
QTEST_GUILESS_MAIN(OrderRequestsTest)
#include "tst_order_requests.moc"
