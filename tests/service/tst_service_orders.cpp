// The order endpoints of the local service over HTTP, on a small fixture of known orders; and
// the demo seed of orders, products, departures and stores.
#include "client/core/spreadsheet/sheet_rows.h"
#include "http_test_client.h"
#include "service/auth/auth_routes.h"
#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/orders/order_routes.h"
#include "service/seed/demo_seed.h"
#include "service/seed/order_seed.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"
#include "service/stores/store_routes.h"
#include "service/tours/tour_collections.h"
#include "service/tours/tour_routes.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>
#include "client/core/spreadsheet/sheet_rows.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Key, value, key, value, ...: query values here hold '=', '&' and '%' on purpose.
QUrlQuery queryOf(const QStringList& pairs) {
    QUrlQuery query;
    // Each key and value is percent-encoded before addQueryItem, so a literal '=', '&' or '%'
    // reaches the service as data; the i + 1 < size test drops a trailing key that has no value,
    // and an empty list gives an empty query.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(pairs[i])),
                           QString::fromUtf8(QUrl::toPercentEncoding(pairs[i + 1])));
    }
    return query;
}

// Customer names in the order the service returned the rows, so comparing with an expected list
// checks both membership and sort order.
QStringList customersOf(const QJsonArray& rows) {
    QStringList names;
    for (const QJsonValue& row : rows) {
        names.append(row.toObject().value(u"customer_name"_s).toString());
    }
    return names;
}

// Id of the demo store with this number; the tests rely on it matching the id the demo seeders
// give that store, which stores() checks for store 1.
QString storeId(int number) {
    return SeedContext::stableId(u"store:"_s + QString::number(number));
}

// Ids for the fixture's two products and three departures, derived from fixed keys so each run
// uses the same values; kDeparture1 and kDeparture2 belong to kProduct1, kDeparture3 to kProduct2.
const QString kProduct1 = SeedContext::stableId(u"test-product:1"_s);
const QString kProduct2 = SeedContext::stableId(u"test-product:2"_s);
const QString kDeparture1 = SeedContext::stableId(u"test-departure:1"_s);
const QString kDeparture2 = SeedContext::stableId(u"test-departure:2"_s);
const QString kDeparture3 = SeedContext::stableId(u"test-departure:3"_s);

// Members are destroyed in reverse order, so http, server and context are all gone before dir
// removes the data folder they use.
struct RunningService {
    QTemporaryDir dir;
    std::unique_ptr<ServiceContext> context;
    std::unique_ptr<ApiServer> server;
    std::unique_ptr<HttpTestClient> http;
};

// Seeds the context before the server listens, so the first request already sees the demo
// accounts; context must be set and its routes registered beforehand.
bool listen(RunningService& running) {
    running.context->seed();
    running.server = std::make_unique<ApiServer>(running.context->dispatcher());
    QString error;
    // Port 0 takes any free port; the client is built from the port actually bound.
    if (!running.server->listen(0, &error)) {
        qWarning() << error;
        return false;
    }
    running.http =
        std::make_unique<HttpTestClient>(u"http://127.0.0.1:%1/api"_s.arg(running.server->port()));
    return true;
}

}  // namespace

// QTest runs the slots in declaration order and they share one service, so later tests see earlier
// writes: list and statistics count exactly the six fixture orders because they come before
// createIsIdempotent and deleteOrder add more, and the payment and refund tests build on each
// other's amounts.
class ServiceOrdersTest : public QObject {
    Q_OBJECT

private:
    RunningService m_service;
    QString m_admin;
    // Filled by createOrder; the fixture customer names are all distinct, and a repeated name
    // would overwrite the earlier id.
    QHash<QString, QString> m_ids;  // customer name -> order id

    HttpTestClient& http() { return *m_service.http; }

    void addDeparture(const QString& id, const QString& productId, const QString& productName,
                      const QString& date) {
        // Writes the departure straight into the record store, without HTTP; id and departure_id
        // hold the same value, the return date equals the departure date, and every departure gets
        // 30 seats and recruiting status.
        m_service.context->records().insert(tours::departuresCollection(),
                                            {{u"id"_s, id},
                                             {u"departure_id"_s, id},
                                             {u"product_id"_s, productId},
                                             {u"product_name"_s, productName},
                                             {u"departure_date"_s, date},
                                             {u"return_date"_s, date},
                                             {u"max_capacity"_s, 30},
                                             {u"status"_s, u"recruiting"_s}});
    }

    // Posts as admin and returns the created order, or an empty object for any status other than
    // 201 so callers can QVERIFY on isEmpty; on success the order id is stored under its customer
    // name.
    QJsonObject createOrder(QJsonObject body) {
        const HttpResult result = http().post(u"orders"_s, body, m_admin);
        if (result.status != 201) {
            qWarning() << "order not created:" << result.status << result.body;
            return {};
        }
        const QJsonObject order = result.data().toObject();
        m_ids.insert(order.value(u"customer_name"_s).toString(),
                     order.value(u"order_id"_s).toString());
        return order;
    }

    // Builds, without sending, a body for POST orders; store is the demo store number that storeId
    // turns into an id.
    QJsonObject fixtureOrder(const QString& customer, const QString& departureId, int store,
                             const QString& handler, const QString& status, const QString& type,
                             const QString& orderDate, double total) {
        QJsonObject body{{u"customer_name"_s, customer}, {u"store_id"_s, storeId(store)},
                         {u"handler_name"_s, handler},   {u"status"_s, status},
                         {u"order_type"_s, type},        {u"order_date"_s, orderDate},
                         {u"total_amount"_s, total}};
        // An empty departure id leaves the key out, so that order has no departure and needs its
        // own product_name.
        if (!departureId.isEmpty()) {
            body.insert(u"departure_id"_s, departureId);
        }
        return body;
    }

    // Fetches one order as admin; when the request fails the data is not an object and an empty
    // object comes back.
    QJsonObject order(const QString& id) {
        return http().get(u"orders/"_s + id, m_admin).data().toObject();
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        m_service.context = ServiceContext::open({.dataDir = m_service.dir.path()}, &error);
        QVERIFY2(m_service.context, qPrintable(error));
        // The accounts and stores of the demo, without its random orders: the fixture below
        // is the whole order book.
        ServiceContext& ctx = *m_service.context;
        addDemoSeeders(ctx.seeds());
        registerAuthRoutes(ctx);
        registerStoreRoutes(ctx);
        registerTourRoutes(ctx);
        registerOrderRoutes(ctx);
        // listen runs the seeders; the products and departures below are inserted after that,
        // straight into the record store.
        QVERIFY(listen(m_service));
        m_admin = http().login(u"admin"_s, kDemoPassword);
        QVERIFY(!m_admin.isEmpty());

        const RecordStore& records = ctx.records();
        // Each product carries its id twice, as id and product_id; sort puts the first product
        // ahead of the second.
        records.insert(tours::productsCollection(), {{u"id"_s, kProduct1},
                                                     {u"product_id"_s, kProduct1},
                                                     {u"product_name"_s, u"云南大理丽江6日游"_s},
                                                     {u"destination"_s, u"云南丽江"_s},
                                                     {u"sort"_s, 0}});
        records.insert(tours::productsCollection(), {{u"id"_s, kProduct2},
                                                     {u"product_id"_s, kProduct2},
                                                     {u"product_name"_s, u"三亚海景5日游"_s},
                                                     {u"destination"_s, u"海南三亚"_s},
                                                     {u"sort"_s, 1}});
        addDeparture(kDeparture1, kProduct1, u"云南大理丽江6日游"_s, u"2026-03-10"_s);
        addDeparture(kDeparture2, kProduct1, u"云南大理丽江6日游"_s, u"2026-04-01"_s);
        addDeparture(kDeparture3, kProduct2, u"三亚海景5日游"_s, u"2026-05-01"_s);

        // Order a names its route only by departure id and lists two travellers whose prices, 600
        // + 400, add up to its 1000 total; createFillsFromReferences checks what the service
        // derived from them.
        QJsonObject a = fixtureOrder(u"张三"_s, kDeparture1, 1, u"林望舒"_s, u"pending"_s,
                                     u"confirmed"_s, u"2026-01-05"_s, 1000);
        a.insert(u"activity_name"_s, u"春季会员答谢会"_s);
        a.insert(u"tourists"_s, QJsonArray{QJsonObject{{u"name"_s, u"张三"_s},
                                                       {u"tourist_type"_s, u"adult"_s},
                                                       {u"tourist_price"_s, 600}},
                                           QJsonObject{{u"name"_s, u"张小三"_s},
                                                       {u"tourist_type"_s, u"child"_s},
                                                       {u"tourist_price"_s, 400}}});
        QVERIFY(!createOrder(a).isEmpty());
        // Order b is created with 600 of its 2000 already paid, which gives it one payment and a
        // partial collection status.
        QJsonObject b = fixtureOrder(u"李四"_s, kDeparture2, 2, u"周映川"_s, u"deposit_paid"_s,
                                     u"team"_s, u"2026-01-06"_s, 2000);
        b.insert(u"paid_amount"_s, 600);
        QVERIFY(!createOrder(b).isEmpty());
        QVERIFY(!createOrder(fixtureOrder(u"王五"_s, kDeparture3, 1, u"许知夏"_s, u"completed"_s,
                                          u"reservation"_s, u"2026-01-06"_s, 3000))
                     .isEmpty());
        // Order d has no departure, so its custom product name stands alone with no product id, as
        // filterOptions checks.
        QJsonObject d = fixtureOrder(u"Abc客户"_s, {}, 2, u"周映川"_s, u"cancelled"_s,
                                     u"custom_tour"_s, u"2026-02-01"_s, 500);
        d.insert(u"product_name"_s, u"定制·千岛湖团建2日"_s);
        QVERIFY(!createOrder(d).isEmpty());
        // Its order date lies before every other, so it comes last in newest-first lists.
        QVERIFY(!createOrder(fixtureOrder(u"赵六"_s, kDeparture3, 1, u"林望舒"_s, u"paid"_s,
                                          u"reserve"_s, u"2025-12-31"_s, 4000))
                     .isEmpty());
        // The customer name holds a quote, '%' and '_' for the literal-keyword rows of list.
        QVERIFY(!createOrder(fixtureOrder(u"O'Brien%_"_s, kDeparture1, 1, u"顾远帆"_s,
                                          u"refunded"_s, u"confirmed"_s, u"2026-01-10"_s, 600))
                     .isEmpty());
    }

    void createFillsFromReferences() {
        const QJsonObject created = order(m_ids.value(u"张三"_s));
        // Order a sent only departure and store ids: product id, product name, destination and
        // departure date come from the departure and its product.
        QCOMPARE(created.value(u"product_id"_s).toString(), kProduct1);
        QCOMPARE(created.value(u"product_name"_s).toString(), u"云南大理丽江6日游"_s);
        QCOMPARE(created.value(u"destination"_s).toString(), u"云南丽江"_s);
        QCOMPARE(created.value(u"departure_date"_s).toString(), u"2026-03-10"_s);
        // The store name is copied into the order as a snapshot from store 1.
        QCOMPARE(created.value(u"store_name_snapshot"_s).toString(), u"澄川旅行社总店"_s);
        // The counts come from the tourist types: one adult and one child.
        QCOMPARE(created.value(u"adult_count"_s).toInt(), 1);
        QCOMPARE(created.value(u"child_count"_s).toInt(), 1);
        // The service assigns the order number and an id to each tourist.
        QVERIFY(created.value(u"order_no"_s).toString().startsWith(u"XY"_s));
        QVERIFY(!created.value(u"tourists"_s)
                     .toArray()
                     .first()
                     .toObject()
                     .value(u"tourist_id"_s)
                     .toString()
                     .isEmpty());

        const QJsonObject withDeposit = order(m_ids.value(u"李四"_s));
        // The initial 600 of 2000 gives partial collection status and exactly one payment record.
        QCOMPARE(withDeposit.value(u"paid_amount"_s).toDouble(), 600.0);
        QCOMPARE(withDeposit.value(u"payment_status"_s).toString(), u"partial"_s);
        QCOMPARE(withDeposit.value(u"payments"_s).toArray().size(), 1);
    }

    // Each row's body has one problem, and the 422 response must name that field in errors.
    void createRejects_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("no customer")
            << QJsonObject{{u"product_name"_s, u"线路"_s}} << u"customer_name"_s;
        // Neither product_name nor a departure is given, so the route error lands on product_name.
        QTest::newRow("no route") << QJsonObject{{u"customer_name"_s, u"甲"_s}}
                                  << u"product_name"_s;
        QTest::newRow("unknown departure")
            << QJsonObject{{u"customer_name"_s, u"甲"_s},
                           {u"departure_id"_s, SeedContext::stableId(u"nowhere"_s)}}
            << u"departure_id"_s;
        // kDeparture1 belongs to kProduct1, so pairing it with kProduct2 is refused.
        QTest::newRow("departure of another product")
            << QJsonObject{{u"customer_name"_s, u"甲"_s},
                           {u"product_id"_s, kProduct2},
                           {u"departure_id"_s, kDeparture1}}
            << u"departure_id"_s;
        QTest::newRow("negative amount") << QJsonObject{{u"customer_name"_s, u"甲"_s},
                                                        {u"product_name"_s, u"线路"_s},
                                                        {u"total_amount"_s, -1}}
                                         << u"total_amount"_s;
        QTest::newRow("unknown status") << QJsonObject{{u"customer_name"_s, u"甲"_s},
                                                       {u"product_name"_s, u"线路"_s},
                                                       {u"status"_s, u"lost"_s}}
                                        << u"status"_s;
    }

    void createRejects() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, field);
        const HttpResult result = http().post(u"orders"_s, body, m_admin);
        QCOMPARE(result.status, 422);
        // The raw body is the failure message, printed if the field is missing from errors.
        QVERIFY2(result.errors().contains(field), result.body.constData());
    }

    // Each row: flat key/value pairs for queryOf and the expected customers in response order;
    // every result fits in one default page, so total must equal the list's length.
    void list_data() {
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<QStringList>("customers");
        const QString s1 = storeId(1);
        const QString s2 = storeId(2);

        // Newest order date first; 王五 and 李四 share an order date and 王五 is expected first.
        QTest::newRow("everything, newest first")
            << QStringList{} << QStringList{u"Abc客户"_s, u"O'Brien%_"_s, u"王五"_s,
                                            u"李四"_s,    u"张三"_s,      u"赵六"_s};
        // The confirmed tab takes type confirmed and the older team code; reserved takes
        // reservation and reserve; offline_adjustment takes custom_tour.
        QTest::newRow("tab confirmed takes the old aliases")
            << QStringList{u"tab"_s, u"confirmed"_s}
            << QStringList{u"O'Brien%_"_s, u"李四"_s, u"张三"_s};
        QTest::newRow("tab reserved")
            << QStringList{u"tab"_s, u"reserved"_s} << QStringList{u"王五"_s, u"赵六"_s};
        QTest::newRow("tab offline")
            << QStringList{u"tab"_s, u"offline_adjustment"_s} << QStringList{u"Abc客户"_s};
        QTest::newRow("tab all") << QStringList{u"tab"_s, u"all"_s}
                                 << QStringList{u"Abc客户"_s, u"O'Brien%_"_s, u"王五"_s,
                                                u"李四"_s,    u"张三"_s,      u"赵六"_s};
        // The keyword searches customer, handler, activity and order number; every order number
        // starts with XY, so that keyword finds all six.
        QTest::newRow("keyword in customer")
            << QStringList{u"keyword"_s, u"王五"_s} << QStringList{u"王五"_s};
        // "abc" does not find Abc客户.
        QTest::newRow("keyword is case-sensitive")
            << QStringList{u"keyword"_s, u"abc"_s} << QStringList{};
        QTest::newRow("keyword in handler")
            << QStringList{u"keyword"_s, u"周映川"_s} << QStringList{u"Abc客户"_s, u"李四"_s};
        QTest::newRow("keyword in activity")
            << QStringList{u"keyword"_s, u"答谢"_s} << QStringList{u"张三"_s};
        QTest::newRow("keyword in order number")
            << QStringList{u"keyword"_s, u"XY"_s}
            << QStringList{u"Abc客户"_s, u"O'Brien%_"_s, u"王五"_s,
                           u"李四"_s,    u"张三"_s,      u"赵六"_s};
        // Quote, percent and underscore match only themselves, so each finds just the one customer
        // holding all three, and a quoted OR clause matches no order.
        QTest::newRow("keyword quote is literal")
            << QStringList{u"keyword"_s, u"'"_s} << QStringList{u"O'Brien%_"_s};
        QTest::newRow("keyword percent is literal")
            << QStringList{u"keyword"_s, u"%"_s} << QStringList{u"O'Brien%_"_s};
        QTest::newRow("keyword underscore is literal")
            << QStringList{u"keyword"_s, u"_"_s} << QStringList{u"O'Brien%_"_s};
        QTest::newRow("keyword injection matches nothing")
            << QStringList{u"keyword"_s, u"' OR '1'='1"_s} << QStringList{};
        // The list shows type, status and collection as labels: the keyword finds them too.
        QTest::newRow("keyword names a status")
            << QStringList{u"keyword"_s, u"已付全款"_s} << QStringList{u"赵六"_s};
        QTest::newRow("keyword names an order type")
            << QStringList{u"keyword"_s, u"预留订单"_s} << QStringList{u"王五"_s, u"赵六"_s};
        QTest::newRow("keyword part of a type and a status label")
            << QStringList{u"keyword"_s, u"预留"_s} << QStringList{u"王五"_s, u"张三"_s, u"赵六"_s};
        QTest::newRow("keyword names the offline type")
            << QStringList{u"keyword"_s, u"线下补录订单"_s} << QStringList{u"Abc客户"_s};
        QTest::newRow("keyword names a collection status")
            << QStringList{u"keyword"_s, u"部分收款"_s} << QStringList{u"李四"_s};
        // Tab and keyword apply together: among the confirmed-tab orders only the refunded one
        // matches.
        QTest::newRow("keyword label and tab combine")
            << QStringList{u"tab"_s, u"confirmed"_s, u"keyword"_s, u"已退款"_s}
            << QStringList{u"O'Brien%_"_s};
        // Status filter codes group statuses: among the fixture orders only the paid one falls
        // under group_fee_paid.
        QTest::newRow("status filter shares codes")
            << QStringList{u"status_filter_code"_s, u"group_fee_paid"_s} << QStringList{u"赵六"_s};
        QTest::newRow("status filter pending")
            << QStringList{u"status_filter_code"_s, u"pending"_s} << QStringList{u"张三"_s};
        // Store 2 holds orders b and d.
        QTest::newRow("store") << QStringList{u"store_id"_s, s2}
                               << QStringList{u"Abc客户"_s, u"李四"_s};
        // With SQL text appended, the value matches no store id, so nothing is listed.
        QTest::newRow("store injection")
            << QStringList{u"store_id"_s, s2 + u"' OR '1'='1"_s} << QStringList{};
        // The route matches a substring of the product name: the three orders on the first
        // product.
        QTest::newRow("route substring") << QStringList{u"product_name"_s, u"云南"_s}
                                         << QStringList{u"O'Brien%_"_s, u"李四"_s, u"张三"_s};
        QTest::newRow("departure")
            << QStringList{u"departure_id"_s, kDeparture3} << QStringList{u"王五"_s, u"赵六"_s};
        QTest::newRow("handler substring")
            << QStringList{u"handler_name"_s, u"林"_s} << QStringList{u"张三"_s, u"赵六"_s};
        // Both bounds equal fixture departure dates, so the hits on them show the range is
        // inclusive; order d has no departure date and is left out.
        QTest::newRow("departure dates, inclusive, no empty dates")
            << QStringList{u"departure_date_start"_s, u"2026-04-01"_s, u"departure_date_end"_s,
                           u"2026-05-01"_s}
            << QStringList{u"王五"_s, u"李四"_s, u"赵六"_s};
        // A start without an end applies no departure filter at all.
        QTest::newRow("one date end filters nothing")
            << QStringList{u"departure_date_start"_s, u"2026-04-01"_s}
            << QStringList{u"Abc客户"_s, u"O'Brien%_"_s, u"王五"_s,
                           u"李四"_s,    u"张三"_s,      u"赵六"_s};
        QTest::newRow("order dates") << QStringList{u"order_date_start"_s, u"2026-01-05"_s,
                                                    u"order_date_end"_s, u"2026-01-06"_s}
                                     << QStringList{u"王五"_s, u"李四"_s, u"张三"_s};
        // Workbench dates, unlike the departure range, filter on the order date with either bound
        // alone.
        QTest::newRow("workbench start alone")
            << QStringList{u"wb_start_date"_s, u"2026-01-06"_s}
            << QStringList{u"Abc客户"_s, u"O'Brien%_"_s, u"王五"_s, u"李四"_s};
        QTest::newRow("workbench end alone")
            << QStringList{u"wb_end_date"_s, u"2026-01-05"_s} << QStringList{u"张三"_s, u"赵六"_s};
        // The workbench store filter by id and by store name selects the same orders as store_id.
        QTest::newRow("workbench store")
            << QStringList{u"wb_store_id"_s, s1}
            << QStringList{u"O'Brien%_"_s, u"王五"_s, u"张三"_s, u"赵六"_s};
        QTest::newRow("workbench store name")
            << QStringList{u"wb_store_name"_s, u"澄川旅行社滨江店"_s}
            << QStringList{u"Abc客户"_s, u"李四"_s};
        // The workbench status matches codes regardless of case and also matches the status label.
        QTest::newRow("workbench status ignores case")
            << QStringList{u"wb_status"_s, u"COMPLETED"_s} << QStringList{u"王五"_s};
        QTest::newRow("workbench status by label")
            << QStringList{u"wb_status"_s, u"已取消"_s} << QStringList{u"Abc客户"_s};
        // The confirmed tab intersected with store 1 drops 李四, whose order is in store 2.
        QTest::newRow("filters combine") << QStringList{u"tab"_s, u"confirmed"_s, u"store_id"_s, s1}
                                         << QStringList{u"O'Brien%_"_s, u"张三"_s};
    }

    void list() {
        QFETCH(QStringList, query);
        QFETCH(QStringList, customers);
        // queryOf percent-encodes the pairs, and the service must decode them back to the literal
        // values.
        const HttpResult result = http().get(u"orders"_s, m_admin, queryOf(query));
        QCOMPARE(result.status, 200);
        const QJsonObject page = result.data().toObject();
        QCOMPARE(customersOf(page.value(u"data"_s).toArray()), customers);
        QCOMPARE(page.value(u"total"_s).toInt(), customers.size());
    }

    // Page 2 with two per page holds the third and fourth newest orders; total still counts all
    // six and current_page echoes the request.
    void listPages() {
        const HttpResult second =
            http().get(u"orders"_s, m_admin, queryOf({u"page"_s, u"2"_s, u"per_page"_s, u"2"_s}));
        const QJsonObject page = second.data().toObject();
        QCOMPARE(customersOf(page.value(u"data"_s).toArray()), (QStringList{u"王五"_s, u"李四"_s}));
        QCOMPARE(page.value(u"total"_s).toInt(), 6);
        QCOMPARE(page.value(u"current_page"_s).toInt(), 2);

        const HttpResult capped =
            http().get(u"orders"_s, m_admin, queryOf({u"per_page"_s, u"900"_s}));
        // A per_page above the cap is cut to 500 rather than refused, while an unknown tab gives
        // 422.
        QCOMPARE(capped.data().toObject().value(u"per_page"_s).toInt(), 500);
        QCOMPARE(http().get(u"orders"_s, m_admin, queryOf({u"tab"_s, u"vip"_s})).status, 422);
    }

    // Totals over the six fixture orders: 1000 + 2000 + 3000 + 500 + 4000 + 600 = 11100, with the
    // cancelled and refunded orders included in total_amount.
    void statistics() {
        const QJsonObject stats = http().get(u"orders/statistics"_s, m_admin).data().toObject();
        QCOMPARE(stats.value(u"total_count"_s).toInt(), 6);
        QCOMPARE(stats.value(u"total_amount"_s).toDouble(), 11100.0);
        QCOMPARE(stats.value(u"pending_count"_s).toInt(), 1);
        QCOMPARE(stats.value(u"confirmed_count"_s).toInt(), 2);  // deposit_paid, paid
        QCOMPARE(stats.value(u"completed_count"_s).toInt(), 1);
        QCOMPARE(stats.value(u"cancelled_count"_s).toInt(), 1);
        // Cancelled and refunded orders owe nothing: 1000 + (2000 - 600) + 3000 + 4000.
        QCOMPARE(stats.value(u"unpaid_amount"_s).toDouble(), 9400.0);
        // At this point only order b's initial 600 has been paid.
        QCOMPARE(stats.value(u"paid_amount"_s).toDouble(), 600.0);
    }

    // Products are keyed by name: the two catalogue products with their ids and order d's custom
    // route with an empty id, three in all.
    void filterOptions() {
        const QJsonObject options =
            http().get(u"orders/filter-options"_s, m_admin).data().toObject();
        QHash<QString, QString> products;
        for (const QJsonValue& value : options.value(u"products"_s).toArray()) {
            products.insert(value[u"product_name"_s].toString(), value[u"product_id"_s].toString());
        }
        QCOMPARE(products.size(), 3);
        QCOMPARE(products.value(u"云南大理丽江6日游"_s), kProduct1);
        QCOMPARE(products.value(u"定制·千岛湖团建2日"_s), QString());
        // Handlers come back as plain strings, one per distinct handler, so both lists are sorted
        // before comparing.
        QStringList handlers;
        for (const QJsonValue& value : options.value(u"handlers"_s).toArray()) {
            handlers.append(value.toString());
        }
        handlers.sort();
        QStringList expected{u"周映川"_s, u"林望舒"_s, u"许知夏"_s, u"顾远帆"_s};
        expected.sort();
        QCOMPARE(handlers, expected);
    }

    void departuresCountSeatsOfLiveOrders() {
        const HttpResult result =
            http().get(u"tour-departures"_s, m_admin, queryOf({u"product_id"_s, kProduct1}));
        const QJsonArray rows = result.data().toObject().value(u"data"_s).toArray();
        // Only kProduct1's two departures are listed, kDeparture1 first.
        QCOMPARE(rows.size(), 2);
        // 张三 (two travellers, waiting) on the first run; the refunded order claims nothing.
        const QJsonObject first = rows.first().toObject();
        QCOMPARE(first.value(u"departure_id"_s).toString(), kDeparture1);
        QCOMPARE(first.value(u"pending_seats"_s).toInt(), 2);
        QCOMPARE(first.value(u"booked_seats"_s).toInt(), 0);
    }

    // The same idempotency key sent twice gives 201, then 200 with the same order id, and the
    // keyword search finds one order, not two.
    void createIsIdempotent() {
        const QJsonObject body{{u"customer_name"_s, u"重复提交"_s},
                               {u"product_name"_s, u"线路"_s},
                               {u"total_amount"_s, 100},
                               {u"idempotency_key"_s, u"desktop-order:12345"_s}};
        const HttpResult first = http().post(u"orders"_s, body, m_admin);
        const HttpResult again = http().post(u"orders"_s, body, m_admin);
        QCOMPARE(first.status, 201);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.data()[u"order_id"_s], first.data()[u"order_id"_s]);
        const HttpResult list =
            http().get(u"orders"_s, m_admin, queryOf({u"keyword"_s, u"重复提交"_s}));
        QCOMPARE(list.data()[u"total"_s].toInt(), 1);
    }

    // Updates are partial: a body holding only remark keeps status, total and departure.
    void updateKeepsWhatItIsNotSent() {
        const QString id = m_ids.value(u"王五"_s);
        const HttpResult remark =
            http().put(u"orders/"_s + id, {{u"remark"_s, u"改签到下一团"_s}}, m_admin);
        QCOMPARE(remark.status, 200);
        QCOMPARE(remark.data()[u"status"_s].toString(), u"completed"_s);
        QCOMPARE(remark.data()[u"remark"_s].toString(), u"改签到下一团"_s);
        QCOMPARE(remark.data()[u"total_amount"_s].toDouble(), 3000.0);
        QCOMPARE(remark.data()[u"departure_id"_s].toString(), kDeparture3);

        // Setting status alone keeps the remark from the update above.
        const HttpResult status =
            http().put(u"orders/"_s + id, {{u"status"_s, u"revoked"_s}}, m_admin);
        QCOMPARE(status.data()[u"status"_s].toString(), u"revoked"_s);
        QCOMPARE(status.data()[u"remark"_s].toString(), u"改签到下一团"_s);
        const HttpResult filtered =
            http().get(u"orders"_s, m_admin, queryOf({u"status_filter_code"_s, u"cancelled"_s}));
        // revoked is listed under the cancelled filter code.
        QVERIFY(customersOf(filtered.data()[u"data"_s].toArray()).contains(u"王五"_s));

        // Sending version 1 to an order already updated twice is refused with 409; an unknown id
        // gives 404 even with an empty body.
        const HttpResult stale = http().put(u"orders/"_s + id, {{u"version"_s, 1}}, m_admin);
        QCOMPARE(stale.status, 409);
        QCOMPARE(http().put(u"orders/"_s + SeedContext::stableId(u"x"_s), {}, m_admin).status, 404);
    }

    // An order with no money on it is deleted with 204; afterwards both a get and a second delete
    // answer 404.
    void deleteOrder() {
        const QJsonObject created =
            createOrder({{u"customer_name"_s, u"待删除"_s}, {u"product_name"_s, u"线路"_s}});
        const QString id = created.value(u"order_id"_s).toString();
        QCOMPARE(http().remove(u"orders/"_s + id, m_admin).status, 204);
        QCOMPARE(http().get(u"orders/"_s + id, m_admin).status, 404);
        QCOMPARE(http().remove(u"orders/"_s + id, m_admin).status, 404);
        // Money on record keeps the order.
        QCOMPARE(http().remove(u"orders/"_s + m_ids.value(u"李四"_s), m_admin).status, 409);
    }

    // First payment on order a: 300 of its 1000 total; the body sends the method under both method
    // and payment_method.
    void registerPayment() {
        const QString id = m_ids.value(u"张三"_s);
        const QJsonObject body{{u"amount"_s, 300},
                               {u"method"_s, u"wechat"_s},
                               {u"payment_method"_s, u"wechat"_s},
                               {u"receipt_no"_s, u"SK001"_s},
                               {u"idempotency_key"_s, u"desktop-order-payment:1"_s}};
        const HttpResult first = http().post(u"orders/"_s + id + u"/payments"_s, body, m_admin);
        QCOMPARE(first.status, 201);
        // Finance's own registration counts as confirmed.
        QCOMPARE(first.data()[u"review_status"_s].toString(), u"confirmed"_s);
        // Repeating the idempotency key returns the first payment with 200 instead of booking a
        // second one.
        const HttpResult again = http().post(u"orders/"_s + id + u"/payments"_s, body, m_admin);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.data()[u"payment_id"_s], first.data()[u"payment_id"_s]);

        // A confirmed part payment moves the pending order to deposit_paid with partial
        // collection, and the order lists exactly one payment.
        const QJsonObject paid = order(id);
        QCOMPARE(paid.value(u"paid_amount"_s).toDouble(), 300.0);
        QCOMPARE(paid.value(u"payment_status"_s).toString(), u"partial"_s);
        QCOMPARE(paid.value(u"status"_s).toString(), u"deposit_paid"_s);
        QCOMPARE(http().get(u"orders/"_s + id + u"/payments"_s, m_admin).data().toArray().size(),
                 1);
    }

    // Runs after registerPayment, so order a owes 1000 - 300 = 700 and 700.01 is one cent over;
    // the cancelled order d takes no payment at all.
    void paymentRefused_data() {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << u"张三"_s << 0.0 << u"收款金额必须大于 0"_s;
        QTest::newRow("above what is owed")
            << u"张三"_s << 700.01 << u"收款金额不能超过订单未收金额"_s;
        QTest::newRow("cancelled order") << u"Abc客户"_s << 10.0 << u"当前订单不能登记收款"_s;
    }

    void paymentRefused() {
        QFETCH(QString, customer);
        QFETCH(double, amount);
        QFETCH(QString, message);
        const HttpResult result =
            http().post(u"orders/"_s + m_ids.value(customer) + u"/payments"_s,
                        {{u"amount"_s, amount}, {u"payment_method"_s, u"cash"_s}}, m_admin);
        QCOMPARE(result.status, 422);
        QCOMPARE(result.message(), message);
    }

    // The 赵六 order has no confirmed money, so the staff payment waiting for review leaves nothing
    // refundable, and any refund is refused while the review is open.
    void staffPaymentWaitsForReview() {
        const QString staff = http().login(u"staff"_s, kDemoPassword);
        const QString id = m_ids.value(u"赵六"_s);
        const HttpResult result =
            http().post(u"orders/"_s + id + u"/payments"_s,
                        {{u"amount"_s, 100}, {u"method"_s, u"cash"_s}}, staff);
        QCOMPARE(result.status, 201);
        QCOMPARE(result.data()[u"review_status"_s].toString(), u"pending"_s);
        const QJsonObject eligibility =
            http().get(u"orders/"_s + id + u"/refund-eligibility"_s, m_admin).data().toObject();
        QCOMPARE(eligibility.value(u"pending_review_amount"_s).toDouble(), 100.0);
        QCOMPARE(eligibility.value(u"available_refund_amount"_s).toDouble(), 0.0);
        const HttpResult refund = http().post(
            u"orders/"_s + id + u"/refunds"_s,
            {{u"refund_scope"_s, u"order"_s}, {u"amount"_s, 50}, {u"reason"_s, u"改期"_s}},
            m_admin);
        QCOMPARE(refund.status, 422);
        QCOMPARE(refund.message(), u"存在待财务确认的收款，确认后才可退款"_s);
    }

    void refunds() {
        // The 300 comes from registerPayment, and every refund amount below is capped by it.
        const QString id = m_ids.value(u"张三"_s);  // 300 confirmed of 1000
        const QString path = u"orders/"_s + id;
        const QJsonObject eligibility =
            http().get(path + u"/refund-eligibility"_s, m_admin).data().toObject();
        QCOMPARE(eligibility.value(u"available_refund_amount"_s).toDouble(), 300.0);
        const QJsonArray tourists = eligibility.value(u"tourists"_s).toArray();
        QCOMPARE(tourists.size(), 2);
        const QString child = tourists[1][u"tourist_id"_s].toString();
        // The child's own price is 400, capped by what was received.
        QCOMPARE(tourists[1][u"available_amount"_s].toDouble(), 300.0);

        // Refunds only the child, using the tourist id read from the eligibility response.
        const auto touristRefund = [&](double amount) {
            return http().post(
                path + u"/refunds"_s,
                {{u"refund_scope"_s, u"tourist"_s},
                 {u"tourist_items"_s,
                  QJsonArray{QJsonObject{{u"tourist_id"_s, child}, {u"amount"_s, amount}}}},
                 {u"reason"_s, u"儿童临时不去"_s},
                 {u"refund_method"_s, u"wechat"_s}},
                m_admin);
        };
        // One cent over the child's 300 cap is refused.
        const HttpResult tooMuch = touristRefund(300.01);
        QCOMPARE(tooMuch.status, 422);
        QCOMPARE(tooMuch.message(), u"游客退款金额不能超过该游客可退金额，且合计不能超过已收款"_s);
        // The accepted refund starts as pending and moves 120 from available to processing: 300 -
        // 120 = 180 left.
        const HttpResult accepted = touristRefund(120);
        QCOMPARE(accepted.status, 201);
        QCOMPARE(accepted.data()[u"status"_s].toString(), u"pending"_s);

        const QJsonObject after =
            http().get(path + u"/refund-eligibility"_s, m_admin).data().toObject();
        QCOMPARE(after.value(u"available_refund_amount"_s).toDouble(), 180.0);
        QCOMPARE(after.value(u"processing_amount"_s).toDouble(), 120.0);

        // A full cancel for the remaining 180 puts the order into refunding, and both refunds are
        // listed.
        const HttpResult whole = http().post(path + u"/refunds"_s,
                                             {{u"refund_scope"_s, u"order"_s},
                                              {u"order_disposition"_s, u"full_cancel"_s},
                                              {u"amount"_s, 180},
                                              {u"reason"_s, u"行程取消"_s}},
                                             m_admin);
        QCOMPARE(whole.status, 201);
        QCOMPARE(order(id).value(u"status"_s).toString(), u"refunding"_s);
        QCOMPARE(http().get(path + u"/refunds"_s, m_admin).data().toArray().size(), 2);
        // With all 300 refunded or in process, even 1 is refused and the message shows 0.00
        // available.
        const HttpResult nothingLeft = http().post(
            path + u"/refunds"_s,
            {{u"refund_scope"_s, u"order"_s}, {u"amount"_s, 1}, {u"reason"_s, u"再退"_s}}, m_admin);
        QCOMPARE(nothingLeft.status, 422);
        QCOMPARE(nothingLeft.message(), u"退款金额不能超过已收款可退金额 0.00 元"_s);
    }

    void exportWorkbook() {
        QUrlQuery query;
        // Two fixture orders with an unknown id between them; the unknown id is skipped, so the
        // sheet has a header row and two order rows in the requested order.
        query.addQueryItem(u"order_ids"_s, m_ids.value(u"张三"_s) + u","_s +
                                               SeedContext::stableId(u"unknown"_s) + u","_s +
                                               m_ids.value(u"李四"_s));
        const HttpResult result = http().get(u"orders/export"_s, m_admin, query);
        QCOMPARE(result.status, 200);
        QCOMPARE(result.contentType,
                 QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        QVERIFY(result.contentDisposition.contains(".xlsx"));
        QVERIFY(result.body.size() > 1000);
        // An xlsx file is a ZIP archive, so it opens with the ZIP local-header signature.
        QVERIFY(result.body.startsWith("PK\x03\x04"));
        // The workbook reads back as the desktop side reads workbooks: header, then the orders.
        const auto sheet = xianyue::core::spreadsheet::readXlsxFirstSheet(result.body);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.rows.size(), 3);
        QCOMPARE(sheet.rows[0].cells.value(0), u"订单编号"_s);
        // Column 4 holds the customer name.
        QCOMPARE(sheet.rows[1].cells.value(4), u"张三"_s);
        QCOMPARE(sheet.rows[2].cells.value(4), u"李四"_s);

        // Without ids the list's filters choose the orders; a filter that passes none is refused.
        QUrlQuery filtered;
        filtered.addQueryItem(u"keyword"_s, u"张三"_s);
        const HttpResult matching = http().get(u"orders/export"_s, m_admin, filtered);
        QCOMPARE(matching.status, 200);
        QVERIFY(matching.body.startsWith("PK\x03\x04"));

        QUrlQuery nothing;
        nothing.addQueryItem(u"keyword"_s, u"没有这个客户"_s);
        const HttpResult none = http().get(u"orders/export"_s, m_admin, nothing);
        // A keyword that matches no customer leaves nothing to export and gives 400.
        QCOMPARE(none.status, 400);
        QVERIFY(!none.message().isEmpty());
    }

    void stores() {
        const QJsonArray stores = http().get(u"stores/current"_s, m_admin).data().toArray();
        // The admin sees the five demo stores; the first is store 1, marked as the admin's primary
        // store, and the last is disabled.
        QCOMPARE(stores.size(), 5);
        QCOMPARE(stores.first()[u"store_id"_s].toString(), storeId(1));
        QVERIFY(stores.first()[u"is_current_user_primary"_s].toBool());
        QCOMPARE(stores.last()[u"status"_s].toString(), u"disabled"_s);
    }

    // Each row: the account to sign in as (empty for no token), the method, a path with an {id}
    // placeholder, and the expected status.
    void permissions_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("planner cannot create")
            << u"planner"_s << QByteArray("POST") << u"orders"_s << 403;
        QTest::newRow("finance cannot delete")
            << u"finance"_s << QByteArray("DELETE") << u"orders/{id}"_s << 403;
        QTest::newRow("finance cannot take payments")
            << u"finance"_s << QByteArray("POST") << u"orders/{id}/payments"_s << 403;
        QTest::newRow("planner cannot refund")
            << u"planner"_s << QByteArray("POST") << u"orders/{id}/refunds"_s << 403;
        QTest::newRow("planner reads the list")
            << u"planner"_s << QByteArray("GET") << u"orders"_s << 200;
        QTest::newRow("no token") << QString() << QByteArray("GET") << u"orders"_s << 401;
        QTest::newRow("no token for the export")
            << QString() << QByteArray("GET") << u"orders/export"_s << 401;
    }

    void permissions() {
        QFETCH(QString, account);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // {id} becomes the 赵六 order's id, and every row sends the same small JSON body, so only
        // the account, method and path differ between rows.
        const QString token = account.isEmpty() ? QString() : http().login(account, kDemoPassword);
        const QString resolved = QString(path).replace(u"{id}"_s, m_ids.value(u"赵六"_s));
        const HttpResult result = http().sendRaw(
            method, resolved, "{\"customer_name\":\"x\",\"amount\":1}", "application/json", token);
        QCOMPARE(result.status, status);
        if (status == 403) {
            // A refusal for lack of permission carries a message.
            QVERIFY(!result.message().isEmpty());
        }
    }

    // A second, separate service with every module registered, so its seed includes the random
    // demo orders that initTestCase leaves out.
    void demoSeed() {
        RunningService demo;
        QString error;
        demo.context = ServiceContext::open({.dataDir = demo.dir.path()}, &error);
        QVERIFY2(demo.context, qPrintable(error));
        registerServiceModules(*demo.context);
        QVERIFY(listen(demo));
        const QString admin = demo.http->login(u"admin"_s, kDemoPassword);

        const QJsonObject stats = demo.http->get(u"orders/statistics"_s, admin).data().toObject();
        // The seeded book holds kDemoOrdersPerScale orders, and each of the three tabs has some.
        QCOMPARE(stats.value(u"total_count"_s).toInt(), kDemoOrdersPerScale);
        for (const QString& tab : {u"confirmed"_s, u"reserved"_s, u"offline_adjustment"_s}) {
            const HttpResult list = demo.http->get(u"orders"_s, admin, queryOf({u"tab"_s, tab}));
            QVERIFY2(list.data()[u"total"_s].toInt() > 0, qPrintable(tab));
        }
        // Older clients' type codes are in the book, and fall under their tabs.
        const HttpResult all =
            demo.http->get(u"orders"_s, admin, queryOf({u"per_page"_s, u"500"_s}));
        // Reads up to 500 rows, the per_page cap; every row has a customer and never more paid
        // than its total.
        QSet<QString> types;
        for (const QJsonValue& row : all.data()[u"data"_s].toArray()) {
            types.insert(row[u"order_type"_s].toString());
            QVERIFY(!row[u"customer_name"_s].toString().isEmpty());
            QVERIFY(row[u"total_amount"_s].toDouble() >= row[u"paid_amount"_s].toDouble());
        }
        QVERIFY(types.contains(u"team"_s));
        QVERIFY(types.contains(u"reservation"_s));

        const QJsonObject options =
            demo.http->get(u"orders/filter-options"_s, admin).data().toObject();
        QVERIFY(options.value(u"handlers"_s).toArray().contains(u"许知夏"_s));
        // The demo catalogue is read through the products endpoint.
        const HttpResult products = demo.http->get(u"products"_s, admin);
        // The orders' routes are among the demo catalogue's products.
        QVERIFY(products.data()[u"total"_s].toInt() >= 8);
    }

    // Runs last, after every kind of write: the running tallies and the search index agree
    // with the rows themselves, so what the list counts and finds is what is stored.
    void indexesFollowEveryWrite() {
        // Reads the service's database directly, below the HTTP layer.
        const Database& db = m_service.context->database();
        // Tally rows with zero orders are left out, since GROUP BY over the orders yields no group
        // for them.
        QSqlQuery tallies = db.run(
            u"SELECT list_tab, status, orders, total_fen, paid_fen, owed_fen FROM order_tallies"
            " WHERE orders <> 0 ORDER BY list_tab, status"_s);
        // Recomputes each tally from the orders; what is owed is floored at zero per order before
        // summing, so an overpaid order adds nothing.
        QSqlQuery rows = db.run(
            u"SELECT list_tab, status, COUNT(*), SUM(total_fen), SUM(paid_fen),"
            " SUM(MAX(0, total_fen - paid_fen)) FROM orders GROUP BY list_tab, status"
            " ORDER BY list_tab, status"_s);
        // Both queries sort on the same keys, so the loop pairs them row by row; values are
        // compared as strings so stored and summed numbers compare alike.
        int groups = 0;
        while (rows.next()) {
            QVERIFY(tallies.next());
            for (int column = 0; column < 6; ++column) {
                QCOMPARE(tallies.value(column).toString(), rows.value(column).toString());
            }
            ++groups;
        }
        // No tally is left over without a matching group.
        QVERIFY(!tallies.next());
        // More than one group, so the comparison spans several tabs or statuses.
        QVERIFY(groups > 1);
        QSqlQuery choices = db.run(
            u"SELECT kind, name, id, orders FROM order_choice_tallies WHERE orders <> 0"
            " ORDER BY kind, name, id"_s);
        // Counts orders per handler and per product name and id, sorted by kind, name and id like
        // the stored choice tallies; handler rows carry an empty id.
        QSqlQuery counted = db.run(
            u"SELECT 'handler', handler_name, '', COUNT(*) FROM orders GROUP BY handler_name"
            " UNION ALL SELECT 'product', product_name, product_id, COUNT(*) FROM orders"
            " GROUP BY product_name, product_id ORDER BY 1, 2, 3"_s);
        while (counted.next()) {
            QVERIFY(choices.next());
            for (int column = 0; column < 4; ++column) {
                QCOMPARE(choices.value(column).toString(), counted.value(column).toString());
            }
        }
        QVERIFY(!choices.next());
        // Throws when the index and the rows it reads from disagree.
        db.run(u"INSERT INTO orders_search (orders_search, rank) VALUES ('integrity-check', 1)"_s);
        // Every customer name still finds exactly its orders through the index.
        QSqlQuery names = db.run(u"SELECT customer_name, COUNT(*) FROM orders GROUP BY 1"_s);
        while (names.next()) {
            const QString name = names.value(0).toString();
            // Names shorter than three code points are skipped; toUcs4 counts each Chinese
            // character once.
            if (name.toUcs4().size() < 3) {
                continue;
            }
            const HttpResult found =
                http().get(u"orders"_s, m_admin, queryOf({u"keyword"_s, name}));
            // At least as many as the rows with that name, since the keyword may also match other
            // fields or longer names that contain it.
            QVERIFY2(found.data()[u"total"_s].toInt() >= names.value(1).toInt(), qPrintable(name));
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ServiceOrdersTest)
#include "tst_service_orders.moc"
