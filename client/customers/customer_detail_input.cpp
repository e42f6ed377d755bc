/*
 * Converts CustomerDetailInput to and from JSON so it can travel as a window payload. toJson
 * writes the options and owners as plain objects. fromJson reads them back, rebuilds the customer
 * through normalizeCustomer and rejects input without a customer id.
 */
#include "client/customers/customer_detail_input.h"

#include <QJsonArray>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// Writes each option as an object with value, label and color, the keys optionsFrom reads back.
QJsonArray optionsJson(const QList<ReferenceOption>& options) {
    QJsonArray list;
    for (const ReferenceOption& option : options)
        list.append(QJsonObject{
            {u"value"_s, option.value}, {u"label"_s, option.label}, {u"color"_s, option.color}});
    return list;
}

QList<ReferenceOption> optionsFrom(const QJsonValue& value) {
    QList<ReferenceOption> options;
    // A value that is not an array yields no options, and missing keys read as empty strings.
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject object = item.toObject();
        options.append({object.value(u"value"_s).toString(), object.value(u"label"_s).toString(),
                        object.value(u"color"_s).toString()});
    }
    return options;
}

}  // namespace

QJsonObject CustomerDetailInput::toJson() const {
    QJsonArray owners;
    for (const OwnerCandidate& owner : ownerOptions)
        owners.append(QJsonObject{{u"id"_s, owner.id}, {u"name"_s, owner.name}});
    QJsonObject json{{u"customer"_s, customer.toJson()},
                     {u"title"_s, title},
                     {u"tagOptions"_s, optionsJson(tagOptions)},
                     {u"categoryOptions"_s, optionsJson(categoryOptions)},
                     {u"ownerOptions"_s, owners},
                     {u"mayAssignOwner"_s, mayAssignOwner},
                     {u"mayMerge"_s, mayMerge},
                     {u"showPoolActions"_s, showPoolActions},
                     {u"poolReason"_s, poolReason},
                     {u"poolDays"_s, poolDays},
                     {u"followUpNote"_s, followUpNote}};
    // Writes associations only when present; fromJson reads them back only when the key holds an
    // object.
    if (associations)
        json.insert(u"associations"_s, associations->toJson());
    return json;
}

std::optional<CustomerDetailInput> CustomerDetailInput::fromJson(const QJsonObject& json) {
    const QJsonObject customer = json.value(u"customer"_s).toObject();
    if (customer.isEmpty())
        return std::nullopt;
    CustomerDetailInput input;
    input.customer = normalizeCustomer(customer);
    // Checks the id after normalizeCustomer, so a customer object whose normalized id is empty is
    // refused too.
    if (input.customer.customerId.isEmpty())
        return std::nullopt;
    const QString title = json.value(u"title"_s).toString();
    // An empty or missing title keeps the default "客户详情".
    if (!title.isEmpty())
        input.title = title;
    input.tagOptions = optionsFrom(json.value(u"tagOptions"_s));
    input.categoryOptions = optionsFrom(json.value(u"categoryOptions"_s));
    input.ownerOptions = readOwnerCandidates(json.value(u"ownerOptions"_s));
    // Missing flags read as false.
    input.mayAssignOwner = json.value(u"mayAssignOwner"_s).toBool();
    input.mayMerge = json.value(u"mayMerge"_s).toBool();
    input.showPoolActions = json.value(u"showPoolActions"_s).toBool();
    input.poolReason = json.value(u"poolReason"_s).toString();
    // Reads through QVariant so a numeric value becomes text, e.g. 30 gives "30", while a string
    // stays as it is.
    input.poolDays = json.value(u"poolDays"_s).toVariant().toString();
    input.followUpNote = json.value(u"followUpNote"_s).toString();
    if (json.value(u"associations"_s).isObject())
        input.associations =
            CustomerAssociations::fromJson(json.value(u"associations"_s).toObject());
    return input;
}

}  // namespace xianyue::customers
