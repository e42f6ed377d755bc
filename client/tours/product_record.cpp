/*
 * Reads the tour product records that the service sends into the typed parts the forms and lists
 * use, and builds the save payload back from a form record. Each reader tolerates several field
 * names and takes a part given as plain text instead of an object, falling back to zero, empty or
 * a default entry when nothing readable is there. readPriceOptions is the one source of the
 * default price: productDefaultPrice, normalizeProductRow and productPayload all derive prices
 * through it, so a change to its default rule changes list rows and saved bodies together. Status
 * and line type pass through a code and then a label, so free text from the service is reduced to
 * the known codes before it is shown or sent.
 */
#include "client/tours/product_record.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace xianyue::tours {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Delegates to json::toArray, which also takes a list sent as JSON text.
QJsonArray listOf(const QJsonValue& value) {
    return json::toArray(value);
}

// The first of the given keys that holds text, tried in order.
QString text(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    return json::firstText(object, keys);
}

// A missing or unreadable number becomes 0, so callers cannot tell an absent price from a zero
// price.
double number(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    return json::firstNumber(object, keys).value_or(0);
}

// "成人价：3680" / "成人价:3680": the description and the price of an option given as text.
PriceOption optionFromText(const QString& value) {
    // The later of the ASCII and the full-width colon splits the text. "成人价：3680" gives
    // description "成人价" and price 3680, and text without any colon becomes a description with
    // price 0.
    PriceOption option;
    const qsizetype colon = std::max(value.lastIndexOf(u':'), value.lastIndexOf(u'：'));
    if (colon < 0) {
        option.description = value.trimmed();
        return option;
    }
    option.description = value.left(colon).trimmed();
    // A price part that json::toNumber cannot read gives 0 rather than dropping the option.
    option.price = json::toNumber(QJsonValue(value.mid(colon + 1).trimmed())).value_or(0);
    return option;
}

}  // namespace

// --- status and line type

QString productStatusCode(const QJsonObject& raw) {
    // Known codes pass through unchanged; otherwise "下架" is checked before "草稿", so a text holding
    // both reads as inactive, and any other text, including an empty one, reads as active.
    const QString value =
        text(raw, {u"product_status_code", u"product_status", u"status"});
    if (value == u"draft" || value == u"active" || value == u"inactive")
        return value;
    if (value.contains(u"下架"))
        return u"inactive"_s;
    if (value.contains(u"草稿"))
        return u"draft"_s;
    return u"active"_s;
}

QString productStatusLabel(const QString& code) {
    if (code == u"draft")
        return u"草稿"_s;
    if (code == u"inactive")
        return u"已下架"_s;
    return u"上架中"_s;
}

QString productStatusFormLabel(const QString& code) {
    if (code == u"draft")
        return u"草稿"_s;
    if (code == u"inactive")
        return u"下架"_s;
    return u"上架"_s;
}

QString productStatusTone(const QString& code) {
    if (code == u"draft")
        return u"warn"_s;
    if (code == u"inactive")
        return u"danger"_s;
    return u"success"_s;
}

// Empty or blank input stays empty, so an unset line type is never turned into "short".
QString lineTypeCode(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return {};
    // "long", or any text containing "长" such as "长线", gives long; every other non-empty text,
    // including "short" itself, gives short.
    return trimmed == u"long" || trimmed.contains(u"长") ? u"long"_s : u"short"_s;
}

QString lineTypeLabel(const QString& code) {
    if (code == u"long")
        return u"长线"_s;
    if (code == u"short")
        return u"短线"_s;
    return {};
}

// --- parts

QJsonObject PriceOption::toJson() const {
    return {{u"id"_s, id},
            {u"description"_s, description},
            {u"price"_s, price},
            {u"settlement_price"_s, settlementPrice},
            {u"is_default"_s, isDefault},
            {u"status"_s, status},
            {u"sort"_s, sort}};
}

QJsonObject ItineraryDay::toJson() const {
    return {{u"id"_s, id},
            {u"day_number"_s, dayNumber},
            {u"title"_s, title},
            {u"transportation"_s, transportation},
            {u"accommodation"_s, accommodation},
            {u"meals"_s, meals},
            {u"attractions"_s, attractions},
            {u"description"_s, description}};
}

QJsonObject OptionalPackage::toJson() const {
    return {{u"id"_s, id},
            {u"name"_s, name},
            {u"content"_s, content},
            {u"price"_s, price},
            {u"settlement_price"_s, settlementPrice}};
}

QList<PriceOption> readPriceOptions(const QJsonObject& product) {
    QList<PriceOption> options;
    // Entries that are neither text nor objects are skipped and take no sort position.
    for (const QJsonValue entry : listOf(product.value(u"price_options"_s))) {
        PriceOption option;
        if (entry.isString()) {
            option = optionFromText(entry.toString());
        } else if (entry.isObject()) {
            const QJsonObject raw = entry.toObject();
            option.id = text(raw, {u"id", u"price_option_id"});
            option.description = text(raw, {u"description", u"name"});
            option.price = number(raw, {u"price", u"adult_price"});
            option.settlementPrice = number(raw, {u"settlement_price", u"cost_price"});
            option.isDefault = json::isSet(raw.value(u"is_default"_s));
            // Only the exact text "inactive" disables an option; a missing or unknown status reads
            // as active.
            option.status = text(raw, {u"status"}) == u"inactive" ? u"inactive"_s : u"active"_s;
        } else {
            continue;
        }
        options.append(option);
    }
    // An empty or unreadable list still yields one option built from the product's own price
    // fields, so readPriceOptions never returns an empty list.
    if (options.isEmpty()) {
        PriceOption fallback;
        fallback.description = u"默认价格"_s;
        fallback.price = number(product, {u"adult_price", u"price", u"amount"});
        fallback.settlementPrice = number(product, {u"settlement_price"});
        options.append(fallback);
    }
    bool defaultSeen = false;
    // Sort is renumbered from 1 by position, so any sort sent by the service is ignored, and a
    // blank description becomes "价格 N" with the same number.
    for (int i = 0; i < options.size(); ++i) {
        PriceOption& option = options[i];
        option.sort = i + 1;
        if (option.description.isEmpty())
            option.description = u"价格 %1"_s.arg(i + 1);
        // Only the first flagged option keeps its flag: flags false, true, true become false,
        // true, false.
        option.isDefault = option.isDefault && !defaultSeen;
        defaultSeen = defaultSeen || option.isDefault;
    }
    // Safe to call first() because the list is never empty here.
    if (!defaultSeen)
        options.first().isDefault = true;
    return options;
}

namespace {

const PriceOption* defaultOption(const QList<PriceOption>& options) {
    for (const PriceOption& option : options) {
        if (option.isDefault)
            return &option;
    }
    return options.isEmpty() ? nullptr : &options.first();
}

}  // namespace

double productDefaultPrice(const QJsonObject& product) {
    // readPriceOptions always has at least one option, so the result comes from the default
    // option.
    const QList<PriceOption> options = readPriceOptions(product);
    if (const PriceOption* option = defaultOption(options))
        return option->price;
    return number(product, {u"adult_price", u"amount"});
}

double productDefaultSettlementPrice(const QJsonObject& product) {
    const QList<PriceOption> options = readPriceOptions(product);
    if (const PriceOption* option = defaultOption(options))
        return option->settlementPrice;
    return number(product, {u"settlement_price"});
}

QList<ItineraryDay> readItinerary(const QJsonValue& value) {
    // Strips a leading "第 N 天" from text entries, spaces allowed around the number: "第 2 天 西湖"
    // becomes "西湖".
    static const QRegularExpression dayPrefix(u"^第\\s*\\d+\\s*天\\s*"_s);
    QList<ItineraryDay> days;
    for (const QJsonValue entry : listOf(value)) {
        ItineraryDay day;
        if (entry.isString()) {
            day.title = entry.toString().trimmed().remove(dayPrefix).trimmed();
        } else if (entry.isObject()) {
            const QJsonObject raw = entry.toObject();
            day.id = text(raw, {u"id", u"itinerary_id"});
            day.title = text(raw, {u"title"});
            day.transportation = text(raw, {u"transportation"});
            day.accommodation = text(raw, {u"accommodation"});
            day.meals = text(raw, {u"meals"});
            day.attractions = text(raw, {u"attractions"});
            day.description = text(raw, {u"description"});
        } else {
            continue;
        }
        // Day numbers follow the position among the entries kept, not any day_number in the
        // record: text, a number, text give days 1 and 2.
        day.dayNumber = int(days.size()) + 1;
        days.append(day);
    }
    return days;
}

// An entry given as text becomes a package with only a name and zero prices; entries of other
// kinds are skipped.
QList<OptionalPackage> readPackages(const QJsonValue& value) {
    QList<OptionalPackage> packages;
    for (const QJsonValue entry : listOf(value)) {
        OptionalPackage package;
        if (entry.isString()) {
            package.name = entry.toString().trimmed();
        } else if (entry.isObject()) {
            const QJsonObject raw = entry.toObject();
            package.id = text(raw, {u"id", u"package_id"});
            package.name = text(raw, {u"name"});
            package.content = text(raw, {u"content", u"service_content", u"description"});
            package.price = number(raw, {u"price"});
            package.settlementPrice = number(raw, {u"settlement_price", u"cost_price"});
        } else {
            continue;
        }
        packages.append(package);
    }
    return packages;
}

QStringList readItemLines(const QJsonValue& value) {
    static const QRegularExpression separators(u"[\\r\\n;；]"_s);
    QStringList source;
    // A single value is treated as one item source; each array entry is read as text, and
    // unreadable entries contribute nothing.
    if (value.isArray()) {
        for (const QJsonValue entry : value.toArray())
            source.append(json::toText(entry).value_or(QString()));
    } else {
        source.append(json::toText(value).value_or(QString()));
    }
    QStringList items;
    for (const QString& part : source) {
        // Items split at CR, LF, ";" and "；", so "含门票；含午餐" gives two items; blank pieces are
        // dropped and the rest trimmed.
        for (const QString& item : part.split(separators)) {
            if (!item.trimmed().isEmpty())
                items.append(item.trimmed());
        }
    }
    return items;
}

// --- tour types

QJsonObject TourType::toJson() const {
    return {{u"id"_s, id}, {u"name"_s, name}, {u"code"_s, code}, {u"sort"_s, sort}};
}

// The ids, names, codes and sort values are fixed here, with sorts spaced by 10.
QList<TourType> defaultTourTypes() {
    return {{u"TYPE-TOUR-001"_s, u"国内游"_s, u"domestic"_s, 10},
            {u"TYPE-TOUR-002"_s, u"出境游"_s, u"international"_s, 20},
            {u"TYPE-TOUR-003"_s, u"周边游"_s, u"local"_s, 30},
            {u"TYPE-TOUR-004"_s, u"跟团游"_s, u"group_tour"_s, 40},
            {u"TYPE-TOUR-005"_s, u"自由行"_s, u"self_tour"_s, 50}};
}

std::optional<TourType> readTourType(const QJsonValue& value) {
    const QJsonObject raw = json::toObject(value);
    TourType type;
    type.id = text(raw, {u"tour_type_id", u"id"});
    type.name = text(raw, {u"name"});
    type.code = text(raw, {u"code", u"value"});
    // The sort is floored and clamped at 0: 12.7 gives 12, -3.5 gives 0, and a missing sort gives
    // 0.
    type.sort = int(std::max<qint64>(0, qint64(std::floor(number(raw, {u"sort"})))));
    if (type.id.isEmpty() || type.name.isEmpty() || type.code.isEmpty())
        return std::nullopt;
    return type;
}

QList<TourType> readTourTypes(const QJsonValue& list) {
    QList<TourType> types;
    for (const QJsonValue entry : listOf(list)) {
        if (const std::optional<TourType> type = readTourType(entry))
            types.append(*type);
    }
    sortTourTypes(types);
    return types;
}

void sortTourTypes(QList<TourType>& types) {
    // Chinese collation orders names of equal sort; std::stable_sort keeps the input order for
    // types equal in both sort and name.
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::stable_sort(types.begin(), types.end(), [&collator](const TourType& a, const TourType& b) {
        if (a.sort != b.sort)
            return a.sort < b.sort;
        return collator.compare(a.name, b.name) < 0;
    });
}

// The first type whose code or name equals the value wins, so "domestic" and "国内游" both give "国内游"
// with the default types.
QString tourTypeName(const QList<TourType>& types, const QString& value) {
    for (const TourType& type : types) {
        if (type.code == value || type.name == value)
            return type.name;
    }
    return value;
}

// --- the record

QString productId(const QJsonObject& product) {
    return text(product, {u"product_id", u"id"});
}

QString productName(const QJsonObject& product) {
    return text(product, {u"product_name", u"name", u"title"});
}

int productDays(const QJsonObject& product) {
    return int(json::firstNumber(product, {u"duration_days", u"duration"}).value_or(0));
}

QString productOwnerName(const QJsonObject& product) {
    return text(product, {u"leader_name", u"owner"});
}

QJsonObject normalizeProductRow(const QJsonObject& raw) {
    // Starts from a copy of the raw record, so fields not rewritten below pass through unchanged.
    QJsonObject row = raw;
    const QString id = productId(raw);
    const QString name = productName(raw);
    const QString status = productStatusCode(raw);
    // The default price is written to both amount and adult_price so list columns and forms read
    // the same figure.
    const double price = productDefaultPrice(raw);
    row.insert(u"id"_s, id);
    row.insert(u"product_id"_s, id);
    row.insert(u"title"_s, name);
    row.insert(u"product_name"_s, name);
    row.insert(u"subtitle"_s, text(raw, {u"destination", u"departure_city"}));
    row.insert(u"category"_s, u"旅游线路"_s);
    row.insert(u"amount"_s, price);
    row.insert(u"adult_price"_s, price);
    row.insert(u"product_status_code"_s, status);
    row.insert(u"product_status"_s, productStatusLabel(status));
    row.insert(u"status"_s, productStatusLabel(status));
    // Drafts sit under the review tab; active and inactive use their own code as the tab.
    row.insert(u"tab"_s, status == u"draft" ? u"review"_s : status);
    row.insert(u"tone"_s, productStatusTone(status));
    // Only a positive day count is written, so a raw duration_days of 0 or an unreadable one is
    // left as it came.
    if (const int days = productDays(raw); days > 0)
        row.insert(u"duration_days"_s, days);
    return row;
}

QJsonObject productPayload(const QJsonObject& record) {
    // The name is trimmed for both name and product_name, unlike the other text fields.
    const QString name = productName(record).trimmed();
    const double price = productDefaultPrice(record);
    // line_type goes through lineTypeCode and then lineTypeLabel, so the service gets "长线", "短线"
    // or empty whatever the form held; status is sent as a code.
    QJsonObject payload{
        {u"name"_s, name},
        {u"product_name"_s, name},
        {u"tour_type"_s, text(record, {u"tour_type"})},
        {u"line_type"_s, lineTypeLabel(lineTypeCode(text(record, {u"line_type"})))},
        {u"description"_s, record.value(u"description"_s).toString()},
        {u"overview"_s, record.value(u"overview"_s).toString()},
        {u"cover_image"_s, record.value(u"cover_image"_s).toString()},
        {u"departure_city"_s, text(record, {u"departure_city"})},
        {u"destination"_s, text(record, {u"destination"})},
        {u"duration"_s, productDays(record)},
        {u"duration_days"_s, productDays(record)},
        {u"price"_s, price},
        {u"adult_price"_s, price},
        {u"settlement_price"_s, productDefaultSettlementPrice(record)},
        {u"highlights"_s, record.value(u"highlights"_s).toString()},
        {u"includes"_s, record.value(u"includes"_s).toString()},
        {u"excludes"_s, record.value(u"excludes"_s).toString()},
        {u"notes"_s, text(record, {u"notes", u"notice"})},
        {u"status"_s, productStatusCode(record)},
    };
    // Options, packages and itinerary days are rebuilt through their readers, so the payload
    // carries the renumbered sorts, the single default and the positional day numbers.
    QJsonArray options;
    for (const PriceOption& option : readPriceOptions(record))
        options.append(option.toJson());
    payload.insert(u"price_options"_s, options);
    QJsonArray packages;
    for (const OptionalPackage& package : readPackages(record.value(u"optional_fee_packages"_s)))
        packages.append(package.toJson());
    payload.insert(u"optional_fee_packages"_s, packages);
    QJsonArray days;
    for (const ItineraryDay& day : readItinerary(record.value(u"itineraries"_s)))
        days.append(day.toJson());
    payload.insert(u"itineraries"_s, days);
    // leader_id is sent only when set, so an empty leader does not clear one on the service.
    if (const QString leader = text(record, {u"leader_id"}); !leader.isEmpty())
        payload.insert(u"leader_id"_s, leader);
    return payload;
}

QString formatProductMoney(double value) {
    // A value that core::fenFromYuan cannot turn into fen shows as "-".
    const std::optional<core::Fen> fen = core::fenFromYuan(value);
    return fen ? core::formatYuan(*fen, core::Decimals::UpToTwo) : u"-"_s;
}

QString formatProductMoney(const QJsonValue& value) {
    const std::optional<double> number = json::toNumber(value);
    return number ? formatProductMoney(*number) : u"-"_s;
}

}  // namespace xianyue::tours
