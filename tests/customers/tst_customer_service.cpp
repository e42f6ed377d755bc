// The customer endpoints of the local service over HTTP: the demo register, the list's filters
// and statistics, writes with their checks, batch operations, import, export and permissions.

#include "service/local_service.h"
#include "service/seed/customer_seed.h"
#include "service/seed/seed_registry.h"
#include "tests/service/http_test_client.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Builds the query for a request, adding the pairs in the given order. Each value is
// percent-encoded first, so characters such as "%" (used by the keyword test) reach the service as
// written instead of being read as the start of an escape.
QUrlQuery queryOf(const QList<std::pair<QString, QString>>& pairs) {
    QUrlQuery query;
    for (const auto& [key, value] : pairs)
        query.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    return query;
}

// Derives the id from the key "store:<n>". The tests expect it to name a seeded store: storeId(2)
// is the store whose name createChecksAndNames checks after a create, and storeId(1) the one
// checked after a batch store move.
QString storeId(int number) {
    return SeedContext::stableId(u"store:"_s + QString::number(number));
}

// Derives the id from the key "user:<name>". The tests pass it to the service as an owner id and
// compare it with user_id values the service returns, as in ownerCandidates for "admin".
QString userId(const QString& name) {
    return SeedContext::stableId(u"user:"_s + name);
}

// Gives today's date at a fixed UTC+8 offset, independent of the machine's own zone, as
// "YYYY-MM-DD". followUpMovesTheCustomerFirst uses it as the expected prefix of a fresh
// last_follow_up_at.
QString today() {
    return QDateTime::currentDateTimeUtc()
        .toTimeZone(QTimeZone(8 * 3600))
        .date()
        .toString(Qt::ISODate);
}

}  // namespace

// All slots share one service, one data directory and one admin token, all set up in initTestCase.
// QtTest runs the slots in declaration order, so customers created by earlier slots are still
// present for later ones. seedsTheDemoRegister runs before any create, which keeps its total
// within the seeded bounds.
class CustomerServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Starts the service on a fresh temporary data directory and logs in once as admin. Every slot
    // relies on the stored token; if login returns an empty token the whole case stops here.
    void initTestCase();

    void seedsTheDemoRegister();
    void listFilters_data();
    void listFilters();
    void statisticsMatchTheList();
    void createChecksAndNames();
    void followUpMovesTheCustomerFirst();
    void batchOperationsCountWhatChanged();
    void poolMoveAndClaim();
    void importMatchesExistingCustomers();
    void exportGuardsFormulas();
    void permissions_data();
    void permissions();
    void ownerCandidates();

private:
    // Dereferences the client without a check, so it is usable only after initTestCase has created
    // it.
    HttpTestClient& http() { return *m_http; }
    // Creates a customer as admin and returns the response's data object. A status other than 201
    // only logs a warning, so the caller gets an empty object and fails later on an empty
    // customer_id or a count.
    QJsonObject create(const QJsonObject& body);
    // Returns only the rows of one list page, from the "data" array inside the paginated envelope.
    // Callers pass per_page when they need more than the service's default page.
    QJsonArray list(const QList<std::pair<QString, QString>>& query);
    // The batch delete endpoint takes its ids from a JSON body, so the DELETE is sent through
    // sendRaw with the body and a JSON content type.
    HttpResult deleteWithBody(const QString& path, const QJsonObject& body, const QString& token);

    // Declared before the service, so it is destroyed after it: members are destroyed in reverse
    // order, so the directory is only removed once the service object is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<HttpTestClient> m_http;
    QString m_admin;
};

void CustomerServiceTest::initTestCase() {
    m_service = std::make_unique<LocalService>(ServiceOptions{.dataDir = m_dir.path()});
    QString error;
    QVERIFY2(m_service->start(0, &error), qPrintable(error));
    m_http = std::make_unique<HttpTestClient>(m_service->apiBase());
    m_admin = http().login(u"admin"_s, kDemoPassword);
    QVERIFY(!m_admin.isEmpty());
}

QJsonObject CustomerServiceTest::create(const QJsonObject& body) {
    const HttpResult result = http().post(u"customers"_s, body, m_admin);
    if (result.status != 201)
        qWarning() << "customer not created:" << result.status << result.message();
    return result.data().toObject();
}

QJsonArray CustomerServiceTest::list(const QList<std::pair<QString, QString>>& query) {
    const HttpResult result = http().get(u"customers"_s, m_admin, queryOf(query));
    if (result.status != 200)
        qWarning() << "list failed:" << result.status << result.message();
    return result.data().toObject().value(u"data"_s).toArray();
}

HttpResult CustomerServiceTest::deleteWithBody(const QString& path, const QJsonObject& body,
                                               const QString& token) {
    return http().sendRaw("DELETE", path, QJsonDocument(body).toJson(), "application/json", token);
}

// Checks the seeded register through the first page of 20 rows. The total must lie strictly
// between 80% and 100% of kDemoCustomersPerScale; with 100 seeded customers, for example, it must
// be 81 to 99.
void CustomerServiceTest::seedsTheDemoRegister() {
    const HttpResult page =
        http().get(u"customers"_s, m_admin, queryOf({{u"per_page"_s, u"20"_s}}));
    QCOMPARE(page.status, 200);
    const QJsonObject data = page.data().toObject();
    // A few of the demo customers start in the pool and are not listed here.
    QVERIFY(data.value(u"total"_s).toInt() > kDemoCustomersPerScale * 8 / 10);
    QVERIFY(data.value(u"total"_s).toInt() < kDemoCustomersPerScale);
    const QJsonArray rows = data.value(u"data"_s).toArray();
    QCOMPARE(rows.size(), 20);
    // Starts above any ISO date string, so the first row always passes the ordering check.
    QString previous = u"9999"_s;
    for (const QJsonValue row : rows) {
        const QJsonObject customer = row.toObject();
        QVERIFY(!customer.value(u"customer_name"_s).toString().isEmpty());
        // ISO timestamps compare chronologically as strings, so this checks that rows come newest
        // follow-up first. An empty value sorts below every date, so customers never followed up
        // must come last.
        QVERIFY(customer.value(u"last_follow_up_at"_s).toString() <= previous);
        previous = customer.value(u"last_follow_up_at"_s).toString();
    }
    const QString first = rows.first().toObject().value(u"customer_id"_s).toString();
    const HttpResult relatives = http().get(
        u"customers/%1/relatives"_s.arg(SeedContext::stableId(u"customer:1"_s)), m_admin);
    QCOMPARE(relatives.status, 200);
    QVERIFY(http().get(u"customers/"_s + first, m_admin).status == 200);
    QCOMPARE(http().get(u"customers/tags"_s, m_admin).data().toArray().size(), 8);
    QCOMPARE(http().get(u"customers/categories"_s, m_admin).data().toArray().size(), 5);
    QCOMPARE(http()
                 .get(u"customer-fields"_s, m_admin)
                 .data()
                 .toArray()
                 .first()
                 .toObject()
                 .value(u"field_key"_s)
                 .toString(),
             u"customer_type"_s);
}

// Each row names one list filter and a value the seeded data should match at least once. For
// example, max_total_spent 0 should select only customers with nothing spent.
void CustomerServiceTest::listFilters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("premium only") << u"premium_only"_s << u"true"_s;
    QTest::newRow("birthday month") << u"birthday_month"_s << u"3"_s;
    QTest::newRow("not followed since") << u"no_follow_since"_s << u"2026-01-01"_s;
    QTest::newRow("store") << u"store_id"_s << storeId(2);
    QTest::newRow("owner") << u"owner_id"_s << userId(u"staff"_s);
    QTest::newRow("minimum spent") << u"min_total_spent"_s << u"20000"_s;
    QTest::newRow("maximum spent") << u"max_total_spent"_s << u"0"_s;
    QTest::newRow("tag") << u"tag_id"_s << SeedContext::stableId(u"customer-tag:family"_s);
    QTest::newRow("wanted destination") << u"wanted_destination"_s << u"三亚"_s;
    QTest::newRow("type") << u"customer_type"_s << u"enterprise"_s;
}

// Every row the service returns for a filter passes it, and "all" restricts nothing.
void CustomerServiceTest::listFilters() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    // per_page 500 pulls every matching row into a single page, so the loop below sees the whole
    // filtered set.
    const QJsonArray rows = list({{name, value}, {u"per_page"_s, u"500"_s}});
    QVERIFY(!rows.isEmpty());
    const QJsonArray all = list({{name, u"all"_s}, {u"per_page"_s, u"500"_s}});
    // Only the store, owner, tag, destination and type filters must leave fewer rows than "all".
    // The two spend filters and the premium, birthday and no-follow filters are only checked row
    // by row.
    if (name != u"premium_only"_s && name != u"birthday_month"_s && name != u"no_follow_since"_s &&
        !name.endsWith(u"_spent"_s))
        QVERIFY(all.size() > rows.size());
    for (const QJsonValue row : rows) {
        const QJsonObject customer = row.toObject();
        const QJsonObject custom = customer.value(u"custom_fields"_s).toObject();
        bool passes = false;
        if (name == u"premium_only"_s)
            passes = customer.value(u"is_premium"_s).toBool();
        else if (name == u"birthday_month"_s)
            passes = customer.value(u"birthday"_s).toString().mid(5, 2) == u"03"_s;
        else if (name == u"no_follow_since"_s)
            passes = customer.value(u"last_follow_up_at"_s).toString() < value;
        else if (name == u"min_total_spent"_s)
            passes = customer.value(u"total_spent"_s).toDouble() >= 20000;
        else if (name == u"max_total_spent"_s)
            passes = customer.value(u"total_spent"_s).toDouble() == 0;
        else if (name == u"tag_id"_s)
            passes = custom.value(u"tag_ids"_s).toArray().contains(value);
        else if (name == u"wanted_destination"_s)
            passes = custom.value(u"wanted_destination"_s).toString().contains(value);
        else
            passes = customer.value(name).toString() == value;
        QVERIFY2(passes, qPrintable(customer.value(u"customer_name"_s).toString()));
    }
}

// Compares the statistics-only response with the "total" of ordinary list requests that use the
// same filters.
void CustomerServiceTest::statisticsMatchTheList() {
    const auto total = [this](const QList<std::pair<QString, QString>>& query) {
        return http()
            .get(u"customers"_s, m_admin, queryOf(query))
            .data()
            .toObject()
            .value(u"total"_s)
            .toInt();
    };
    const QJsonObject statistics =
        http()
            .get(u"customers"_s, m_admin,
                 queryOf({{u"statistics_only"_s, u"true"_s},
                          {u"include_consumption_statistics"_s, u"true"_s}}))
            .data()
            .toObject();
    // With no filters, the statistics count must equal the unfiltered list total, and at least one
    // customer but not all of them must have ordered.
    QCOMPARE(statistics.value(u"customer_count"_s).toInt(), total({}));
    QVERIFY(statistics.value(u"ordered_customer_count"_s).toInt() > 0);
    QVERIFY(statistics.value(u"ordered_customer_count"_s).toInt() <
            statistics.value(u"customer_count"_s).toInt());
    const QJsonObject pending = http()
                                    .get(u"customers"_s, m_admin,
                                         queryOf({{u"statistics_only"_s, u"true"_s},
                                                  {u"premium_only"_s, u"true"_s},
                                                  {u"no_follow_since"_s, u"2026-06-01"_s}}))
                                    .data()
                                    .toObject();
    QCOMPARE(pending.value(u"customer_count"_s).toInt(),
             total({{u"premium_only"_s, u"true"_s}, {u"no_follow_since"_s, u"2026-06-01"_s}}));
    // ordered_customer_count is only returned when include_consumption_statistics is requested.
    QVERIFY(!pending.contains(u"ordered_customer_count"_s));
    // Out-of-range filter values are rejected with 422: month 13 here, and a negative minimum
    // spend below.
    QCOMPARE(http().get(u"customers"_s, m_admin, queryOf({{u"birthday_month"_s, u"13"_s}})).status,
             422);
    QCOMPARE(http().get(u"customers"_s, m_admin, queryOf({{u"min_total_spent"_s, u"-1"_s}})).status,
             422);
}

void CustomerServiceTest::createChecksAndNames() {
    // A phone number of the wrong length is refused with the exact error message checked next.
    HttpResult refused = http().post(u"customers"_s,
                                     {{u"customer_name"_s, u"测试甲"_s},
                                      {u"phone"_s, u"12345"_s},
                                      {u"customer_type"_s, u"individual"_s}},
                                     m_admin);
    QCOMPARE(refused.status, 422);
    QCOMPARE(refused.message(), u"手机号码格式不正确"_s);
    // The phone is valid this time, so the 422 comes from the owner id that matches no user.
    refused = http().post(u"customers"_s,
                          {{u"customer_name"_s, u"测试甲"_s},
                           {u"phone"_s, u"13900000001"_s},
                           {u"customer_type"_s, u"individual"_s},
                           {u"owner_id"_s, u"nobody"_s}},
                          m_admin);
    QCOMPARE(refused.status, 422);

    // The hyphenated phone "139-0000-0001" is accepted and stored as "13900000001". The ids for
    // owner, store, category and tag are resolved into display names in the response.
    const QJsonObject created =
        create({{u"customer_name"_s, u"测试甲"_s},
                {u"phone"_s, u"139-0000-0001"_s},
                {u"customer_type"_s, u"individual"_s},
                {u"store_id"_s, storeId(2)},
                {u"category_id"_s, SeedContext::stableId(u"customer-category:premium"_s)},
                {u"tag_ids"_s, QJsonArray{SeedContext::stableId(u"customer-tag:family"_s)}},
                {u"owner_id"_s, userId(u"staff"_s)}});
    QCOMPARE(created.value(u"phone"_s).toString(), u"13900000001"_s);
    QCOMPARE(created.value(u"owner_name"_s).toString(), u"许知夏"_s);
    QCOMPARE(created.value(u"store_name_snapshot"_s).toString(), u"澄川旅行社滨江店"_s);
    QCOMPARE(created.value(u"category_name"_s).toString(), u"优品客户"_s);
    // Set because the category given is the seeded premium one; is_premium is not in the request
    // body.
    QVERIFY(created.value(u"is_premium"_s).toBool());
    QCOMPARE(created.value(u"custom_fields"_s).toObject().value(u"tag_names"_s).toArray(),
             QJsonArray{u"亲子游"_s});
    const QJsonArray found = list({{u"keyword"_s, u"0000-0001"_s}});
    QCOMPARE(found.size(), 0);  // the phone is stored without hyphens
    // Combining the keyword with premium_only must return only the customer just created.
    QCOMPARE(list({{u"keyword"_s, u"测试甲"_s}, {u"premium_only"_s, u"true"_s}}).size(), 1);
    // A keyword is matched as written: "%" finds nothing unless a name holds it.
    QCOMPARE(list({{u"keyword"_s, u"%"_s}}).size(), 0);
}

// Checks that a follow-up moves its customer to the top of the list, which is ordered newest
// follow-up first.
void CustomerServiceTest::followUpMovesTheCustomerFirst() {
    const QJsonObject customer = create({{u"customer_name"_s, u"测试乙"_s},
                                         {u"phone"_s, u"13900000002"_s},
                                         {u"customer_type"_s, u"individual"_s}});
    const QString id = customer.value(u"customer_id"_s).toString();
    // Content made only of a space is rejected with 422.
    QCOMPARE(
        http().post(u"customers/%1/follow-ups"_s.arg(id), {{u"content"_s, u" "_s}}, m_admin).status,
        422);
    const HttpResult saved = http().post(u"customers/%1/follow-ups"_s.arg(id),
                                         {{u"content"_s, u"继续跟进：确认人数"_s},
                                          {u"type"_s, u"电话"_s},
                                          {u"next_follow_date"_s, u"2030-01-02 09:30:00"_s}},
                                         m_admin);
    QCOMPARE(saved.status, 201);
    // The follow-up records the acting user, here the seeded admin, by display name.
    QCOMPARE(saved.data().toObject().value(u"user_name"_s).toString(), u"林望舒"_s);
    // With per_page 1 the list returns only the newest-followed customer, which must be the one
    // just followed up.
    const QJsonObject first = list({{u"per_page"_s, u"1"_s}}).first().toObject();
    QCOMPARE(first.value(u"customer_id"_s).toString(), id);
    QVERIFY(first.value(u"last_follow_up_at"_s).toString().startsWith(today()));
    // The next follow-up date is stored in custom_fields as next_action, behind a fixed label.
    QCOMPARE(first.value(u"custom_fields"_s).toObject().value(u"next_action"_s).toString(),
             u"下次跟进：2030-01-02 09:30:00"_s);
    QCOMPARE(http()
                 .get(u"customers/%1/follow-ups"_s.arg(id), m_admin)
                 .data()
                 .toObject()
                 .value(u"data"_s)
                 .toArray()
                 .size(),
             1);
}

// Creates three customers with phones "13900000100" to "13900000102". Each batch call then gets
// their ids plus the id "unknown", and the counts must include only the three customers that
// exist.
void CustomerServiceTest::batchOperationsCountWhatChanged() {
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        ids.append(create({{u"customer_name"_s, u"批量%1"_s.arg(i)},
                           {u"phone"_s, u"1390000010%1"_s.arg(i)},
                           {u"customer_type"_s, u"individual"_s}})
                       .value(u"customer_id"_s)
                       .toString());
    }
    const QJsonArray withUnknown = QJsonArray::fromStringList(ids + QStringList{u"unknown"_s});
    // The request sends both owner_id and owner_ids together with a store. The customers must then
    // list under the manager owner and store 3.
    HttpResult result = http().post(u"customers/batch-assign"_s,
                                    {{u"customer_ids"_s, withUnknown},
                                     {u"owner_id"_s, userId(u"manager"_s)},
                                     {u"owner_ids"_s, QJsonArray{userId(u"manager"_s)}},
                                     {u"store_id"_s, storeId(3)}},
                                    m_admin);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.data().toObject().value(u"assigned_count"_s).toInt(), 3);
    QCOMPARE(list({{u"keyword"_s, u"批量"_s},
                   {u"owner_id"_s, userId(u"manager"_s)},
                   {u"store_id"_s, storeId(3)}})
                 .size(),
             3);
    // The request's store_name_snapshot is ignored. The stored snapshot is the name of store 1
    // resolved from store_id, as the next comparison checks.
    result = http().post(u"customers/batch-update-store"_s,
                         {{u"customer_ids"_s, QJsonArray::fromStringList(ids.mid(0, 2))},
                          {u"store_id"_s, storeId(1)},
                          {u"store_name_snapshot"_s, u"任意"_s}},
                         m_admin);
    QCOMPARE(result.data().toObject().value(u"updated_count"_s).toInt(), 2);
    QCOMPARE(list({{u"keyword"_s, u"批量"_s}, {u"store_id"_s, storeId(1)}})
                 .first()
                 .toObject()
                 .value(u"store_name_snapshot"_s)
                 .toString(),
             u"澄川旅行社总店"_s);
    // A store id that matches no store fails the whole call with 422.
    QCOMPARE(http()
                 .post(u"customers/batch-update-store"_s,
                       {{u"customer_ids"_s, withUnknown}, {u"store_id"_s, u"nowhere"_s}}, m_admin)
                 .status,
             422);
    // Deletes the three customers; the unknown id is not counted, so the result is 3, not 4.
    result = deleteWithBody(u"customers/batch"_s, {{u"customer_ids"_s, withUnknown}}, m_admin);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.data().toObject().value(u"deleted_count"_s).toInt(), 3);
    QCOMPARE(list({{u"keyword"_s, u"批量"_s}}).size(), 0);
    // An empty id list is refused with 422 instead of deleting nothing.
    QCOMPARE(
        deleteWithBody(u"customers/batch"_s, {{u"customer_ids"_s, QJsonArray{}}}, m_admin).status,
        422);
}

// Moves a customer into the pool, where the ordinary list no longer shows them. A second abandon
// is refused with 409, and claiming the customer makes the claimer (admin) the owner and lists
// them again.
void CustomerServiceTest::poolMoveAndClaim() {
    const QString id = create({{u"customer_name"_s, u"入海客户"_s},
                               {u"phone"_s, u"13900000201"_s},
                               {u"customer_type"_s, u"individual"_s}})
                           .value(u"customer_id"_s)
                           .toString();
    QCOMPARE(http().post(u"customers/%1/abandon"_s.arg(id), {}, m_admin).status, 200);
    QCOMPARE(list({{u"keyword"_s, u"入海客户"_s}}).size(), 0);
    QCOMPARE(http().post(u"customers/%1/abandon"_s.arg(id), {}, m_admin).status, 409);
    const HttpResult claimed = http().post(u"customer-pool/%1/claim"_s.arg(id), {}, m_admin);
    QCOMPARE(claimed.status, 200);
    QCOMPARE(claimed.data().toObject().value(u"owner_name"_s).toString(), u"林望舒"_s);
    QCOMPARE(list({{u"keyword"_s, u"入海客户"_s}}).size(), 1);
}

// Imports three rows. The first matches the existing customer by phone and is updated. The second
// is new and is identified by an identity number. The third has an empty name and counts as
// skipped, not as an error. Both the update and the addition count as imported, giving 2.
void CustomerServiceTest::importMatchesExistingCustomers() {
    const QString existing = create({{u"customer_name"_s, u"导入已有"_s},
                                     {u"phone"_s, u"13900000301"_s},
                                     {u"customer_type"_s, u"individual"_s}})
                                 .value(u"customer_id"_s)
                                 .toString();
    const QJsonArray rows{QJsonObject{{u"customer_name"_s, u"导入已有"_s},
                                      {u"phone"_s, u"13900000301"_s},
                                      {u"gender"_s, u"女"_s},
                                      {u"tag_name"_s, u"高意向、不存在"_s}},
                          QJsonObject{{u"customer_name"_s, u"导入新人"_s},
                                      {u"id_card"_s, u"11010519491231002X"_s},
                                      {u"category_name"_s, u"金卡会员"_s}},
                          QJsonObject{{u"customer_name"_s, u""_s}}};
    // owner_id and store_id apply to every imported row.
    const HttpResult result = http().post(u"customers/batch-import"_s,
                                          {{u"customers"_s, rows},
                                           {u"owner_id"_s, userId(u"staff"_s)},
                                           {u"store_id"_s, storeId(2)},
                                           {u"store_name_snapshot"_s, u"澄川旅行社滨江店"_s}},
                                          m_admin);
    QCOMPARE(result.status, 200);
    const QJsonObject counts = result.data().toObject();
    QCOMPARE(counts.value(u"imported"_s).toInt(), 2);
    QCOMPARE(counts.value(u"skipped"_s).toInt(), 1);
    QCOMPARE(counts.value(u"errors"_s).toInt(), 0);
    const QJsonObject updated = http().get(u"customers/"_s + existing, m_admin).data().toObject();
    // The gender given in Chinese is stored as the code "female". The owner comes from the
    // request's owner_id even though the row gives none.
    QCOMPARE(updated.value(u"gender"_s).toString(), u"female"_s);
    QCOMPARE(updated.value(u"owner_name"_s).toString(), u"许知夏"_s);
    // tag_name holds two names separated by an ideographic comma. Only the one naming a seeded tag
    // is kept, and the unknown one is dropped without an error.
    QCOMPARE(updated.value(u"custom_fields"_s).toObject().value(u"tag_names"_s).toArray(),
             QJsonArray{u"高意向"_s});
    const QJsonObject added = list({{u"keyword"_s, u"导入新人"_s}}).first().toObject();
    // Rows added by import are marked with the source "excel_import", and their category is
    // resolved from category_name.
    QCOMPARE(added.value(u"source"_s).toString(), u"excel_import"_s);
    QCOMPARE(added.value(u"category_name"_s).toString(), u"金卡会员"_s);
    // Importing the same identity number again updates instead of adding.
    http().post(u"customers/batch-import"_s,
                {{u"customers"_s, QJsonArray{rows.at(1)}}, {u"store_id"_s, storeId(2)}}, m_admin);
    QCOMPARE(list({{u"keyword"_s, u"导入新人"_s}}).size(), 1);
}

// Creates a customer whose name starts with "=", which spreadsheets would run as a formula. The
// export must neutralise it, ignore the unknown id, and refuse an empty id list.
void CustomerServiceTest::exportGuardsFormulas() {
    const QString id = create({{u"customer_name"_s, u"=HYPERLINK(\"x\")"_s},
                               {u"phone"_s, u"13900000401"_s},
                               {u"customer_type"_s, u"enterprise"_s}})
                           .value(u"customer_id"_s)
                           .toString();
    const HttpResult file = http().post(
        u"customers/export"_s, {{u"customer_ids"_s, QJsonArray{id, u"unknown"_s}}}, m_admin);
    QCOMPARE(file.status, 200);
    QVERIFY(file.contentType.startsWith("text/csv"));
    // The CSV opens with the UTF-8 byte order mark, which the next line strips by skipping three
    // bytes before splitting the text into lines.
    QVERIFY(file.body.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(file.body.mid(3)).split(u"\r\n"_s);
    // Rows end with CRLF and the last has no trailing break. Two lines therefore mean a header
    // plus exactly one customer, so the unknown id produced nothing.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.first().startsWith(u"客户姓名,联系电话"_s));
    // The name gets a leading apostrophe and is CSV-quoted, with its inner quotes doubled. The
    // phone is written as is, the third column is empty, and the fourth is the display label for
    // the enterprise type.
    QVERIFY2(lines.at(1).startsWith(u"\"'=HYPERLINK(\"\"x\"\")\",13900000401,,企业客户"_s),
             qPrintable(lines.at(1)));
    QCOMPARE(
        http().post(u"customers/export"_s, {{u"customer_ids"_s, QJsonArray{}}}, m_admin).status,
        422);
}

// Each row gives a seeded account, an HTTP method, a path and the status that account must get.
void CustomerServiceTest::permissions_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("planner cannot create")
        << u"planner"_s << QByteArray("POST") << u"customers"_s << 403;
    QTest::newRow("staff lists") << u"staff"_s << QByteArray("GET") << u"customers"_s << 200;
    QTest::newRow("staff cannot batch delete")
        << u"staff"_s << QByteArray("DELETE") << u"customers/batch"_s << 403;
    QTest::newRow("staff cannot export")
        << u"staff"_s << QByteArray("POST") << u"customers/export"_s << 403;
    QTest::newRow("manager cannot move stores")
        << u"manager"_s << QByteArray("POST") << u"customers/batch-update-store"_s << 403;
}

// Logs in as the row's account with the demo password. Every non-GET request carries the same body
// with one placeholder id, so rows differ only in account, method and path.
void CustomerServiceTest::permissions() {
    QFETCH(QString, account);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    const QString token = http().login(account, kDemoPassword);
    QVERIFY(!token.isEmpty());
    const QJsonObject body{{u"customer_ids"_s, QJsonArray{u"x"_s}}};
    const HttpResult result =
        method == "GET"
            ? http().get(path, token)
            : http().sendRaw(method, path, QJsonDocument(body).toJson(), "application/json", token);
    QCOMPARE(result.status, status);
}

// Pages through active employees two at a time, then checks the owner candidate list.
void CustomerServiceTest::ownerCandidates() {
    const HttpResult first = http().get(
        u"employees"_s, m_admin,
        queryOf({{u"page"_s, u"1"_s}, {u"per_page"_s, u"2"_s}, {u"status"_s, u"active"_s}}));
    QCOMPARE(first.status, 200);
    // The demo seeds the accounts' employees and, with the tours, more staff.
    const int total = first.data().toObject().value(u"total"_s).toInt();
    // The total must be at least 5; the ordinary pagination arithmetic below holds for any such
    // total.
    QVERIFY(total >= 5);
    QCOMPARE(first.data().toObject().value(u"data"_s).toArray().size(), 2);
    const HttpResult third = http().get(
        u"employees"_s, m_admin,
        queryOf({{u"page"_s, u"3"_s}, {u"per_page"_s, u"2"_s}, {u"status"_s, u"active"_s}}));
    // Page 3 at two per page holds rows 5 and 6, so it has total minus 4 rows, clamped to 0
    // through 2. A total of 5 gives 1 row, and 9 gives 2.
    QCOMPARE(third.data().toObject().value(u"data"_s).toArray().size(), std::clamp(total - 4, 0, 2));
    const QJsonArray candidates =
        http().get(u"users/intent-customer-owner-candidates"_s, m_admin).data().toArray();
    // Exactly five candidates are returned, and the admin user comes first.
    QCOMPARE(candidates.size(), 5);
    QCOMPARE(candidates.first().toObject().value(u"user_id"_s).toString(), userId(u"admin"_s));
}

// Runs the test object under a QCoreApplication with no GUI. The moc include after it is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(CustomerServiceTest)
#include "tst_customer_service.moc"
