// The benefit endpoints of the local service over HTTP: the demo catalogue and records, the
// record lists' filters, distribution with its stock and idempotency effects, package issues
// and their revocation, gift redemption, and who may do what.

#include "service/local_service.h"
#include "service/seed/seed_registry.h"
#include "tests/service/http_test_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Starts one LocalService on a temporary data directory and port 0, logs in as the demo
// administrator, and drives the coupon endpoints over HTTP through HttpTestClient. All slots share
// that service, so distributions, issues, cancellations and redemptions change stock and records
// that later slots read. Each such test therefore reads the counts itself just before and after
// its own calls. Seeded rows are found by recomputing their stable ids from prefixed key names.
// queryOf percent-encodes each value before adding it, so keywords and empty filters pass through
// as given.
QUrlQuery queryOf(const QList<std::pair<QString, QString>>& pairs) {
    QUrlQuery query;
    for (const auto& [key, value] : pairs)
        query.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    return query;
}

// Ids come from SeedContext::stableId on a prefixed key, so the same key always names the same
// seeded row without a lookup.
QString batchId(const QString& key) {
    return SeedContext::stableId(u"coupon-batch:"_s + key);
}

QString giftId(const QString& key) {
    return SeedContext::stableId(u"coupon-gift:"_s + key);
}

QString packageId(const QString& key) {
    return SeedContext::stableId(u"coupon-package:"_s + key);
}

QString customerId(int number) {
    return SeedContext::stableId(u"customer:"_s + QString::number(number));
}

}  // namespace

// All slots use the service, client and admin token set up in initTestCase.
class MarketingServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void seedsTheDemoBenefits();
    void recordPageFilters_data();
    void recordPageFilters();
    void batchChecks_data();
    void batchChecks();
    void batchDistributionTakesStock();
    void onlyAdministratorsReachAllCustomers();
    void giftDistributionHonoursItsKey();
    void packageIssueAndRevocation();
    void packageItemsGetTheirOwnIds();
    void couponRevocationGivesBack();
    void redemption();
    void permissions_data();
    void permissions();

private:
    HttpTestClient& http() { return *m_http; }
    // get always uses the admin token. A non-200 reply is only logged, and its data is still
    // returned as an object, so the comparison that follows is what fails.
    QJsonObject get(const QString& path, const QList<std::pair<QString, QString>>& query = {});
    // Returns an empty object when the page has no rows, so later field reads give empty strings.
    QJsonObject firstRecord(const QList<std::pair<QString, QString>>& query);

    // m_dir is declared before m_service, so the directory is removed only after the service is
    // destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<HttpTestClient> m_http;
    QString m_admin;
};

void MarketingServiceTest::initTestCase() {
    // The service starts with port 0, and the client is built from apiBase afterwards, so it
    // targets wherever the service ended up listening.
    m_service = std::make_unique<LocalService>(ServiceOptions{.dataDir = m_dir.path()});
    QString error;
    QVERIFY2(m_service->start(0, &error), qPrintable(error));
    m_http = std::make_unique<HttpTestClient>(m_service->apiBase());
    // login returns an empty token on failure, which the next check catches.
    m_admin = http().login(u"admin"_s, kDemoPassword);
    QVERIFY(!m_admin.isEmpty());
}

QJsonObject MarketingServiceTest::get(const QString& path,
                                      const QList<std::pair<QString, QString>>& query) {
    const HttpResult result = http().get(path, m_admin, queryOf(query));
    if (result.status != 200)
        qWarning() << path << result.status << result.message();
    return result.data().toObject();
}

QJsonObject MarketingServiceTest::firstRecord(const QList<std::pair<QString, QString>>& query) {
    const QJsonArray rows = get(u"coupon-records/page"_s, query).value(u"data"_s).toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

// Only the first 50 batches are examined. They must cover all three types and include at least one
// batch limited to routes.
void MarketingServiceTest::seedsTheDemoBenefits() {
    const QJsonArray batches =
        get(u"coupon-batches"_s, {{u"per_page"_s, u"50"_s}}).value(u"data"_s).toArray();
    QSet<QString> types;
    bool onRoutes = false;
    for (const QJsonValue& batch : batches) {
        types.insert(batch[u"type"_s].toString());
        onRoutes = onRoutes || !batch[u"applicable_products"_s].toArray().isEmpty();
    }
    QCOMPARE(types, (QSet<QString>{u"fixed"_s, u"percentage"_s, u"direct"_s}));
    QVERIFY(onRoutes);
    const QJsonObject package = get(u"coupon-packages/"_s + packageId(u"welcome"_s));
    QCOMPARE(package[u"items"_s].toArray().size(), 2);
    const QJsonObject summary = get(u"coupon-records/summary"_s);
    // Every summary count must be positive, and the failure message names the key that is not.
    for (const QString& key : {u"coupons"_s, u"gifts"_s, u"packages"_s, u"issued"_s})
        QVERIFY2(summary[key].toDouble() > 0, qPrintable(key));
    // total counts all matching issue records, not just the returned page, and the seed must
    // supply at least 3000.
    QVERIFY(get(u"coupon-records/page"_s, {{u"action"_s, u"issue"_s}})[u"total"_s].toInt() >= 3000);
}

// Each row sets action, record_type and status filters. Empty values are still sent, and rows must
// then match every non-empty filter.
void MarketingServiceTest::recordPageFilters_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("recordType");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("expectRows");
    QTest::newRow("issued gifts waiting") << u"issue"_s << u"gift"_s << u"pending"_s << true;
    QTest::newRow("used coupons") << u"use"_s << u"coupon"_s << QString() << true;
    QTest::newRow("every issue") << u"issue"_s << QString() << QString() << true;
    // "__none__" is the status the client sends for a contradicted filter, and the service must
    // answer it with no rows.
    QTest::newRow("a contradicted status lists nothing")
        << u"issue"_s << u"gift"_s << u"__none__"_s << false;
}

void MarketingServiceTest::recordPageFilters() {
    QFETCH(QString, action);
    QFETCH(QString, recordType);
    QFETCH(QString, status);
    QFETCH(bool, expectRows);
    const QJsonObject page = get(u"coupon-records/page"_s, {{u"action"_s, action},
                                                            {u"record_type"_s, recordType},
                                                            {u"status"_s, status},
                                                            {u"per_page"_s, u"50"_s}});
    const QJsonArray rows = page[u"data"_s].toArray();
    QCOMPARE(!rows.isEmpty(), expectRows);
    for (const QJsonValue& row : rows) {
        QCOMPARE(row[u"action"_s].toString(), action);
        if (!recordType.isEmpty())
            QCOMPARE(row[u"record_type"_s].toString(), recordType);
        if (!status.isEmpty())
            QCOMPARE(row[u"status"_s].toString(), status);
    }
}

// valid is a direct batch with a zero threshold that the service accepts (201). Each other row
// breaks one rule and expects 422, the same rules the client checks before sending.
void MarketingServiceTest::batchChecks_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    const QJsonObject valid{{u"name"_s, u"测试券"_s},         {u"type"_s, u"direct"_s},
                            {u"discount_value"_s, 50},        {u"min_order_amount"_s, 0},
                            {u"total_count"_s, 10},           {u"start_date"_s, u"2026-01-01"_s},
                            {u"end_date"_s, u"2026-12-31"_s}, {u"status"_s, u"active"_s}};
    QTest::newRow("direct without threshold") << valid << 201;
    QJsonObject rate = valid;
    rate[u"type"_s] = u"percentage"_s;
    rate[u"discount_value"_s] = 1;
    QTest::newRow("rate of 1") << rate << 422;
    QJsonObject fixed = valid;
    fixed[u"type"_s] = u"fixed"_s;
    QTest::newRow("reduction without threshold") << fixed << 422;
    QJsonObject dates = valid;
    dates[u"start_date"_s] = u"2027-01-01"_s;
    QTest::newRow("start after end") << dates << 422;
    QJsonObject none = valid;
    none[u"total_count"_s] = 0;
    QTest::newRow("nothing to issue") << none << 422;
}

void MarketingServiceTest::batchChecks() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QCOMPARE(http().post(u"coupon-batches"_s, body, m_admin).status, status);
}

// Two customers at 3 each take 6 from the newcomer batch's available_count.
void MarketingServiceTest::batchDistributionTakesStock() {
    const QString id = batchId(u"newcomer"_s);
    const double before = get(u"coupon-batches/"_s + id)[u"available_count"_s].toDouble();
    // A fresh UUID keeps the key unique to this test.
    const QJsonObject body{
        {u"scope"_s, u"specified"_s},
        {u"customer_ids"_s, QJsonArray{customerId(1), customerId(2)}},
        {u"quantity_per_customer"_s, 3},
        {u"idempotency_key"_s, u"coupon-distribution:"_s + QUuid::createUuid().toString()}};
    const HttpResult first =
        http().post(u"coupon-batches/"_s + id + u"/distribute"_s, body, m_admin);
    QCOMPARE(first.status, 200);
    QCOMPARE(get(u"coupon-batches/"_s + id)[u"available_count"_s].toDouble(), before - 6);
    // The same submission again counts once.
    QCOMPARE(http().post(u"coupon-batches/"_s + id + u"/distribute"_s, body, m_admin).status, 200);
    QCOMPARE(get(u"coupon-batches/"_s + id)[u"available_count"_s].toDouble(), before - 6);
    // The second customer's issue list must hold a record for this batch with quantity 3 and a
    // coupon id.
    const QJsonArray issued =
        get(u"coupon-records/issue"_s, {{u"customer_id"_s, customerId(2)}})[u"data"_s].toArray();
    QVERIFY(std::any_of(issued.begin(), issued.end(), [](const QJsonValue& record) {
        return record[u"item_name"_s].toString() == u"新客直减 100 元" &&
               record[u"quantity"_s].toInt() == 3 && !record[u"coupon_id"_s].toString().isEmpty();
    }));

    // Without a key, an over-large request is refused with 409 and the stock message, and the
    // count stays at before − 6.
    QJsonObject tooMany = body;
    tooMany.remove(u"idempotency_key"_s);
    tooMany[u"quantity_per_customer"_s] = 1'000'000;
    const HttpResult refused =
        http().post(u"coupon-batches/"_s + id + u"/distribute"_s, tooMany, m_admin);
    QCOMPARE(refused.status, 409);
    QVERIFY(refused.message().startsWith(u"可发放数量不足"));
    QCOMPARE(get(u"coupon-batches/"_s + id)[u"available_count"_s].toDouble(), before - 6);
}

// A manager asking for scope all gets 403 with the specified-customers-only message. The admin's
// distributions above show the role decides this.
void MarketingServiceTest::onlyAdministratorsReachAllCustomers() {
    const QString manager = http().login(u"manager"_s, kDemoPassword);
    const QJsonObject body{
        {u"scope"_s, u"all"_s}, {u"customer_ids"_s, QJsonArray()}, {u"quantity_per_customer"_s, 1}};
    const HttpResult refused =
        http().post(u"coupon-batches/"_s + batchId(u"summer"_s) + u"/distribute"_s, body, manager);
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.message(), u"当前账号仅支持发放给指定客户"_s);
}

// A gift distribution with no idempotency_key is refused with 422. Once a key is set, two
// identical posts both return 200, but stock drops by only 1 customer × 2 = 2.
void MarketingServiceTest::giftDistributionHonoursItsKey() {
    const QString id = giftId(u"luggage"_s);
    const double before = get(u"coupon-gifts/"_s + id)[u"stock_count"_s].toDouble();
    QJsonObject body{{u"scope"_s, u"specified"_s},
                     {u"customer_ids"_s, QJsonArray{customerId(3)}},
                     {u"quantity_per_customer"_s, 2}};
    QCOMPARE(http().post(u"coupon-gifts/"_s + id + u"/distribute"_s, body, m_admin).status, 422);
    body[u"idempotency_key"_s] =
        u"gift-distribution:"_s + id + u":"_s + QUuid::createUuid().toString();
    for (int attempt = 0; attempt < 2; ++attempt)
        QCOMPARE(http().post(u"coupon-gifts/"_s + id + u"/distribute"_s, body, m_admin).status,
                 200);
    QCOMPARE(get(u"coupon-gifts/"_s + id)[u"stock_count"_s].toDouble(), before - 2);
}

// The counts expect issuing the welcome package to take one newcomer coupon and one luggage gift,
// and cancelling it to give both back.
void MarketingServiceTest::packageIssueAndRevocation() {
    const QString id = packageId(u"welcome"_s);
    const double couponsBefore =
        get(u"coupon-batches/"_s + batchId(u"newcomer"_s))[u"available_count"_s].toDouble();
    const double giftsBefore =
        get(u"coupon-gifts/"_s + giftId(u"luggage"_s))[u"stock_count"_s].toDouble();
    const QJsonObject body{{u"customer_ids"_s, QJsonArray{customerId(7)}},
                           {u"remark"_s, u"  新客礼  "_s}};
    // The first issue to customer 7 succeeds; the repeat for the same customer returns 409.
    QCOMPARE(http().post(u"coupon-packages/"_s + id + u"/issue"_s, body, m_admin).status, 200);
    // One per customer: the second issue is refused.
    QCOMPARE(http().post(u"coupon-packages/"_s + id + u"/issue"_s, body, m_admin).status, 409);
    QCOMPARE(get(u"coupon-batches/"_s + batchId(u"newcomer"_s))[u"available_count"_s].toDouble(),
             couponsBefore - 1);
    QCOMPARE(get(u"coupon-gifts/"_s + giftId(u"luggage"_s))[u"stock_count"_s].toDouble(),
             giftsBefore - 1);

    // The keyword matches the remark sent above, which picks out this issue among the seeded ones.
    const QJsonObject issue = firstRecord(
        {{u"action"_s, u"issue"_s}, {u"record_type"_s, u"package"_s}, {u"keyword"_s, u"新客礼"_s}});
    QVERIFY(issue[u"can_cancel"_s].toBool());
    const QString recordId = issue[u"record_id"_s].toString();
    const QString cancel = u"coupon-packages/issues/"_s + recordId + u"/cancel"_s;
    // The first cancel succeeds and the second returns 409. The record and each child item then
    // read cancelled, and both stocks are back at their earlier values.
    QCOMPARE(http().post(cancel, {}, m_admin).status, 200);
    QCOMPARE(http().post(cancel, {}, m_admin).status, 409);
    const QJsonObject detail = get(u"coupon-records/detail/"_s + recordId);
    QCOMPARE(detail[u"status"_s].toString(), u"cancelled"_s);
    for (const QJsonValue& child : detail[u"items"_s].toArray())
        QCOMPARE(child[u"status"_s].toString(), u"cancelled"_s);
    QCOMPARE(get(u"coupon-batches/"_s + batchId(u"newcomer"_s))[u"available_count"_s].toDouble(),
             couponsBefore);
    QCOMPARE(get(u"coupon-gifts/"_s + giftId(u"luggage"_s))[u"stock_count"_s].toDouble(),
             giftsBefore);
}

// Both items are identical, including item_id. The created package must still return two distinct
// item_ids, with the name filled in from the referenced batch.
void MarketingServiceTest::packageItemsGetTheirOwnIds() {
    const QJsonObject item{{u"item_type"_s, u"coupon"_s},
                           {u"item_uuid"_s, batchId(u"vip"_s)},
                           {u"item_id"_s, u"PKI-same"_s},
                           {u"quantity"_s, 1}};
    const QJsonObject body{{u"name"_s, u"双券包"_s},
                           {u"start_date"_s, u"2026-01-01"_s},
                           {u"end_date"_s, u"2030-01-01"_s},
                           {u"items"_s, QJsonArray{item, item}}};
    const HttpResult created = http().post(u"coupon-packages"_s, body, m_admin);
    QCOMPARE(created.status, 201);
    const QJsonArray items = created.data()[u"items"_s].toArray();
    QCOMPARE(items.size(), 2);
    QVERIFY(items[0][u"item_id"_s].toString() != items[1][u"item_id"_s].toString());
    QCOMPARE(items[0][u"item_name"_s].toString(), u"会员 85 折券"_s);
}

// Takes the first claimed coupon. Cancelling it twice gives 200 then 409, and its issue record
// then reads cancelled.
void MarketingServiceTest::couponRevocationGivesBack() {
    const QJsonObject coupon =
        get(u"coupons"_s, {{u"status"_s, u"claimed"_s}})[u"data"_s].toArray().first().toObject();
    const QString couponId = coupon[u"coupon_id"_s].toString();
    QVERIFY(!couponId.isEmpty());
    QCOMPARE(http().post(u"coupons/"_s + couponId + u"/cancel"_s, {}, m_admin).status, 200);
    QCOMPARE(http().post(u"coupons/"_s + couponId + u"/cancel"_s, {}, m_admin).status, 409);
    const QJsonObject detail = get(u"coupon-records/detail/"_s + coupon[u"record_id"_s].toString());
    QCOMPARE(detail[u"status"_s].toString(), u"cancelled"_s);
}

// A pending gift issue is redeemed once. Repeating returns 409 with the already-claimed message.
void MarketingServiceTest::redemption() {
    const QJsonObject pending = firstRecord(
        {{u"action"_s, u"issue"_s}, {u"record_type"_s, u"gift"_s}, {u"status"_s, u"pending"_s}});
    const QString redeem = u"coupon-records/"_s + pending[u"record_id"_s].toString() + u"/redeem"_s;
    QCOMPARE(http().post(redeem, {}, m_admin).status, 200);
    const HttpResult again = http().post(redeem, {}, m_admin);
    QCOMPARE(again.status, 409);
    QCOMPARE(again.message(), u"该礼品已领取，不能重复兑换"_s);
    // A cancelled gift issue also returns 409, while a usage record's id returns 404.
    const QJsonObject cancelled = firstRecord(
        {{u"action"_s, u"issue"_s}, {u"record_type"_s, u"gift"_s}, {u"status"_s, u"cancelled"_s}});
    QCOMPARE(http()
                 .post(u"coupon-records/"_s + cancelled[u"record_id"_s].toString() + u"/redeem"_s,
                       {}, m_admin)
                 .status,
             409);
    const QJsonObject usage = firstRecord({{u"action"_s, u"use"_s}, {u"record_type"_s, u"gift"_s}});
    QCOMPARE(http()
                 .post(u"coupon-records/"_s + usage[u"record_id"_s].toString() + u"/redeem"_s, {},
                       m_admin)
                 .status,
             404);
}

// Each row logs in as one role and expects the status of one call. POSTs carry an empty body, so
// an expected 403 must be decided before any body check would give 422.
void MarketingServiceTest::permissions_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("staff reads coupons")
        << u"staff"_s << QByteArray("GET") << u"coupon-batches"_s << 200;
    QTest::newRow("staff cannot create")
        << u"staff"_s << QByteArray("POST") << u"coupon-batches"_s << 403;
    QTest::newRow("staff cannot distribute")
        << u"staff"_s << QByteArray("POST")
        << u"coupon-gifts/"_s + giftId(u"pillow"_s) + u"/distribute"_s << 403;
    QTest::newRow("finance sees no records")
        << u"finance"_s << QByteArray("GET") << u"coupon-records/page"_s << 403;
    QTest::newRow("manager cannot switch packages")
        << u"manager"_s << QByteArray("POST")
        << u"coupon-packages/"_s + packageId(u"family"_s) + u"/status"_s << 403;
}

void MarketingServiceTest::permissions() {
    QFETCH(QString, account);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    const QString token = http().login(account, kDemoPassword);
    QVERIFY(!token.isEmpty());
    // Any method other than GET is sent as a POST.
    const HttpResult result =
        method == "GET" ? http().get(path, token) : http().post(path, QJsonObject(), token);
    QCOMPARE(result.status, status);
}

QTEST_GUILESS_MAIN(MarketingServiceTest)
#include "tst_marketing_service.moc"
