/*
 * Turns the service's raw records into the coupon page's row objects and formats the texts the
 * page shows for them. couponRow sends each record to one builder by list (batches, issued
 * coupons, gifts, packages, or any other list as an issue or usage record) and then stamps the
 * list name on the row. The label, tone, description, quantity and time helpers read only the keys
 * those builders write, and statusLabel and rowDescription branch on the stamped list. Dates are
 * cut to their day part when rows are built and reformatted only in dateTimeText. The form-code
 * helpers map either codes or Chinese labels back to the codes sent, with a default when nothing
 * matches.
 */
#include "client/marketing/coupon_rows.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Keeps only the first ten characters of the text found for the keys, so a timestamp like
// YYYY-MM-DDThh:mm:ss becomes its YYYY-MM-DD day part.
QString firstTen(const QJsonObject& record, std::initializer_list<QStringView> keys) {
    return json::firstText(record, keys).left(10);
}

// Joins whichever ends are present with " 至 ". With only one end the result is that end alone, and
// with neither it is empty, which dateTimeText later shows as "-".
QString period(const QString& start, const QString& end) {
    QStringList parts;
    if (!start.isEmpty())
        parts.append(start);
    if (!end.isEmpty())
        parts.append(end);
    return parts.join(u" 至 "_s);
}

// A missing value, or one toNumber cannot read, stays JSON null instead of 0, so the row can tell
// an absent amount from a zero one.
QJsonValue numberOrNull(const QJsonObject& record, QStringView key) {
    const std::optional<double> value = json::toNumber(record.value(key));
    return value ? QJsonValue(*value) : QJsonValue();
}

// Available quantity is total minus claimed, clamped at zero: total 100 and claimed 120 give 0,
// and a missing total counts as 0. The subtitle falls back to the rules' scope when the rules
// carry no description, and status defaults to active.
QJsonObject batchRow(const QJsonObject& raw) {
    const QJsonObject rules = json::toObject(raw.value(u"rules"));
    const double total = json::toNumber(raw.value(u"total_count")).value_or(0);
    const double claimed = json::toNumber(raw.value(u"claimed_count")).value_or(0);
    const QString start = firstTen(raw, {u"start_date"});
    const QString end = firstTen(raw, {u"end_date"});
    const QString scope = json::firstText(rules, {u"scope"});
    const QString description = json::firstText(rules, {u"description"});
    QJsonObject row{{u"id"_s, json::firstText(raw, {u"batch_id", u"id"})},
                    {u"name"_s, json::firstText(raw, {u"name"})},
                    {u"coupon_type"_s, json::firstText(raw, {u"type"})},
                    {u"discount_value"_s, numberOrNull(raw, u"discount_value")},
                    {u"face_value"_s, numberOrNull(raw, u"face_value")},
                    {u"min_order_amount"_s, numberOrNull(raw, u"min_order_amount")},
                    {u"total_count"_s, total},
                    {u"available_quantity"_s, std::max(0.0, total - claimed)},
                    {u"start_date"_s, start},
                    {u"end_date"_s, end},
                    {u"validity_period"_s, period(start, end)},
                    {u"status"_s, json::firstText(raw, {u"status"}, u"active"_s)},
                    {u"scope"_s, scope},
                    {u"scope_mode"_s, json::firstText(rules, {u"scope_mode"})},
                    {u"route_ids"_s, QJsonArray::fromStringList(applicableRouteIds(raw))},
                    {u"description"_s, description},
                    {u"subtitle"_s, description.isEmpty() ? scope : description}};
    // created_at is copied only when the record has the key, so rowTimeText falls back to the
    // validity period for batches without it.
    if (raw.contains(u"created_at"))
        row.insert(u"created_at"_s, json::firstText(raw, {u"created_at"}));
    return row;
}

// id and coupon_id both take coupon_id, else id. Name and type prefer the coupon's own fields and
// fall back to the nested batch object's batch_name and type. Status defaults to available.
QJsonObject issuedCouponRow(const QJsonObject& raw) {
    const QJsonObject batch = json::toObject(raw.value(u"batch"));
    QJsonObject row{{u"id"_s, json::firstText(raw, {u"coupon_id", u"id"})},
                    {u"coupon_id"_s, json::firstText(raw, {u"coupon_id", u"id"})},
                    {u"name"_s, json::firstText(raw, {u"coupon_name"},
                                                json::firstText(batch, {u"batch_name"}))},
                    {u"coupon_type"_s,
                     json::firstText(raw, {u"coupon_type"}, json::firstText(batch, {u"type"}))},
                    {u"status"_s, json::firstText(raw, {u"status"}, u"available"_s)},
                    {u"created_at"_s, json::firstText(raw, {u"created_at"})},
                    {u"customer_id"_s, json::firstText(raw, {u"customer_id"})}};
    // record_id is added only when non-empty, so its absence on the row means the record carried
    // none.
    if (const QString recordId = json::firstText(raw, {u"record_id"}); !recordId.isEmpty())
        row.insert(u"record_id"_s, recordId);
    return row;
}

// The stock is written both as stock and as available_quantity, and the day part of claim_end_at
// also serves as end_date, so gift rows answer the same keys that batch rows use.
QJsonObject giftRow(const QJsonObject& raw) {
    const double stock = json::toNumber(raw.value(u"stock_count")).value_or(0);
    const QString deadline = firstTen(raw, {u"claim_end_at"});
    QJsonObject row{{u"id"_s, json::firstText(raw, {u"gift_id", u"id"})},
                    {u"name"_s, json::firstText(raw, {u"name"})},
                    {u"gift_type"_s, json::firstText(raw, {u"type"})},
                    {u"stock"_s, stock},
                    {u"available_quantity"_s, stock},
                    {u"points_cost"_s, json::toNumber(raw.value(u"points_cost")).value_or(0)},
                    {u"claim_end_at"_s, deadline},
                    {u"end_date"_s, deadline},
                    {u"status"_s, json::firstText(raw, {u"status"}, u"active"_s)},
                    {u"description"_s, json::firstText(raw, {u"description"})}};
    if (raw.contains(u"created_at"))
        row.insert(u"created_at"_s, json::firstText(raw, {u"created_at"}));
    return row;
}

// Each item is normalized: any item_type other than gift becomes coupon, quantity defaults to 1
// and sort_order to 0. The row's quantity is item_count when present, else the number of items, so
// three items and no item_count give 3. Status is stored both as status and as
// package_status_code, which packageIsOn reads first.
QJsonObject packageRow(const QJsonObject& raw) {
    const QString start = firstTen(raw, {u"start_date"});
    const QString end = firstTen(raw, {u"end_date"});
    QJsonArray items;
    for (const QJsonValue& value : json::toArray(raw.value(u"items"))) {
        const QJsonObject item = value.toObject();
        items.append(QJsonObject{
            {u"item_id"_s, json::firstText(item, {u"item_id"})},
            {u"item_type"_s,
             json::firstText(item, {u"item_type"}) == u"gift" ? u"gift"_s : u"coupon"_s},
            {u"item_uuid"_s, json::firstText(item, {u"item_uuid"})},
            {u"item_name"_s, json::firstText(item, {u"item_name"})},
            {u"quantity"_s, json::toNumber(item.value(u"quantity")).value_or(1)},
            {u"sort_order"_s, json::toNumber(item.value(u"sort_order")).value_or(0)}});
    }
    const QString status = json::firstText(raw, {u"status"}, u"active"_s);
    QJsonObject row{
        {u"id"_s, json::firstText(raw, {u"package_id", u"id"})},
        {u"name"_s, json::firstText(raw, {u"name"})},
        {u"package_type"_s, u"券包"_s},
        {u"status"_s, status},
        {u"package_status_code"_s, status},
        {u"start_date"_s, start},
        {u"end_date"_s, end},
        {u"validity_period"_s, period(start, end)},
        {u"customer_limit"_s, json::toNumber(raw.value(u"customer_limit")).value_or(1)},
        {u"description"_s, json::firstText(raw, {u"description"})},
        {u"items"_s, items},
        {u"quantity"_s, json::toNumber(raw.value(u"item_count")).value_or(double(items.size()))}};
    // max_issue_count is set only when positive. A missing, zero or negative maximum leaves the
    // key out of the row.
    if (const double maximum = json::toNumber(raw.value(u"max_issue_count")).value_or(0);
        maximum > 0)
        row.insert(u"max_issue_count"_s, maximum);
    return row;
}

// record_type is lowercased and shown as 礼品 or 券包, and anything else, including empty, as 优惠券. A
// missing status is inferred from the list. Usage records default to redeemed for gifts and used
// otherwise, and other lists default to pending for gifts and claimed otherwise. statusLabel's
// gift rule compares against the stored label 礼品, not the code.
QJsonObject recordRow(const QJsonObject& raw, QStringView list) {
    const QString type = json::firstText(raw, {u"record_type"}).toLower();
    const QString typeText = type == u"gift"      ? u"礼品"_s
                             : type == u"package" ? u"券包"_s
                                                  : u"优惠券"_s;
    QString status = json::firstText(raw, {u"status"});
    if (status.isEmpty()) {
        if (list == lists::kUsageRecords)
            status = type == u"gift" ? u"redeemed"_s : u"used"_s;
        else
            status = type == u"gift" ? u"pending"_s : u"claimed"_s;
    }
    QJsonObject row{{u"id"_s, json::firstText(raw, {u"record_id", u"id"})},
                    {u"record_id"_s, json::firstText(raw, {u"record_id", u"id"})},
                    {u"name"_s, json::firstText(raw, {u"item_name"})},
                    {u"record_type"_s, typeText},
                    {u"status"_s, status},
                    {u"customer_id"_s, json::firstText(raw, {u"customer_id"})},
                    {u"customer_name"_s, json::firstText(raw, {u"customer_name"})},
                    {u"quantity"_s, numberOrNull(raw, u"quantity")},
                    {u"scene"_s, json::firstText(raw, {u"scene"})},
                    {u"order_no"_s, json::firstText(raw, {u"order_no"})},
                    {u"operator_name"_s, json::firstText(raw, {u"operator_name"})},
                    {u"created_at"_s, json::firstText(raw, {u"created_at"})},
                    {u"action"_s, json::firstText(raw, {u"action"})},
                    {u"can_cancel"_s, json::isSet(raw.value(u"can_cancel"))}};
    // Each of the three linked ids is copied only when non-empty, so a missing key means the
    // record has no such link.
    for (QStringView key : {u"coupon_id", u"gift_id", u"package_id"}) {
        if (const QString value = json::firstText(raw, {key}); !value.isEmpty())
            row.insert(key.toString(), value);
    }
    // items is passed through unchanged, and only when it is an array.
    if (raw.value(u"items").isArray())
        row.insert(u"items"_s, raw.value(u"items"));
    return row;
}

// A missing or unreadable number counts as 0.
double numberOf(const QJsonObject& row, QStringView key) {
    return json::toNumber(row.value(key)).value_or(0);
}

}  // namespace

// Reads six lists in a fixed order: the batch's own applicable_products and applicable_routes,
// then the rules' applicable_products, applicable_routes, product_ids and route_ids. Each id is
// trimmed, empty ones are dropped, and a duplicate keeps its first position, so [" r1", "r2"]
// followed by ["r1"] gives [r1, r2].
QStringList applicableRouteIds(const QJsonObject& batch) {
    const QJsonObject rules = json::toObject(batch.value(u"rules"));
    QStringList ids;
    for (const QJsonValue& list :
         {batch.value(u"applicable_products"), batch.value(u"applicable_routes"),
          rules.value(u"applicable_products"), rules.value(u"applicable_routes"),
          rules.value(u"product_ids"), rules.value(u"route_ids")}) {
        for (const QString& id : json::toTextList(list)) {
            const QString trimmed = id.trimmed();
            if (!trimmed.isEmpty() && !ids.contains(trimmed))
                ids.append(trimmed);
        }
    }
    return ids;
}

// Any list other than the four named ones, including issue and usage records, is built by
// recordRow.
QJsonObject couponRow(const QJsonObject& record, QStringView list) {
    QJsonObject row;
    if (list == lists::kBatches)
        row = batchRow(record);
    else if (list == lists::kIssuedCoupons)
        row = issuedCouponRow(record);
    else if (list == lists::kGifts)
        row = giftRow(record);
    else if (list == lists::kPackages)
        row = packageRow(record);
    else
        row = recordRow(record, list);
    row.insert(u"list"_s, list.toString());
    return row;
}

// Returns the first of the name keys that yields text, else "-".
QString rowName(const QJsonObject& row) {
    return json::firstText(
        row, {u"coupon_name", u"gift_name", u"package_name", u"item_name", u"name", u"title"},
        u"-"_s);
}

// The lookup lowercases the value, and unknown values come back as they are: "Percent" gives 折扣券,
// while "voucher" stays voucher. Record rows already hold a Chinese label in record_type, and that
// label passes through unchanged.
QString rowTypeLabel(const QJsonObject& row) {
    static const QHash<QString, QString> labels = {
        {u"direct"_s, u"直减券"_s},   {u"fixed"_s, u"满减券"_s},      {u"reduction"_s, u"满减券"_s},
        {u"percent"_s, u"折扣券"_s},  {u"percentage"_s, u"折扣券"_s}, {u"discount"_s, u"折扣券"_s},
        {u"exchange"_s, u"兑换券"_s}, {u"physical"_s, u"实物礼品"_s}, {u"virtual"_s, u"虚拟礼品"_s},
        {u"gift"_s, u"礼品"_s},       {u"package"_s, u"券包"_s},      {u"coupon"_s, u"优惠券"_s},
        {u"issue"_s, u"发放记录"_s},  {u"usage"_s, u"使用记录"_s}};
    const QString value = json::firstText(
        row, {u"coupon_type", u"gift_type", u"package_type", u"record_type", u"category"});
    if (value.isEmpty())
        return u"-"_s;
    return labels.value(value.toLower(), value);
}

// Gift and package rows use their own tables, so active reads 可领取 for gifts, 启用中 for packages and
// 可发放 elsewhere. Codes that no table knows are shown raw.
QString statusLabel(const QJsonObject& row) {
    const QString code = json::firstText(row, {u"status"});
    if (code.isEmpty())
        return u"-"_s;
    const QString list = row.value(u"list").toString();
    if (list == lists::kGifts) {
        static const QHash<QString, QString> gift = {{u"active"_s, u"可领取"_s},
                                                     {u"inactive"_s, u"已停用"_s},
                                                     {u"sold_out"_s, u"待补货"_s},
                                                     {u"expired"_s, u"已过期"_s}};
        return gift.value(code, code);
    }
    if (list == lists::kPackages) {
        static const QHash<QString, QString> package = {{u"active"_s, u"启用中"_s},
                                                        {u"inactive"_s, u"已停用"_s}};
        return package.value(code, code);
    }
    // A gift issue still waiting is waiting to be handed over, not for a review.
    if (code == u"pending" && row.value(u"record_type").toString() == u"礼品")
        return u"待领取"_s;
    static const QHash<QString, QString> other = {
        {u"active"_s, u"可发放"_s},   {u"inactive"_s, u"已停用"_s}, {u"sold_out"_s, u"待补货"_s},
        {u"expired"_s, u"已过期"_s},  {u"pending"_s, u"待审核"_s},  {u"available"_s, u"待使用"_s},
        {u"claimed"_s, u"已发放"_s},  {u"used"_s, u"已使用"_s},     {u"cancelled"_s, u"已撤销"_s},
        {u"redeemed"_s, u"已核销"_s}, {u"completed"_s, u"已核销"_s}};
    return other.value(code, code);
}

// Labels outside the three lists, including raw untranslated codes, get an empty tone.
QString statusTone(const QString& label) {
    static const QStringList success = {u"可发放"_s, u"待使用"_s, u"已发放"_s, u"已使用"_s,
                                        u"已领取"_s, u"已核销"_s, u"启用中"_s};
    static const QStringList warn = {u"待审核"_s, u"待补货"_s, u"待领取"_s, u"已过期"_s};
    static const QStringList info = {u"已停用"_s, u"已撤销"_s, u"已恢复"_s};
    if (success.contains(label))
        return u"success"_s;
    if (warn.contains(label))
        return u"warn"_s;
    if (info.contains(label))
        return u"info"_s;
    return {};
}

// Matches anywhere in the text, in any letter case, and only for UUID versions 1 to 5 with the
// variant digit 8, 9, a or b.
bool containsUuid(const QString& text) {
    static const QRegularExpression uuid(
        u"[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"_s,
        QRegularExpression::CaseInsensitiveOption);
    return uuid.match(text).hasMatch();
}

QString scopeLabel(const QJsonObject& row) {
    return json::toArray(row.value(u"route_ids")).isEmpty() ? u"全部线路"_s : u"指定线路"_s;
}

// A description containing a UUID is hidden. Batch rows then show their route scope instead, and
// other rows show nothing.
QString rowDescription(const QJsonObject& row) {
    const QString text = json::firstText(row, {u"description", u"subtitle"});
    if (!text.isEmpty() && !containsUuid(text))
        return text;
    if (row.value(u"list").toString() == lists::kBatches)
        return u"适用范围："_s + scopeLabel(row);
    return {};
}

// The first key present wins even when it cannot be read as a number: a present but non-numeric
// quantity shows 0 rather than trying available_quantity.
QString quantityText(const QJsonObject& row) {
    const std::optional<QJsonValue> value =
        json::firstPresent(row, {u"quantity", u"available_quantity", u"stock"});
    return countText(value ? json::toNumber(*value).value_or(0) : 0);
}

QString rowTimeText(const QJsonObject& row) {
    return dateTimeText(json::firstText(row, {u"created_at", u"validity_period"}));
}

bool packageIsOn(const QJsonObject& row) {
    return json::firstText(row, {u"package_status_code", u"status"}) == u"active";
}

// Empty or unrecognized input gives fixed. Lowercasing affects only the Latin codes.
QString couponTypeCode(const QString& text) {
    const QString value = text.trimmed().toLower();
    if (value == u"fixed" || value == u"fixed_amount" || value == u"满减券" || value == u"固定券")
        return u"fixed"_s;
    if (value == u"percent" || value == u"percentage" || value == u"折扣券")
        return u"percentage"_s;
    if (value == u"direct" || value == u"直发券" || value == u"直减券")
        return u"direct"_s;
    return u"fixed"_s;
}

// Empty input gives physical. Any other unrecognized text is lowercased and sent as it is.
QString giftTypeCode(const QString& text) {
    const QString value = text.trimmed();
    if (value == u"实物礼品" || value == u"实体礼品")
        return u"physical"_s;
    if (value == u"虚拟礼品")
        return u"virtual"_s;
    return value.isEmpty() ? u"physical"_s : value.toLower();
}

// Several labels share a code: 可发放, 可领取 and 启用中 all send active, and 待使用 and 已发放 both send
// claimed. Unknown labels are sent unchanged.
QString statusFilterCode(const QString& label) {
    static const QHash<QString, QString> codes = {
        {u"可发放"_s, u"active"_s},   {u"待审核"_s, u"pending"_s},  {u"可领取"_s, u"active"_s},
        {u"待领取"_s, u"pending"_s},  {u"待使用"_s, u"claimed"_s},  {u"已发放"_s, u"claimed"_s},
        {u"已使用"_s, u"used"_s},     {u"已核销"_s, u"redeemed"_s}, {u"已撤销"_s, u"cancelled"_s},
        {u"已停用"_s, u"inactive"_s}, {u"已过期"_s, u"expired"_s},  {u"启用中"_s, u"active"_s}};
    return codes.value(label, label);
}

// Rounds half away from zero before grouping, so 12345.5 shows as 12,346.
QString countText(double value) {
    return QLocale(QLocale::Chinese, QLocale::China).toString(qint64(std::llround(value)));
}

// Formats to three decimals, then strips trailing zeros and a bare dot: 12.500 gives 12.5 and
// 12.000 gives 12. The loop stops once the dot is gone, so the zeros of 100.000 survive as 100.
QString amountText(double value) {
    QString text = QLocale(QLocale::Chinese, QLocale::China).toString(value, 'f', 3);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.'))) {
        const bool dot = text.endsWith(u'.');
        text.chop(1);
        if (dot)
            break;
    }
    return u"¥"_s + text;
}

// The rate is a fraction. It is rounded at hundredths and shown in tenths: 0.85 becomes 85 and
// then 8.5, giving "8.5 折", while 0.8 gives 8.0, whose ".0" is cut to give "8 折".
QString discountRateText(double rate) {
    QString text = QString::number(std::round(rate * 100) / 10, 'f', 1);
    if (text.endsWith(u".0"))
        text.chop(2);
    return text + u" 折"_s;
}

// Percentage batches show discount_value as a rate. All others show discount_value, else
// face_value, else 0, as an amount.
QString ruleText(const QJsonObject& row) {
    if (couponTypeCode(json::firstText(row, {u"coupon_type"})) == u"percentage")
        return discountRateText(numberOf(row, u"discount_value"));
    const double amount = json::firstNumber(row, {u"discount_value", u"face_value"}).value_or(0);
    return amountText(amount);
}

// Empty text shows "-". A "start 至 end" range formats each side separately. A ten-character text
// that parseDayText accepts is kept as a plain day, and anything else goes through
// formatShanghaiDateTime.
QString dateTimeText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return u"-"_s;
    if (trimmed.contains(u" 至 ")) {
        QStringList sides = trimmed.split(u" 至 "_s);
        for (QString& side : sides)
            side = dateTimeText(side);
        return sides.join(u" 至 "_s);
    }
    if (core::parseDayText(trimmed) && trimmed.size() == 10)
        return trimmed;
    return core::formatShanghaiDateTime(trimmed);
}

}  // namespace xianyue::marketing
