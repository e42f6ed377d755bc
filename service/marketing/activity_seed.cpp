/*
 * Fills the marketing tables with demo events for the service's current day, built from the stored
 * demo routes, the non-pool customers and three fixed staff members. Each entry of kEvents becomes
 * one event row, its route rows and a batch of invitations. Check-in state follows the event's
 * status on that day, and some checked-in, non-walk-in guests also get an existing order tagged
 * with the event. Beyond scale 1, one more three-day event is added with kLargeEventInvitations
 * invitations, all of them checked in. Nothing is seeded when there are no routes or no such
 * customers.
 */
#include "service/marketing/activity_seed.h"

#include "service/marketing/activity_tables.h"
#include "service/seed/bulk_insert.h"
#include "service/seed/seed_registry.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QDate>
#include <QJsonObject>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

namespace mk = marketing;

// One demo event; the invitation rows and check-ins are derived from these numbers in seedEvents.
struct EventSeed {
    const char16_t* name;
    const char16_t* description;
    const char16_t* location;
    int startOffset;  // days from the service's day
    // Length of the event in days, counting the start day, so 3 ends two days after the start and
    // 1 ends on it.
    int days;
    // Stored as the event's expected_attendees; the invitation count is separate.
    int expected;
    // Number of invitation rows generated; 0 leaves the event with routes but no guests.
    int invitations;
    // Taken modulo the number of routes, so a position past the end wraps around instead of
    // failing.
    QList<int> routes;  // positions in the demo route list
};

const QList<EventSeed> kEvents = {
    {u"金秋长者旅游节",
     u"面向长者客户的秋季线路推介与现场签约。",
     u"杭州国际会议中心 A 厅",
     -1,
     3,
     120,
     60,
     {0, 1}},
    {u"暑期亲子游说明会",
     u"亲子线路讲解、行前答疑与现场优惠。",
     u"西湖文化广场 3 楼",
     0,
     3,
     80,
     40,
     {2}},
    {u"春季会员答谢会", u"老客户答谢与新线路发布。", u"钱江新城万豪酒店", -40, 2, 150, 70, {0, 3}},
    {u"海岛度假线路品鉴会", u"海岛线路品鉴与签约礼遇。", u"滨江星光大道会所", -25, 3, 60, 36, {1}},
    {u"银发康养游推介会", u"康养线路与随团医护介绍。", u"拱墅区社区活动中心", -70, 1, 50, 24, {4}},
    {u"新年出境游预售会", u"出境线路早鸟预售。", u"萧山开元名都酒店", -110, 2, 100, 45, {2, 5}},
    {u"五一自驾游分享会",
     u"自驾线路分享与车辆保障说明。",
     u"余杭未来科技城会场",
     6,
     2,
     40,
     12,
     {3}},
    {u"冬季温泉线路体验会", u"温泉线路体验与冬季优惠。", u"临安青山湖会所", 14, 3, 90, 0, {5}},
};

struct Person {
    QString id;
    QString name;
    QString phone;
};

// Customers that are not in the pool, oldest first with the id as tie-break, so repeated runs on
// the same data pick the same people.
QList<Person> demoCustomers(const Database& database, int limit) {
    QList<Person> people;
    QSqlQuery query = database.run(
        u"SELECT customer_id, customer_name, phone FROM customers WHERE is_in_pool = 0"
        " ORDER BY created_at, customer_id LIMIT ?"_s,
        {limit});
    while (query.next())
        people.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return people;
}

struct Staff {
    QString id;
    QString name;
};

// Built once on first use; the first entry also organises every event, and invitations cycle
// through all three.
const QList<Staff>& staff() {
    static const QList<Staff> people = {
        {SeedContext::stableId(u"user:admin"_s), u"林望舒"_s},
        {SeedContext::stableId(u"user:manager"_s), u"周映川"_s},
        {SeedContext::stableId(u"user:staff"_s), u"许知夏"_s},
    };
    return people;
}

// Turns a minute count into a time of day between 09:00 and 17:59, wrapping every nine hours: 250
// minutes gives 4 hours, so "T13:10:00+08:00", and 600 gives 10 % 9 = 1, so "T10:00:00".
QString stamp(const QDate& day, int minutes) {
    return day.toString(Qt::ISODate) +
           u"T%1:%2:00+08:00"_s.arg(9 + minutes / 60 % 9, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Links one demo order of the customer's to the event: the event's signed customers and its
// order amount come from such orders.
void linkOrder(const Database& database, qint64 eventId, const QString& eventName,
               const Person& customer, int nth) {
    // The nth order by order_no that is neither cancelled nor revoked; the caller raises nth for
    // each link, so different guests tag different orders.
    QSqlQuery order = database.run(
        u"SELECT order_id FROM orders WHERE status NOT IN ('cancelled', 'revoked')"
        " ORDER BY order_no LIMIT 1 OFFSET ?"_s,
        {nth});
    // With fewer orders than links, the extra links do nothing.
    if (!order.next())
        return;
    const QString orderId = order.value(0).toString();
    // The event and customer are written both into the JSON body and into the orders table's own
    // columns, so both copies name the event.
    database.run(
        u"UPDATE order_bodies SET body = json_set(body, '$.activity_id', ?, '$.activity_name', ?,"
        " '$.customer_id', ?, '$.customer_name', ?) WHERE order_id = ?"_s,
        {QString::number(eventId), eventName, customer.id, customer.name, orderId});
    database.run(u"UPDATE orders SET activity_name = ?, customer_name = ? WHERE order_id = ?"_s,
                 {eventName, customer.name, orderId});
}

void seedEvents(SeedContext& seed) {
    mk::ensureActivityTables(seed.database);
    // All event dates are offsets from this day, so the mix of upcoming, ongoing and ended events
    // holds whenever the seed runs.
    const QDate today = QDate::fromString(mk::serviceToday(), Qt::ISODate);
    const QList<QJsonObject> products = seed.records.all(tours::productsCollection());
    const QList<Person> customers = demoCustomers(seed.database, 400);
    if (products.isEmpty() || customers.isEmpty())
        return;
    const QStringList columns = mk::invitationColumns();
    // Shared by every event, so each event takes the next customers and the list wraps once it is
    // used up.
    int customerCursor = 0;
    // Counts the link attempts across all events and is passed on as the order offset.
    int linkedOrders = 0;
    for (qsizetype e = 0; e < kEvents.size(); ++e) {
        const EventSeed& event = kEvents.at(e);
        const QDate start = today.addDays(event.startOffset);
        const QDate end = start.addDays(event.days - 1);
        // Created twenty days before the start, with each event e a further 7 minutes into the
        // day.
        const QString created = stamp(start.addDays(-20), int(e) * 7);
        QSqlQuery insert = seed.database.run(
            u"INSERT INTO huixiao_events (name, description, start_date, end_date, location,"
            " expected_attendees, organizer_user_id, organizer_name, created_at, updated_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {QString::fromUtf16(event.name), QString::fromUtf16(event.description),
             start.toString(Qt::ISODate), end.toString(Qt::ISODate),
             QString::fromUtf16(event.location), event.expected, staff().first().id,
             staff().first().name, created, created});
        const qint64 eventId = insert.lastInsertId().toLongLong();
        for (qsizetype r = 0; r < event.routes.size(); ++r) {
            const QJsonObject& product = products.at(event.routes.at(r) % products.size());
            // Event price: 200 below the adult price when that is above 200, otherwise the same
            // price, so 1280 becomes 1080 and 150 stays 150.
            const double price = product.value(u"adult_price"_s).toDouble();
            seed.database.run(
                u"INSERT INTO huixiao_event_products (event_id, product_id, price, sort)"
                " VALUES (?, ?, ?, ?)"_s,
                {eventId, product.value(u"product_id"_s).toString(),
                 price > 200 ? price - 200 : price, r});
        }
        const bool started = today >= start;
        const QString status = mk::eventStatus(
            start.toString(Qt::ISODate), end.toString(Qt::ISODate), today.toString(Qt::ISODate));
        BulkInsert rows(seed.database, u"huixiao_invitations"_s, columns, 8);
        for (int i = 0; i < event.invitations; ++i) {
            // Every twelfth invitation (i = 11, 23, ...) is a walk-in with no customer id and an
            // invented name and phone.
            const bool walkIn = i % 12 == 11;
            const Person& customer = customers.at(customerCursor++ % customers.size());
            const Staff& inviter = staff().at(i % staff().size());
            // Guests are spread over the first three days, or fewer for a shorter event; a one-day
            // event puts everyone on its start day.
            const QDate day = start.addDays(i % std::min(3, event.days));
            // An ongoing event counts only the days up to today as passed, so its later days stay
            // pending.
            const bool dayPassed = status == u"ended" || (status == u"ongoing" && day <= today);
            // Every third guest (i % 3 == 2) is left pending as a no-show, even on passed days.
            const bool checkedIn = started && dayPassed && i % 3 != 2;
            const QString period = i % 2 == 0 ? u"morning"_s : u"afternoon"_s;
            // The values must follow the order of invitationColumns(). Invitations are dated 10 to
            // 2 days before the start. Morning check-ins fall between 09:00 and 10:29, and
            // afternoon ones (240 + i % 90) between 13:00 and 14:29.
            rows.add({SeedContext::stableId(u"invitation:%1:%2"_s.arg(e).arg(i)), eventId,
                      walkIn ? QString(u""_s) : customer.id,
                      walkIn ? u"现场来宾%1"_s.arg(i) : customer.name,
                      walkIn ? u"1380000%1"_s.arg(i, 4, 10, QLatin1Char('0')) : customer.phone,
                      inviter.id, inviter.name, QString(u""_s),
                      stamp(start.addDays(-10 + i % 9), i * 3), day.toString(Qt::ISODate), period,
                      checkedIn ? u"checked_in"_s : u"pending"_s,
                      checkedIn ? stamp(day, period == u"morning" ? i % 90 : 240 + i % 90)
                                : QString(u""_s),
                      walkIn ? u"temporary"_s : u"normal"_s,
                      walkIn ? u"现场临时到访"_s : QString(u""_s)});
            // Every fifth checked-in guest of an event signed an order there.
            if (checkedIn && !walkIn && i % 5 == 0)
                linkOrder(seed.database, eventId, QString::fromUtf16(event.name), customer,
                          linkedOrders++);
        }
        // Called once per event, after all of that event's invitations have been added.
        rows.flush();
    }
    // The large event exists only at scales above 1.
    if (seed.scale <= 1)
        return;
    // One large event for performance work: every invitation checked in over three days.
    const QDate start = today.addDays(-2);
    const QString created = stamp(start.addDays(-30), 0);
    QSqlQuery insert = seed.database.run(
        u"INSERT INTO huixiao_events (name, description, start_date, end_date, location,"
        " expected_attendees, organizer_user_id, organizer_name, created_at, updated_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {u"年度客户大会"_s, u"全年最大规模的客户答谢与签约活动。"_s, start.toString(Qt::ISODate),
         start.addDays(2).toString(Qt::ISODate), u"杭州国际博览中心"_s, kLargeEventInvitations,
         staff().first().id, staff().first().name, created, created});
    const qint64 eventId = insert.lastInsertId().toLongLong();
    // Customers beyond the number found are made up as temporary guests with "139" and eight
    // digits of i as their phone.
    const QList<Person> many = demoCustomers(seed.database, kLargeEventInvitations);
    BulkInsert rows(seed.database, u"huixiao_invitations"_s, columns, 8);
    for (int i = 0; i < kLargeEventInvitations; ++i) {
        const Person& customer = many.at(i % many.size());
        // The first many.size() invitations go to real customers and the rest are walk-ins, so the
        // customer at i % many.size() is used only while own holds.
        const bool own = i < many.size();
        const QDate day = start.addDays(i % 3);
        const QString period = i % 2 == 0 ? u"morning"_s : u"afternoon"_s;
        // Invitation times all fall on the day a week before the start (minutes i % 500, 09:00 to
        // 17:19). Check-ins are 09:00 to 10:59 in the morning and 13:00 to 14:59 in the afternoon.
        rows.add({SeedContext::stableId(u"invitation:large:%1"_s.arg(i)), eventId,
                  own ? customer.id : QString(u""_s), own ? customer.name : u"来宾%1"_s.arg(i),
                  own ? customer.phone : u"139%1"_s.arg(i, 8, 10, QLatin1Char('0')),
                  staff().at(i % 3).id, staff().at(i % 3).name, QString(u""_s),
                  stamp(start.addDays(-7), i % 500), day.toString(Qt::ISODate), period,
                  u"checked_in"_s, stamp(day, period == u"morning" ? i % 120 : 240 + i % 120),
                  own ? u"normal"_s : u"temporary"_s, QString(u""_s)});
    }
    rows.flush();
}

}  // namespace

void addActivitySeeders(SeedRegistry& seeds) {
    // After the customers and the orders, whose rows the events refer to.
    seeds.add(u"marketing-events"_s, 81, seedEvents);
}

}  // namespace xianyue::service
