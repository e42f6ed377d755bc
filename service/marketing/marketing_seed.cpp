/*
 * Fills the demo marketing data in two steps: a fixed catalogue of coupon batches, gifts and three
 * packages goes into record collections, then random issue and usage rows over the existing
 * customers go into the coupon_records table. seedMarketing creates the record tables, fixes
 * today's date in UTC+8 and runs the catalogue before the records, because the records step writes
 * claimed and total counts back onto the batch rows. Every id comes from SeedContext::stableId
 * over a key string such as "coupon-batch:summer". Package items and records rebuild the same keys
 * to point at the batches and gifts. The seeder is registered under the name "marketing" with the
 * number 80.
 */
#include "service/marketing/marketing_seed.h"

#include "service/marketing/coupon_records.h"
#include "service/marketing/marketing_collections.h"
#include "service/seed/bulk_insert.h"
#include "service/seed/seed_registry.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

namespace mk = marketing;

// The agency's clock: UTC+8 all year.
const QTimeZone kShanghai(8 * 3600);

// One coupon batch row; discount is an amount for the fixed and direct kinds and a fraction such
// as 0.9 for percentage ones, threshold becomes min_order_amount, and products lists route numbers
// that productId turns into ids, where an empty list means the batch covers every route.
struct BatchSeed {
    const char16_t* key;
    const char16_t* name;
    const char16_t* type;
    double discount;
    double threshold;
    int total;
    const char16_t* status;
    QList<int> products;  // demo route numbers
    const char16_t* description;
};

// One gift row; stock becomes stock_count and points becomes points_cost, written unchanged.
struct GiftSeed {
    const char16_t* key;
    const char16_t* name;
    const char16_t* type;
    int stock;
    int points;
    const char16_t* description;
};

// The pending batch is never drawn for issued records, and the inactive one is given an end date
// five days in the past.
const QList<BatchSeed> kBatches = {
    {u"summer",
     u"暑期亲子游满减券",
     u"fixed",
     300,
     3000,
     5000,
     u"active",
     {},
     u"暑期亲子线路满 3000 减 300"},
    {u"island",
     u"海岛线路 9 折券",
     u"percentage",
     0.9,
     0,
     4000,
     u"active",
     {1, 2},
     u"指定海岛线路享 9 折"},
    {u"newcomer", u"新客直减 100 元", u"direct", 100, 0, 8000, u"active", {}, u"新客户首单立减"},
    {u"autumn", u"秋季赏枫满减券", u"fixed", 200, 2000, 3000, u"pending", {3}, u"赏枫线路专享"},
    {u"vip", u"会员 85 折券", u"percentage", 0.85, 1000, 2000, u"active", {}, u"会员专享折扣"},
    {u"old", u"春节出游直减券", u"direct", 150, 0, 1000, u"inactive", {}, u"春节活动，已结束"},
};

const QList<GiftSeed> kGifts = {
    {u"pillow", u"旅行颈枕", u"physical", 800, 200, u"记忆棉颈枕，长途出行必备"},
    {u"luggage", u"定制行李牌", u"physical", 1200, 80, u"皮质行李牌，可刻字"},
    {u"card", u"景区电子门票", u"virtual", 600, 500, u"合作景区电子票，短信发放"},
    {u"umbrella", u"晴雨两用伞", u"physical", 40, 150, u"库存紧张"},
};

// Start, end and claim dates are stored as yyyy-MM-dd text rather than timestamps.
QString day(const QDate& date) {
    return date.toString(u"yyyy-MM-dd"_s);
}

// Route number 3 becomes the stable id of the key "product:3", so the same number always yields
// the same id.
QString productId(int number) {
    return SeedContext::stableId(u"product:"_s + QString::number(number));
}

// Writes the batches, gifts and packages; all dates are offsets from today, so the data stays
// current whenever it is seeded.
void seedCatalogue(SeedContext& seed, const QDate& today) {
    for (const BatchSeed& b : kBatches) {
        QJsonArray routes;
        for (int number : b.products)
            routes.append(productId(number));
        // A batch with no listed routes gets scope_mode "all", otherwise "specified".
        const bool specified = !routes.isEmpty();
        const QString id = SeedContext::stableId(u"coupon-batch:"_s + QString::fromUtf16(b.key));
        // The route list is written four times, as applicable_products and applicable_routes both
        // at top level and inside rules. claimed_count starts at 0 and is overwritten later by
        // seedRecords for every batch that receives non-cancelled coupon records.
        seed.records.insert(
            mk::batchesCollection(),
            {{u"id"_s, id},
             {u"name"_s, QString::fromUtf16(b.name)},
             {u"type"_s, QString::fromUtf16(b.type)},
             {u"discount_value"_s, b.discount},
             {u"min_order_amount"_s, b.threshold},
             {u"total_count"_s, b.total},
             {u"claimed_count"_s, 0},
             {u"start_date"_s, day(today.addDays(-60))},
             {u"end_date"_s, day(today.addDays(b.status == u"inactive"_s ? -5 : 120))},
             {u"status"_s, QString::fromUtf16(b.status)},
             {u"applicable_products"_s, routes},
             {u"applicable_routes"_s, routes},
             {u"rules"_s, QJsonObject{{u"scope_mode"_s, specified ? u"specified"_s : u"all"_s},
                                      {u"scope"_s, specified ? u"指定线路"_s : u"全部线路"_s},
                                      {u"applicable_products"_s, routes},
                                      {u"applicable_routes"_s, routes},
                                      {u"description"_s, QString::fromUtf16(b.description)}}},
             {u"created_at"_s,
              timestampText(QDateTime(today.addDays(-60), QTime(9, 0), kShanghai))}});
    }
    // Each gift can be claimed until 90 days from today, and each is written with status active.
    for (const GiftSeed& g : kGifts) {
        seed.records.insert(
            mk::giftsCollection(),
            {{u"id"_s, SeedContext::stableId(u"coupon-gift:"_s + QString::fromUtf16(g.key))},
             {u"name"_s, QString::fromUtf16(g.name)},
             {u"type"_s, QString::fromUtf16(g.type)},
             {u"stock_count"_s, g.stock},
             {u"points_cost"_s, g.points},
             {u"claim_end_at"_s, day(today.addDays(90))},
             {u"status"_s, u"active"_s},
             {u"description"_s, QString::fromUtf16(g.description)},
             {u"created_at"_s,
              timestampText(QDateTime(today.addDays(-45), QTime(10, 0), kShanghai))}});
    }
    // item_uuid is rebuilt from the batch or gift key, so a package item points at the catalogue
    // row written above; item_type "gift" selects the gift prefix and anything else the batch
    // prefix.
    const auto item = [](const QString& type, const QString& key, const QString& name, int quantity,
                         int sort) {
        return QJsonObject{
            {u"item_id"_s, SeedContext::stableId(u"coupon-package-item:"_s + key)},
            {u"item_type"_s, type},
            {u"item_uuid"_s, SeedContext::stableId(
                                 (type == u"gift" ? u"coupon-gift:"_s : u"coupon-batch:"_s) + key)},
            {u"item_name"_s, name},
            {u"quantity"_s, quantity},
            {u"sort_order"_s, sort}};
    };
    // The welcome package holds one newcomer coupon and one luggage tag, with max_issue_count 0
    // and a limit of one per customer.
    seed.records.insert(
        mk::packagesCollection(),
        {{u"id"_s, SeedContext::stableId(u"coupon-package:welcome"_s)},
         {u"name"_s, u"新客欢迎礼包"_s},
         {u"type"_s, u"package"_s},
         {u"status"_s, u"active"_s},
         {u"start_date"_s, day(today.addDays(-30))},
         {u"end_date"_s, day(today.addDays(150))},
         {u"max_issue_count"_s, 0},
         {u"customer_limit"_s, 1},
         {u"description"_s, u"新客户注册即送：直减券与行李牌"_s},
         {u"items"_s, QJsonArray{item(u"coupon"_s, u"newcomer"_s, u"新客直减 100 元"_s, 1, 1),
                                 item(u"gift"_s, u"luggage"_s, u"定制行李牌"_s, 1, 2)}},
         {u"issued_count"_s, 0},
         {u"created_at"_s, timestampText(QDateTime(today.addDays(-30), QTime(11, 0), kShanghai))}});
    // The family package gives two summer coupons and a pillow, with at most 500 issues and two
    // per customer.
    seed.records.insert(
        mk::packagesCollection(),
        {{u"id"_s, SeedContext::stableId(u"coupon-package:family"_s)},
         {u"name"_s, u"亲子出游组合包"_s},
         {u"type"_s, u"package"_s},
         {u"status"_s, u"active"_s},
         {u"start_date"_s, day(today.addDays(-20))},
         {u"end_date"_s, day(today.addDays(100))},
         {u"max_issue_count"_s, 500},
         {u"customer_limit"_s, 2},
         {u"description"_s, u"满减券两张加旅行颈枕"_s},
         {u"items"_s, QJsonArray{item(u"coupon"_s, u"summer"_s, u"暑期亲子游满减券"_s, 2, 1),
                                 item(u"gift"_s, u"pillow"_s, u"旅行颈枕"_s, 1, 2)}},
         {u"issued_count"_s, 0},
         {u"created_at"_s, timestampText(QDateTime(today.addDays(-20), QTime(15, 0), kShanghai))}});
    // The legacy package is inactive, ended ten days ago and has an empty item list.
    seed.records.insert(mk::packagesCollection(),
                        {{u"id"_s, SeedContext::stableId(u"coupon-package:legacy"_s)},
                         {u"name"_s, u"老客回馈券包"_s},
                         {u"type"_s, u"package"_s},
                         {u"status"_s, u"inactive"_s},
                         {u"start_date"_s, day(today.addDays(-200))},
                         {u"end_date"_s, day(today.addDays(-10))},
                         {u"max_issue_count"_s, 0},
                         {u"customer_limit"_s, 1},
                         {u"description"_s, u"历史券包，尚未配置明细"_s},
                         {u"items"_s, QJsonArray()},
                         {u"issued_count"_s, 0},
                         {u"created_at"_s,
                          timestampText(QDateTime(today.addDays(-200), QTime(9, 30), kShanghai))}});
}

struct Customer {
    QString id;
    QString name;
};

// Issues coupons and gifts to random customers and adds a usage row for each settled one. If the
// customers table is empty it returns before writing anything, so batches keep claimed_count 0.
void seedRecords(SeedContext& seed, const QDate& today) {
    // Usage timestamps are capped at this instant so that none lies in the future.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Customer> customers;
    // The fixed ordering means a given random index always picks the same customer.
    QSqlQuery query = seed.database.run(
        u"SELECT customer_id, customer_name FROM customers ORDER BY created_at, customer_id"_s);
    while (query.next())
        customers.append({query.value(0).toString(), query.value(1).toString()});
    if (customers.isEmpty())
        return;
    // Scale 5 gives max(3000, 1500) = 3000 issue records, while scale 20 gives 6000; usage rows
    // come on top of this count.
    const int count = std::max(kMinimumBenefitRecords, kBenefitRecordsPerScale * seed.scale);
    const QStringList operators = {u"周宁"_s, u"林晓"_s, u"陈思远"_s, u"王敏"_s};
    const QStringList scenes = {u"门店活动发放"_s, u"会销签到礼"_s, u"定向发放"_s, u"老客回访"_s};
    // Counts the non-cancelled coupon issues per batch id; gifts are not counted.
    QHash<QString, qint64> claimed;
    // Rows are buffered here and only reach the table once flush runs.
    BulkInsert rows(seed.database, u"coupon_records"_s, mk::recordColumns(), 8);
    // Drops the pending batch and keeps the inactive one, so coupons of an ended batch still
    // appear in the history.
    const QList<BatchSeed> issuable = [] {
        QList<BatchSeed> list;
        for (const BatchSeed& b : kBatches) {
            if (QStringView(b.status) != u"pending")
                list.append(b);
        }
        return list;
    }();
    for (int i = 0; i < count; ++i) {
        const Customer& customer = customers.at(seed.random.bounded(int(customers.size())));
        // About one record in four is a gift.
        const bool gift = seed.random.bounded(4) == 0;
        // Issue times fall on one of the last 180 days, between 08:00:00 and 19:59:59.
        const int daysAgo = seed.random.bounded(180);
        const QDateTime at(
            today.addDays(-daysAgo),
            QTime(8 + seed.random.bounded(12), seed.random.bounded(60), seed.random.bounded(60)));
        mk::CouponRecord record;
        // Record ids depend only on the index i, so the issue row for index 42 gets the same id on
        // every run.
        record.recordId = SeedContext::stableId(u"coupon-record:"_s + QString::number(i));
        record.action = u"issue"_s;
        record.customerId = customer.id;
        record.customerName = customer.name;
        record.quantity = 1;
        record.scene = scenes.at(seed.random.bounded(int(scenes.size())));
        record.operatorName = operators.at(seed.random.bounded(int(operators.size())));
        record.createdAt = timestampText(at);
        // With ten equal outcomes, 40% of records are settled, 10% are cancelled and 50% stay
        // open.
        const int fate = seed.random.bounded(10);  // 0-3 settled, 4 cancelled, else open
        if (gift) {
            const GiftSeed& g = kGifts.at(seed.random.bounded(int(kGifts.size())));
            record.recordType = u"gift"_s;
            record.itemId = SeedContext::stableId(u"coupon-gift:"_s + QString::fromUtf16(g.key));
            record.itemName = QString::fromUtf16(g.name);
            record.itemType = QString::fromUtf16(g.type);
            record.status = fate < 4 ? u"redeemed"_s : fate == 4 ? u"cancelled"_s : u"pending"_s;
        } else {
            const BatchSeed& b = issuable.at(seed.random.bounded(int(issuable.size())));
            record.recordType = u"coupon"_s;
            record.itemId = SeedContext::stableId(u"coupon-batch:"_s + QString::fromUtf16(b.key));
            record.itemName = QString::fromUtf16(b.name);
            record.itemType = QString::fromUtf16(b.type);
            // Only coupon records get a coupon id; gift records leave it unset.
            record.couponId = SeedContext::stableId(u"coupon:"_s + QString::number(i));
            record.status = fate < 4 ? u"used"_s : fate == 4 ? u"cancelled"_s : u"claimed"_s;
            // Only coupons that are still claimed can be cancelled; used and cancelled ones
            // cannot.
            record.canCancel = record.status == u"claimed";
            if (record.status != u"cancelled")
                claimed[record.itemId] += 1;
        }
        rows.add(mk::recordValues(record));
        // A settled record gets a second "use" row that copies the issue row and changes the id,
        // action, time and scene.
        if (record.status == u"used" || record.status == u"redeemed") {
            mk::CouponRecord usage = record;
            usage.recordId = SeedContext::stableId(u"coupon-usage:"_s + QString::number(i));
            usage.action = u"use"_s;
            usage.canCancel = false;
            // Usage follows the issue by 1 to 20 days. For example, a coupon issued 3 days ago
            // with an offset of 10 is stamped with the current time.
            usage.createdAt = timestampText(std::min(at.addDays(seed.random.bounded(20) + 1), now));
            if (usage.recordType == u"coupon") {
                // The order number is "XY", then the issue date as yyyyMMdd, then i modulo 10000
                // padded to four digits, so i = 12345 ends in 2345.
                usage.orderNo = u"XY%1%2"_s.arg(at.date().toString(u"yyyyMMdd"_s))
                                    .arg(i % 10000, 4, 10, QLatin1Char('0'));
                usage.scene = u"下单抵扣"_s;
            } else {
                usage.scene = u"门店领取"_s;
            }
            rows.add(mk::recordValues(usage));
        }
    }
    // Writes all buffered rows before the batch updates and the ANALYZE that follow.
    rows.flush();
    // Batches and gifts show what the records took from them.
    for (auto it = claimed.cbegin(); it != claimed.cend(); ++it) {
        // Ids in claimed come from kBatches keys, and any id without a batch row is skipped.
        std::optional<QJsonObject> batch = seed.records.find(mk::batchesCollection(), it.key());
        if (!batch)
            continue;
        // Raises total_count to at least the claimed count, so claimed never exceeds total. For
        // example, a total of 2000 with 2100 claimed becomes 2100.
        const qint64 total =
            std::max<qint64>(batch->value(u"total_count"_s).toInteger(), it.value());
        batch->insert(u"total_count"_s, double(total));
        batch->insert(u"claimed_count"_s, double(it.value()));
        seed.records.update(mk::batchesCollection(), it.key(), *batch);
    }
    // Refreshes the database's query planner statistics for the freshly bulk-loaded table.
    seed.database.run(u"ANALYZE coupon_records"_s);
}

// The tables must exist before records are inserted, and the catalogue must come first because
// seedRecords updates the batch rows it writes.
void seedMarketing(SeedContext& seed) {
    mk::ensureCouponRecordTables(seed.database);
    // Today's date is taken in UTC+8, so the date offsets follow the agency's calendar whatever
    // the host's time zone.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(kShanghai).date();
    seedCatalogue(seed, today);
    seedRecords(seed, today);
}

}  // namespace

// Only registers the seeder; seeding itself runs when the registry calls seedMarketing.
void addMarketingSeeders(SeedRegistry& seeds) {
    seeds.add(u"marketing"_s, 80, seedMarketing);
}

}  // namespace xianyue::service
