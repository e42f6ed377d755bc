// The local service's endpoints of the customer detail: balance adjustments and their ledger,
// relatives, the portrait, recordings and the pool record's update.

#include "service/local_service.h"
#include "tests/service/http_test_client.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

// One LocalService and one admin session are shared by every test function, so changes a test
// makes stay visible to later ones. For example, a relative created here or a balance adjusted
// here remains. m_dir is the service's data directory and is removed with the test object, so each
// run starts from the service's own seed.
class CustomerDetailServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void adjustmentCountsOncePerKey();
    void adjustmentRefusals_data();
    void adjustmentRefusals();
    void ledgersOfEveryTypeAreSeeded();
    void relativesAreWrittenAndRemoved();
    void profilesWithAndWithoutFigures();
    void recordingsServeTheirSegments();
    void poolUpdateOnlyForPoolCustomers();

private:
    HttpTestClient& http() { return *m_http; }
    QJsonArray customers(int perPage = 40);
    QString available(const QString& customerId);
    qint64 ledgerCount(const QString& customerId);

    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<HttpTestClient> m_http;
    QString m_admin;
};

void CustomerDetailServiceTest::initTestCase() {
    // The service keeps its data under the temporary directory, so nothing from a previous run is
    // read.
    m_service = std::make_unique<LocalService>(ServiceOptions{.dataDir = m_dir.path()});
    QString error;
    // apiBase() is read only after start() succeeds, so the client is built against the address
    // the running service reports.
    QVERIFY2(m_service->start(0, &error), qPrintable(error));
    m_http = std::make_unique<HttpTestClient>(m_service->apiBase());
    // The returned session token is passed to every request below; an empty token means the login
    // failed.
    m_admin = http().login(u"admin"_s, kDemoPassword);
    QVERIFY(!m_admin.isEmpty());
}

// Only the first page is read, 40 rows by default. The tests index into it at positions 0, 1 and 5
// and at the last row, so the seed must put at least six customers on that page.
QJsonArray CustomerDetailServiceTest::customers(int perPage) {
    QUrlQuery query;
    query.addQueryItem(u"per_page"_s, QString::number(perPage));
    return http().get(u"customers"_s, m_admin, query).data().toObject().value(u"data"_s).toArray();
}

// The value goes through toVariant().toString(), so a JSON string and a JSON number both come back
// as text. Refusal tests then compare that text exactly.
QString CustomerDetailServiceTest::available(const QString& customerId) {
    return http()
        .get(u"customer-balances/"_s + customerId, m_admin)
        .data()
        .toObject()
        .value(u"available"_s)
        .toVariant()
        .toString();
}

// This reads the list's "total" rather than the length of its rows, so the count covers every
// ledger entry, not just the first page.
qint64 CustomerDetailServiceTest::ledgerCount(const QString& customerId) {
    return http()
        .get(u"customer-balances/%1/ledgers"_s.arg(customerId), m_admin)
        .data()
        .toObject()
        .value(u"total"_s)
        .toInteger();
}

void CustomerDetailServiceTest::adjustmentCountsOncePerKey() {
    // The last row of the page is used, which keeps this balance apart from the customers at
    // positions 0, 1 and 5 that other tests change, as long as the page holds more than six.
    const QString id = customers().last().toObject().value(u"customer_id"_s).toString();
    const qint64 before = ledgerCount(id);
    // The fixed client_request_id is what lets the service recognise the second post as the same
    // adjustment. The amount has two decimals, the precision the refusal cases accept.
    const QJsonObject body{{u"customer_id"_s, id},
                           {u"direction"_s, u"increase"_s},
                           {u"amount"_s, u"88.50"_s},
                           {u"reason"_s, u"预存"_s},
                           {u"client_request_id"_s, u"6d1c7e0a-5a51-4a59-9f5e-8b6f7f3a2c10"_s}};
    const HttpResult first =
        http().post(u"customer-balances/%1/adjustments"_s.arg(id), body, m_admin);
    QCOMPARE(first.status, 200);
    // The same form sent again after a lost answer: one adjustment, the same answer.
    const HttpResult retry =
        http().post(u"customer-balances/%1/adjustments"_s.arg(id), body, m_admin);
    QCOMPARE(retry.status, 200);
    // The retry must return the same balance as the first answer, not a balance raised a second
    // time.
    QCOMPARE(retry.data().toObject().value(u"available"_s),
             first.data().toObject().value(u"available"_s));
    // Two posts with one key leave exactly one new ledger entry.
    QCOMPARE(ledgerCount(id), before + 1);
    // Compared as numbers, the balance read afterwards must equal what the adjustment answered,
    // however each side formats its decimals.
    QCOMPARE(available(id).toDouble(),
             first.data().toObject().value(u"available"_s).toString().toDouble());
}

// Each row is an adjustment the service must refuse: too many decimals, a non-positive amount, a
// decrease beyond the balance, or a direction it doesn't know.
void CustomerDetailServiceTest::adjustmentRefusals_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("amount");
    QTest::newRow("three decimals") << u"increase"_s << u"1.005"_s;
    QTest::newRow("zero") << u"increase"_s << u"0"_s;
    QTest::newRow("negative") << u"increase"_s << u"-3"_s;
    QTest::newRow("more than available") << u"decrease"_s << u"99999999"_s;
    QTest::newRow("unknown direction") << u"transfer"_s << u"5"_s;
}

void CustomerDetailServiceTest::adjustmentRefusals() {
    QFETCH(QString, direction);
    QFETCH(QString, amount);
    const QString id = customers().at(5).toObject().value(u"customer_id"_s).toString();
    const qint64 before = ledgerCount(id);
    const QString balance = available(id);
    // The key is built from the row's values, for example "1.005increase". This gives each row its
    // own client_request_id, so no row can be answered from another row's stored result.
    const HttpResult result = http().post(u"customer-balances/%1/adjustments"_s.arg(id),
                                          {{u"direction"_s, direction},
                                           {u"amount"_s, amount},
                                           {u"client_request_id"_s, amount + direction}},
                                          m_admin);
    // Any status from 400 upward counts as a refusal; the actual status is printed when the check
    // fails.
    QVERIFY2(result.status >= 400, qPrintable(QString::number(result.status)));
    QVERIFY(!result.message().isEmpty());
    // A refusal must leave no trace: no new ledger entry and the balance text unchanged.
    QCOMPARE(ledgerCount(id), before);
    QCOMPARE(available(id), balance);
}

// Ledger types are collected from the first ledger page of every customer on the first customer
// page. The seed must cover all four types there.
void CustomerDetailServiceTest::ledgersOfEveryTypeAreSeeded() {
    QSet<QString> types;
    for (const QJsonValue& value : customers()) {
        const QString id = value.toObject().value(u"customer_id"_s).toString();
        const QJsonArray rows = http()
                                    .get(u"customer-balances/%1/ledgers"_s.arg(id), m_admin)
                                    .data()
                                    .toObject()
                                    .value(u"data"_s)
                                    .toArray();
        for (const QJsonValue& row : rows)
            types.insert(row.toObject().value(u"ledger_type"_s).toString());
    }
    // Set equality also fails on any type outside these four, not only on a missing one.
    QCOMPARE(types, (QSet<QString>{u"increase"_s, u"decrease"_s, u"refund"_s, u"reverse"_s}));
}

void CustomerDetailServiceTest::relativesAreWrittenAndRemoved() {
    const QString id = customers().first().toObject().value(u"customer_id"_s).toString();
    const QString path = u"customers/%1/relatives"_s.arg(id);
    // A four-digit phone is refused before anything is stored.
    const HttpResult refused = http().post(
        path, {{u"name"_s, u"李四"_s}, {u"relation"_s, u"son"_s}, {u"phone"_s, u"1234"_s}},
        m_admin);
    QVERIFY(refused.status >= 400);
    // Surrounding spaces in the name and an empty phone are accepted: the service answers 201 and
    // trims the name, which the next checks confirm.
    const HttpResult created = http().post(
        path, {{u"name"_s, u" 李四 "_s}, {u"relation"_s, u"son"_s}, {u"phone"_s, u""_s}}, m_admin);
    QCOMPARE(created.status, 201);
    const QString relativeId = created.data().toObject().value(u"relative_id"_s).toString();
    QCOMPARE(created.data().toObject().value(u"name"_s).toString(), u"李四"_s);
    const HttpResult updated = http().put(
        path + u'/' + relativeId,
        {{u"name"_s, u"李四"_s}, {u"relation"_s, u"son"_s}, {u"phone"_s, u"13912345678"_s}},
        m_admin);
    QCOMPARE(updated.status, 200);
    // Each call fetches the list again, so the two checks below see the state after the create and
    // after the delete.
    const auto relativeIds = [&] {
        QStringList ids;
        for (const QJsonValue& value : http().get(path, m_admin).data().toArray())
            ids << value.toObject().value(u"relative_id"_s).toString();
        return ids;
    };
    QVERIFY(relativeIds().contains(relativeId));
    QCOMPARE(http().remove(path + u'/' + relativeId, m_admin).status, 200);
    QVERIFY(!relativeIds().contains(relativeId));
    // Another customer's relative cannot be reached through this customer.
    const QString other = customers().at(1).toObject().value(u"customer_id"_s).toString();
    // A relative is created under the customer at position 1; its status isn't checked, only its
    // id is used.
    const HttpResult foreign =
        http().post(u"customers/%1/relatives"_s.arg(other),
                    {{u"name"_s, u"王"_s}, {u"relation"_s, u"friend"_s}}, m_admin);
    const QString foreignId = foreign.data().toObject().value(u"relative_id"_s).toString();
    // Deleting that id through customer 0's path answers 404, so relative ids only resolve under
    // the customer that owns them.
    QCOMPARE(http().remove(path + u'/' + foreignId, m_admin).status, 404);
}

void CustomerDetailServiceTest::profilesWithAndWithoutFigures() {
    bool withFigures = false;
    bool withoutFigures = false;
    for (const QJsonValue& value : customers()) {
        const QJsonObject customer = value.toObject();
        // Only customers with a positive total_spent are looked at. Among them, the seed must
        // contain both a profile with an rfm_score and one without.
        if (customer.value(u"total_spent"_s).toDouble() <= 0)
            continue;
        const QJsonObject profile =
            http()
                .get(u"customers/%1/profile"_s.arg(customer.value(u"customer_id"_s).toString()),
                     m_admin)
                .data()
                .toObject();
        if (profile.contains(u"rfm_score"_s))
            withFigures = true;
        else
            withoutFigures = true;
    }
    QVERIFY(withFigures);
    QVERIFY(withoutFigures);
}

void CustomerDetailServiceTest::recordingsServeTheirSegments() {
    QString customerId;
    QString recordingId;
    // This stops at the first customer on the page that has an uploaded recording. Within that
    // customer the last match wins, because the inner loops keep overwriting the ids.
    for (const QJsonValue& value : customers()) {
        const QString id = value.toObject().value(u"customer_id"_s).toString();
        for (const QJsonValue& followUp : http()
                                              .get(u"customers/%1/follow-ups"_s.arg(id), m_admin)
                                              .data()
                                              .toObject()
                                              .value(u"data"_s)
                                              .toArray()) {
            for (const QJsonValue& recording :
                 followUp.toObject().value(u"call_recordings"_s).toArray()) {
                if (recording.toObject().value(u"status"_s) == u"uploaded"_s) {
                    customerId = id;
                    recordingId = recording.toObject().value(u"recording_id"_s).toString();
                }
            }
        }
        if (!recordingId.isEmpty())
            break;
    }
    QVERIFY(!recordingId.isEmpty());
    const QJsonArray segments =
        http()
            .get(u"customers/%1/call-recordings/%2/playback"_s.arg(customerId, recordingId),
                 m_admin)
            .data()
            .toObject()
            .value(u"segments"_s)
            .toArray();
    // The seeded recording is served as two segments.
    QCOMPARE(segments.size(), 2);
    // Addresses are absolute paths on the service, so they resolve against its origin.
    const QString url = segments.last().toObject().value(u"url"_s).toString();
    QVERIFY(url.startsWith(u"/api/call-recordings/"_s));
    // mid(5) drops the leading "/api/", so "/api/call-recordings/…" becomes "call-recordings/…",
    // which the client resolves against its own API base.
    const HttpResult sound = http().get(url.mid(5), m_admin);
    QCOMPARE(sound.status, 200);
    // A segment's body must start with the RIFF header of a WAV container.
    QVERIFY(sound.body.startsWith("RIFF"));
    // With two segments, number 3 is past the end and answers 404.
    QCOMPARE(http().get(u"call-recordings/%1/segments/3"_s.arg(recordingId), m_admin).status, 404);
    // Without a session nothing is served.
    QCOMPARE(http().get(u"call-recordings/%1/segments/1"_s.arg(recordingId)).status, 401);
}

// The first customer is not in the pool, so updating them through the pool endpoint must be
// refused.
void CustomerDetailServiceTest::poolUpdateOnlyForPoolCustomers() {
    const QJsonObject customer = customers().first().toObject();
    const HttpResult result =
        http().put(u"customer-pool/"_s + customer.value(u"customer_id"_s).toString(),
                   {{u"customer_name"_s, customer.value(u"customer_name"_s)}}, m_admin);
    // Any status from 400 upward passes; the exact refusal code isn't pinned.
    QVERIFY(result.status >= 400);
}

QTEST_GUILESS_MAIN(CustomerDetailServiceTest)
#include "tst_customer_detail_service.moc"
