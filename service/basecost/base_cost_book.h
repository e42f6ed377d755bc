#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::service {

class Database;

namespace basecost {

// One valid order of a product, in the stable order shares are handed out in.
struct ValidOrder {
    QString orderId;
    QString orderNo;
    QString customerName;
    QString status;
    QString createdAt;
};

// A two-decimal amount text ("12", "12.5", "12.50") as whole fen; nothing for anything else,
// for signs, leading zeros and amounts of more than 13 integer digits.
std::optional<qint64> fenOfAmountText(const QString& text);
QString amountTextOf(qint64 fen);

// Order states that take no share of a product's base cost.
bool isExcludedStatus(const QString& status);

// The product's orders that share its base cost, oldest first (order date, then number).
QList<ValidOrder> validOrdersOf(const Database& db, const QString& productId);

// A digest of the order ids, so a preview can tell that the order set has not changed since.
QString fingerprintOf(const QList<ValidOrder>& orders);

// The share of `position` (from 0) when `total` fen is spread evenly over `count` orders: the
// remainder goes cent by cent to the first orders.
qint64 shareOf(qint64 total, int count, int position);

// Storage of the sheets, their allocations and their previews.
class BaseCostBook {
public:
    explicit BaseCostBook(const Database& db);

    static void ensureTables(const Database& db);

    std::optional<QJsonObject> find(const QString& poolId) const;
    void save(const QJsonObject& pool) const;
    void insert(const QJsonObject& pool) const;
    // Sheets of a product, newest first.
    QList<QJsonObject> ofProduct(const QString& productId) const;
    QString nextPoolNo() const;

    // Marks a confirmed sheet stale when the product's order set no longer matches its
    // current allocation; answers the sheet as it now stands.
    QJsonObject refreshed(const QJsonObject& pool, const QString& currentFingerprint) const;

    // Writes a new allocation version of the sheet's items over `orders` and makes it current.
    QJsonObject allocate(QJsonObject pool, const QList<ValidOrder>& orders) const;

    // The allocation rows of a run, a page at a time, and their number.
    int allocationCount(const QString& poolId, int runNo) const;
    QJsonArray allocationPage(const QString& poolId, int runNo, int offset, int limit) const;

    // The first order of the current allocation whose final settlement is done, if any.
    std::optional<QString> settledOrderNo(const QJsonObject& pool) const;

    QString issuePreview(const QString& poolId, const QString& kind, qint64 version,
                         const QString& fingerprint) const;
    struct Preview {
        QString poolId;
        QString kind;
        qint64 version = 0;
        QString fingerprint;
    };
    std::optional<Preview> findPreview(const QString& token) const;
    void dropPreviews(const QString& poolId) const;

private:
    const Database& m_db;
};

// Allocation rows of a page of `orders` (positions from `offset`), for a sheet's items.
QJsonArray previewRows(const QJsonArray& items, const QList<ValidOrder>& orders, int offset,
                       int limit);

qint64 itemsTotal(const QJsonArray& items);

}  // namespace basecost
}  // namespace xianyue::service
