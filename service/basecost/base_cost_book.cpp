/*
 * Keeps base-cost pools for products and splits their item amounts over a product's valid orders.
 * Amounts are handled as integer fen, parsed from and printed back to two-decimal text. A pool
 * body lives as compact JSON in base_cost_pools. Each allocation run writes one row per order into
 * base_cost_allocations, keyed by pool, run number and position. An order fingerprint lets
 * refreshed mark a pool stale once its set of orders changes. Preview tokens in base_cost_previews
 * record the pool version and fingerprint they were issued for.
 */
#include "service/basecost/base_cost_book.h"

#include "service/seed/bulk_insert.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service::basecost {
namespace {

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object yields an empty object.
QJsonObject parsed(const QVariant& text) {
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

// Lets callers cope with SQLite databases where the orders or order_settlements tables have not
// been created.
bool tableExists(const Database& db, const QString& name) {
    QSqlQuery row =
        db.run(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {name});
    return row.next();
}

}  // namespace

// Accepts "0" or 1 to 13 digits without a leading zero, optionally followed by one or two
// decimals. For example, "12.5" pads its decimals to "50" and gives 1250, while "012", "1.234" and
// negative values give nullopt.
std::optional<qint64> fenOfAmountText(const QString& text) {
    static const QRegularExpression pattern(u"^(0|[1-9][0-9]{0,12})(?:\\.([0-9]{1,2}))?$"_s);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString decimals = match.captured(2);
    decimals = decimals.leftJustified(2, u'0');
    return match.captured(1).toLongLong() * 100 + decimals.toLongLong();
}

// Negative values get a leading sign: -1250 becomes "-12.50", and 5 becomes "0.05".
QString amountTextOf(qint64 fen) {
    const QString sign = fen < 0 ? u"-"_s : QString();
    const qint64 magnitude = fen < 0 ? -fen : fen;
    return sign + QString::number(magnitude / 100) + u'.' +
           QString::number(magnitude % 100).rightJustified(2, u'0');
}

bool isExcludedStatus(const QString& status) {
    static const QStringList excluded = {u"cancelled"_s, u"revoked"_s, u"refunded"_s};
    return excluded.contains(status);
}

// The SQL status filter names the same three statuses as isExcludedStatus. Ordering by order_date
// and then order_no fixes each order's position, which decides who gets the remainder fen.
QList<ValidOrder> validOrdersOf(const Database& db, const QString& productId) {
    QList<ValidOrder> orders;
    if (!tableExists(db, u"orders"_s)) {
        return orders;
    }
    QSqlQuery rows = db.run(
        u"SELECT order_id, order_no, customer_name, status, order_date FROM orders "
        u"WHERE product_id = ? AND status NOT IN ('cancelled', 'revoked', 'refunded') "
        u"ORDER BY order_date, order_no"_s,
        {productId});
    while (rows.next()) {
        orders.append(ValidOrder{rows.value(0).toString(), rows.value(1).toString(),
                                 rows.value(2).toString(), rows.value(3).toString(),
                                 rows.value(4).toString()});
    }
    return orders;
}

// Order ids are sorted before hashing, so the same set of orders gives the same fingerprint
// whatever order they arrive in. An empty list hashes the empty string.
QString fingerprintOf(const QList<ValidOrder>& orders) {
    QStringList ids;
    ids.reserve(orders.size());
    for (const ValidOrder& order : orders) {
        ids.append(order.orderId);
    }
    ids.sort();
    return QString::fromLatin1(
        QCryptographicHash::hash(ids.join(u',').toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Splits total over count positions with the remainder going to the lowest positions. For example,
// 100 fen over 3 gives 34, 33 and 33, which sum back to 100. A count of zero or less gives 0.
qint64 shareOf(qint64 total, int count, int position) {
    if (count <= 0) {
        return 0;
    }
    const qint64 base = total / count;
    const qint64 remainder = total % count;
    return base + (position < remainder ? 1 : 0);
}

// An item whose amount does not parse counts as 0.
qint64 itemsTotal(const QJsonArray& items) {
    qint64 total = 0;
    for (const QJsonValue& item : items) {
        total += fenOfAmountText(item.toObject().value(u"amount"_s).toString()).value_or(0);
    }
    return total;
}

// Shares are computed with count set to all the orders and position set to the order's overall
// index. Any window from offset to offset + limit therefore gives the same numbers as the full
// list.
QJsonArray previewRows(const QJsonArray& items, const QList<ValidOrder>& orders, int offset,
                       int limit) {
    QJsonArray rows;
    const int count = int(orders.size());
    for (int position = offset; position < count && position < offset + limit; ++position) {
        const ValidOrder& order = orders.at(position);
        QJsonArray shares;
        for (const QJsonValue& entry : items) {
            const QJsonObject item = entry.toObject();
            const qint64 fen = fenOfAmountText(item.value(u"amount"_s).toString()).value_or(0);
            shares.append(
                QJsonObject{{u"category_name"_s, item.value(u"category_name"_s)},
                            {u"allocated_amount"_s, amountTextOf(shareOf(fen, count, position))}});
        }
        rows.append(QJsonObject{{u"order_id"_s, order.orderId},
                                {u"order_no"_s, order.orderNo},
                                {u"customer_name_snapshot"_s, order.customerName},
                                {u"status"_s, order.status},
                                {u"created_at"_s, order.createdAt},
                                {u"item_allocations"_s, shares}});
    }
    return rows;
}

BaseCostBook::BaseCostBook(const Database& db) : m_db(db) {}

void BaseCostBook::ensureTables(const Database& db) {
    db.run(
        u"CREATE TABLE IF NOT EXISTS base_cost_pools (pool_id TEXT PRIMARY KEY, "
        u"product_id TEXT NOT NULL, seq INTEGER NOT NULL, body TEXT NOT NULL)"_s);
    db.run(
        u"CREATE INDEX IF NOT EXISTS base_cost_pools_by_product ON base_cost_pools "
        u"(product_id, seq)"_s);
    db.run(
        u"CREATE TABLE IF NOT EXISTS base_cost_allocations (pool_id TEXT NOT NULL, "
        u"run_no INTEGER NOT NULL, position INTEGER NOT NULL, order_id TEXT NOT NULL, "
        u"body TEXT NOT NULL, PRIMARY KEY (pool_id, run_no, position))"_s);
    db.run(
        u"CREATE INDEX IF NOT EXISTS base_cost_allocations_by_order ON base_cost_allocations "
        u"(order_id)"_s);
    db.run(
        u"CREATE TABLE IF NOT EXISTS base_cost_previews (token TEXT PRIMARY KEY, "
        u"pool_id TEXT NOT NULL, kind TEXT NOT NULL, version INTEGER NOT NULL, "
        u"fingerprint TEXT NOT NULL)"_s);
}

std::optional<QJsonObject> BaseCostBook::find(const QString& poolId) const {
    QSqlQuery row = m_db.run(u"SELECT body FROM base_cost_pools WHERE pool_id = ?"_s, {poolId});
    if (!row.next()) {
        return std::nullopt;
    }
    return parsed(row.value(0));
}

void BaseCostBook::save(const QJsonObject& pool) const {
    m_db.run(u"UPDATE base_cost_pools SET body = ? WHERE pool_id = ?"_s,
             {compact(pool), pool.value(u"pool_id"_s).toString()});
}

// seq is one above the current maximum, starting at 1, and ofProduct uses it to list the newest
// pools first.
void BaseCostBook::insert(const QJsonObject& pool) const {
    QSqlQuery next = m_db.run(u"SELECT COALESCE(MAX(seq), 0) + 1 FROM base_cost_pools"_s);
    const qint64 seq = next.next() ? next.value(0).toLongLong() : 1;
    m_db.run(u"INSERT INTO base_cost_pools (pool_id, product_id, seq, body) VALUES (?, ?, ?, ?)"_s,
             {pool.value(u"pool_id"_s).toString(), pool.value(u"product_id"_s).toString(), seq,
              compact(pool)});
}

QList<QJsonObject> BaseCostBook::ofProduct(const QString& productId) const {
    QList<QJsonObject> pools;
    QSqlQuery rows = m_db.run(
        u"SELECT body FROM base_cost_pools WHERE product_id = ? ORDER BY seq DESC"_s, {productId});
    while (rows.next()) {
        pools.append(parsed(rows.value(0)));
    }
    return pools;
}

// The number is the row count plus one, left-padded to four digits and placed after the prefix and
// today's local date in yyyyMMdd form.
QString BaseCostBook::nextPoolNo() const {
    QSqlQuery next = m_db.run(u"SELECT COUNT(*) + 1 FROM base_cost_pools"_s);
    const qint64 number = next.next() ? next.value(0).toLongLong() : 1;
    return u"JCCB"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) +
           QString::number(number).rightJustified(4, u'0');
}

// Only active pools are checked. When the stored fingerprint differs from the current one, the
// pool is saved with status "stale" and that copy is returned; otherwise the pool comes back
// unchanged.
QJsonObject BaseCostBook::refreshed(const QJsonObject& pool,
                                    const QString& currentFingerprint) const {
    if (pool.value(u"status"_s).toString() != u"active") {
        return pool;
    }
    if (pool.value(u"order_fingerprint"_s).toString() == currentFingerprint) {
        return pool;
    }
    QJsonObject stale = pool;
    stale.insert(u"status"_s, u"stale"_s);
    save(stale);
    return stale;
}

// Writes a new run numbered one above current_run_no, processing orders in chunks of 500 through
// previewRows and queuing one allocation row per order. It then marks any earlier "current" run
// superseded, prepends the new run and bumps version before saving the pool.
QJsonObject BaseCostBook::allocate(QJsonObject pool, const QList<ValidOrder>& orders) const {
    const QString poolId = pool.value(u"pool_id"_s).toString();
    const QJsonArray items = pool.value(u"items"_s).toArray();
    const int runNo = pool.value(u"current_run_no"_s).toInt() + 1;
    const QString fingerprint = fingerprintOf(orders);
    const QString now = nowText();

    BulkInsert rowsOut(m_db, u"base_cost_allocations"_s,
                       {u"pool_id"_s, u"run_no"_s, u"position"_s, u"order_id"_s, u"body"_s}, 32);
    // This sums the shares actually written, whereas total_amount sums the items. With no orders,
    // allocated stays 0 while the total may not be.
    qint64 allocated = 0;
    constexpr int kChunk = 500;
    for (int offset = 0; offset < orders.size(); offset += kChunk) {
        const QJsonArray rows = previewRows(items, orders, offset, kChunk);
        for (int index = 0; index < rows.size(); ++index) {
            const QJsonObject row = rows.at(index).toObject();
            for (const QJsonValue& share : row.value(u"item_allocations"_s).toArray()) {
                allocated +=
                    fenOfAmountText(share.toObject().value(u"allocated_amount"_s).toString())
                        .value_or(0);
            }
            // The stored position is offset + index, so positions run 0 to n-1 across chunks.
            rowsOut.add(
                {poolId, runNo, offset + index, row.value(u"order_id"_s).toString(), compact(row)});
        }
    }
    // Rows still queued with add are flushed before the pool body is saved.
    rowsOut.flush();

    QJsonArray runs;
    for (const QJsonValue& entry : pool.value(u"runs"_s).toArray()) {
        QJsonObject run = entry.toObject();
        if (run.value(u"status"_s).toString() == u"current") {
            run.insert(u"status"_s, u"superseded"_s);
        }
        runs.append(run);
    }
    const QString total = amountTextOf(itemsTotal(items));
    // Prepending keeps the newest run first in the runs array.
    runs.prepend(QJsonObject{{u"run_no"_s, runNo},
                             {u"status"_s, u"current"_s},
                             {u"order_count"_s, int(orders.size())},
                             {u"total_amount"_s, total},
                             {u"allocated_total"_s, amountTextOf(allocated)},
                             {u"order_fingerprint"_s, fingerprint},
                             {u"confirmed_at"_s, now}});
    pool.insert(u"runs"_s, runs);
    pool.insert(u"status"_s, u"active"_s);
    pool.insert(u"current_run_no"_s, runNo);
    pool.insert(u"current_order_count"_s, int(orders.size()));
    pool.insert(u"order_fingerprint"_s, fingerprint);
    pool.insert(u"confirmed_at"_s, now);
    pool.insert(u"total_amount"_s, total);
    // The version rises on every allocation, and it is the value recorded against preview tokens.
    pool.insert(u"version"_s, pool.value(u"version"_s).toInteger() + 1);
    save(pool);
    return pool;
}

int BaseCostBook::allocationCount(const QString& poolId, int runNo) const {
    QSqlQuery row =
        m_db.run(u"SELECT COUNT(*) FROM base_cost_allocations WHERE pool_id = ? AND run_no = ?"_s,
                 {poolId, runNo});
    return row.next() ? row.value(0).toInt() : 0;
}

QJsonArray BaseCostBook::allocationPage(const QString& poolId, int runNo, int offset,
                                        int limit) const {
    QJsonArray rows;
    QSqlQuery query = m_db.run(
        u"SELECT body FROM base_cost_allocations WHERE pool_id = ? AND run_no = ? "
        u"ORDER BY position LIMIT ? OFFSET ?"_s,
        {poolId, runNo, limit, offset});
    while (query.next()) {
        rows.append(parsed(query.value(0)));
    }
    return rows;
}

// Returns the order number of the first order, by position in the current run, whose settlement
// row has status 'settled'. It gives nullopt when there has been no run yet, the settlements table
// is missing or no such order exists.
std::optional<QString> BaseCostBook::settledOrderNo(const QJsonObject& pool) const {
    const int runNo = pool.value(u"current_run_no"_s).toInt();
    if (runNo <= 0 || !tableExists(m_db, u"order_settlements"_s)) {
        return std::nullopt;
    }
    QSqlQuery row = m_db.run(
        u"SELECT a.body FROM base_cost_allocations a JOIN order_settlements s "
        u"ON s.order_id = a.order_id WHERE a.pool_id = ? AND a.run_no = ? "
        u"AND s.status = 'settled' ORDER BY a.position LIMIT 1"_s,
        {pool.value(u"pool_id"_s).toString(), runNo});
    if (!row.next()) {
        return std::nullopt;
    }
    return parsed(row.value(0)).value(u"order_no"_s).toString();
}

// Earlier tokens for the same pool and kind are deleted first, so each pool and kind has at most
// one live preview.
QString BaseCostBook::issuePreview(const QString& poolId, const QString& kind, qint64 version,
                                   const QString& fingerprint) const {
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    m_db.run(u"DELETE FROM base_cost_previews WHERE pool_id = ? AND kind = ?"_s, {poolId, kind});
    m_db.run(
        u"INSERT INTO base_cost_previews (token, pool_id, kind, version, fingerprint) "
        u"VALUES (?, ?, ?, ?, ?)"_s,
        {token, poolId, kind, version, fingerprint});
    return token;
}

std::optional<BaseCostBook::Preview> BaseCostBook::findPreview(const QString& token) const {
    QSqlQuery row = m_db.run(
        u"SELECT pool_id, kind, version, fingerprint FROM base_cost_previews WHERE token = ?"_s,
        {token});
    if (!row.next()) {
        return std::nullopt;
    }
    return Preview{row.value(0).toString(), row.value(1).toString(), row.value(2).toLongLong(),
                   row.value(3).toString()};
}

// Removes preview tokens of every kind for the pool.
void BaseCostBook::dropPreviews(const QString& poolId) const {
    m_db.run(u"DELETE FROM base_cost_previews WHERE pool_id = ?"_s, {poolId});
}

}  // namespace xianyue::service::basecost
