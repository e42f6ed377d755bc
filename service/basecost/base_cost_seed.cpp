/*
 * Seeds demo base-cost sheets on the three products with the most live orders. seedBaseCosts
 * creates the tables and picks the products through busiestProducts. It builds each sheet as a
 * draft with items and draftSheet, then hands it to BaseCostBook::allocate together with that
 * product's valid orders. The first product gets a voided sheet plus its replacement in force. The
 * second gets a sheet allocated over one order fewer than it has, plus an open draft. The third
 * gets a sheet whose first order settleOrder marks as settled.
 */
#include "service/basecost/base_cost_seed.h"

#include "service/basecost/base_cost_book.h"
#include "service/seed/seed_registry.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using basecost::BaseCostBook;
using basecost::ValidOrder;

// Returns up to `count` product ids ranked by how many orders each has outside the cancelled,
// revoked and refunded states; ties go to the smaller product id, so the ranking does not depend
// on row order. Blank product ids are skipped. When there is no orders table the list is empty,
// and the seeder then stops.
QStringList busiestProducts(const Database& db, int count) {
    QStringList products;
    QSqlQuery exists =
        db.run(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'orders'"_s);
    if (!exists.next()) {
        return products;
    }
    QSqlQuery rows = db.run(
        u"SELECT product_id FROM orders WHERE product_id <> '' "
        u"AND status NOT IN ('cancelled', 'revoked', 'refunded') "
        u"GROUP BY product_id ORDER BY COUNT(*) DESC, product_id LIMIT ?"_s,
        {count});
    while (rows.next()) {
        products.append(rows.value(0).toString());
    }
    return products;
}

// Builds the item array of a sheet in the given order, with sort 1, 2, … and an item id from
// SeedContext::stableId of "base-cost-item:", the category name and the zero-based position. For
// example, the entries A and B get keys "base-cost-item:A0" and "base-cost-item:B1" with sort 1
// and 2.
QJsonArray items(std::initializer_list<std::pair<QString, QString>> entries) {
    QJsonArray list;
    int sort = 0;
    for (const auto& [name, amount] : entries) {
        // The id is built before ++sort runs in the same braced list, so it uses the position
        // while `sort` stores the position plus one.
        list.append(QJsonObject{{u"item_id"_s, SeedContext::stableId(u"base-cost-item:"_s + name +
                                                                     QString::number(sort))},
                                {u"category_name"_s, name},
                                {u"amount"_s, amount},
                                {u"remark"_s, QString()},
                                {u"sort"_s, ++sort}});
    }
    return list;
}

// Inserts a draft sheet through the book and returns what was inserted: version 1, no runs, and
// run number and order count 0. total_amount is the items' sum formatted by
// basecost::amountTextOf. The pool id comes from `key`, and seedBaseCosts uses that key to look up
// the stale sheet again at the end.
QJsonObject draftSheet(const BaseCostBook& book, const QString& key, const QString& productId,
                       const QJsonArray& itemList, const QString& remark) {
    QJsonObject pool{{u"pool_id"_s, SeedContext::stableId(u"base-cost:"_s + key)},
                     {u"pool_no"_s, book.nextPoolNo()},
                     {u"product_id"_s, productId},
                     {u"status"_s, u"draft"_s},
                     {u"version"_s, 1},
                     {u"remark"_s, remark},
                     {u"items"_s, itemList},
                     {u"total_amount"_s, basecost::amountTextOf(basecost::itemsTotal(itemList))},
                     {u"current_run_no"_s, 0},
                     {u"current_order_count"_s, 0},
                     {u"runs"_s, QJsonArray()},
                     {u"created_by"_s, SeedContext::stableId(u"user:admin"_s)},
                     {u"created_by_name"_s, u"系统管理员"_s},
                     {u"created_at"_s, nowText()}};
    book.insert(pool);
    return pool;
}

// A finished settlement of the order, so the sheet that allocated to it is referenced.
void settleOrder(const Database& db, const ValidOrder& order) {
    // Without an order_settlements table there is nothing to reference, so the settlement is
    // skipped silently.
    QSqlQuery exists = db.run(
        u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'order_settlements'"_s);
    if (!exists.next()) {
        return;
    }
    const QString id = SeedContext::stableId(u"base-cost-settlement:"_s + order.orderId);
    const QJsonObject body{{u"settlement_id"_s, id},
                           {u"order_id"_s, order.orderId},
                           {u"status"_s, u"settled"_s},
                           {u"settlement_version"_s, 1},
                           {u"version"_s, 1},
                           {u"settled_at"_s, nowText()},
                           {u"settled_by_name"_s, u"系统管理员"_s},
                           {u"remark"_s, u"演示数据：已完成最终结算"_s},
                           {u"lines"_s, QJsonArray()}};
    // The next seq is one above the highest stored; COALESCE makes it 1 on an empty table, and the
    // fallback 1 covers a query that returns no row.
    QSqlQuery next = db.run(u"SELECT COALESCE(MAX(seq), 0) + 1 FROM order_settlements"_s);
    const qint64 seq = next.next() ? next.value(0).toLongLong() : 1;
    db.run(
        u"INSERT INTO order_settlements (settlement_id, order_id, status, body, seq) "
        u"VALUES (?, ?, ?, ?, ?)"_s,
        {id, order.orderId, u"settled"_s,
         QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), seq});
}

void seedBaseCosts(SeedContext& seed) {
    // The tables must exist before the book is built on them, since on a fresh database this
    // seeder may be their first user.
    BaseCostBook::ensureTables(seed.database);
    const BaseCostBook book(seed.database);
    const QStringList products = busiestProducts(seed.database, 3);
    // With fewer than three qualifying products nothing is seeded at all, rather than a partial
    // set.
    if (products.size() < 3) {
        return;
    }

    // First product: an older sheet voided, and the current one in force.
    const QList<ValidOrder> first = basecost::validOrdersOf(seed.database, products.at(0));
    // The first sheet is allocated, and the returned sheet is then marked voided with a reason and
    // time and saved again. It therefore keeps what allocate put on it while leaving force.
    QJsonObject voided = book.allocate(
        draftSheet(book, u"1:old"_s, products.at(0),
                   items({{u"线路推广费"_s, u"1200.00"_s}, {u"宣传物料"_s, u"380.50"_s}}),
                   u"首版成本单"_s),
        first);
    voided.insert(u"status"_s, u"voided"_s);
    voided.insert(u"void_reason"_s, u"推广费金额录入有误，重新建单"_s);
    voided.insert(u"voided_at"_s, nowText());
    book.save(voided);
    // The replacement sheet is allocated over the same order list `first` after the older sheet
    // was voided.
    book.allocate(draftSheet(book, u"1:current"_s, products.at(0),
                             items({{u"线路推广费"_s, u"1000.00"_s},
                                    {u"宣传物料"_s, u"380.50"_s},
                                    {u"踩线考察费"_s, u"2600.00"_s}}),
                             u"本季度线路推广"_s),
                  first);

    // Second product: allocated before its newest order came in, so it waits for
    // re-allocation; and a draft in progress.
    QList<ValidOrder> second = basecost::validOrdersOf(seed.database, products.at(1));
    // Drops the last order of the list, so the sheet is allocated over one order fewer than the
    // product has. An empty list stays empty.
    QList<ValidOrder> earlier = second;
    if (!earlier.isEmpty()) {
        earlier.removeLast();
    }
    book.allocate(draftSheet(book, u"2:stale"_s, products.at(1),
                             items({{u"线路推广费"_s, u"800.00"_s}, {u"导游培训"_s, u"450.00"_s}}),
                             QString()),
                  earlier);
    // Left as a draft: never passed to allocate.
    draftSheet(book, u"2:draft"_s, products.at(1),
               items({{u"新媒体投放"_s, u"1500.00"_s}, {u"样团考察"_s, u"980.00"_s}}),
               u"下季度预算草稿"_s);

    // Third product: in force and already used by a final settlement.
    const QList<ValidOrder> third = basecost::validOrdersOf(seed.database, products.at(2));
    book.allocate(draftSheet(book, u"3:settled"_s, products.at(2),
                             items({{u"线路推广费"_s, u"100.00"_s}}), u"已结算引用"_s),
                  third);
    // Only the first of the third product's orders is settled, and only when the product has any
    // valid order.
    if (!third.isEmpty()) {
        settleOrder(seed.database, third.first());
    }
    // The stale sheet is looked up by the id derived from its seed key and passed to refreshed
    // with the fingerprint of the full order list. That list still holds the order dropped from
    // `earlier` when the sheet was allocated.
    book.refreshed(*book.find(SeedContext::stableId(u"base-cost:2:stale"_s)),
                   basecost::fingerprintOf(second));
}

}  // namespace

// Registers seedBaseCosts under the name "product-base-costs" with the value 80.
void addBaseCostSeeders(SeedRegistry& seeds) {
    seeds.add(u"product-base-costs"_s, 80, seedBaseCosts);
}

}  // namespace xianyue::service
