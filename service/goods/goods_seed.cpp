/*
 * Fills the demo database with goods categories, suppliers and their bank accounts, and a
 * catalogue of goods with SKUs. It also writes stock, movements, purchases and sales for the
 * catalogue, plus a large batch of extra goods when the seed scale is above 1. Every id comes from
 * SeedContext::stableId over a key such as goods:7, so a given number always yields the same id
 * and records can point at one another across steps. goodsRecord derives one goods item from its
 * number alone and is shared by the demo and scaled steps. addGoodsSeeders registers the four
 * steps under the numbers 400 to 403.
 */
#include "service/goods/goods_seed.h"

#include "service/goods/goods_collections.h"
#include "service/goods/goods_values.h"
#include "service/seed/bulk_insert.h"
#include "service/seed/seed_registry.h"
#include "service/storage/clock.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

namespace gd = goods;

const QStringList kCategoryNames = {u"旅行用品"_s, u"地方特产"_s, u"文创周边"_s, u"服务套餐"_s,
                                    u"电子券"_s};

const QStringList kGoodsNames = {
    u"旅行收纳袋"_s,   u"颈枕"_s,       u"折叠水杯"_s,   u"防晒帽"_s,     u"行李牌"_s,
    u"西湖龙井礼盒"_s, u"桂花糕"_s,     u"笋干礼包"_s,   u"丝绸围巾"_s,   u"景区明信片"_s,
    u"城市冰箱贴"_s,   u"帆布包"_s,     u"接送机服务"_s, u"行李寄存"_s,   u"景区讲解"_s,
    u"餐饮代金券"_s,   u"温泉门票券"_s, u"游船体验券"_s, u"充电宝租用"_s, u"旅行保险卡"_s};

// Keys count from 1 while the index counts from 0, so index 0 maps to goods-category:1; storeId
// below does the same.
QString categoryId(int index) {
    return SeedContext::stableId(u"goods-category:"_s + QString::number(index + 1));
}

QString goodsId(int number) {
    return SeedContext::stableId(u"goods:"_s + QString::number(number));
}

QString skuId(int number) {
    return SeedContext::stableId(u"goods-sku:"_s + QString::number(number));
}

QString supplierId(int number) {
    return SeedContext::stableId(u"goods-supplier:"_s + QString::number(number));
}

QString storeId(int index) {
    return SeedContext::stableId(u"store:"_s + QString::number(index + 1));
}

// Goods number n (from 1) of the catalogue: its state, sale mode and SKU follow from n so that
// every combination appears in the demo.
QJsonObject goodsRecord(int n, int categories, int suppliers) {
    // Names cycle through the 20 base names; from goods 21 on the number is appended, so goods 21
    // reuses the first name followed by " 21".
    const QString name = kGoodsNames.at((n - 1) % kGoodsNames.size()) +
                         (n > kGoodsNames.size() ? u" "_s + QString::number(n) : QString());
    // Multiples of 6 are draft, other multiples of 7 inactive, the rest active: 12 is draft, 14
    // inactive, 42 draft.
    const QString status = n % 6 == 0 ? u"draft"_s : (n % 7 == 0 ? u"inactive"_s : u"active"_s);
    // Goods numbers that are multiples of 5 sell for points, those leaving remainder 3 are hybrid,
    // the others cash: 5 points, 8 hybrid, 9 cash.
    const QString mode = n % 5 == 0 ? u"points"_s : (n % 5 == 3 ? u"hybrid"_s : u"cash"_s);
    const int kind = (n - 1) % kGoodsNames.size();
    // The type follows the name's position: names 13 to 15 are services, 16 to 20 virtual, the
    // rest physical.
    const QString type = kind >= 15 ? u"virtual"_s : (kind >= 12 ? u"service"_s : u"physical"_s);
    // The price before formatting ranges from 1000 to 20999; goods 1 gives 1000 + 731 = 1731.
    const qint64 price = 1000 + (n * 731) % 20000;
    // Goods 2 and 3 share one barcode: a scan must refuse to choose between them.
    const QString barcode =
        n == 3 ? u"6901234500002"_s : u"69012345%1"_s.arg(n, 5, 10, QLatin1Char('0'));
    // Draft goods get no barcode, points goods a sale price of 0.00, cash goods a points price of
    // 0, and only physical goods track stock.
    QJsonObject sku{{u"sku_id"_s, skuId(n)},
                    {u"sku_code"_s, u"SKU%1"_s.arg(n, 6, 10, QLatin1Char('0'))},
                    {u"barcode"_s, status == u"draft" ? QString() : barcode},
                    {u"sale_price"_s, mode == u"points" ? u"0.00"_s : gd::decimalText(price)},
                    {u"points_price"_s, mode == u"cash" ? 0.0 : double(100 + (n % 9) * 50)},
                    {u"min_cash_amount"_s, mode == u"hybrid" ? u"10.00"_s : u"0.00"_s},
                    {u"safety_stock"_s, double(5 + n % 10)},
                    {u"track_stock"_s, type == u"physical"},
                    {u"frozen"_s, false}};
    // Supplier numbers cycle from 1 to the count: with 15 suppliers goods 14 gets supplier 15 and
    // goods 15 gets supplier 1.
    const int supplier = 1 + n % suppliers;
    QJsonObject goods{
        {u"id"_s, goodsId(n)},
        {u"name"_s, name},
        {u"type"_s, type},
        // Every ninth item waits for its category.
        {u"category_id"_s, n % 9 == 0 ? QString() : categoryId(n % categories)},
        {u"sale_mode"_s, mode},
        {u"status"_s, status},
        {u"cover_url"_s, QString()},
        {u"description"_s, n % 4 == 0 ? QString() : u"澄川旅行门店热销商品：%1。"_s.arg(name)},
        {u"suppliers"_s, QJsonArray{QJsonObject{{u"supplier_id"_s, supplierId(supplier)}}}},
        {u"default_supplier_id"_s, supplierId(supplier)},
        {u"skus"_s, QJsonArray{sku}},
    };
    gd::indexGoods(goods);
    return goods;
}

// Categories get sort 1 to 5 in list order.
void seedCategories(SeedContext& seed) {
    for (int i = 0; i < kCategoryNames.size(); ++i)
        seed.records.insert(gd::categoriesCollection(), {{u"id"_s, categoryId(i)},
                                                         {u"category_id"_s, categoryId(i)},
                                                         {u"name"_s, kCategoryNames.at(i)},
                                                         {u"sort"_s, i + 1}});
}

// Fixed text of one demo supplier as UTF-16 literals, turned into QString with fromUtf16 when
// inserted.
struct SupplierSeed {
    const char16_t* name;
    const char16_t* contact;
    const char16_t* phone;
    const char16_t* bank;
};

const QList<SupplierSeed> kSuppliers = {
    {u"杭州行旅用品有限公司", u"周敏", u"0571-88016601", u"中国工商银行"},
    {u"西湖茶业合作社", u"陈春", u"0571-88016602", u"中国农业银行"},
    {u"江南丝绸贸易行", u"沈蓉", u"0571-88016603", u"中国银行"},
    {u"钱塘文创工作室", u"林墨", u"0571-88016604", u"招商银行"},
    {u"临安山货供应站", u"吴青", u"0571-88016605", u"中国建设银行"},
    {u"浙里出行服务公司", u"郑航", u"0571-88016606", u"交通银行"},
    {u"湖畔印务有限公司", u"许言", u"0571-88016607", u"中信银行"},
    {u"运河食品厂", u"何田", u"0571-88016608", u"兴业银行"},
    {u"云栖户外装备", u"唐一", u"0571-88016609", u"浦发银行"},
    {u"千岛湖水产行", u"方舟", u"0571-88016610", u"杭州银行"},
    {u"东方旅行卡券中心", u"黄澜", u"0571-88016611", u"中国工商银行"},
    {u"良渚礼品供应链", u"程远", u"0571-88016612", u"中国邮政储蓄银行"},
    {u"富春江特产店", u"孙禾", u"0571-88016613", u"宁波银行"},
    {u"城西数码租赁", u"赵川", u"0571-88016614", u"中国民生银行"},
    {u"桐庐竹艺社", u"钱柳", u"0571-88016615", u"浙商银行"},
};

void seedSuppliers(SeedContext& seed) {
    // The setting that switches supplier bank accounts on is written, enabled, before any
    // supplier.
    seed.records.insert(gd::settingsCollection(),
                        {{u"id"_s, gd::supplierAccountsSettingId()}, {u"enabled"_s, true}});
    for (int i = 0; i < kSuppliers.size(); ++i) {
        const SupplierSeed& supplier = kSuppliers.at(i);
        const QString id = supplierId(i + 1);
        // Index 14 is the only inactive supplier; every index divisible by 3 gets a remark.
        seed.records.insert(gd::suppliersCollection(),
                            {{u"id"_s, id},
                             {u"name"_s, QString::fromUtf16(supplier.name)},
                             {u"contact_name"_s, QString::fromUtf16(supplier.contact)},
                             {u"contact_phone"_s, QString::fromUtf16(supplier.phone)},
                             {u"address"_s, u"杭州市西湖区文三路 %1 号"_s.arg(100 + i * 7)},
                             {u"status"_s, i == 14 ? u"inactive"_s : u"active"_s},
                             {u"remark"_s, i % 3 == 0 ? u"月结供应商"_s : QString()},
                             {u"updated_at"_s, nowText()}});
        // Most suppliers have one account, every third a second one.
        const int accounts = i % 3 == 0 ? 2 : (i == 13 ? 0 : 1);
        // Index 13 gets zero accounts, so for it this loop does not run.
        for (int a = 0; a < accounts; ++a) {
            // The last four digits stay within 1000 to 9999: supplier index 1, account 0 gives
            // 1000 + 37 = 1037.
            const QString last4 = QString::number(1000 + (i * 37 + a * 11) % 9000);
            seed.records.insert(
                gd::supplierAccountsCollection(),
                {{u"id"_s, SeedContext::stableId(u"goods-supplier-account:%1:%2"_s.arg(i).arg(a))},
                 {u"supplier_id"_s, id},
                 {u"account_alias"_s, a == 0 ? u"基本户"_s : u"一般户"_s},
                 {u"account_type"_s, u"corporate"_s},
                 {u"account_holder"_s, QString::fromUtf16(supplier.name)},
                 {u"bank_name"_s, QString::fromUtf16(supplier.bank)},
                 {u"bank_branch"_s, u"杭州分行营业部"_s},
                 {u"account_no_last4"_s, last4},
                 {u"is_default"_s, a == 0},
                 {u"status"_s, u"active"_s},
                 {u"remark"_s, QString()},
                 {u"sort"_s, a + 1}});
        }
    }
}

QString dayText(int daysAgo, int hour) {
    // UTC time daysAgo days back plus hour hours from now, not that hour of the day: dayText(0, 9)
    // is nine hours after the current time.
    return timestampText(QDateTime::currentDateTimeUtc().addDays(-daysAgo).addSecs(hour * 3600));
}

// Stock in the first three stores, a stock-in and a few movements per tracked SKU, and sales of
// the goods on sale.
void seedHistory(SeedContext& seed, const QJsonObject& goods, int n) {
    // Reads the first SKU of the goods as returned by insert.
    const QJsonObject sku = goods.value(u"skus"_s).toArray().first().toObject();
    const QString skuIdText = sku.value(u"sku_id"_s).toString();
    const QString id = goods.value(u"id"_s).toString();
    const bool tracked = sku.value(u"track_stock"_s).toBool();
    // Only goods that track stock get inventory rows, one in each of the first three stores.
    if (tracked) {
        for (int s = 0; s < 3; ++s) {
            // A store missing from the stores collection leaves store_name empty.
            const std::optional<QJsonObject> store =
                seed.records.find(collection_names::stores(), storeId(s));
            // Goods 4 is out of stock in the first store; otherwise stock ranges from 10 to 89.
            // Reserved is capped at on_hand and available never goes below 0: goods 1 in store 1
            // holds 23, reserves 1, has 22 available and, with safety stock 6, is not low.
            const int onHand = n == 4 && s == 0 ? 0 : 10 + (n * 13 + s * 7) % 80;
            const int reserved = (n + s) % 4;
            const int frozen = s == 2 && n % 5 == 1 ? 2 : 0;
            seed.records.insert(
                gd::inventoryCollection(),
                {{u"id"_s, gd::inventoryId(skuIdText, storeId(s))},
                 {u"goods_id"_s, id},
                 {u"sku_id"_s, skuIdText},
                 {u"store_id"_s, storeId(s)},
                 {u"store_name"_s, store ? store->value(u"name"_s).toString() : QString()},
                 {u"on_hand"_s, onHand},
                 {u"reserved"_s, std::min(reserved, onHand)},
                 {u"frozen"_s, frozen},
                 {u"available"_s, std::max(0, onHand - std::min(reserved, onHand) - frozen)},
                 {u"safety_stock"_s, sku.value(u"safety_stock"_s)},
                 {u"low_stock"_s, std::max(0, onHand - std::min(reserved, onHand) - frozen) <
                                      sku.value(u"safety_stock"_s).toInt()},
                 {u"updated_at"_s, dayText(n % 10, 9)}});
        }
    }
    // Purchase number from the goods number: goods 7 gives PI20260007.
    const QString purchaseNo = u"PI%1"_s.arg(20260000 + n);
    seed.records.insert(
        gd::purchasesCollection(),
        {{u"goods_id"_s, id},
         {u"purchase_id"_s, purchaseNo},
         {u"purchase_no"_s, purchaseNo},
         {u"store_id"_s, storeId(0)},
         {u"supplier_name"_s, QString::fromUtf16(kSuppliers.at(n % kSuppliers.size()).name)},
         {u"status"_s, u"received"_s},
         {u"payable_amount"_s, gd::decimalText(100000 + n * 1250)},
         {u"created_at"_s, dayText(30 - n % 20, 9)}});
    // Tracked goods get all three movements, one per store; untracked goods get only the
    // purchase-in.
    const QList<std::pair<QString, int>> moves = {
        {u"purchase_in"_s, 60}, {u"sale_out"_s, -3}, {u"adjust_gain"_s, 1}};
    const QStringList bizTypes = {u"goods_purchase"_s, u"goods_order"_s, u"goods_stocktake"_s};
    for (int m = 0; m < (tracked ? 3 : 1); ++m) {
        seed.records.insert(gd::movementsCollection(),
                            {{u"goods_id"_s, id},
                             {u"sku_id"_s, skuIdText},
                             {u"movement_type"_s, moves.at(m).first},
                             {u"store_id"_s, storeId(m)},
                             {u"qty"_s, moves.at(m).second},
                             {u"biz_type"_s, bizTypes.at(m)},
                             {u"biz_id"_s, m == 0 ? purchaseNo : u"GO%1"_s.arg(50000 + n)},
                             {u"remark"_s, m == 2 ? u"盘点调整"_s : QString()},
                             {u"created_at"_s, dayText(20 - m * 5, 10 + m)}});
    }
    // Only active goods have sales: 2 + n % 3 lines, so 2 to 4, and the third line has no store.
    if (goods.value(u"status"_s).toString() == u"active") {
        for (int o = 0; o < 2 + n % 3; ++o) {
            seed.records.insert(gd::orderLinesCollection(),
                                {{u"sku_id"_s, skuIdText},
                                 {u"order_no"_s, u"GO%1%2"_s.arg(60000 + n).arg(o)},
                                 {u"store_id"_s, o == 2 ? QString() : storeId(o)},
                                 {u"ordered_qty"_s, 1 + o},
                                 {u"sale_amount"_s, sku.value(u"sale_price"_s)},
                                 {u"order_status"_s, o == 0 ? u"completed"_s : u"paid"_s},
                                 {u"fulfill_status"_s, o == 0 ? u"fulfilled"_s : QString()},
                                 {u"created_at"_s, dayText(7 - o, 14)}});
        }
    }
}

void seedGoods(SeedContext& seed) {
    // Each demo goods is inserted, its SKUs synced, and only then its history written from the
    // stored record.
    for (int n = 1; n <= kDemoGoods; ++n) {
        QJsonObject goods = goodsRecord(n, int(kCategoryNames.size()), int(kSuppliers.size()));
        goods.insert(u"updated_at"_s, dayText(kDemoGoods - n, 8));
        const QJsonObject stored = seed.records.insert(gd::goodsCollection(), goods);
        gd::syncSkus(seed.records, stored);
        seedHistory(seed, stored, n);
    }
}

// Performance data: many more goods, written in multi-row statements.
void seedScaledGoods(SeedContext& seed) {
    // A scale of 1 or less adds nothing.
    if (seed.scale <= 1)
        return;
    const int count = seed.scale * kGoodsPerScale;
    const QStringList columns = {u"collection"_s, u"id"_s, u"body"_s, u"created_at"_s,
                                 u"updated_at"_s};
    BulkInsert goodsRows(seed.database, u"records"_s, columns);
    const QString now = nowText();
    // Numbers continue after the demo goods, so their stable ids never coincide with the demo
    // ones.
    for (int n = kDemoGoods + 1; n <= kDemoGoods + count; ++n) {
        QJsonObject goods = goodsRecord(n, int(kCategoryNames.size()), int(kSuppliers.size()));
        // Rows go straight to the records table, so version and created_at are set here and the
        // SKU row is built with gd::skuRecord instead of syncSkus. These goods get no stock or
        // history rows.
        goods.insert(u"updated_at"_s, now);
        goods.insert(u"version"_s, 1);
        goods.insert(u"created_at"_s, now);
        const QJsonObject sku = goods.value(u"skus"_s).toArray().first().toObject();
        QJsonObject skuRow = gd::skuRecord(goods, sku);
        skuRow.insert(u"version"_s, 1);
        // Each goods adds two rows to the same batch: the goods body and its SKU body, both as
        // compact JSON.
        goodsRows.add({gd::goodsCollection(), goods.value(u"id"_s).toString(),
                       QString::fromUtf8(QJsonDocument(goods).toJson(QJsonDocument::Compact)), now,
                       now});
        goodsRows.add({gd::skusCollection(), skuRow.value(u"id"_s).toString(),
                       QString::fromUtf8(QJsonDocument(skuRow).toJson(QJsonDocument::Compact)), now,
                       now});
    }
    // Called once after the loop, following the last add.
    goodsRows.flush();
}

}  // namespace

void addGoodsSeeders(SeedRegistry& seeds) {
    seeds.add(u"goods-categories"_s, 400, seedCategories);
    seeds.add(u"goods-suppliers"_s, 401, seedSuppliers);
    seeds.add(u"goods"_s, 402, seedGoods);
    seeds.add(u"goods-scale"_s, 403, seedScaledGoods);
}

}  // namespace xianyue::service
