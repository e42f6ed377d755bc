#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A field of a data-described form: the simple create form of a module and every generic action
// dialog. Values are JSON values so that a form's values cross window boundaries unchanged: text,
// number, true/false, a list of texts, or a list of name/value pairs.
namespace xianyue::modules {

struct Option {
    QString label;
    QString value;

    friend bool operator==(const Option&, const Option&) = default;
};

enum class FieldType {
    Text,
    Password,
    Textarea,
    Select,
    MultiSelect,
    Date,  // "YYYY-MM-DD"
    Time,  // "HH:mm"
    Number,
    Switch,
    CustomFields,  // list of name/value pairs
    Image,
};

enum class RemoteSource { None, Products, Customers };

// The field shows only while the value under `key` equals `value`.
struct VisibleWhen {
    QString key;
    QJsonValue value;

    friend bool operator==(const VisibleWhen&, const VisibleWhen&) = default;
};

struct FormField {
    QString key;
    QString label;
    FieldType type = FieldType::Text;
    QString placeholder;
    std::optional<QJsonValue> value;  // initial value; absent means the type's default
    QList<Option> options;            // select and multi-select
    std::optional<double> min;        // number
    std::optional<double> max;
    std::optional<double> step;
    std::optional<int> precision;
    std::optional<int> rows;  // textarea
    bool required = false;
    bool disabled = false;
    bool allowCreate = false;  // select: the user may type a new value
    RemoteSource remoteSource = RemoteSource::None;
    std::optional<VisibleWhen> visibleWhen;

    friend bool operator==(const FormField&, const FormField&) = default;
};

// Textarea height when a field gives none.
inline constexpr int kDefaultTextareaRows = 4;

QString fieldTypeName(FieldType type);  // "multi-select", "custom-fields", ...
std::optional<FieldType> fieldTypeFromName(QStringView name);

// One entry of a custom-fields value.
QJsonObject nameValuePair(const QString& name, const QString& value);

// The value a field starts with: its own `value`, else one empty pair for custom-fields, an empty
// list for multi-select, false for a switch, `min` or 0 for a number, and "" for the rest.
QJsonValue initialValue(const FormField& field);

// True while the field is to be shown for the current form values.
bool isFieldVisible(const FormField& field, const QJsonObject& values);

// The form's starting values, one entry per field key.
QJsonObject initialValues(const QList<FormField>& fields);

// Wire form of a field for dialog payloads; fromJson ignores members it does not know and falls
// back to a text field for an unknown type.
QJsonObject toJson(const FormField& field);
FormField formFieldFromJson(const QJsonObject& object);
QJsonArray toJson(const QList<FormField>& fields);
QList<FormField> formFieldsFromJson(const QJsonArray& array);

}  // namespace xianyue::modules
