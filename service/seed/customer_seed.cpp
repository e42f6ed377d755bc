/*
 * Seeds demo customers. Tag, category and custom-field reference records are written first. A
 * scaled number of randomly generated customers then goes straight into the customer tables
 * through four BulkInsert buffers. The seeder draws every value from the seed's shared random
 * generator in a fixed order, so adding or moving a draw changes every later customer. Both
 * seeders build tag and category ids from the same stable-id keys, which ties a customer's ids to
 * the reference records. Only the first customers get follow-up and relative rows, and every
 * buffer is flushed before the seed returns.
 */
#include "service/seed/customer_seed.h"

#include "service/auth/user_store.h"
#include "service/customers/customer_service.h"
#include "service/customers/customer_tables.h"
#include "service/seed/bulk_insert.h"
#include "service/seed/seed_registry.h"
#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <array>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

namespace cs = customers;

// Customers with follow-up history and relatives; the rest only carry their latest follow-up.
constexpr int kDetailedCustomers = 600;

// The key feeds the stable id, so changing a key changes the id that customers and the tag record
// share.
struct Tag {
    QString key;
    QString name;
    QString color;
};

const QList<Tag>& demoTags() {
    static const QList<Tag> tags = {
        {u"high-intent"_s, u"高意向"_s, u"#e5484d"_s}, {u"family"_s, u"亲子游"_s, u"#2f80ed"_s},
        {u"senior"_s, u"老年团"_s, u"#8e6c3a"_s},      {u"honeymoon"_s, u"蜜月"_s, u"#d6409f"_s},
        {u"business"_s, u"商务"_s, u"#0f766e"_s},      {u"repeat"_s, u"VIP复购"_s, u"#b7791f"_s},
        {u"photo"_s, u"摄影"_s, u"#6e56cf"_s},         {u"island"_s, u"海岛控"_s, u"#0ea5e9"_s},
    };
    return tags;
}

struct Category {
    QString key;
    QString name;
    bool premium;
};

// premium is copied both into the category reference record and into each customer's is_premium.
const QList<Category>& demoCategories() {
    static const QList<Category> categories = {
        {u"regular"_s, u"普通客户"_s, false}, {u"silver"_s, u"银卡会员"_s, false},
        {u"gold"_s, u"金卡会员"_s, false},    {u"premium"_s, u"优品客户"_s, true},
        {u"diamond"_s, u"钻石会员"_s, true},
    };
    return categories;
}

const QStringList& destinations() {
    static const QStringList list = {
        u"三亚"_s, u"丽江"_s, u"西安"_s, u"成都"_s,   u"桂林"_s, u"厦门"_s, u"张家界"_s, u"新疆"_s,
        u"西藏"_s, u"日本"_s, u"泰国"_s, u"新加坡"_s, u"青岛"_s, u"黄山"_s, u"北京"_s,   u"云南"_s};
    return list;
}

const QStringList& surnames() {
    static const QStringList list = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s,
                                     u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s, u"徐"_s, u"孙"_s,
                                     u"胡"_s, u"朱"_s, u"高"_s, u"林"_s, u"何"_s, u"郭"_s,
                                     u"马"_s, u"罗"_s, u"梁"_s, u"宋"_s, u"郑"_s, u"谢"_s};
    return list;
}

const QStringList& givenParts() {
    static const QStringList list = {
        u"子涵"_s, u"浩然"_s, u"雨桐"_s, u"思远"_s, u"梓萱"_s, u"宇航"_s, u"欣怡"_s, u"俊杰"_s,
        u"佳琪"_s, u"文博"_s, u"诗雨"_s, u"明轩"_s, u"若曦"_s, u"嘉懿"_s, u"一鸣"_s, u"婉清"_s,
        u"振华"_s, u"秀英"_s, u"建国"_s, u"丽娟"_s, u"晓东"_s, u"海燕"_s, u"志强"_s, u"静怡"_s};
    return list;
}

// Picks uniformly by index; callers must not pass an empty list.
template <class T>
const T& pick(QRandomGenerator& random, const QList<T>& items) {
    return items.at(random.bounded(int(items.size())));
}

// Inclusive on both ends, so between(18, 76) returns 18 through 76.
int between(QRandomGenerator& random, int low, int high) {
    return low + random.bounded(high - low + 1);
}

// Draws 0 to 99, so chance(14) succeeds on 14 of the 100 values and chance(0) never succeeds.
bool chance(QRandomGenerator& random, int percent) {
    return random.bounded(100) < percent;
}

// The surname argument lets relatives share the customer's family name.
QString personName(QRandomGenerator& random, const QString& surname = {}) {
    return (surname.isEmpty() ? pick(random, surnames()) : surname) + pick(random, givenParts());
}

// A valid 18-digit number: a Hangzhou area code, the birth date, a sequence with the gender
// digit, and the check character.
QString identityNumber(QRandomGenerator& random, const QDate& birthday, bool female) {
    static constexpr std::array<int, 17> weights = {7, 9, 10, 5,  8, 4, 2, 1, 6,
                                                    3, 7, 9,  10, 5, 8, 4, 2};
    static const QString checks = u"10X98765432"_s;
    // Builds a three-digit sequence whose last digit is odd for men and even for women. For
    // example, 42 * 10 + 3 * 2 + 1 = 427 for a man.
    int sequence = between(random, 0, 99) * 10 + between(random, 0, 4) * 2 + (female ? 0 : 1);
    const QString first17 = u"330102"_s + birthday.toString(u"yyyyMMdd"_s) +
                            QString::number(sequence).rightJustified(3, u'0');
    int sum = 0;
    // Sums the first 17 digits with their weights. The remainder of the sum divided by 11 indexes
    // the check string, so a remainder of 2 gives 'X'.
    for (int i = 0; i < 17; ++i)
        sum += (first17.at(i).unicode() - u'0') * weights[size_t(i)];
    return first17 + checks.at(sum % 11);
}

// Example: index 3 gives the prefix "186" and 57100000 + 21, so "18657100021". Because 7 shares no
// factor with 42899999, the eight digits repeat only after that many indices.
QString phoneNumber(int index) {
    static const QStringList prefixes = {u"139"_s, u"137"_s, u"158"_s, u"186"_s,
                                         u"135"_s, u"188"_s, u"152"_s, u"177"_s};
    // Distinct for every customer of any scale.
    return prefixes.at(index % prefixes.size()) +
           QString::number(57100000 + index * 7 % 42899999).rightJustified(8, u'0');
}

// Times keep the fixed offset of m_now, so the text is local UTC+8 time.
QString timeText(const QDateTime& moment) {
    return moment.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

struct Owner {
    QString id;
    QString name;
};

struct Store {
    QString id;
    QString name;
};

class CustomerSeeder {
public:
    // The clock is fixed to UTC+8 once, so all dates in one run share the same now.
    explicit CustomerSeeder(SeedContext& seed)
        : m_random(seed.random),
          m_now(QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600))),
          m_customers(seed.database, u"customers"_s, cs::customerColumns()),
          m_bodies(seed.database, u"customer_bodies"_s, cs::customerBodyColumns()),
          m_followUps(seed.database, u"customer_follow_ups"_s, cs::followUpColumns()),
          m_relatives(seed.database, u"customer_relatives"_s, cs::relativeColumns()) {
        // The owners are the three seeded users, looked up by stable id; users not found are
        // skipped.
        for (const QString& username : {u"admin"_s, u"manager"_s, u"staff"_s}) {
            if (const std::optional<UserAccount> user =
                    seed.users.findById(SeedContext::stableId(u"user:"_s + username)))
                m_owners.append({user->userId, user->realName});
        }
        // Disabled stores are left out, so no customer is assigned to one.
        for (const QJsonObject& store : seed.records.all(collection_names::stores())) {
            if (store.value(u"status"_s).toString() != u"disabled"_s)
                m_stores.append(
                    {store.value(u"id"_s).toString(), store.value(u"store_name"_s).toString()});
        }
    }

    void run(int count) {
        // Without an owner or a store nothing is seeded, which also keeps pick() away from empty
        // lists.
        if (m_owners.isEmpty() || m_stores.isEmpty())
            return;
        for (int i = 0; i < count; ++i)
            addCustomer(i);
        // Flushing writes each table's leftover rows, which are fewer than a full batch.
        m_customers.flush();
        m_bodies.flush();
        m_followUps.flush();
        m_relatives.flush();
    }

private:
    void addCustomer(int index) {
        // Ids are 1-based: index 0 becomes "customer:1".
        const QString id = SeedContext::stableId(u"customer:"_s + QString::number(index + 1));
        const bool female = chance(m_random, 52);
        const QDate birthday =
            m_now.date().addYears(-between(m_random, 18, 76)).addDays(-between(m_random, 0, 364));
        // 60% of customers are regular; the rest are spread evenly over the other four categories.
        const Category& category =
            demoCategories().at(chance(m_random, 60) ? 0 : between(m_random, 1, 4));
        const bool inPool = chance(m_random, 5);
        // The owner is drawn even for pool customers. Their owner fields are then left empty, but
        // their follow-ups still name this owner.
        const Owner& owner = pick(m_random, m_owners);
        const Store& store = pick(m_random, m_stores);
        const int orders = chance(m_random, 35) ? 0 : between(m_random, 1, 8);
        // For example, 3 orders with a drawn value of 50 give 3 * 50 * 100 = 15000.
        const double spent = orders == 0 ? 0 : orders * between(m_random, 18, 160) * 100.0;
        const QDateTime created = m_now.addDays(-between(m_random, 30, 720));
        const bool followed = chance(m_random, 85);
        // Goes back up to 120 whole days plus up to one day of seconds. Unfollowed customers carry
        // an invalid time and empty follow-up fields.
        const QDateTime lastFollowUp =
            followed ? m_now.addSecs(-qint64(between(m_random, 0, 120)) * 86400 -
                                     between(m_random, 0, 86399))
                     : QDateTime();
        QJsonArray tagIds;
        QJsonArray tagNames;
        // Each tag is attached independently with a 14% chance, so a customer may have no tags or
        // several.
        for (const Tag& tag : demoTags()) {
            if (chance(m_random, 14)) {
                tagIds.append(SeedContext::stableId(u"customer-tag:"_s + tag.key));
                tagNames.append(tag.name);
            }
        }
        QJsonArray visited;
        // Draws zero to three visited destinations, repeats allowed. The last one becomes
        // latest_destination.
        for (int v = between(m_random, 0, 3); v > 0; --v)
            visited.append(pick(m_random, destinations()));
        const QString wanted = pick(m_random, destinations());
        QJsonObject custom{
            {u"tag_ids"_s, tagIds},
            {u"tag_names"_s, tagNames},
            {u"wanted_destination"_s, wanted},
            {u"visited_destinations"_s, visited},
            {u"next_action"_s, followed ? u"确认"_s + wanted + u"出行时间与人数"_s : QString()}};
        if (!visited.isEmpty()) {
            custom.insert(u"latest_destination"_s, visited.last());
            custom.insert(u"last_travel_date"_s,
                          m_now.date().addDays(-between(m_random, 20, 400)).toString(Qt::ISODate));
        }
        const QString name = personName(m_random);
        QJsonObject customer{
            {u"customer_id"_s, id},
            {u"enterprise_id"_s, SeedContext::stableId(u"enterprise"_s)},
            {u"customer_name"_s, name},
            {u"phone"_s, phoneNumber(index)},
            {u"gender"_s, female ? u"female"_s : u"male"_s},
            {u"id_card"_s, identityNumber(m_random, birthday, female)},
            {u"birthday"_s, birthday.toString(Qt::ISODate)},
            {u"customer_type"_s, chance(m_random, 8) ? u"enterprise"_s : u"individual"_s},
            {u"source"_s,
             pick(m_random, QList<QString>{u"referral"_s, u"online"_s, u"offline"_s, u"walk_in"_s,
                                           u"phone"_s, u"website"_s, u"social"_s, u"ad"_s})},
            {u"category_id"_s, SeedContext::stableId(u"customer-category:"_s + category.key)},
            {u"category_name"_s, category.name},
            {u"is_premium"_s, category.premium},
            {u"owner_id"_s, inPool ? QString() : owner.id},
            {u"owner_name"_s, inPool ? QString() : owner.name},
            {u"store_id"_s, store.id},
            {u"store_name_snapshot"_s, store.name},
            {u"status"_s, followed ? u"active"_s : u"pending"_s},
            {u"is_in_pool"_s, inPool},
            {u"total_spent"_s, spent},
            {u"balance_available"_s, u"0.00"_s},
            {u"order_count"_s, orders},
            {u"last_follow_up_at"_s, followed ? timeText(lastFollowUp) : QString()},
            {u"follow_up_count"_s, followed ? 1 : 0},
            {u"created_at"_s, timeText(created)},
            {u"custom_fields"_s, custom}};
        // Only pool customers carry an entry source.
        if (inPool)
            customer.insert(u"pool_entry_source"_s,
                            pick(m_random, QList<QString>{u"batch_import"_s, u"manual_reclaim"_s,
                                                          u"auto_reclaim"_s}));
        // Only indices below kDetailedCustomers get history. For unfollowed customers the invalid
        // time skips follow-ups, so at most relatives are added.
        if (index < kDetailedCustomers)
            addHistory(customer, followed ? lastFollowUp : QDateTime(), owner, wanted);
        // The same object supplies the values for both the customers table and the body table.
        m_customers.add(cs::customerColumnValues(customer));
        m_bodies.add(cs::customerBodyValues(customer));
    }

    void addHistory(const QJsonObject& customer, const QDateTime& lastFollowUp, const Owner& owner,
                    const QString& wanted) {
        const QString id = customer.value(u"customer_id"_s).toString();
        if (lastFollowUp.isValid()) {
            static const QStringList methods = {u"电话"_s, u"微信"_s, u"面谈"_s, u"短信"_s};
            // Writes two follow-ups. The one for f = 0 falls exactly on the last follow-up time;
            // the one for f = 1 falls five to thirty days earlier. between() is still drawn for f
            // = 0, which keeps the number of draws fixed.
            for (int f = 0; f < 2; ++f) {
                const QDateTime at = lastFollowUp.addDays(-f * between(m_random, 5, 30));
                m_followUps.add(cs::followUpColumnValues(
                    {{u"follow_up_id"_s,
                      SeedContext::stableId(id + u":follow-up:"_s + QString::number(f))},
                     {u"customer_id"_s, id},
                     {u"user_id"_s, owner.id},
                     {u"user_name"_s, owner.name},
                     {u"created_at"_s, timeText(at)},
                     {u"type"_s, pick(m_random, methods)},
                     {u"content"_s, f == 0
                                        ? u"继续跟进："_s + wanted + u"行程已发送，等待客户确认"_s
                                        : u"继续跟进：了解出行意向"_s},
                     {u"next_follow_date"_s, QString()}}));
            }
        }
        // 40% of detailed customers get relatives.
        if (!chance(m_random, 40))
            return;
        static const QList<QPair<QString, QString>> relations = {
            {u"spouse"_s, u"配偶"_s}, {u"son"_s, u"儿子"_s},    {u"daughter"_s, u"女儿"_s},
            {u"father"_s, u"父亲"_s}, {u"mother"_s, u"母亲"_s}, {u"friend"_s, u"朋友"_s}};
        // Takes the first character of the name, which is the single-character surname personName
        // prepends.
        const QString family = customer.value(u"customer_name"_s).toString().left(1);
        // Adds one or two relatives. r counts down, so the ids end in ":relative:2" then
        // ":relative:1", or only ":relative:1".
        for (int r = between(m_random, 1, 2); r > 0; --r) {
            const auto& relation = pick(m_random, relations);
            const bool female = chance(m_random, 50);
            const QDate birthday = m_now.date()
                                       .addYears(-between(m_random, 6, 70))
                                       .addDays(-between(m_random, 0, 364));
            m_relatives.add(cs::relativeColumnValues(
                {{u"relative_id"_s,
                  SeedContext::stableId(id + u":relative:"_s + QString::number(r))},
                 {u"customer_id"_s, id},
                 {u"name"_s, relation.first == u"friend"_s ? personName(m_random)
                                                           : personName(m_random, family)},
                 {u"relation"_s, relation.first},
                 {u"relation_label"_s, relation.second},
                 {u"gender"_s, female ? u"female"_s : u"male"_s},
                 {u"birthday"_s, birthday.toString(Qt::ISODate)},
                 {u"id_card"_s, identityNumber(m_random, birthday, female)}}));
        }
    }

    QRandomGenerator& m_random;
    QDateTime m_now;
    QList<Owner> m_owners;
    QList<Store> m_stores;
    BulkInsert m_customers;
    BulkInsert m_bodies;
    BulkInsert m_followUps;
    BulkInsert m_relatives;
};

void seedReferences(SeedContext& seed) {
    // Tags and categories are numbered from 0 in list order, and each list is counted separately.
    int sort = 0;
    for (const Tag& tag : demoTags()) {
        const QString id = SeedContext::stableId(u"customer-tag:"_s + tag.key);
        seed.records.insert(cs::tagsCollection(), {{u"id"_s, id},
                                                   {u"tag_id"_s, id},
                                                   {u"name"_s, tag.name},
                                                   {u"color"_s, tag.color},
                                                   {u"sort"_s, sort++}});
    }
    sort = 0;
    for (const Category& category : demoCategories()) {
        const QString id = SeedContext::stableId(u"customer-category:"_s + category.key);
        seed.records.insert(cs::categoriesCollection(), {{u"id"_s, id},
                                                         {u"category_id"_s, id},
                                                         {u"name"_s, category.name},
                                                         {u"is_premium"_s, category.premium},
                                                         {u"sort"_s, sort++}});
    }
    seed.records.insert(
        cs::fieldsCollection(),
        {{u"id"_s, SeedContext::stableId(u"customer-field:type"_s)},
         {u"field_key"_s, u"customer_type"_s},
         {u"field_name"_s, u"客户类型"_s},
         {u"field_type"_s, u"select"_s},
         {u"options"_s,
          QJsonArray{QJsonObject{{u"value"_s, u"individual"_s}, {u"label"_s, u"个人客户"_s}},
                     QJsonObject{{u"value"_s, u"enterprise"_s}, {u"label"_s, u"企业客户"_s}}}},
         {u"sort"_s, 0}});
}

void seedCustomers(SeedContext& seed) {
    cs::ensureCustomerTables(seed.database);
    // The tables are ensured before any batch runs, and the customer count grows linearly with the
    // seed scale.
    CustomerSeeder(seed).run(kDemoCustomersPerScale * seed.scale);
    // Statistics for the query planner, so that filters pick the covering list index.
    seed.database.run(u"ANALYZE customers"_s);
}

}  // namespace

void addCustomerSeeders(SeedRegistry& seeds) {
    seeds.add(u"customer-references"_s, 45, seedReferences);
    seeds.add(u"customers"_s, 46, seedCustomers);
}

}  // namespace xianyue::service
