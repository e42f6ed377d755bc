/*
 * Turns service records into the text of table cells for the generic module pages. Field
 * definitions come from a per-module table, and every module not listed gets a shared set. A
 * field's value is read from its key or, when that is empty, from its aliases in order.
 * cellDisplayText ties these together: it picks the column's field, reads its value, formats it by
 * key (days, money or lists) and falls back to the record's own key and then to "-".
 */
#include "client/modules/record_fields.h"

#include "client/core/common/money.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace xianyue::modules {

namespace {

using namespace Qt::StringLiterals;

// Built once on first use and returned by reference. None of these entries sets a fallback, so
// their empty cells show "-".
const QList<RecordField>& sharedFields() {
    static const QList<RecordField> fields{
        {u"id"_s, u"业务ID"_s, {u"recordId"_s}},
        {u"title"_s, u"名称"_s, {u"name"_s}},
        {u"category"_s, u"类型"_s, {}},
        {u"status"_s, u"状态"_s, {}},
        {u"owner_id"_s, u"负责人"_s, {u"owner"_s}},
    };
    return fields;
}

// Only "orders" has its own definitions here; any other module key gets the shared list through
// recordFields.
const QHash<QString, QList<RecordField>>& moduleFields() {
    static const QHash<QString, QList<RecordField>> fields{
        {u"orders"_s,
         {
             {u"order_id"_s, u"订单ID"_s, {u"id"_s}},
             {u"order_no"_s, u"订单编号"_s, {u"title"_s, u"orderNo"_s}},
             {u"customer_name"_s, u"客户姓名"_s, {u"customer"_s}},
             {u"store_name"_s, u"所属门店"_s, {u"store"_s, u"branch_name"_s}},
             {u"product_name"_s, u"线路名称"_s, {u"routeName"_s, u"route"_s}},
             {u"total_amount"_s, u"订单金额"_s, {u"amount"_s}},
             {u"order_status"_s, u"状态"_s, {u"status"_s}},
             {u"owner_id"_s, u"销售负责人"_s, {u"owner"_s}},
         }},
    };
    return fields;
}

bool isDaysKey(QStringView key) {
    return key.contains(u"days", Qt::CaseInsensitive);
}

// This is a substring match, so keys such as total_amount or unit_price count as money.
bool isMoneyKey(QStringView key) {
    static const QRegularExpression pattern(u"amount|price|salary|payable"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(key).hasMatch();
}

// The text of a value without any key-dependent formatting.
QString plainText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            return core::plainNumberText(value.toDouble());
        case QJsonValue::Bool:
            return value.toBool() ? u"true"_s : u"false"_s;
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        default:
            return QString();
    }
}

// Moves a leading minus sign in front of the currency sign, so a grouped text of "-1,234.5"
// becomes "-¥1,234.5".
QString yuanWithGrouping(double amount) {
    const QString digits = core::groupedNumber(amount);
    return digits.startsWith(QLatin1Char('-')) ? u"-¥"_s + digits.mid(1) : u"¥"_s + digits;
}

}  // namespace

const QList<RecordField>& recordFields(QStringView moduleKey) {
    const auto& all = moduleFields();
    // Unknown keys fall back to the shared fields. The returned reference stays valid because both
    // tables are function statics.
    const auto found = all.constFind(moduleKey.toString());
    return found == all.constEnd() ? sharedFields() : *found;
}

bool isEmptyCellValue(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return true;
        case QJsonValue::String:
            return value.toString().trimmed().isEmpty();
        case QJsonValue::Array:
            return value.toArray().isEmpty();
        default:
            return false;
    }
}

QJsonValue recordFieldValue(const QJsonObject& record, const RecordField& field) {
    if (const QJsonValue value = record.value(field.key); !isEmptyCellValue(value))
        return value;
    // Aliases are tried only after the key itself is empty. For the orders field order_no, an
    // empty order_no falls to title and then to orderNo.
    for (const QString& alias : field.aliases) {
        if (const QJsonValue value = record.value(alias); !isEmptyCellValue(value))
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString formatCellValue(QStringView key, const QJsonValue& value) {
    if (value.isDouble()) {
        // The days test runs first, so a key matching both rules, such as one containing "days"
        // and "amount", gets "天" rather than "¥".
        if (isDaysKey(key))
            return core::plainNumberText(value.toDouble()) + u"天"_s;
        if (isMoneyKey(key))
            return yuanWithGrouping(value.toDouble());
    }
    if (value.isArray()) {
        // Elements are joined as plain text, so numbers inside a list get neither "天" nor "¥".
        QStringList parts;
        for (const QJsonValue& element : value.toArray())
            parts.append(plainText(element));
        return parts.join(u"、"_s);
    }
    return plainText(value);
}

QString cellDisplayText(const QList<RecordField>& fields, const QJsonObject& record,
                        QStringView columnKey, qsizetype rowNumber) {
    // row_no takes precedence over any field or record key of the same name.
    if (columnKey == u"row_no")
        return QString::number(rowNumber);
    for (const RecordField& field : fields) {
        if (field.key != columnKey)
            continue;
        const QJsonValue value = recordFieldValue(record, field);
        if (!isEmptyCellValue(value))
            return formatCellValue(columnKey, value);
        if (!field.fallback.isEmpty())
            return field.fallback;
        // A matched field with no value and no fallback ends the search. The direct read below
        // then finds the same empty key and gives "-".
        break;
    }
    // Columns without a field definition are read straight from the record under the column key.
    const QJsonValue value = record.value(columnKey);
    return isEmptyCellValue(value) ? u"-"_s : formatCellValue(columnKey, value);
}

QString cellDisplayText(QStringView moduleKey, const QJsonObject& record, QStringView columnKey,
                        qsizetype rowNumber) {
    return cellDisplayText(recordFields(moduleKey), record, columnKey, rowNumber);
}

}  // namespace xianyue::modules
