/*
 * Helpers that the goods routes and the demo seed share to read request values and shape goods
 * records. They read text and whole numbers leniently, convert amounts between yuan text and
 * integer fen, build the keyword index for goods and SKUs, and copy each SKU into its own
 * collection. Inventory records are keyed by a SKU and store pair joined with a colon.
 */
#include "service/goods/goods_values.h"

#include "service/goods/goods_collections.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service::goods {

// Strings come back trimmed. A whole number comes back without decimals (12 gives "12"), and any
// other number with two decimals (12.5 gives "12.50"). Booleans, null, arrays, objects and missing
// keys give an empty string.
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f',
                               std::floor(value.toDouble()) == value.toDouble() ? 0 : 2);
    return {};
}

std::optional<qint64> wholeNumber(const QJsonValue& value) {
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Values that are not finite, have a fraction, or exceed 9e15 in size are refused, which keeps
    // them inside the range where a double holds whole numbers exactly. So "42" gives 42, "4.2"
    // gives nullopt and true gives nullopt.
    if (!std::isfinite(number) || std::floor(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

std::optional<qint64> fenOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return 0;
    if (value.isDouble()) {
        const double yuan = value.toDouble();
        if (!std::isfinite(yuan) || yuan < 0 || yuan > 9.0e13)
            return std::nullopt;
        // 12.3 yuan becomes llround(1230.0) = 1230 fen. Rounding absorbs the small error of binary
        // doubles.
        return qint64(std::llround(yuan * 100));
    }
    // Booleans, arrays and objects give an empty text here, so like a missing value they count as
    // 0.
    const QString raw = value.toString().trimmed();
    if (raw.isEmpty())
        return 0;
    static const QRegularExpression pattern(u"^(\\d{1,13})(?:\\.(\\d{1,2}))?$"_s);
    const QRegularExpressionMatch match = pattern.match(raw);
    if (!match.hasMatch())
        return std::nullopt;
    // The decimals are padded to two digits: "12.3" gives "30", so 1230 fen, and "12" gives "00",
    // so 1200 fen.
    const QString cents = (match.captured(2) + u"00"_s).left(2);
    return match.captured(1).toLongLong() * 100 + cents.toInt();
}

QString decimalText(qint64 fen) {
    // 1230 gives "12.30" and 5 gives "0.05", because the fen part is zero-padded to two digits.
    return u"%1.%2"_s.arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

QJsonObject presentGoods(QJsonObject goods) {
    goods.insert(u"goods_id"_s, goods.value(u"id"_s));
    goods.remove(u"search_text"_s);
    return goods;
}

void indexGoods(QJsonObject& goods) {
    QStringList parts;
    for (const QJsonValue& value : goods.value(u"skus"_s).toArray()) {
        const QJsonObject sku = value.toObject();
        parts << text(sku, u"sku_code"_s) << text(sku, u"barcode"_s);
    }
    // Drops empty entries so that a SKU with no code or barcode adds nothing to the index.
    parts.removeAll(QString());
    goods.insert(u"search_text"_s, parts.join(u' '));
}

QJsonObject skuRecord(const QJsonObject& goods, const QJsonObject& sku) {
    QJsonObject record = sku;
    const QString skuId = text(sku, u"sku_id"_s);
    record.insert(u"id"_s, skuId);
    record.insert(u"goods_id"_s, goods.value(u"id"_s));
    record.insert(u"goods_name"_s, goods.value(u"name"_s));
    record.insert(u"category_id"_s, goods.value(u"category_id"_s));
    record.insert(u"goods_status"_s, goods.value(u"status"_s));
    // A frozen SKU is always marked "frozen". A SKU that is not frozen keeps its own status, or
    // gets "active" if it has none.
    if (!record.contains(u"status"_s) || sku.value(u"frozen"_s).toBool())
        record.insert(u"status"_s, sku.value(u"frozen"_s).toBool() ? u"frozen"_s : u"active"_s);
    record.insert(
        u"search_text"_s,
        QStringList{text(goods, u"name"_s), text(sku, u"sku_code"_s), text(sku, u"barcode"_s)}.join(
            u' '));
    return record;
}

void syncSkus(const RecordStore& records, const QJsonObject& goods) {
    for (const QJsonValue& value : goods.value(u"skus"_s).toArray()) {
        const QJsonObject sku = value.toObject();
        const QString skuId = text(sku, u"sku_id"_s);
        // A SKU without sku_id has no key in the SKU collection, so it is skipped.
        if (skuId.isEmpty())
            continue;
        const QJsonObject record = skuRecord(goods, sku);
        // Updates the record when the id already exists and inserts it otherwise, so running this
        // again does not create duplicates.
        if (records.find(skusCollection(), skuId))
            records.update(skusCollection(), skuId, record);
        else
            records.insert(skusCollection(), record);
    }
}

QString inventoryId(const QString& skuId, const QString& storeId) {
    // SKU "s1" in store "st2" gives "s1:st2".
    return skuId + u':' + storeId;
}

}  // namespace xianyue::service::goods
