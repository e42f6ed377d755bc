// The product base-cost endpoints of the local service over HTTP, on a product of known orders:
// the even split, previews bound to the order set and the draft version, stale marking,
// re-allocation, and the refusals once a final settlement uses the allocation.
#include "../service/http_test_client.h"
#include "service/auth/auth_routes.h"
#include "service/basecost/base_cost_book.h"
#include "service/basecost/base_cost_routes.h"
#include "service/http/api_server.h"
#include "service/orders/order_routes.h"
#include "service/orders/order_settlement_routes.h"
#include "service/seed/demo_seed.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"
#include "service/stores/store_routes.h"
#include "service/tours/tour_collections.h"
#include "service/tours/tour_routes.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Both ids come from fixed seed keys, so the product and departure inserted in initTestCase and
// the orders created later all refer to the same records.
const QString kProduct = SeedContext::stableId(u"base-cost-test-product"_s);
const QString kDeparture = SeedContext::stableId(u"base-cost-test-departure"_s);
// The pools collection path is relative to the API base. Every base-cost call below is built from
// it.
const QString kPools = u"product-base-cost-pools"_s;

// Reads, for each allocation row, the allocated amount of its first item. Every draft in these
// tests has a single item, so that amount is the order's whole share. The rows keep the order the
// service returns them in.
QStringList sharesOf(const QJsonArray& rows) {
    QStringList shares;
    for (const QJsonValue& row : rows) {
        const QJsonArray items = row.toObject().value(u"item_allocations"_s).toArray();
        shares.append(items.first().toObject().value(u"allocated_amount"_s).toString());
    }
    return shares;
}

}  // namespace

// All test functions share one service, one database and one counter of orders, and QtTest runs
// them in declaration order. The split test therefore sees the three orders from initTestCase, the
// stale test adds a fourth and a fifth, and pools created by earlier tests remain.
class BaseCostServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse declaration order, so the client goes first, then the
    // server, then the context, and the temporary folder is removed last.
    std::unique_ptr<ServiceContext> m_context;
    std::unique_ptr<ApiServer> m_server;
    std::unique_ptr<HttpTestClient> m_http;
    QString m_admin;
    // Counts the orders created so far. It numbers the customer names and the order day.
    int m_orders = 0;

    // Creates a confirmed order of 1000 on the test departure, with the day zero-padded to two
    // digits (the third order gets "03"). A failed request only logs a warning, and the id it
    // returns is then empty, which is why callers check for emptiness. The id is read from
    // "order_id", falling back to "id".
    QString addOrder() {
        ++m_orders;
        const QJsonObject body{{u"customer_name"_s, u"客户%1"_s.arg(m_orders)},
                               {u"store_id"_s, SeedContext::stableId(u"store:1"_s)},
                               {u"handler_name"_s, u"林望舒"_s},
                               {u"status"_s, u"confirmed"_s},
                               {u"order_type"_s, u"confirmed"_s},
                               {u"order_date"_s, u"2026-01-%1"_s.arg(m_orders, 2, 10, QChar(u'0'))},
                               {u"total_amount"_s, 1000},
                               {u"departure_id"_s, kDeparture}};
        const HttpResult result = m_http->post(u"orders"_s, body, m_admin);
        if (result.status >= 300)
            qWarning() << "order not created:" << result.status << result.body;
        const QJsonObject order = result.data().toObject();
        return order.value(u"order_id"_s).toString(order.value(u"id"_s).toString());
    }

    // Creates a new draft pool for the test product without a version. Callers read its pool_id.
    QJsonObject createDraft(const QJsonArray& items) {
        const HttpResult result =
            m_http->post(kPools, {{u"product_id"_s, kProduct}, {u"items"_s, items}}, m_admin);
        return result.data().toObject();
    }

    static QJsonArray oneItem(const QString& amount) {
        return {QJsonObject{{u"category_name"_s, u"线路推广费"_s}, {u"amount"_s, amount}}};
    }

    // The preview's version, order_fingerprint and preview_token are what confirm later sends
    // back.
    QJsonObject preview(const QString& poolId) {
        return m_http->post(kPools + u'/' + poolId + u"/preview"_s, {}, m_admin).data().toObject();
    }

    // Sends back the three values that bind a preview to its draft version and order set. The same
    // body serves "/reallocate", so only the path changes.
    HttpResult confirm(const QString& poolId, const QJsonObject& preview,
                       const QString& path = u"/confirm"_s) {
        return m_http->post(kPools + u'/' + poolId + path,
                            {{u"version"_s, preview.value(u"version"_s)},
                             {u"order_fingerprint"_s, preview.value(u"order_fingerprint"_s)},
                             {u"preview_token"_s, preview.value(u"preview_token"_s)}},
                            m_admin);
    }

    QJsonObject pool(const QString& poolId) {
        return m_http->get(kPools + u'/' + poolId, m_admin).data().toObject();
    }

private Q_SLOTS:
    // Seeders and routes are all registered before ctx.seed() runs, and the server is built on the
    // context's dispatcher. The client's base URL uses the port the server reports after
    // listening, not a fixed one.
    void initTestCase() {
        QString error;
        m_context = ServiceContext::open({.dataDir = m_dir.path()}, &error);
        QVERIFY2(m_context, qPrintable(error));
        ServiceContext& ctx = *m_context;
        addDemoSeeders(ctx.seeds());
        registerAuthRoutes(ctx);
        registerStoreRoutes(ctx);
        registerTourRoutes(ctx);
        registerOrderRoutes(ctx);
        registerOrderSettlementRoutes(ctx);
        registerBaseCostRoutes(ctx);
        ctx.seed();
        m_server = std::make_unique<ApiServer>(ctx.dispatcher());
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
        m_http =
            std::make_unique<HttpTestClient>(u"http://127.0.0.1:%1/api"_s.arg(m_server->port()));
        m_admin = m_http->login(u"admin"_s, kDemoPassword);
        QVERIFY(!m_admin.isEmpty());
        // The product and departure are written straight into the record store, bypassing the API.
        // The three orders make every split below divide among three.
        ctx.records().insert(tours::productsCollection(),
                             {{u"id"_s, kProduct},
                              {u"product_id"_s, kProduct},
                              {u"product_name"_s, u"云南大理丽江6日游"_s},
                              {u"destination"_s, u"云南丽江"_s},
                              {u"sort"_s, 0}});
        ctx.records().insert(tours::departuresCollection(),
                             {{u"id"_s, kDeparture},
                              {u"departure_id"_s, kDeparture},
                              {u"product_id"_s, kProduct},
                              {u"product_name"_s, u"云南大理丽江6日游"_s},
                              {u"departure_date"_s, u"2026-03-10"_s},
                              {u"return_date"_s, u"2026-03-15"_s},
                              {u"max_capacity"_s, 60},
                              {u"status"_s, u"recruiting"_s}});
        for (int i = 0; i < 3; ++i)
            QVERIFY(!addOrder().isEmpty());
    }

    // Amounts are split in fen, and the remainder goes one fen at a time to the first orders.
    // 10000 fen over 3 is 3333 remainder 1, giving 33.34, 33.33, 33.33. 2 fen over 3 is 0
    // remainder 2, giving 0.01, 0.01, 0.00. 30 fen splits evenly.
    void splitsEvenlyWithTheRemainderToTheFirstOrders_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("shares");
        QTest::newRow("100.00 over 3")
            << u"100"_s << QStringList{u"33.34"_s, u"33.33"_s, u"33.33"_s};
        QTest::newRow("0.02 over 3") << u"0.02"_s << QStringList{u"0.01"_s, u"0.01"_s, u"0.00"_s};
        QTest::newRow("even") << u"0.30"_s << QStringList{u"0.10"_s, u"0.10"_s, u"0.10"_s};
    }
    // Each row creates a new draft pool for the same product and only previews it, never
    // confirming.
    void splitsEvenlyWithTheRemainderToTheFirstOrders() {
        QFETCH(QString, amount);
        QFETCH(QStringList, shares);
        const QJsonObject draft = createDraft(oneItem(amount));
        const QString poolId = draft.value(u"pool_id"_s).toString();
        QVERIFY(!poolId.isEmpty());
        const QJsonObject shown = preview(poolId);
        QCOMPARE(shown.value(u"eligible_order_count"_s).toInt(), 3);
        QCOMPARE(sharesOf(shown.value(u"allocation_page"_s).toObject().value(u"data"_s).toArray()),
                 shares);
    }

    void confirmsOnlyAFreshPreviewAndMarksStaleWhenOrdersChange() {
        // The settlement precheck of the product's orders passes the base-cost item while the
        // allocation matches the orders, and fails it once a new order makes the sheet stale.
        const auto baseCostItem = [this](const QString& orderId) {
            const QJsonObject precheck =
                m_http->post(u"order-settlements/orders/"_s + orderId + u"/precheck"_s, {}, m_admin)
                    .data()
                    .toObject();
            for (const QJsonValue& item : precheck.value(u"items"_s).toArray()) {
                if (item[u"code"_s].toString() == u"product_base_cost_fresh")
                    return item[u"status"_s].toString();
            }
            return u"missing"_s;
        };
        const QJsonObject draft = createDraft(oneItem(u"100.00"_s));
        const QString poolId = draft.value(u"pool_id"_s).toString();
        // This first preview is bound to the draft's first version. The update below moves the
        // draft on and leaves this preview stale.
        const QJsonObject first = preview(poolId);

        // Changing the draft makes the preview stale: its version no longer matches.
        const HttpResult updated = m_http->put(
            kPools + u'/' + poolId + u"/draft"_s,
            {{u"product_id"_s, kProduct}, {u"items"_s, oneItem(u"90"_s)}, {u"version"_s, 1}},
            m_admin);
        QCOMPARE(updated.status, 200);
        QCOMPARE(confirm(poolId, first).status, 409);
        // An update with an old version is refused too.
        QCOMPARE(m_http
                     ->put(kPools + u'/' + poolId + u"/draft"_s,
                           {{u"product_id"_s, kProduct},
                            {u"items"_s, oneItem(u"80"_s)},
                            {u"version"_s, 1}},
                           m_admin)
                     .status,
                 409);

        // A fresh preview of the updated draft: 90 over three orders gives 30.00 each once
        // confirmed.
        const QJsonObject second = preview(poolId);
        const HttpResult confirmed = confirm(poolId, second);
        QCOMPARE(confirmed.status, 200);
        QCOMPARE(confirmed.data().toObject().value(u"status"_s).toString(), u"active"_s);
        QCOMPARE(confirmed.data().toObject().value(u"current_run_no"_s).toInt(), 1);
        const QJsonObject allocations =
            m_http->get(kPools + u'/' + poolId + u"/allocations"_s, m_admin).data().toObject();
        QCOMPARE(allocations.value(u"total"_s).toInt(), 3);
        QCOMPARE(sharesOf(allocations.value(u"data"_s).toArray()),
                 (QStringList{u"30.00"_s, u"30.00"_s, u"30.00"_s}));
        const QString allocated =
            allocations.value(u"data"_s).toArray().first()[u"order_id"_s].toString();
        QCOMPARE(baseCostItem(allocated), u"passed"_s);

        // A new confirmed order on the departure marks the active sheet stale. The new order's
        // precheck fails because it has no share.
        const QString newest = addOrder();
        QVERIFY(!newest.isEmpty());
        QCOMPARE(pool(poolId).value(u"status"_s).toString(), u"stale"_s);
        QCOMPARE(baseCostItem(newest), u"failed"_s);
        const QJsonObject again =
            m_http->post(kPools + u'/' + poolId + u"/reallocation-preview"_s, {}, m_admin)
                .data()
                .toObject();
        QVERIFY(again.value(u"is_stale"_s).toBool());
        // The reallocation preview reports the three orders of the current run against the four
        // now eligible.
        QCOMPARE(again.value(u"current_order_count"_s).toInt(), 3);
        QCOMPARE(again.value(u"eligible_order_count"_s).toInt(), 4);
        const HttpResult reallocated = confirm(poolId, again, u"/reallocate"_s);
        QCOMPARE(reallocated.status, 200);
        const QJsonObject sheet = reallocated.data().toObject();
        QCOMPARE(sheet.value(u"status"_s).toString(), u"active"_s);
        QCOMPARE(sheet.value(u"current_run_no"_s).toInt(), 2);
        QCOMPARE(sheet.value(u"runs"_s).toArray().size(), 2);
        QCOMPARE(sheet.value(u"current_order_count"_s).toInt(), 4);
        QCOMPARE(baseCostItem(newest), u"passed"_s);

        // Once an allocated order's settlement is final, the sheet can be neither re-allocated
        // nor voided.
        const QString orderId = m_http->get(kPools + u'/' + poolId + u"/allocations"_s, m_admin)
                                    .data()
                                    .toObject()
                                    .value(u"data"_s)
                                    .toArray()
                                    .first()
                                    .toObject()
                                    .value(u"order_id"_s)
                                    .toString();
        // A blank reason is refused with 422 while no settlement exists yet, so this refusal comes
        // from the reason check alone.
        QCOMPARE(
            m_http->post(kPools + u'/' + poolId + u"/void"_s, {{u"reason"_s, u"  "_s}}, m_admin)
                .status,
            422);
        // A settled settlement for one allocated order is written straight into the database. From
        // then on, the sheet counts as referenced by a final settlement.
        m_context->database().run(
            u"INSERT INTO order_settlements (settlement_id, order_id, status, body, seq) "
            u"VALUES ('s-1', ?, 'settled', '{}', 1)"_s,
            {orderId});
        const QJsonObject impact =
            m_http->get(kPools + u'/' + poolId + u"/settlement-impact"_s, m_admin)
                .data()
                .toObject();
        QVERIFY(impact.value(u"has_settled_impact"_s).toBool());
        QVERIFY(!impact.value(u"reason"_s).toString().isEmpty());
        // The same void, now with a real reason, is refused with 409 because of the settled order.
        QCOMPARE(
            m_http->post(kPools + u'/' + poolId + u"/void"_s, {{u"reason"_s, u"录错"_s}}, m_admin)
                .status,
            409);
        // Another order makes the sheet stale again. The reallocation preview still succeeds, but
        // confirming the reallocation is refused with 409.
        QVERIFY(!addOrder().isEmpty());
        const QJsonObject stale =
            m_http->post(kPools + u'/' + poolId + u"/reallocation-preview"_s, {}, m_admin)
                .data()
                .toObject();
        QCOMPARE(confirm(poolId, stale, u"/reallocate"_s).status, 409);
        // The pool list is filtered by product, and the loop picks out this pool's row to read its
        // referenced flag.
        const QJsonObject list =
            m_http->get(kPools, m_admin, QUrlQuery{{u"product_id"_s, kProduct}}).data().toObject();
        bool referenced = false;
        for (const QJsonValue& row : list.value(u"data"_s).toArray()) {
            if (row.toObject().value(u"pool_id"_s).toString() == poolId)
                referenced = row.toObject().value(u"is_settlement_referenced"_s).toBool();
        }
        QVERIFY(referenced);
    }

    // The service returns the same refusal texts as the client rules. Here, though, a 14-digit
    // amount gets the general amount message, not a separate digits message.
    void refusesInvalidDrafts_data() {
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QJsonArray() << u"请至少保留一条成本项"_s;
        QTest::newRow("zero") << oneItem(u"0"_s)
                              << u"第 1 条成本项金额必须为正数，且最多保留两位小数"_s;
        QTest::newRow("leading zero")
            << oneItem(u"01"_s) << u"第 1 条成本项金额必须为正数，且最多保留两位小数"_s;
        QTest::newRow("14 digits")
            << oneItem(u"12345678901234"_s) << u"第 1 条成本项金额必须为正数，且最多保留两位小数"_s;
        QTest::newRow("no name") << QJsonArray{QJsonObject{{u"amount"_s, u"1"_s}}}
                                 << u"请填写第 1 条成本项名称"_s;
    }
    void refusesInvalidDrafts() {
        QFETCH(QJsonArray, items);
        QFETCH(QString, message);
        const HttpResult result =
            m_http->post(kPools, {{u"product_id"_s, kProduct}, {u"items"_s, items}}, m_admin);
        QCOMPARE(result.status, 422);
        QCOMPARE(result.message(), message);
    }

    // shareOf(total, count, index) works in fen. 10 over 3 is 3 each, and the remainder of 1 goes
    // to index 0, so the shares are 4, 3, 3. fenOfAmountText turns the largest accepted amount
    // into fen and gives nothing for three decimals.
    void sharesAreExact() {
        QCOMPARE(basecost::shareOf(10, 3, 0), 4);
        QCOMPARE(basecost::shareOf(10, 3, 1), 3);
        QCOMPARE(basecost::shareOf(10, 3, 2), 3);
        QCOMPARE(basecost::fenOfAmountText(u"9999999999999.99"_s), 999999999999999);
        QVERIFY(!basecost::fenOfAmountText(u"1.234"_s));
    }
};

QTEST_GUILESS_MAIN(BaseCostServiceTest)
#include "tst_base_cost_service.moc"
