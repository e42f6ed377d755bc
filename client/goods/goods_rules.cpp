/*
 * Turns goods records from the service into display text (money, dates, status, type and sale-mode
 * labels, price) and checks the goods form: the price and points rule, zero-price cash sales and
 * the publication checklist. It also reads category records and matches a typed category value.
 * Amounts are held as core::Fen and parsed from yuan text or numbers by core helpers.
 */
#include "client/goods/goods_rules.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::goods {

namespace json = core::json;

std::optional<core::Fen> parseGoodsAmount(QStringView text) {
    return core::parseYuanText(text);
}

// Text goes through parseGoodsAmount and numbers through fenFromYuan; null, booleans, arrays and
// objects give nothing.
std::optional<core::Fen> fenFromValue(const QJsonValue& value) {
    if (value.isString())
        return parseGoodsAmount(value.toString());
    if (value.isDouble())
        return core::fenFromYuan(value.toDouble());
    return std::nullopt;
}

QString moneyText(const QJsonValue& value) {
    std::optional<core::Fen> fen;
    if (value.isString()) {
        // Texts from the service may carry a sign or more decimals; read them as numbers.
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            fen = core::fenFromYuan(number);
    } else if (value.isDouble()) {
        fen = core::fenFromYuan(value.toDouble());
    }
    return core::formatYuanUngrouped(fen.value_or(0));
}

QString dateTimeText(const QJsonValue& value) {
    const QString text = json::toText(value).value_or(QString());
    return core::formatShanghaiDateTime(text);
}

// Unknown statuses are shown as they are; cancelled and voided share one label.
QString statusLabel(const QString& status) {
    static const QHash<QString, QString> labels = {
        {u"draft"_s, u"草稿"_s},       {u"active"_s, u"上架"_s},
        {u"inactive"_s, u"下架"_s},    {u"confirmed"_s, u"已确认"_s},
        {u"received"_s, u"已入库"_s},  {u"cancelled"_s, u"已作废"_s},
        {u"voided"_s, u"已作废"_s},    {u"submitted"_s, u"待确认"_s},
        {u"paid"_s, u"已支付"_s},      {u"completed"_s, u"已完成"_s},
        {u"fulfilled"_s, u"已交付"_s}, {u"pending_payment"_s, u"待收款"_s},
        {u"refunded"_s, u"已退款"_s},  {u"partially_paid"_s, u"部分收款"_s},
    };
    return labels.value(status, status);
}

// Statuses not listed here, such as paid or refunded, get info.
QString statusTone(const QString& status) {
    if (status == u"active" || status == u"received" || status == u"completed" ||
        status == u"confirmed")
        return u"success"_s;
    if (status == u"draft" || status == u"submitted")
        return u"warn"_s;
    if (status == u"cancelled" || status == u"voided")
        return u"danger"_s;
    return u"info"_s;
}

// An empty type counts as physical; unknown types pass through.
QString typeLabel(const QString& type) {
    if (type == u"service")
        return u"服务"_s;
    if (type == u"virtual")
        return u"虚拟"_s;
    if (type.isEmpty() || type == u"physical")
        return u"实物"_s;
    return type;
}

QString saleModeLabel(const QString& mode) {
    if (mode == u"points")
        return u"积分"_s;
    if (mode == u"hybrid")
        return u"组合支付"_s;
    if (mode.isEmpty() || mode == u"cash")
        return u"现金"_s;
    return mode;
}

QJsonObject firstSku(const QJsonObject& goods) {
    const QJsonArray skus = json::toArray(goods.value(u"skus"));
    return skus.isEmpty() ? QJsonObject() : skus.first().toObject();
}

// Only the first SKU is priced. points shows just the points, hybrid shows minimum cash plus
// points, and any other mode, empty included, shows sale_price. For example, hybrid with
// min_cash_amount 10 and points_price 200 gives the money text of 10, then " + ", then "200 积分".
QString priceText(const QJsonObject& goods) {
    const QJsonArray skus = json::toArray(goods.value(u"skus"));
    if (skus.isEmpty())
        return u"—"_s;
    const QJsonObject sku = skus.first().toObject();
    const QString points =
        QString::number(json::toInteger(sku.value(u"points_price")).value_or(0)) + u" 积分"_s;
    const QString mode = json::firstText(goods, {u"sale_mode"});
    if (mode == u"points")
        return points;
    if (mode == u"hybrid")
        return moneyText(sku.value(u"min_cash_amount")) + u" + "_s + points;
    return moneyText(sku.value(u"sale_price"));
}

namespace {

// An empty text counts as 0, as the form leaves optional amounts empty.
std::optional<core::Fen> amountOrZero(const QString& text) {
    return text.trimmed().isEmpty() ? std::optional<core::Fen>(0) : parseGoodsAmount(text);
}

}  // namespace

// Both amounts must parse and points must not be negative, while the sale price only has to parse.
// points needs points above 0 and no minimum cash, hybrid needs both above 0, and every other mode
// needs neither. So hybrid with 100 points and an empty minimum cash reads the cash as 0 and
// fails.
bool priceRulePasses(const SaleData& sale) {
    const std::optional<core::Fen> price = amountOrZero(sale.salePrice);
    const std::optional<core::Fen> minCash = amountOrZero(sale.minCashAmount);
    if (!price || !minCash || sale.pointsPrice < 0)
        return false;
    if (sale.saleMode == u"points")
        return sale.pointsPrice > 0 && *minCash == 0;
    if (sale.saleMode == u"hybrid")
        return sale.pointsPrice > 0 && *minCash > 0;
    return sale.pointsPrice == 0 && *minCash == 0;
}

// An unreadable sale price gives nothing, which differs from 0, so it does not count as zero.
bool sellsForZero(const SaleData& sale) {
    return (sale.saleMode.isEmpty() || sale.saleMode == u"cash") &&
           amountOrZero(sale.salePrice) == std::optional<core::Fen>(0);
}

// Name and the price rule carry true as their second member, the other three false. The third
// member is whether the input fills the entry, and text that is blank after trimming counts as
// empty.
QList<ChecklistItem> publicationChecklist(const ChecklistInput& input) {
    return {{u"商品名称"_s, true, !input.name.trimmed().isEmpty()},
            {u"销售价格与积分规则"_s, true, priceRulePasses(input.sale)},
            {u"商品分类"_s, false, !input.categoryId.trimmed().isEmpty()},
            {u"封面图片"_s, false, !input.coverUrl.trimmed().isEmpty()},
            {u"商品说明"_s, false, !input.description.trimmed().isEmpty()}};
}

// Suggested breaks to the return below the switch, so every path returns a text.
QString checklistStateText(ChecklistState state) {
    switch (state) {
        case ChecklistState::Done:
            return u"已完成"_s;
        case ChecklistState::Missing:
            return u"待完善"_s;
        case ChecklistState::Suggested:
            break;
    }
    return u"建议补充"_s;
}

// The placeholder name is the one createCategory looks for to put the typed name back.
Category categoryFrom(const QJsonObject& record) {
    return {json::firstText(record, {u"category_id", u"id"}),
            json::firstText(record, {u"name", u"category_name"}, u"未命名分类"_s)};
}

// Ids are compared exactly across the whole list before any name is tried, so an id match wins
// over a name match earlier in the list. Names are compared without regard to letter case.
std::optional<Category> matchCategory(const QList<Category>& categories, const QString& typed) {
    const QString value = typed.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    for (const Category& category : categories) {
        if (category.id == value)
            return category;
    }
    for (const Category& category : categories) {
        if (category.name.compare(value, Qt::CaseInsensitive) == 0)
            return category;
    }
    return std::nullopt;
}

}  // namespace xianyue::goods
