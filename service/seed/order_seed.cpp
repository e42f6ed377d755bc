/*
 * Registers one seeder that fills the orders, order bodies, payments and refunds tables with
 * randomized demo orders, kDemoOrdersPerScale for each unit of seed scale. loadReferences first
 * reads back the products, departures, stores and handler accounts written by earlier seeders.
 * OrderSeeder then builds each order in turn: tab and type, a departure run or a custom trip,
 * dates, status, tourists, store and handler, and finally payments and refunds that fit the
 * status. Rows are queued into four BulkInsert writers and flushed at the end, while seedOrders
 * has the connection defer foreign keys and use a larger page cache. Every choice draws from the
 * one shared generator, so adding, removing or reordering a draw changes every value drawn after
 * it.
 */
#include "service/seed/order_seed.h"

#include "service/auth/user_store.h"
#include "service/orders/business_day.h"
#include "service/orders/order_accounts.h"
#include "service/orders/order_ledger.h"
#include "service/orders/order_repository.h"
#include "service/orders/order_tables.h"
#include "service/orders/order_vocabulary.h"
#include "service/seed/bulk_insert.h"
#include "service/seed/seed_registry.h"
#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using orders::Fen;

// Window of past days used both for order dates (no earlier than today minus 240) and for
// custom-trip departures (from 220 days ago to 40 days ahead).
constexpr int kHistoryDays = 240;

template <typename T>
struct Weighted {
    T value;
    int weight;
};

// Picks by cumulative weight: with kMethods (40, 20, 15, 15, 10, total 100) a roll of 65 passes
// wechat (65 ≥ 40, leaves 25) and alipay (25 ≥ 20, leaves 5) and lands on bank_transfer (5 < 15).
// The list needs a positive total weight.
template <typename T>
const T& pickWeighted(QRandomGenerator& random, const QList<Weighted<T>>& choices) {
    int total = 0;
    for (const Weighted<T>& choice : choices) {
        total += choice.weight;
    }
    int roll = int(random.bounded(total));
    for (const Weighted<T>& choice : choices) {
        if (roll < choice.weight) {
            return choice.value;
        }
        roll -= choice.weight;
    }
    return choices.last().value;
}

template <typename T>
const T& pickOne(QRandomGenerator& random, const QList<T>& items) {
    return items[int(random.bounded(int(items.size())))];
}

// Inclusive on both ends: between(r, 9, 19) yields any of the 11 values from 9 to 19.
int between(QRandomGenerator& random, int low, int high) {
    return low + int(random.bounded(high - low + 1));
}

// Rolls 0..99 and compares with percent, so chance(r, 0) is never true and chance(r, 100) always
// is.
bool chance(QRandomGenerator& random, int percent) {
    return int(random.bounded(100)) < percent;
}

const QStringList kSurnames = {
    u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s,
    u"徐"_s, u"孙"_s, u"胡"_s, u"朱"_s, u"高"_s, u"林"_s, u"何"_s, u"郭"_s, u"马"_s, u"罗"_s,
    u"梁"_s, u"宋"_s, u"郑"_s, u"谢"_s, u"韩"_s, u"唐"_s, u"冯"_s, u"董"_s, u"程"_s, u"沈"_s};
const QStringList kGivenNames = {
    u"建华"_s, u"秀英"_s, u"志强"_s, u"美玲"_s, u"海燕"_s, u"国庆"_s, u"丽娟"_s, u"晓东"_s,
    u"雪梅"_s, u"文博"_s, u"子涵"_s, u"欣怡"_s, u"浩然"_s, u"雨桐"_s, u"俊杰"_s, u"慧敏"_s,
    u"明轩"_s, u"佳琪"_s, u"伟"_s,   u"静"_s,   u"磊"_s,   u"婷"_s,   u"军"_s,   u"芳"_s,
    u"桂兰"_s, u"德明"_s, u"玉珍"_s, u"春生"_s, u"思远"_s, u"一诺"_s, u"梓萱"_s, u"宇航"_s};
const QStringList kRemarks = {
    u"有老人同行，行程节奏放慢"_s, u"需要靠窗座位"_s,         u"一位游客素食"_s,
    u"客户要求同住一间"_s,         u"老客户介绍，注意回访"_s, u"发票抬头开公司名称"_s};
const QStringList kActivities = {u"春季会员答谢会"_s, u"暑期亲子游说明会"_s, u"金秋长者旅游节"_s};
const QStringList kRegions = {u"330102"_s, u"330106"_s, u"330108"_s, u"330109"_s,
                              u"330110"_s, u"330381"_s, u"320505"_s, u"310115"_s};

struct CustomTrip {
    QString name;
    QString destination;
    int days;
};
const QList<CustomTrip> kCustomTrips = {
    {u"定制·千岛湖企业团建2日"_s, u"浙江千岛湖"_s, 2},
    {u"定制·乌镇西塘亲子3日"_s, u"浙江乌镇"_s, 3},
    {u"定制·舟山普陀山祈福2日"_s, u"浙江舟山"_s, 2},
    {u"定制·安吉竹海康养3日"_s, u"浙江安吉"_s, 3},
};

const QList<Weighted<QString>> kConfirmedTypes = {
    {u"confirmed"_s, 70}, {u"team"_s, 10},      {u"personal"_s, 6}, {u"group_tour"_s, 4},
    {u"individual"_s, 3}, {u"self_drive"_s, 2}, {u"package"_s, 2},  {u"retail"_s, 3}};
const QList<Weighted<QString>> kReservedTypes = {
    {u"reserved"_s, 80}, {u"reservation"_s, 15}, {u"reserve"_s, 5}};
const QList<Weighted<QString>> kOfflineTypes = {
    {u"offline_adjustment"_s, 70}, {u"custom_tour"_s, 20}, {u"offline"_s, 10}};
const QList<Weighted<QString>> kMethods = {{u"wechat"_s, 40},
                                           {u"alipay"_s, 20},
                                           {u"bank_transfer"_s, 15},
                                           {u"cash"_s, 15},
                                           {u"credit_card"_s, 10}};

enum class Timing { Past, Running, Future };

// The reserved and offline-adjustment tabs have their own short lists split only into future and
// not-future, while the confirmed tab uses separate lists for future, running and past trips; the
// past list is the fall-through after the switch.
QString statusFor(QRandomGenerator& random, const QString& tab, Timing timing) {
    using Choices = QList<Weighted<QString>>;
    if (tab == orders::kTabReserved) {
        if (timing == Timing::Future) {
            return pickWeighted(random, Choices{{u"pending"_s, 50},
                                                {u"confirmed"_s, 30},
                                                {u"processing"_s, 10},
                                                {u"cancelled"_s, 10}});
        }
        return pickWeighted(random, Choices{{u"completed"_s, 50}, {u"cancelled"_s, 50}});
    }
    if (tab == orders::kTabOfflineAdjustment) {
        if (timing == Timing::Future) {
            return pickWeighted(
                random,
                Choices{{u"pending"_s, 30}, {u"deposit_paid"_s, 30}, {u"group_fee_paid"_s, 40}});
        }
        return pickWeighted(random, Choices{{u"completed"_s, 80}, {u"cancelled"_s, 20}});
    }
    switch (timing) {
        case Timing::Future:
            return pickWeighted(random, Choices{{u"pending"_s, 20},
                                                {u"confirmed"_s, 8},
                                                {u"processing"_s, 4},
                                                {u"deposit_paid"_s, 28},
                                                {u"group_fee_paid"_s, 24},
                                                {u"paid"_s, 6},
                                                {u"cancelled"_s, 5},
                                                {u"refunding"_s, 5}});
        case Timing::Running:
            return pickWeighted(
                random, Choices{{u"group_fee_paid"_s, 60}, {u"paid"_s, 30}, {u"shipped"_s, 10}});
        case Timing::Past:
            break;
    }
    return pickWeighted(random, Choices{{u"completed"_s, 72},
                                        {u"shipped"_s, 3},
                                        {u"cancelled"_s, 10},
                                        {u"revoked"_s, 3},
                                        {u"refunded"_s, 8},
                                        {u"paid"_s, 4}});
}

// A mainland identity number with a valid check digit (made up: the sequence is random).
QString identityNumber(QRandomGenerator& random, const QDate& birthday, bool female) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    // The sequence runs from 100 to 999 with an odd last digit for males and an even one for
    // females: 10..99 tens, then 0..8 in steps of two, plus 1 for a male, e.g. 37*10 + 3*2 + 1 =
    // 377.
    int sequence = between(random, 10, 99) * 10 + between(random, 0, 4) * 2 + (female ? 0 : 1);
    // Six-digit region, eight-digit birthday and three-digit sequence make the 17-digit body that
    // the check loop reads.
    const QString body = pickOne(random, kRegions) + birthday.toString(u"yyyyMMdd"_s) +
                         u"%1"_s.arg(sequence, 3, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        sum += body[i].digitValue() * weights[i];
    }
    // The weighted sum of the 17 digits modulo 11 indexes the check character table, giving a
    // digit or X as the 18th character.
    return body + QLatin1Char(checks[sum % 11]);
}

QString mobileNumber(QRandomGenerator& random) {
    static const QStringList prefixes = {u"135"_s, u"138"_s, u"139"_s, u"158"_s,
                                         u"177"_s, u"186"_s, u"189"_s, u"199"_s};
    // Three-digit prefix plus eight zero-padded digits, always 11 characters.
    return pickOne(random, prefixes) +
           u"%1"_s.arg(between(random, 0, 99999999), 8, 10, QLatin1Char('0'));
}

// An empty surname draws one; children and babies pass the customer's first character so they
// share the family name.
QString personName(QRandomGenerator& random, const QString& surname = {}) {
    return (surname.isEmpty() ? pickOne(random, kSurnames) : surname) +
           pickOne(random, kGivenNames);
}

// A bookable departure as read from the departures collection, with prices in fen; custom trips
// fill one in locally with empty ids.
struct Run {
    QString id;
    QString productId;
    QString productName;
    QString destination;
    QDate departure;
    QDate back;
    Fen adultFen = 0;
    Fen childFen = 0;
};

struct Store {
    QString id;
    QString name;
    bool active = true;
};

struct Handler {
    QString id;
    QString name;
};

// The agency's best sellers: they carry a large share of the orders, so a product has enough
// orders to show allocations, statistics and paging the way a busy line does.
const QStringList kBestSellerCodes = {u"YN06"_s, u"BJ05"_s, u"SY05"_s};

// Everything addOrder picks from; bestSellerRuns holds copies of the runs whose product is a best
// seller, so those runs appear in both lists.
struct SeedReferences {
    QList<Run> runs;
    QList<Run> bestSellerRuns;
    QList<Store> activeStores;
    QList<Store> closedStores;
    QList<Handler> handlers;
};

// Reads collections written by earlier seeders; if departures, active stores or handlers come back
// empty, OrderSeeder::run adds no orders at all.
SeedReferences loadReferences(const SeedContext& seed) {
    SeedReferences refs;
    QHash<QString, QString> destinations;
    QSet<QString> bestSellers;
    for (const QJsonObject& product : seed.records.all(tours::productsCollection())) {
        destinations.insert(product.value(u"id"_s).toString(),
                            product.value(u"destination"_s).toString());
        if (kBestSellerCodes.contains(product.value(u"product_code"_s).toString())) {
            bestSellers.insert(product.value(u"id"_s).toString());
        }
    }
    // Cancelled departures are skipped, so no order is placed on them.
    for (const QJsonObject& departure : seed.records.all(tours::departuresCollection())) {
        if (departure.value(u"status"_s).toString() == u"cancelled"_s) {
            continue;
        }
        const QString productId = departure.value(u"product_id"_s).toString();
        refs.runs.append(
            {departure.value(u"id"_s).toString(), productId,
             departure.value(u"product_name"_s).toString(), destinations.value(productId),
             QDate::fromString(departure.value(u"departure_date"_s).toString(), Qt::ISODate),
             QDate::fromString(departure.value(u"return_date"_s).toString(), Qt::ISODate),
             Fen(departure.value(u"adult_price"_s).toDouble() * 100),
             Fen(departure.value(u"child_price"_s).toDouble() * 100)});
        if (bestSellers.contains(productId)) {
            refs.bestSellerRuns.append(refs.runs.last());
        }
    }
    for (const QJsonObject& store : seed.records.all(collection_names::stores())) {
        // Only the literal status "disabled" counts as closed; any other status lands in
        // activeStores.
        const Store entry{store.value(u"id"_s).toString(), store.value(u"store_name"_s).toString(),
                          store.value(u"status"_s).toString() != u"disabled"_s};
        (entry.active ? refs.activeStores : refs.closedStores).append(entry);
    }
    // Handlers are the admin, manager and staff logins when they exist, identified by their
    // employee id; a missing account is skipped rather than failing.
    for (const QString& username : {u"admin"_s, u"manager"_s, u"staff"_s}) {
        if (const std::optional<UserAccount> user =
                seed.users.findById(SeedContext::stableId(u"user:"_s + username))) {
            refs.handlers.append({user->employeeId, user->realName});
        }
    }
    return refs;
}

// The first adult is always the customer, with relation self and the only phone number; addOrder
// relies on this when it copies the first tourist's phone and id card to the order. Children share
// the customer's surname and babies are priced at zero.
QJsonArray touristsFor(QRandomGenerator& random, const QString& orderKey,
                       const QString& customerName, const Run& run, const QDate& today, int adults,
                       int children, int babies) {
    static const QStringList companions = {u"spouse"_s, u"friend"_s, u"other"_s, u"colleague"_s};
    QJsonArray tourists;
    const QString family = customerName.left(1);
    const auto add = [&](const QString& type, const QString& name, const QString& relation,
                         const QDate& birthday, Fen price, const QString& phone) {
        const bool female = chance(random, 50);
        QJsonObject tourist{
            {u"tourist_id"_s,
             SeedContext::stableId(orderKey + u":tourist:"_s + QString::number(tourists.size()))},
            {u"name"_s, name},
            {u"gender"_s, female ? u"female"_s : u"male"_s},
            {u"relation"_s, relation},
            {u"tourist_type"_s, type},
            {u"tourist_price"_s, orders::yuanOf(price)},
            {u"id_card"_s, identityNumber(random, birthday, female)}};
        if (!phone.isEmpty()) {
            tourist.insert(u"phone"_s, phone);
        }
        tourists.append(tourist);
    };
    for (int i = 0; i < adults; ++i) {
        // Adults are 25 to 72 years plus up to 364 days old relative to today; children 3 to 12
        // years; babies 60 to 700 days.
        const QDate birthday =
            today.addYears(-between(random, 25, 72)).addDays(-between(random, 0, 364));
        add(u"adult"_s, i == 0 ? customerName : personName(random),
            i == 0 ? u"self"_s : pickOne(random, companions), birthday, run.adultFen,
            i == 0 ? mobileNumber(random) : QString());
    }
    for (int i = 0; i < children; ++i) {
        const QDate birthday =
            today.addYears(-between(random, 3, 12)).addDays(-between(random, 0, 364));
        add(u"child"_s, personName(random, family), chance(random, 50) ? u"son"_s : u"daughter"_s,
            birthday, run.childFen, {});
    }
    for (int i = 0; i < babies; ++i) {
        add(u"baby"_s, personName(random, family), u"other"_s,
            today.addDays(-between(random, 60, 700)), 0, {});
    }
    return tourists;
}

class OrderSeeder {
public:
    // Members initialise in declaration order, so m_refs is loaded once before anything else reads
    // it; each BulkInsert targets one table with the column list the orders module gives for it.
    explicit OrderSeeder(SeedContext& seed)
        : m_random(seed.random),
          m_today(orders::businessToday()),
          m_refs(loadReferences(seed)),
          m_orders(seed.database, u"orders"_s, orders::orderColumns()),
          m_bodies(seed.database, u"order_bodies"_s, orders::orderBodyColumns()),
          m_payments(seed.database, u"order_payments"_s, orders::paymentColumns()),
          m_refunds(seed.database, u"order_refunds"_s, orders::refundColumns()) {}

    void run(int count) {
        // With nothing to pick a run, store or handler from, pickOne would index an empty list, so
        // the seeder adds nothing.
        if (m_refs.runs.isEmpty() || m_refs.activeStores.isEmpty() || m_refs.handlers.isEmpty()) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            addOrder(i);
        }
        // The writers are flushed only after the last order is added, orders first.
        m_orders.flush();
        m_bodies.flush();
        m_payments.flush();
        m_refunds.flush();
    }

private:
    // The order date lies before the departure, within the seeded history and not after today.
    QDate orderDateFor(const QDate& departure) {
        // Example with today T: a departure at T+30 gives the range T-60..T; one at T-300 gives
        // latest T-303 before earliest T-240, so both collapse to min(T, T-300) and the order is
        // dated on its departure day.
        QDate latest = std::min(m_today, departure.addDays(-3));
        QDate earliest = std::max(m_today.addDays(-kHistoryDays), departure.addDays(-90));
        if (latest < earliest) {
            latest = earliest = std::min(m_today, departure);
        }
        return earliest.addDays(between(m_random, 0, int(earliest.daysTo(latest))));
    }

    Timing timingOf(const QDate& departure, const QDate& back) const {
        // A trip whose return day is before today is past; one that has departed but not yet
        // returned, including departing today, is running; anything else is future.
        if (back < m_today) {
            return Timing::Past;
        }
        return departure <= m_today ? Timing::Running : Timing::Future;
    }

    QString nextOrderNo(const QDate& day) {
        // Counts orders per order date within this run, starting at 1, and pads to five digits
        // after the day's prefix, so the 12th order of a day ends in 00012.
        const int number = ++m_perDay[day];
        return orders::orderNoPrefix(day) + u"%1"_s.arg(number, 5, 10, QLatin1Char('0'));
    }

    // Half of the tour orders go to the best sellers. One draw, as a plain pick takes, so the
    // rest of the demo data stays as it was.
    const Run& pickRun() {
        // With N runs the roll is taken over 2N when best sellers exist: rolls below N pick any
        // run, the rest pick a best seller by (roll - N) modulo their count, e.g. N = 10, three
        // best-seller runs, roll 14 picks bestSellerRuns[1].
        const int runs = int(m_refs.runs.size());
        const int extra = m_refs.bestSellerRuns.isEmpty() ? 0 : runs;
        const int roll = int(m_random.bounded(runs + extra));
        if (roll < runs) {
            return m_refs.runs[roll];
        }
        return m_refs.bestSellerRuns[(roll - runs) % int(m_refs.bestSellerRuns.size())];
    }

    void addOrder(int index) {
        const QString orderKey = u"order:"_s + QString::number(index + 1);
        const QString orderId = SeedContext::stableId(orderKey);
        // Rolls 0..77 give the confirmed tab, 78..89 reserved and 90..99 offline adjustment, i.e.
        // 78, 12 and 10 percent.
        const int kind = int(m_random.bounded(100));
        const QString tab = kind < 78   ? orders::kTabConfirmed
                            : kind < 90 ? orders::kTabReserved
                                        : orders::kTabOfflineAdjustment;
        const QString orderType =
            pickWeighted(m_random, tab == orders::kTabConfirmed  ? kConfirmedTypes
                                   : tab == orders::kTabReserved ? kReservedTypes
                                                                 : kOfflineTypes);
        const QString customer = personName(m_random);
        QJsonObject order{{u"order_id"_s, orderId},
                          {u"id"_s, orderId},
                          {u"order_type"_s, orderType},
                          {u"customer_name"_s, customer},
                          {u"contact_person"_s, customer},
                          {u"need_vehicle"_s, false},
                          {u"items"_s, QJsonArray()},
                          {u"selected_fee_packages"_s, QJsonArray()},
                          {u"version"_s, 1}};

        Run run;
        Fen total = 0;
        // Offline adjustments are custom trips with no product or departure id: departure between
        // 220 days ago and 40 days ahead, a total of 300 to 6000 yuan in whole hundreds, and cost
        // at 80 percent of it.
        if (tab == orders::kTabOfflineAdjustment) {
            const CustomTrip& trip = pickOne(m_random, kCustomTrips);
            run.productName = trip.name;
            run.destination = trip.destination;
            run.departure = m_today.addDays(between(m_random, -kHistoryDays + 20, 40));
            run.back = run.departure.addDays(trip.days - 1);
            total = Fen(between(m_random, 30, 600)) * 10000;
            run.adultFen = 0;
            order.insert(u"cost_amount"_s, orders::yuanOf(total * 8 / 10));
        } else {
            run = pickRun();
        }
        const QDate orderDate = orderDateFor(run.departure);
        const Timing timing = timingOf(run.departure, run.back);
        const QString status = statusFor(m_random, tab, timing);

        const int adults =
            pickWeighted(m_random, QList<Weighted<int>>{{1, 20}, {2, 50}, {3, 15}, {4, 15}});
        const int children = chance(m_random, 35) ? between(m_random, 1, 2) : 0;
        const int babies = chance(m_random, 5) ? 1 : 0;
        const QJsonArray tourists =
            touristsFor(m_random, orderKey, customer, run, m_today, adults, children, babies);
        if (tab != orders::kTabOfflineAdjustment) {
            // Babies are not charged. In 8 percent of orders a coupon takes 100 or 200 yuan off,
            // and cost is 70 percent of what remains; e.g. two adults at 1999 yuan and one child
            // at 999 give 4997, or 4797 with a 200 coupon.
            total = run.adultFen * adults + run.childFen * children;
            order.insert(u"product_id"_s, run.productId);
            order.insert(u"departure_id"_s, run.id);
            if (chance(m_random, 8)) {
                const Fen discount = chance(m_random, 50) ? 10000 : 20000;
                total -= discount;
                order.insert(u"coupon_code"_s, u"QX%1"_s.arg(between(m_random, 100000, 999999)));
                order.insert(u"coupon_discount"_s, orders::yuanOf(discount));
            }
            order.insert(u"cost_amount"_s, orders::yuanOf(total * 7 / 10));
        }
        // Orders older than 150 days may, with a 15 percent chance, belong to a closed store,
        // provided one exists; all others go to an active store.
        const Store& store = orderDate < m_today.addDays(-150) && !m_refs.closedStores.isEmpty() &&
                                     chance(m_random, 15)
                                 ? pickOne(m_random, m_refs.closedStores)
                                 : pickOne(m_random, m_refs.activeStores);
        const Handler& handler = pickOne(m_random, m_refs.handlers);
        const QString orderNo = nextOrderNo(orderDate);
        order.insert(u"order_no"_s, orderNo);
        order.insert(u"status"_s, status);
        order.insert(u"product_name"_s, run.productName);
        order.insert(u"destination"_s, run.destination);
        order.insert(u"departure_date"_s, orders::dayText(run.departure));
        order.insert(u"return_date"_s, orders::dayText(run.back));
        order.insert(u"order_date"_s, orders::dayText(orderDate));
        order.insert(u"store_id"_s, store.id);
        order.insert(u"store_name_snapshot"_s, store.name);
        order.insert(u"handler_id"_s, handler.id);
        order.insert(u"handler_name"_s, handler.name);
        order.insert(u"creator_name"_s, handler.name);
        // tourists is never empty because adults is at least 1, and its first entry is the
        // customer, the one tourist with a phone.
        order.insert(u"contact_phone"_s, tourists.first().toObject().value(u"phone"_s));
        order.insert(u"customer_id_card"_s, tourists.first().toObject().value(u"id_card"_s));
        order.insert(u"total_amount"_s, orders::yuanOf(total));
        order.insert(u"tourists"_s, tourists);
        order.insert(u"adult_count"_s, adults);
        order.insert(u"child_count"_s, children);
        order.insert(u"baby_count"_s, babies);
        // Created between 09:00 and 19:59 on the order date with a +08:00 offset; updated_at
        // starts equal to it.
        order.insert(u"created_at"_s,
                     orders::dayText(orderDate) +
                         u"T%1:%2:00+08:00"_s.arg(between(m_random, 9, 19), 2, 10, QLatin1Char('0'))
                             .arg(between(m_random, 0, 59), 2, 10, QLatin1Char('0')));
        order.insert(u"updated_at"_s, order.value(u"created_at"_s));
        if (chance(m_random, 10)) {
            order.insert(u"activity_name"_s, pickOne(m_random, kActivities));
        }
        if (chance(m_random, 20)) {
            order.insert(u"remark"_s, pickOne(m_random, kRemarks));
        }

        // Money comes last because it needs the finished order_id, order_no, status and total; the
        // returned totals go through withLedgerAmounts before the order row and its body are
        // queued.
        orders::LedgerTotals totals = addMoney(order, status, total, orderDate, handler.name);
        order = orders::withLedgerAmounts(order, totals);
        m_orders.add(orders::orderColumnValues(order));
        m_bodies.add(orders::orderBodyValues(order));
    }

    // Payments and refunds that fit the status; returns what they add up to.
    orders::LedgerTotals addMoney(QJsonObject& order, const QString& status, Fen total,
                                  const QDate& orderDate, const QString& handler) {
        // Statuses that get at most an optional unconfirmed deposit.
        static const QStringList waiting = {u"pending"_s, u"confirmed"_s, u"processing"_s};
        orders::LedgerTotals totals;
        const QString method = pickWeighted(m_random, kMethods);
        order.insert(u"payment_method"_s, method);
        // Deposit is 30 percent of the total rounded down to whole hundreds of yuan, at least 100
        // yuan and at most the total: 3580 yuan gives 1074, rounded to 1000; a 50 yuan order gives
        // a deposit of 50, equal to the total.
        const Fen deposit = std::min(total, std::max<Fen>(10000, total * 3 / 10 / 10000 * 10000));
        int line = 0;
        // Each payment gets a stable id from the order id and a running line number starting at 1,
        // is dated no later than today, and adds to the confirmed or pending-review total.
        const auto pay = [&](Fen amount, const QDate& day, bool confirmed) {
            orders::NewPayment payment;
            payment.paymentId = SeedContext::stableId(order.value(u"order_id"_s).toString() +
                                                      u":payment:"_s + QString::number(++line));
            payment.orderId = order.value(u"order_id"_s).toString();
            payment.orderNo = order.value(u"order_no"_s).toString();
            payment.amount = amount;
            payment.method = method;
            payment.paymentDate = orders::dayText(std::min(day, m_today));
            payment.reviewStatus = confirmed ? orders::kReviewConfirmed : orders::kReviewPending;
            // Receipt numbers reuse the order number without its first two characters, followed by
            // the line number.
            payment.receiptNo = u"SK"_s + payment.orderNo.mid(2) + QString::number(line);
            payment.createdAt = payment.paymentDate + u"T12:00:00+08:00"_s;
            payment.createdByName = handler;
            m_payments.add(orders::paymentColumnValues(orders::paymentRecord(payment)));
            (confirmed ? totals.confirmed : totals.pendingReview) += amount;
            totals.hasLiveRecords = true;
        };
        const bool paysInFull = !waiting.contains(status) && status != u"deposit_paid"_s &&
                                !orders::cancelledStatusGroup().contains(status);
        // Zero or negative totals, possible after a coupon on a cheap departure, get no payments
        // and no refund record.
        if (total <= 0) {
            return totals;
        }
        // Waiting orders get an unconfirmed deposit 10 percent of the time; deposit_paid orders
        // always get one, unconfirmed 15 percent of the time; full payments are split into deposit
        // plus a balance 3 to 20 days later half the time when the deposit is below the total.
        if (waiting.contains(status)) {
            if (chance(m_random, 10)) {
                pay(deposit, orderDate, false);
            }
        } else if (status == u"deposit_paid"_s) {
            pay(deposit, orderDate, !chance(m_random, 15));
        } else if (paysInFull) {
            if (deposit < total && chance(m_random, 50)) {
                pay(deposit, orderDate, true);
                pay(total - deposit, orderDate.addDays(between(m_random, 3, 20)), true);
            } else {
                pay(total, orderDate, true);
            }
        }
        // Refunding and refunded orders get one whole-order refund of the full total, dated 5 to
        // 30 days after the order but not after today; only refunded marks it completed and counts
        // it as refunded rather than in progress.
        if (status == u"refunding"_s || status == u"refunded"_s) {
            const bool done = status == u"refunded"_s;
            const QString id =
                SeedContext::stableId(order.value(u"order_id"_s).toString() + u":refund"_s);
            const QString day =
                orders::dayText(std::min(orderDate.addDays(between(m_random, 5, 30)), m_today));
            const QJsonObject refund{
                {u"refund_id"_s, id},
                {u"id"_s, id},
                {u"order_id"_s, order.value(u"order_id"_s)},
                {u"order_no"_s, order.value(u"order_no"_s)},
                {u"amount"_s, orders::yuanOf(total)},
                {u"refund_scope"_s, u"order"_s},
                {u"order_disposition"_s, u"full_cancel"_s},
                {u"reason"_s, u"客户行程变更，整单退款"_s},
                {u"refund_method"_s, u"original_route"_s},
                {u"refund_date"_s, day},
                {u"status"_s, done ? orders::kRefundCompleted : orders::kRefundPending},
                {u"created_at"_s, day + u"T15:00:00+08:00"_s},
                {u"created_by_name"_s, handler}};
            m_refunds.add(orders::refundColumnValues(refund));
            (done ? totals.refunded : totals.refundProcessing) += total;
        }
        return totals;
    }

    QRandomGenerator& m_random;
    QDate m_today;
    SeedReferences m_refs;
    // Per-day counters for nextOrderNo; they start empty for each seeder run.
    QHash<QDate, int> m_perDay;
    BulkInsert m_orders;
    BulkInsert m_bodies;
    BulkInsert m_payments;
    BulkInsert m_refunds;
};

void seedOrders(SeedContext& seed) {
    orders::ensureOrderTables(seed.database);
    // Payments and refunds go out in batches of their own, ahead of some of their orders: the
    // references are checked when the seeder's transaction commits.
    seed.database.run(u"PRAGMA defer_foreign_keys = ON"_s);
    // The bulk write keeps its pages in memory until it commits: spilling them mid-way makes
    // SQLite write and re-read the same index pages over and over.
    QSqlQuery cache = seed.database.run(u"PRAGMA cache_size"_s);
    // Saves the current cache size, falling back to -2000 if the query gives no row, so it can be
    // restored after the bulk write.
    const int cacheSize = cache.next() ? cache.value(0).toInt() : -2000;
    // A negative cache_size is in KiB, so this asks for about 1 GiB.
    seed.database.run(u"PRAGMA cache_size = -1048576"_s);
    seed.database.run(u"PRAGMA cache_spill = OFF"_s);
    // kDemoOrdersPerScale orders for each unit of seed.scale.
    OrderSeeder(seed).run(kDemoOrdersPerScale * seed.scale);
    seed.database.run(u"PRAGMA cache_spill = ON"_s);
    seed.database.run(u"PRAGMA cache_size = "_s + QString::number(cacheSize));
}

}  // namespace

// Registered under 60, above the numbers of the demo seeders (20 to 40) whose stores and users
// loadReferences reads back.
void addOrderSeeders(SeedRegistry& seeds) {
    seeds.add(u"orders"_s, 60, seedOrders);
}

}  // namespace xianyue::service
