/*
 * Converts form fields between their C++ form and the JSON wire form used in dialog payloads, and
 * works out a form's starting values and which fields are visible. Enum names go through fixed
 * lookup tables that are searched linearly in both directions, so each table is the one place that
 * ties an enumerator to its wire name. toJson writes only the members that differ from their
 * defaults. formFieldFromJson reads each member back and uses that same default whenever a member
 * is absent or has the wrong JSON type. initialValues and isFieldVisible both work on one
 * key-to-value object, with one entry per field key.
 */
#include "client/modules/form_field.h"

#include <QVariant>

#include <array>
#include <utility>

namespace xianyue::modules {

namespace {

using namespace Qt::StringLiterals;

// Each of the eleven FieldType enumerators has exactly one entry. A type missing from this table
// would be written as "text" and read back as Text.
constexpr std::array<std::pair<FieldType, QStringView>, 11> kFieldTypeNames{{
    {FieldType::Text, u"text"},
    {FieldType::Password, u"password"},
    {FieldType::Textarea, u"textarea"},
    {FieldType::Select, u"select"},
    {FieldType::MultiSelect, u"multi-select"},
    {FieldType::Date, u"date"},
    {FieldType::Time, u"time"},
    {FieldType::Number, u"number"},
    {FieldType::Switch, u"switch"},
    {FieldType::CustomFields, u"custom-fields"},
    {FieldType::Image, u"image"},
}};

// RemoteSource::None has no entry. toJson therefore writes no remoteSource for it, and
// formFieldFromJson leaves None when the name is absent or unknown.
constexpr std::array<std::pair<RemoteSource, QStringView>, 2> kRemoteSourceNames{{
    {RemoteSource::Products, u"products"},
    {RemoteSource::Customers, u"customers"},
}};

// Only a JSON number counts here. A string such as "3", or a missing key, yields no value, so the
// member keeps its default.
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// An absent number writes no key at all, which keeps the payload free of defaults.
void putNumber(QJsonObject& object, const QString& key, std::optional<double> number) {
    if (number)
        object.insert(key, *number);
}

}  // namespace

QString fieldTypeName(FieldType type) {
    for (const auto& [candidate, name] : kFieldTypeNames) {
        if (candidate == type)
            return name.toString();
    }
    // Reached only for a value that has no table entry.
    return u"text"_s;
}

std::optional<FieldType> fieldTypeFromName(QStringView name) {
    for (const auto& [type, candidate] : kFieldTypeNames) {
        if (candidate == name)
            return type;
    }
    // An unknown name yields nullopt and the caller picks the fallback; formFieldFromJson picks
    // Text.
    return std::nullopt;
}

QJsonObject nameValuePair(const QString& name, const QString& value) {
    return QJsonObject{{u"name"_s, name}, {u"value"_s, value}};
}

QJsonValue initialValue(const FormField& field) {
    // A field's own value wins whatever its type. For example, a Number field whose value is "abc"
    // starts as that string.
    if (field.value)
        return *field.value;
    switch (field.type) {
        case FieldType::CustomFields:
            return QJsonArray{nameValuePair(QString(), QString())};
        case FieldType::MultiSelect:
            return QJsonArray();
        case FieldType::Switch:
            return false;
        case FieldType::Number:
            // A number starts at its lower bound when it has one: min 5 gives 5, and no min gives
            // 0.
            return field.min.value_or(0.0);
        default:
            return QString();
    }
}

bool isFieldVisible(const FormField& field, const QJsonObject& values) {
    if (!field.visibleWhen)
        return true;
    // QJsonValue equality also compares types, so a condition value of the string "1" does not
    // match a form value of the number 1.
    return values.value(field.visibleWhen->key) == field.visibleWhen->value;
}

QJsonObject initialValues(const QList<FormField>& fields) {
    QJsonObject values;
    // insert replaces an existing key. When two fields share a key, the later field's starting
    // value is the one kept.
    for (const FormField& field : fields)
        values.insert(field.key, initialValue(field));
    return values;
}

QJsonObject toJson(const FormField& field) {
    QJsonObject object{
        {u"key"_s, field.key},
        {u"label"_s, field.label},
        {u"type"_s, fieldTypeName(field.type)},
    };
    // Empty placeholders, unset optionals and false flags are left out. formFieldFromJson restores
    // exactly those defaults when the members are missing.
    if (!field.placeholder.isEmpty())
        object.insert(u"placeholder"_s, field.placeholder);
    if (field.value)
        object.insert(u"value"_s, *field.value);
    if (!field.options.isEmpty()) {
        QJsonArray options;
        for (const Option& option : field.options)
            options.append(QJsonObject{{u"label"_s, option.label}, {u"value"_s, option.value}});
        object.insert(u"options"_s, options);
    }
    putNumber(object, u"min"_s, field.min);
    putNumber(object, u"max"_s, field.max);
    putNumber(object, u"step"_s, field.step);
    if (field.precision)
        object.insert(u"precision"_s, *field.precision);
    if (field.rows)
        object.insert(u"rows"_s, *field.rows);
    if (field.required)
        object.insert(u"required"_s, true);
    if (field.disabled)
        object.insert(u"disabled"_s, true);
    if (field.allowCreate)
        object.insert(u"allowCreate"_s, true);
    // Only a source that has a table entry gets a name written.
    for (const auto& [source, name] : kRemoteSourceNames) {
        if (source == field.remoteSource)
            object.insert(u"remoteSource"_s, name.toString());
    }
    if (field.visibleWhen) {
        object.insert(u"visibleWhen"_s, QJsonObject{{u"key"_s, field.visibleWhen->key},
                                                    {u"value"_s, field.visibleWhen->value}});
    }
    return object;
}

FormField formFieldFromJson(const QJsonObject& object) {
    FormField field;
    field.key = object.value(u"key"_s).toString();
    field.label = object.value(u"label"_s).toString();
    field.type = fieldTypeFromName(object.value(u"type"_s).toString()).value_or(FieldType::Text);
    field.placeholder = object.value(u"placeholder"_s).toString();
    if (object.contains(u"value"_s))
        field.value = object.value(u"value"_s);
    for (const QJsonValue& option : object.value(u"options"_s).toArray()) {
        const QJsonObject entry = option.toObject();
        // The option value passes through QVariant, so a JSON number becomes text: 3 becomes "3".
        // The label, in contrast, is read only as a string.
        field.options.append(
            {entry.value(u"label"_s).toString(), entry.value(u"value"_s).toVariant().toString()});
    }
    field.min = optionalNumber(object, u"min"_s);
    field.max = optionalNumber(object, u"max"_s);
    field.step = optionalNumber(object, u"step"_s);
    // precision and rows arrive as JSON numbers and are truncated to int, so 2.9 becomes 2.
    if (const auto precision = optionalNumber(object, u"precision"_s))
        field.precision = static_cast<int>(*precision);
    if (const auto rows = optionalNumber(object, u"rows"_s))
        field.rows = static_cast<int>(*rows);
    // toBool gives false for an absent or non-boolean member, which matches the struct defaults.
    field.required = object.value(u"required"_s).toBool();
    field.disabled = object.value(u"disabled"_s).toBool();
    field.allowCreate = object.value(u"allowCreate"_s).toBool();
    const QString source = object.value(u"remoteSource"_s).toString();
    for (const auto& [candidate, name] : kRemoteSourceNames) {
        if (name == source)
            field.remoteSource = candidate;
    }
    // A condition is read only when it is a JSON object. A missing key inside it becomes an empty
    // string, and a missing value becomes an undefined QJsonValue.
    if (const QJsonValue condition = object.value(u"visibleWhen"_s); condition.isObject()) {
        field.visibleWhen = VisibleWhen{condition[u"key"_s].toString(), condition[u"value"_s]};
    }
    return field;
}

QJsonArray toJson(const QList<FormField>& fields) {
    QJsonArray array;
    for (const FormField& field : fields)
        array.append(toJson(field));
    return array;
}

QList<FormField> formFieldsFromJson(const QJsonArray& array) {
    QList<FormField> fields;
    for (const QJsonValue& entry : array)
        fields.append(formFieldFromJson(entry.toObject()));
    return fields;
}

}  // namespace xianyue::modules
