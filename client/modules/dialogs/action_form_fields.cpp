/*
 * Translates module-level form field definitions into the UI kit's field descriptions, and turns
 * the values the kit returns back into JSON. formFieldDescriptions maps each field through
 * formFieldDescription. That function converts the type and remote-source enums, fills defaults
 * for precision and textarea rows, and attaches labels for name/value list fields by key.
 * formValuesJson goes the other way, turning a variant map into a JSON object.
 */
#include "client/modules/dialogs/action_form_fields.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

namespace {

ui::FieldType kitFieldType(FieldType type) {
    // Each enumerator maps to the kit value of the same name; the return after the switch covers a
    // value outside the enum.
    switch (type) {
        case FieldType::Text:
            return ui::FieldType::Text;
        case FieldType::Password:
            return ui::FieldType::Password;
        case FieldType::Textarea:
            return ui::FieldType::Textarea;
        case FieldType::Select:
            return ui::FieldType::Select;
        case FieldType::MultiSelect:
            return ui::FieldType::MultiSelect;
        case FieldType::Date:
            return ui::FieldType::Date;
        case FieldType::Time:
            return ui::FieldType::Time;
        case FieldType::Number:
            return ui::FieldType::Number;
        case FieldType::Switch:
            return ui::FieldType::Switch;
        case FieldType::CustomFields:
            return ui::FieldType::CustomFields;
        case FieldType::Image:
            return ui::FieldType::Image;
    }
    return ui::FieldType::Text;
}

QString remoteSourceName(RemoteSource source) {
    switch (source) {
        case RemoteSource::Products:
            return u"products"_s;
        case RemoteSource::Customers:
            return u"customers"_s;
        // None, and any value not listed, gives an empty name, which means no remote source.
        case RemoteSource::None:
            break;
    }
    return QString();
}

// Without a precision a number keeps cents, so an amount is never cut to whole yuan; a field that
// steps in whole numbers (a count) shows none.
int defaultPrecision(const FormField& field) {
    // For example, step 1 gives 0 decimals, while step 0.5 or no step gives 2.
    const bool wholeSteps = field.step && *field.step == std::floor(*field.step);
    return wholeSteps ? 0 : 2;
}

}  // namespace

ui::NameValueTexts pairTextsFor(const QString& key) {
    ui::NameValueTexts texts;
    // Keys other than these three leave every text at the NameValueTexts defaults.
    if (key == u"tourists") {
        texts.nameLabel = u"游客姓名"_s;
        texts.valueLabel = u"游客资料"_s;
        texts.namePlaceholder = u"请输入游客姓名"_s;
        texts.valuePlaceholder = u"手机号 / 证件号 / 类型"_s;
        texts.addText = u"新增游客"_s;
    } else if (key == u"activity_products") {
        texts.nameLabel = u"产品名称"_s;
        texts.valueLabel = u"价格"_s;
        texts.namePlaceholder = u"请输入产品名称"_s;
        texts.valuePlaceholder = u"请输入价格"_s;
        texts.addText = u"添加产品"_s;
    } else if (key == u"package_items") {
        texts.nameLabel = u"券/礼品名称"_s;
        texts.valueLabel = u"数量"_s;
        texts.namePlaceholder = u"例如 优惠券：暑期亲子游满减券"_s;
        texts.valuePlaceholder = u"例如 1张 / 2件"_s;
        texts.addText = u"添加券/礼品"_s;
    }
    return texts;
}

ui::FormFieldDescription formFieldDescription(const FormField& field) {
    ui::FormFieldDescription description;
    description.key = field.key;
    description.label = field.label;
    description.type = kitFieldType(field.type);
    description.placeholder = field.placeholder;
    // The kit fills in the type's default for an invalid value, by the same rule.
    if (field.value) {
        description.value = field.value->toVariant();
    }
    for (const Option& option : field.options) {
        description.options.append({option.label, option.value});
    }
    description.min = field.min;
    description.max = field.max;
    // A zero or negative step is not passed on, which leaves the kit's own step.
    if (field.step && *field.step > 0) {
        description.step = *field.step;
    }
    // An explicit precision wins; otherwise the step decides through defaultPrecision.
    description.precision = field.precision.value_or(defaultPrecision(field));
    description.rows = field.rows.value_or(kDefaultTextareaRows);
    description.disabled = field.disabled;
    description.required = field.required;
    description.allowCreate = field.allowCreate;
    description.remoteSource = remoteSourceName(field.remoteSource);
    if (field.visibleWhen) {
        description.visibleWhen =
            ui::VisibleWhen{field.visibleWhen->key, field.visibleWhen->value.toVariant()};
    }
    if (field.type == FieldType::CustomFields) {
        // Only custom-field lists get pair texts, chosen by the field's key.
        description.pairTexts = pairTextsFor(field.key);
    }
    return description;
}

QList<ui::FormFieldDescription> formFieldDescriptions(const QList<FormField>& fields) {
    QList<ui::FormFieldDescription> descriptions;
    // The descriptions keep the fields' order, one per field.
    descriptions.reserve(fields.size());
    for (const FormField& field : fields) {
        descriptions.append(formFieldDescription(field));
    }
    return descriptions;
}

QJsonObject formValuesJson(const QVariantMap& values) {
    QJsonObject json;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Each entry is converted with QJsonValue::fromVariant and stored under its own key.
        json.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    return json;
}

}  // namespace xianyue::modules
