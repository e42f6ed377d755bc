// The marketing event endpoints of the local service over HTTP: the demo events, an event's
// life with its routes, invitations with walk-ins and check-ins, the figures, and the orders an
// event's detail reads by event.

#include "service/local_service.h"
#include "service/seed/seed_registry.h"
#include "tests/service/http_test_client.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Derives the stable id of seeded customer `number` from the key "customer:<n>". The invitation
// tests rely on the seed having used the same key, so they can name real customers without listing
// them first.
QString customerId(int number) {
    return SeedContext::stableId(u"customer:"_s + QString::number(number));
}

// Takes today's date at a fixed +8 hour offset, not the machine's zone, then adds `offset` days
// and formats it as yyyy-MM-dd. This keeps it on the same day as the "+08:00" timestamps sent in
// createEvent, even near midnight on a machine in another zone.
QString today(int offset = 0) {
    return QDateTime::currentDateTime()
        .toTimeZone(QTimeZone(8 * 3600))
        .date()
        .addDays(offset)
        .toString(Qt::ISODate);
}

}  // namespace

class ActivityServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void seedsTheDemoEvents();
    void eventLifeWithRoutes();
    void invitationsAndCheckIns();
    void walkInCheckInWaitsForTheStart_data();
    void walkInCheckInWaitsForTheStart();
    void eventOrdersAreFoundByEvent();
    void permissions();

private:
    // Only valid after initTestCase has created the client.
    HttpTestClient& http() { return *m_http; }
    // Sends the request as admin. Any status other than 200 is logged with the path and message,
    // not failed, so the caller's later checks report the mismatch. A body that is not a JSON
    // object comes back as an empty object.
    QJsonObject get(const QString& path, const QUrlQuery& query = {});
    // Creates an event as admin and returns its id as text.
    QString createEvent(int startOffset, int days);

    // Declared before the service, so it is destroyed after it: the service stops before its data
    // folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<HttpTestClient> m_http;
    QString m_admin;
};

void ActivityServiceTest::initTestCase() {
    m_service = std::make_unique<LocalService>(ServiceOptions{.dataDir = m_dir.path()});
    QString error;
    QVERIFY2(m_service->start(0, &error), qPrintable(error));
    m_http = std::make_unique<HttpTestClient>(m_service->apiBase());
    // The admin token is sent by every helper call below. An empty token means the login failed
    // and the whole case stops here.
    m_admin = http().login(u"admin"_s, kDemoPassword);
    QVERIFY(!m_admin.isEmpty());
}

QJsonObject ActivityServiceTest::get(const QString& path, const QUrlQuery& query) {
    const HttpResult result = http().get(path, m_admin, query);
    if (result.status != 200)
        qWarning() << path << result.status << result.message();
    return result.data().toObject();
}

// The event runs from today plus startOffset through today plus startOffset + days - 1, both at
// midnight +08:00. For example, (1, 2) means tomorrow and the day after. A status other than 201
// is only logged, and then toInteger's default makes the returned id "0".
QString ActivityServiceTest::createEvent(int startOffset, int days) {
    const HttpResult created =
        http().post(u"huixiao/events"_s,
                    {{u"name"_s, u"测试活动"_s},
                     {u"start_date"_s, today(startOffset) + u"T00:00:00+08:00"_s},
                     {u"end_date"_s, today(startOffset + days - 1) + u"T00:00:00+08:00"_s},
                     {u"location"_s, u"会场"_s},
                     {u"description"_s, QString()},
                     {u"organizer_user_id"_s, SeedContext::stableId(u"user:admin"_s)}},
                    m_admin);
    if (created.status != 201)
        qWarning() << created.status << created.message();
    return QString::number(created.data().toObject().value(u"event_id"_s).toInteger());
}

void ActivityServiceTest::seedsTheDemoEvents() {
    const QJsonArray events = get(u"huixiao/events"_s).value(u"data"_s).toArray();
    // The seed provides exactly 8 events, and between them they must cover all three statuses.
    QCOMPARE(events.size(), 8);
    QSet<QString> statuses;
    QString withGuests;
    for (const QJsonValue& event : events) {
        statuses.insert(event[u"status"_s].toString());
        // Keeps the first event that reports any participants, so the invitation checks below have
        // data to look at.
        if (event[u"participant_count"_s].toInt() > 0 && withGuests.isEmpty())
            withGuests = QString::number(event[u"event_id"_s].toInteger());
    }
    QCOMPARE(statuses, (QSet<QString>{u"upcoming"_s, u"ongoing"_s, u"ended"_s}));
    QVERIFY(!withGuests.isEmpty());
    // Invitations over days and both half-days, some checked in, some walk-ins.
    QUrlQuery all;
    // A page of 500 is asked for so all of the seeded invitations for that event arrive in one
    // response.
    all.addQueryItem(u"per_page"_s, u"500"_s);
    const QJsonArray invitations =
        get(u"huixiao/events/"_s + withGuests + u"/invitations"_s, all).value(u"data"_s).toArray();
    QSet<QString> days;
    QSet<QString> periods;
    bool walkIn = false;
    for (const QJsonValue& invitation : invitations) {
        days.insert(invitation[u"attendance_date"_s].toString());
        periods.insert(invitation[u"attendance_period"_s].toString());
        // Walk-ins are the invitations whose invite_type is "temporary", the same type the walk-in
        // endpoint returns below.
        walkIn = walkIn || invitation[u"invite_type"_s].toString() == u"temporary";
    }
    QVERIFY(days.size() >= 2);
    QCOMPARE(periods, (QSet<QString>{u"morning"_s, u"afternoon"_s}));
    QVERIFY(walkIn);
    // The figures of that event must include a positive order amount, which ties the seeded orders
    // to it.
    QVERIFY(get(u"huixiao/events/"_s + withGuests + u"/stats"_s)[u"order_amount"_s].toDouble() > 0);
}

void ActivityServiceTest::eventLifeWithRoutes() {
    const QString id = createEvent(1, 2);
    // Starting tomorrow makes a new event "upcoming".
    QCOMPARE(get(u"huixiao/events/"_s + id)[u"status"_s].toString(), u"upcoming"_s);
    const QString route = SeedContext::stableId(u"product:1"_s);
    const QString path = u"huixiao/events/"_s + id + u"/products"_s;
    QCOMPARE(
        http()
            .post(path, {{u"product_id"_s, route}, {u"price"_s, 1999.5}, {u"sort"_s, 0}}, m_admin)
            .status,
        201);
    // The same route twice is refused, and so is a negative price.
    QCOMPARE(http()
                 .post(path, {{u"product_id"_s, route}, {u"price"_s, 10}, {u"sort"_s, 1}}, m_admin)
                 .status,
             409);
    QCOMPARE(http()
                 .post(path,
                       {{u"product_id"_s, SeedContext::stableId(u"product:2"_s)},
                        {u"price"_s, -1},
                        {u"sort"_s, 1}},
                       m_admin)
                 .status,
             422);
    // After the refused posts, exactly the first route remains, with its fractional price intact.
    const QJsonArray products = http().get(path, m_admin).data().toArray();
    QCOMPARE(products.size(), 1);
    QCOMPARE(products.first()[u"price"_s].toDouble(), 1999.5);
    // An update keeps the organiser and the routes.
    const HttpResult updated = http().put(u"huixiao/events/"_s + id,
                                          {{u"name"_s, u"改名活动"_s},
                                           {u"start_date"_s, today(1)},
                                           {u"end_date"_s, today(3)},
                                           {u"organizer_user_id"_s, u"someone-else"_s}},
                                          m_admin);
    QCOMPARE(updated.status, 200);
    QCOMPARE(updated.data()[u"organizer_user_id"_s].toString(),
             SeedContext::stableId(u"user:admin"_s));
    QCOMPARE(http().get(path, m_admin).data().toArray().size(), 1);
    // A route is removed by its product id under the event's products path. Once the event itself
    // is deleted, fetching it gives 404.
    QCOMPARE(http().remove(path + u"/"_s + route, m_admin).status, 200);
    QCOMPARE(http().remove(u"huixiao/events/"_s + id, m_admin).status, 200);
    QCOMPARE(http().get(u"huixiao/events/"_s + id, m_admin).status, 404);
}

void ActivityServiceTest::invitationsAndCheckIns() {
    // The event covers today and tomorrow, so today(1) is a valid attendance day later and
    // today(5) falls outside it.
    const QString id = createEvent(0, 2);
    const QString base = u"huixiao/events/"_s + id;
    const HttpResult invited =
        http().post(base + u"/invitations"_s,
                    {{u"customer_ids"_s, QJsonArray{customerId(1), customerId(2), customerId(1)}},
                     {u"invite_type"_s, u"normal"_s},
                     {u"attendance_date"_s, today() + u"T00:00:00+08:00"_s},
                     {u"attendance_period"_s, u"afternoon"_s}},
                    m_admin);
    QCOMPARE(invited.status, 201);
    const QJsonArray created = invited.data().toArray();
    QCOMPARE(created.size(), 2);
    // A second invitation of the same customer adds nothing; a day outside the event is refused.
    QCOMPARE(http()
                 .post(base + u"/invitations"_s,
                       {{u"customer_ids"_s, QJsonArray{customerId(1)}},
                        {u"attendance_date"_s, today()},
                        {u"attendance_period"_s, u"morning"_s}},
                       m_admin)
                 .data()
                 .toArray()
                 .size(),
             0);
    QCOMPARE(http()
                 .post(base + u"/invitations"_s,
                       {{u"customer_ids"_s, QJsonArray{customerId(3)}},
                        {u"attendance_date"_s, today(5)},
                        {u"attendance_period"_s, u"morning"_s}},
                       m_admin)
                 .status,
             422);
    const QString invitation = created.first()[u"invitation_id"_s].toString();
    // Checking in the first created invitation makes the service fill in checkin_at, which the
    // filtered page below must show.
    QCOMPARE(http()
                 .put(u"huixiao/invitations/"_s + invitation,
                      {{u"checkin_status"_s, u"checked_in"_s}}, m_admin)
                 .status,
             200);
    QUrlQuery checkedIn;
    checkedIn.addQueryItem(u"status"_s, u"checked_in"_s);
    const QJsonObject page = get(base + u"/invitations"_s, checkedIn);
    QCOMPARE(page[u"total"_s].toInt(), 1);
    QVERIFY(!page[u"data"_s][0][u"checkin_at"_s].toString().isEmpty());
    const QJsonObject stats = get(base + u"/stats"_s);
    // participation_count counts checked-in invitations only: two invited, one checked in.
    QCOMPARE(stats[u"invitation_count"_s].toInt(), 2);
    QCOMPARE(stats[u"participation_count"_s].toInt(), 1);
    // Moving the invitation to tomorrow stays inside the event. The response returns the date in
    // the same plain form as today(1).
    QCOMPARE(http()
                 .put(u"huixiao/invitations/"_s + invitation,
                      {{u"attendance_date"_s, today(1)},
                       {u"attendance_period"_s, u"morning"_s},
                       {u"remark"_s, u"改到明天"_s}},
                      m_admin)
                 .data()[u"attendance_date"_s]
                 .toString(),
             today(1));
    QCOMPARE(http().remove(u"huixiao/invitations/"_s + invitation, m_admin).status, 200);
    // Deleting the checked-in invitation lowers the invitation count from 2 to 1.
    QCOMPARE(get(base + u"/stats"_s)[u"invitation_count"_s].toInt(), 1);
}

void ActivityServiceTest::walkInCheckInWaitsForTheStart_data() {
    QTest::addColumn<int>("startOffset");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("checkin");
    // Offset 0 makes a running event, so the walk-in is created (201) and checked in at once.
    // Offset 3 makes the event upcoming, so the same request is refused with 422 and nothing is
    // created.
    QTest::newRow("ongoing: checked in at once") << 0 << 201 << u"checked_in"_s;
    QTest::newRow("upcoming: refused") << 3 << 422 << QString();
}

void ActivityServiceTest::walkInCheckInWaitsForTheStart() {
    QFETCH(int, startOffset);
    QFETCH(int, status);
    QFETCH(QString, checkin);
    // A one-day event, with the walk-in's attendance date set to its only day.
    const QString id = createEvent(startOffset, 1);
    const HttpResult walkIn = http().post(u"huixiao/events/"_s + id + u"/invitations/temporary"_s,
                                          {{u"customer_name"_s, u"现场客人"_s},
                                           {u"customer_phone"_s, u"13800001111"_s},
                                           {u"auto_checkin"_s, true},
                                           {u"attendance_date"_s, today(startOffset)},
                                           {u"attendance_period"_s, u"morning"_s}},
                                          m_admin);
    QCOMPARE(walkIn.status, status);
    if (status == 201) {
        QCOMPARE(walkIn.data()[u"checkin_status"_s].toString(), checkin);
        QCOMPARE(walkIn.data()[u"invite_type"_s].toString(), u"temporary"_s);
    }
}

void ActivityServiceTest::eventOrdersAreFoundByEvent() {
    const QJsonArray events = get(u"huixiao/events"_s).value(u"data"_s).toArray();
    int found = 0;
    for (const QJsonValue& event : events) {
        const QString id = QString::number(event[u"event_id"_s].toInteger());
        QUrlQuery query;
        // Orders are asked for by activity id and the activity-order flag, up to 200 per event.
        // Each one returned must carry that event's id as text, although events list their id as a
        // number.
        query.addQueryItem(u"activity_id"_s, id);
        query.addQueryItem(u"is_activity_order"_s, u"true"_s);
        query.addQueryItem(u"per_page"_s, u"200"_s);
        for (const QJsonValue& order : get(u"orders"_s, query)[u"data"_s].toArray()) {
            QCOMPARE(order[u"activity_id"_s].toString(), id);
            QVERIFY(!order[u"customer_id"_s].toString().isEmpty());
            ++found;
        }
    }
    // At least one seeded order must be found across all events; finding none fails the test.
    QVERIFY(found > 0);
}

void ActivityServiceTest::permissions() {
    const QString staff = http().login(u"staff"_s, kDemoPassword);
    QVERIFY(!staff.isEmpty());
    // Staff invite and check in, but neither create events nor delete invitations.
    QCOMPARE(http().get(u"huixiao/events"_s, staff).status, 200);
    QCOMPARE(http()
                 .post(u"huixiao/events"_s,
                       {{u"name"_s, u"x"_s}, {u"start_date"_s, today()}, {u"end_date"_s, today()}},
                       staff)
                 .status,
             403);
    // The invitation "none" does not exist, yet staff get 403 rather than 404, so permission is
    // checked before the invitation is looked up.
    QCOMPARE(http().remove(u"huixiao/invitations/none"_s, staff).status, 403);
}

QTEST_GUILESS_MAIN(ActivityServiceTest)
#include "tst_activity_service.moc"
