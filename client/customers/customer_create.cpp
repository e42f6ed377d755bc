/*
 * Builds the "新增客户" form and turns its submitted values into the body of a create request.
 * customerCreatePayload wraps the fields from customerCreateFields in the generic action dialog.
 * The values that dialog submits go to customerCreateRequest, which runs its checks in a fixed
 * order and returns either the first refusal or the body. CustomerFormReferences feeds both steps:
 * it supplies the select options when the form is built and the store and tag labels when the body
 * is built.
 */
#include "client/customers/customer_create.h"

#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/customers/customer_rules.h"
#include "client/customers/identity_number.h"

#include <QJsonArray>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;
using modules::FieldType;
using modules::FormField;
using modules::Option;

namespace {

// Puts a "请选择" choice with an empty value first, so a select left untouched submits an empty
// string, which customerCreateRequest reads as no choice.
QList<Option> withEmptyChoice(const QList<ReferenceOption>& options) {
    QList<Option> choices{{u"请选择"_s, QString()}};
    for (const ReferenceOption& option : options)
        choices.append({option.label, option.value});
    return choices;
}

FormField field(QString key, QString label, FieldType type, QString placeholder = {}) {
    FormField made;
    made.key = std::move(key);
    made.label = std::move(label);
    made.type = type;
    made.placeholder = std::move(placeholder);
    return made;
}

// Reads any JSON value as trimmed text; a missing key or a value json::toText cannot read gives an
// empty string, so the checks below treat absent and blank alike.
QString valueText(const QJsonObject& values, QStringView key) {
    return json::toText(values.value(key)).value_or(QString()).trimmed();
}

}  // namespace

QList<OwnerCandidate> ownerChoices(const QList<OwnerCandidate>& owners,
                                   const OwnerCandidate& currentUser) {
    QList<OwnerCandidate> choices;
    // Offers the current user first, and only when both id and name are known;
    // appendOwnerCandidates supplies the remaining choices.
    if (!currentUser.id.isEmpty() && !currentUser.name.isEmpty())
        choices.append(currentUser);
    appendOwnerCandidates(choices, owners);
    return choices;
}

QList<FormField> customerCreateFields(const CustomerFormReferences& references) {
    QList<FormField> fields;
    fields.append(field(u"customer_name"_s, u"客户全名"_s, FieldType::Text, u"请输入客户全名"_s));
    FormField gender = field(u"gender"_s, u"性别"_s, FieldType::Select);
    gender.options = {{u"请选择"_s, QString()}, {u"男"_s, u"male"_s}, {u"女"_s, u"female"_s}};
    fields.append(gender);
    fields.append(field(u"id_card"_s, u"身份证号"_s, FieldType::Text, u"请输入身份证号"_s));
    fields.append(field(u"passport"_s, u"护照号"_s, FieldType::Text, u"请输入护照号"_s));
    // The age field is disabled and preset to "-"; customerCreateRequest never reads it.
    FormField age =
        field(u"age_display"_s, u"年龄"_s, FieldType::Text, u"根据身份证或生日自动计算"_s);
    age.disabled = true;
    age.value = u"-"_s;
    fields.append(age);
    fields.append(field(u"birthday"_s, u"生日"_s, FieldType::Date));
    fields.append(field(u"contact_phone"_s, u"手机"_s, FieldType::Text, u"请输入手机号码"_s));
    FormField source = field(u"source"_s, u"客户来源"_s, FieldType::Select);
    source.options = {{u"请选择"_s, QString()}};
    for (const CodeLabel& entry : selectableCustomerSources())
        source.options.append({entry.label, entry.code});
    fields.append(source);
    FormField store = field(u"store_id"_s, u"所属门店"_s, FieldType::Select);
    store.options = withEmptyChoice(references.stores);
    fields.append(store);
    FormField type = field(u"customer_type"_s, u"客户类型"_s, FieldType::Select);
    type.options = withEmptyChoice(references.customerTypes);
    fields.append(type);
    FormField level = field(u"category_id"_s, u"客户级别"_s, FieldType::Select);
    level.options = withEmptyChoice(references.categories);
    fields.append(level);
    FormField owner = field(u"owner_id"_s, u"负责员工"_s, FieldType::Select);
    owner.options = {{u"请选择"_s, QString()}};
    // Each owner option shows the name and submits the id, in the order ownerChoices returns.
    for (const OwnerCandidate& candidate : ownerChoices(references.owners, references.currentUser))
        owner.options.append({candidate.name, candidate.id});
    fields.append(owner);
    FormField tags = field(u"tag_ids"_s, u"标签"_s, FieldType::MultiSelect);
    for (const ReferenceOption& tag : references.tags)
        tags.options.append({tag.label, tag.value});
    fields.append(tags);
    FormField extra = field(u"custom_field_extra"_s, u"拓展信息"_s, FieldType::CustomFields);
    // The custom fields start with one pair whose name and value are both empty;
    // customerCreateRequest drops such pairs.
    extra.value = QJsonArray{modules::nameValuePair(QString(), QString())};
    fields.append(extra);
    return fields;
}

modules::ActionDialogPayload customerCreatePayload(const CustomerFormReferences& references) {
    modules::ActionDialogPayload payload;
    payload.title = kCreateCustomerAction.toString();
    payload.width = u"760px"_s;
    payload.primaryText = u"保存"_s;
    payload.fields = customerCreateFields(references);
    payload.pageKey = kCustomerFormPageKey.toString();
    payload.actionLabel = kCreateCustomerAction.toString();
    payload.actionKind = u"edit"_s;
    return payload;
}

CreateCustomerRequest customerCreateRequest(const QJsonObject& values,
                                            const CustomerFormReferences& references,
                                            const QString& currentUserId) {
    CreateCustomerRequest request;
    const QString name = valueText(values, u"customer_name");
    const QString phone = normalizePhone(valueText(values, u"contact_phone"));
    const QString type = valueText(values, u"customer_type");
    const QString idCard = normalizeIdentityNumber(valueText(values, u"id_card"));
    // An unchosen owner falls back to the trimmed currentUserId; the request is refused only when
    // both are empty.
    QString owner = valueText(values, u"owner_id");
    if (owner.isEmpty())
        owner = currentUserId.trimmed();
    // The else-if chain keeps only the first failing check, so a missing name together with a bad
    // phone reports just "请输入客户全名". The phone must be present and pass isValidPhone after
    // normalizePhone, while the identity number is checked only when given.
    if (name.isEmpty())
        request.refusal = u"请输入客户全名"_s;
    else if (phone.isEmpty())
        request.refusal = u"请输入手机号码"_s;
    else if (!isValidPhone(phone))
        request.refusal = u"手机号码格式不正确"_s;
    else if (type.isEmpty())
        request.refusal = u"请选择客户类型"_s;
    else if (!idCard.isEmpty() && !hasIdentityNumberShape(idCard))
        request.refusal = u"身份证号格式不正确"_s;
    else if (owner.isEmpty())
        request.refusal = u"未找到有效负责人，请刷新页面后重试"_s;
    if (!request.refusal.isEmpty())
        return request;

    request.customerName = name;
    // Gender, passport and id_card are always sent, as empty strings when blank, while birthday is
    // added only when given.
    QJsonObject body{{u"customer_name"_s, name},
                     {u"phone"_s, phone},
                     {u"gender"_s, valueText(values, u"gender")},
                     {u"id_card"_s, idCard},
                     {u"passport"_s, valueText(values, u"passport")},
                     {u"customer_type"_s, type},
                     {u"owner_id"_s, owner}};
    const QString birthday = valueText(values, u"birthday");
    if (!birthday.isEmpty())
        body.insert(u"birthday"_s, birthday);
    const QString source = valueText(values, u"source");
    // Sends a blank source as "other", so the body always carries a source.
    body.insert(u"source"_s, source.isEmpty() ? u"other"_s : source);
    const QString categoryId = valueText(values, u"category_id");
    // Category and store ids go into the body only when core::isServiceUuid accepts them;
    // otherwise the key is left out.
    if (core::isServiceUuid(categoryId))
        body.insert(u"category_id"_s, categoryId);
    const QString storeId = valueText(values, u"store_id");
    if (core::isServiceUuid(storeId))
        body.insert(u"store_id"_s, storeId);
    // The snapshot needs a non-empty store id and a label found for it in references.stores; it
    // tests the id as given, not the isServiceUuid result.
    const QString storeName = optionLabel(references.stores, storeId);
    if (!storeId.isEmpty() && !storeName.isEmpty())
        body.insert(u"store_name_snapshot"_s, storeName);
    const QStringList tagIds = json::toTextList(values.value(u"tag_ids"));
    QStringList tagLabels;
    // Pairs each tag id with its label from references.tags, or with the id itself when no label
    // is found, so tagLabels stays parallel to tagIds.
    for (const QString& id : tagIds)
        tagLabels.append(
            optionLabel(references.tags, id).isEmpty() ? id : optionLabel(references.tags, id));
    // The tag ids are written twice: at the top level and, with their labels, under custom_fields.
    body.insert(u"tag_ids"_s, QJsonArray::fromStringList(tagIds));
    body.insert(u"custom_fields"_s,
                QJsonObject{{u"selected_tag_ids"_s, QJsonArray::fromStringList(tagIds)},
                            {u"selected_tag_labels"_s, QJsonArray::fromStringList(tagLabels)}});
    QJsonArray extras;
    // Keeps only pairs whose trimmed name and value are both non-empty; partly filled rows are
    // dropped without a refusal.
    for (const QJsonValue entry : json::toArray(values.value(u"custom_field_extra"))) {
        const QJsonObject pair = entry.toObject();
        const QString pairName = valueText(pair, u"name");
        const QString pairValue = valueText(pair, u"value");
        if (!pairName.isEmpty() && !pairValue.isEmpty())
            extras.append(modules::nameValuePair(pairName, pairValue));
    }
    body.insert(u"extra_fields"_s, extras);
    request.body = body;
    return request;
}

}  // namespace xianyue::customers
