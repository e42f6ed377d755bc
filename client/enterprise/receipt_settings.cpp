/*
 * Turns a stored receipt settings record of any shape into a complete ReceiptSettings, and
 * settings back into a record. Each scalar is checked against a range or an allowed set and falls
 * back to a default; the fields are always the sixteen rows of the built-in table, overlaid by
 * stored entries matched by id and then sorted; the dividers are the stored list capped at
 * kMaxDividers, or three defaults when none is stored. receiptSettingsToJson writes every key
 * normalizeReceiptSettings reads, with one show flag per field taken from its visibility.
 */
#include "client/enterprise/receipt_settings.h"

#include "client/core/common/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::enterprise {

namespace json = core::json;

namespace {

// Sort values step by ten, so a stored sort of 15 places a field between the enterprise name and
// the order number.
struct FieldDefault {
    QString id;
    QString label;
    int sort;
    bool bold;
};

// Built once on first call; the pointers fieldDefault returns into it stay valid for the program's
// life.
const QList<FieldDefault>& fieldDefaults() {
    static const QList<FieldDefault> defaults = {
        {u"enterprise_name"_s, u"企业名称"_s, 10, false},
        {u"order_no"_s, u"订单编号"_s, 20, false},
        {u"order_status"_s, u"订单状态"_s, 30, false},
        {u"customer_name"_s, u"客户姓名"_s, 40, false},
        {u"customer_phone"_s, u"客户电话"_s, 50, false},
        {u"product_name"_s, u"旅游线路"_s, 60, false},
        {u"departure_date"_s, u"出行日期"_s, 70, false},
        {u"tourist_count"_s, u"游客人数"_s, 80, false},
        {u"sales_name"_s, u"销售人员"_s, 90, false},
        {u"collection_status"_s, u"收款状态"_s, 100, false},
        {u"total_amount"_s, u"订单金额"_s, 110, true},
        {u"paid_amount"_s, u"已收金额"_s, 120, true},
        {u"outstanding_amount"_s, u"待收金额"_s, 130, true},
        {u"enterprise_phone"_s, u"企业电话"_s, 140, false},
        {u"enterprise_address"_s, u"企业地址"_s, 150, false},
        {u"printed_at"_s, u"打印时间"_s, 160, false},
    };
    return defaults;
}

const FieldDefault* fieldDefault(const QString& id) {
    for (const FieldDefault& entry : fieldDefaults()) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

// A whole number within [low, high], else the fallback.
int boundedInteger(const QJsonObject& record, const QString& key, int low, int high, int fallback) {
    const std::optional<qint64> value = json::toInteger(record.value(key));
    // Example: line_width 60 against 24..48 gives the fallback 32, not 48; a value toInteger
    // cannot read also gives the fallback.
    return value && *value >= low && *value <= high ? int(*value) : fallback;
}

// Only a real boolean counts.
bool realBoolean(const QJsonObject& record, const QString& key, bool fallback) {
    const QJsonValue value = record.value(key);
    // A string "true" or the number 1 gives the fallback.
    return value.isBool() ? value.toBool() : fallback;
}

// Trimmed text cut to `maxChars` whole characters; empty gives the fallback.
QString boundedText(const QJsonObject& record, const QString& key, qsizetype maxChars,
                    const QString& fallback) {
    const QString text = json::toText(record.value(key)).value_or(QString()).trimmed();
    if (text.isEmpty()) {
        return fallback;
    }
    // Counting code points keeps a surrogate pair whole. Example: a 30-character label with limit
    // 24 keeps its first 24 characters, then trims any blank left at the cut.
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() <= maxChars) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), maxChars)
        .trimmed();
}

QString oneOf(const QJsonObject& record, const QString& key, const QStringList& allowed,
              const QString& fallback) {
    const QString text = json::toText(record.value(key)).value_or(QString()).trimmed();
    // The match is exact after trimming, so "Solid" takes the fallback.
    return allowed.contains(text) ? text : fallback;
}

QHash<QString, bool> readShowFlags(const QJsonObject& record) {
    QHash<QString, bool> flags;
    const QJsonValue legacyEnterprise = record.value(u"show_enterprise_info"_s);
    // Each parameter's flag is its own show_ flag when that is a boolean, else for the three
    // enterprise_ parameters the shared show_enterprise_info when boolean, else true. Example:
    // show_enterprise_info false with show_enterprise_phone true hides the name and address but
    // shows the phone.
    for (const QString& id : receiptParameters()) {
        const QJsonValue value = record.value(showFlagName(id));
        if (value.isBool()) {
            flags.insert(id, value.toBool());
        } else if (id.startsWith(u"enterprise_"_s) && legacyEnterprise.isBool()) {
            flags.insert(id, legacyEnterprise.toBool());
        } else {
            flags.insert(id, true);
        }
    }
    return flags;
}

ReceiptField readField(const FieldDefault& fallback, const QJsonObject& stored,
                       const QHash<QString, bool>& flags, bool hasStored) {
    // The table row fills every member first; without a stored entry only visibility comes from
    // the record, through the show flags.
    ReceiptField field;
    field.id = fallback.id;
    field.label = fallback.label;
    field.parameter = fallback.id;
    field.bold = fallback.bold;
    field.sort = fallback.sort;
    field.visible = flags.value(fallback.id, true);
    if (!hasStored) {
        return field;
    }
    field.label = boundedText(stored, u"label"_s, 24, fallback.label);
    // The parameter must be a known one, so a field may print another field's value; anything else
    // keeps the field's own id.
    field.parameter = oneOf(stored, u"parameter"_s, receiptParameters(), fallback.id);
    field.prefix = boundedText(stored, u"prefix"_s, 12, QString());
    field.suffix = boundedText(stored, u"suffix"_s, 12, QString());
    // Anything but exactly "left", a missing or non-string value included, becomes "right".
    field.align = stored.value(u"align"_s).toString().trimmed() == u"left" ? u"left"_s : u"right"_s;
    field.bold = realBoolean(stored, u"bold"_s, fallback.bold);
    field.sort = boundedInteger(stored, u"sort"_s, 1, 999, fallback.sort);
    // A stored visible boolean overrides the show flag; otherwise the flag stands.
    field.visible = realBoolean(stored, u"visible"_s, field.visible);
    return field;
}

QList<ReceiptField> readFields(const QJsonValue& stored, const QHash<QString, bool>& flags) {
    QHash<QString, QJsonObject> storedById;
    // Non-object entries and ids outside the field table are skipped.
    for (const QJsonValue& entry : json::toArray(stored)) {
        if (!entry.isObject()) {
            continue;
        }
        const QJsonObject object = entry.toObject();
        const QString id = object.value(u"id"_s).toString().trimmed();
        // The first entry of an id wins; later duplicates are dropped.
        if (isReceiptParameter(id) && !storedById.contains(id)) {
            storedById.insert(id, object);
        }
    }
    QList<ReceiptField> fields;
    // Walking the table rather than the stored list gives exactly one field per row: a field
    // missing from storage comes back with its defaults.
    for (const FieldDefault& fallback : fieldDefaults()) {
        fields.append(readField(fallback, storedById.value(fallback.id), flags,
                                storedById.contains(fallback.id)));
    }
    sortReceiptFields(fields);
    return fields;
}

QString validPosition(const QString& position) {
    // Any other position, empty included, moves the divider to the footer.
    if (position == kHeaderMark || position == kFooterMark || isReceiptParameter(position)) {
        return position;
    }
    return kFooterMark.toString();
}

QList<ReceiptDivider> readDividers(const QJsonValue& stored, bool showDivider) {
    QList<QJsonObject> entries;
    for (const QJsonValue& entry : json::toArray(stored)) {
        if (entry.isObject()) {
            entries.append(entry.toObject());
        }
    }
    // Only when no stored entry is an object do the defaults apply, shown or hidden by
    // show_divider; any stored list, even one of hidden dividers, replaces them.
    if (entries.isEmpty()) {
        return defaultReceiptDividers(showDivider);
    }
    QList<ReceiptDivider> dividers;
    // Entries past kMaxDividers are dropped.
    for (qsizetype i = 0; i < entries.size() && i < kMaxDividers; ++i) {
        const QJsonObject& entry = entries.at(i);
        ReceiptDivider divider;
        // A missing id becomes divider-N from its 1-based place, so the third entry gets
        // divider-3.
        divider.id = boundedText(entry, u"id"_s, 48, u"divider-%1"_s.arg(i + 1));
        divider.afterFieldId = validPosition(
            json::toText(entry.value(u"after_field_id"_s)).value_or(QString()).trimmed());
        // Any style but solid or double reads as dashed.
        divider.style = oneOf(entry, u"style"_s, {u"solid"_s, u"double"_s}, u"dashed"_s);
        divider.visible = realBoolean(entry, u"visible"_s, true);
        dividers.append(divider);
    }
    return dividers;
}

}  // namespace

const QStringList& receiptParameters() {
    static const QStringList parameters = {
        u"enterprise_name"_s, u"enterprise_phone"_s, u"enterprise_address"_s,
        u"order_no"_s,        u"order_status"_s,     u"customer_name"_s,
        u"customer_phone"_s,  u"product_name"_s,     u"departure_date"_s,
        u"tourist_count"_s,   u"sales_name"_s,       u"collection_status"_s,
        u"total_amount"_s,    u"paid_amount"_s,      u"outstanding_amount"_s,
        u"printed_at"_s,
    };
    return parameters;
}

bool isReceiptParameter(const QString& id) {
    // Checks the field table, which holds the same sixteen ids as receiptParameters.
    return fieldDefault(id) != nullptr;
}

QString parameterLabel(const QString& id) {
    if (id == u"sales_name") {
        return u"销售人员"_s;
    }
    const FieldDefault* entry = fieldDefault(id);
    // An unknown id gives an empty label.
    return entry ? entry->label : QString();
}

QString showFlagName(const QString& fieldId) {
    // Example: order_no gives show_order_no, while sales_name gives show_sales.
    return fieldId == u"sales_name" ? u"show_sales"_s : u"show_"_s + fieldId;
}

void sortReceiptFields(QList<ReceiptField>& fields) {
    // Stable, so fields with equal sort and equal id keep their order; equal sorts otherwise fall
    // back to a locale-aware id comparison.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const ReceiptField& a, const ReceiptField& b) {
                         if (a.sort != b.sort) {
                             return a.sort < b.sort;
                         }
                         return QString::localeAwareCompare(a.id, b.id) < 0;
                     });
}

QList<ReceiptField> defaultReceiptFields() {
    QList<ReceiptField> fields;
    for (const FieldDefault& entry : fieldDefaults()) {
        // Prefix, suffix, align and visible keep ReceiptField's member defaults here.
        fields.append(ReceiptField{.id = entry.id,
                                   .label = entry.label,
                                   .parameter = entry.id,
                                   .bold = entry.bold,
                                   .sort = entry.sort});
    }
    return fields;
}

QList<ReceiptDivider> defaultReceiptDividers(bool visible) {
    // One divider after the header, one after the collection status and one after the outstanding
    // amount, all dashed and sharing one visibility.
    return {
        ReceiptDivider{u"divider-header"_s, kHeaderMark.toString(), u"dashed"_s, visible},
        ReceiptDivider{u"divider-payment"_s, u"collection_status"_s, u"dashed"_s, visible},
        ReceiptDivider{u"divider-enterprise"_s, u"outstanding_amount"_s, u"dashed"_s, visible},
    };
}

ReceiptSettings defaultReceiptSettings() {
    // An empty record takes every fallback, so the defaults and stored settings go through the
    // same checks.
    return normalizeReceiptSettings(QJsonObject());
}

ReceiptSettings normalizeReceiptSettings(const QJsonValue& stored) {
    const QJsonObject record = json::toObject(stored);
    ReceiptSettings settings;
    // Example: a missing line_width or one of 20 gives 32; 40 is kept.
    settings.lineWidth = boundedInteger(record, u"line_width"_s, 24, 48, 32);
    settings.fontMode = record.value(u"font_mode"_s).toString().trimmed() == u"compact"
                            ? u"compact"_s
                            : u"normal"_s;
    settings.lineSpacing = boundedInteger(record, u"line_spacing"_s, 20, 60, 30);
    settings.leftMargin = boundedInteger(record, u"left_margin"_s, 0, 24, 0);
    settings.feedLines = boundedInteger(record, u"feed_lines"_s, 1, 10, 4);
    settings.copies = boundedInteger(record, u"copies"_s, 1, 5, 1);
    settings.cutPaper = realBoolean(record, u"cut_paper"_s, false);
    settings.title = boundedText(record, u"title"_s, 32, u"订单收款小票"_s);
    settings.titleAlign = oneOf(record, u"title_align"_s, {u"left"_s, u"right"_s}, u"center"_s);
    settings.titleBold = realBoolean(record, u"title_bold"_s, true);
    settings.footer = boundedText(record, u"footer"_s, 48, u"请妥善保管本小票"_s);
    settings.showDivider = realBoolean(record, u"show_divider"_s, true);
    settings.amountBold = realBoolean(record, u"amount_bold"_s, true);
    settings.showFlags = readShowFlags(record);
    // Show flags are read before the fields, whose visibility starts from them; dividers follow
    // showDivider for the same reason.
    settings.fields = readFields(record.value(u"fields"_s), settings.showFlags);
    settings.dividers = readDividers(record.value(u"dividers"_s), settings.showDivider);
    return settings;
}

QJsonObject receiptSettingsToJson(const ReceiptSettings& settings) {
    QJsonObject record{
        {u"line_width"_s, settings.lineWidth},
        {u"font_mode"_s, settings.fontMode},
        {u"line_spacing"_s, settings.lineSpacing},
        {u"left_margin"_s, settings.leftMargin},
        {u"feed_lines"_s, settings.feedLines},
        {u"copies"_s, settings.copies},
        {u"cut_paper"_s, settings.cutPaper},
        {u"title"_s, settings.title},
        {u"title_align"_s, settings.titleAlign},
        {u"title_bold"_s, settings.titleBold},
        {u"footer"_s, settings.footer},
        {u"show_divider"_s, settings.showDivider},
        {u"amount_bold"_s, settings.amountBold},
    };
    QJsonArray fields;
    for (const ReceiptField& field : settings.fields) {
        // Written per field so readShowFlags finds the same visibility when this record is read
        // back.
        record.insert(showFlagName(field.id), field.visible);
        fields.append(QJsonObject{{u"id"_s, field.id},
                                  {u"label"_s, field.label},
                                  {u"parameter"_s, field.parameter},
                                  {u"prefix"_s, field.prefix},
                                  {u"suffix"_s, field.suffix},
                                  {u"align"_s, field.align},
                                  {u"bold"_s, field.bold},
                                  {u"sort"_s, field.sort},
                                  {u"visible"_s, field.visible}});
    }
    record.insert(u"fields"_s, fields);
    // Empty dividers are written as the defaults, since reading an empty list would give them
    // anyway.
    const QList<ReceiptDivider> dividers = settings.dividers.isEmpty()
                                               ? defaultReceiptDividers(settings.showDivider)
                                               : settings.dividers;
    QJsonArray dividerList;
    for (const ReceiptDivider& divider : dividers) {
        dividerList.append(QJsonObject{{u"id"_s, divider.id},
                                       {u"after_field_id"_s, divider.afterFieldId},
                                       {u"style"_s, divider.style},
                                       {u"visible"_s, divider.visible}});
    }
    record.insert(u"dividers"_s, dividerList);
    return record;
}

QJsonObject receiptPrinterConfig(const ReceiptSettings& settings) {
    // Only these six members go to the host with the receipt; the layout members have already
    // shaped its text.
    return QJsonObject{
        {u"font_mode"_s, settings.fontMode},     {u"line_spacing"_s, settings.lineSpacing},
        {u"left_margin"_s, settings.leftMargin}, {u"feed_lines"_s, settings.feedLines},
        {u"copies"_s, settings.copies},          {u"cut_paper"_s, settings.cutPaper}};
}

}  // namespace xianyue::enterprise
