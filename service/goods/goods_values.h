#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace xianyue::service {
class RecordStore;
}

// Reading and shaping goods records, shared by the routes and the demo seed.
namespace xianyue::service::goods {

QString text(const QJsonObject& object, const QString& key);
std::optional<qint64> wholeNumber(const QJsonValue& value);
// An amount in fen from a number or a decimal text with at most two decimals; empty counts as 0.
std::optional<qint64> fenOf(const QJsonValue& value);
// "12.30".
QString decimalText(qint64 fen);

// The record as the client reads it: `goods_id` beside `id`, without the search index.
QJsonObject presentGoods(QJsonObject goods);
// Keeps the keyword index (SKU codes and barcodes) of a goods record up to date.
void indexGoods(QJsonObject& goods);
// Writes the goods' SKUs into the SKU collection (name and status copied), so SKU searches
// need not read the goods.
void syncSkus(const RecordStore& records, const QJsonObject& goods);
QJsonObject skuRecord(const QJsonObject& goods, const QJsonObject& sku);

QString inventoryId(const QString& skuId, const QString& storeId);

}  // namespace xianyue::service::goods
