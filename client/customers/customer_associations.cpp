/*
 * Serialises the records a customer detail loads alongside the customer, and folds them into the
 * record that is shown. fromJson accepts `customerID` or `customer_id`, while toJson writes only
 * `customerID`. mergeAssociations first checks that both records are for the same customer. It
 * then overlays the profile fields and calls mergeByIdentity twice, once for orders and once for
 * follow-ups. associationIdentity picks the key that each item is matched on.
 */
#include "client/customers/customer_associations.h"

#include "client/core/common/json_read.h"
#include "client/customers/customer_relatives.h"

#include <QHash>
#include <QSet>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

QJsonObject CustomerAssociations::toJson() const {
    return {{u"customerID"_s, customerId},
            {u"profile"_s, profile},
            {u"orders"_s, orders},
            {u"followUps"_s, followUps},
            {u"relatives"_s, relatives},
            {u"couponIssueRecords"_s, couponIssueRecords},
            {u"couponUsageRecords"_s, couponUsageRecords}};
}

CustomerAssociations CustomerAssociations::fromJson(const QJsonObject& json) {
    CustomerAssociations data;
    data.customerId = json::firstText(json, {u"customerID", u"customer_id"});
    data.profile = json::toObject(json.value(u"profile"_s));
    data.orders = json::toArray(json.value(u"orders"_s));
    data.followUps = json::toArray(json.value(u"followUps"_s));
    data.relatives = json::toArray(json.value(u"relatives"_s));
    data.couponIssueRecords = json::toArray(json.value(u"couponIssueRecords"_s));
    data.couponUsageRecords = json::toArray(json.value(u"couponUsageRecords"_s));
    return data;
}

// Orders are tried with order_id, then id, then order_no. Every other kind is treated as a
// follow-up.
QString associationIdentity(const QJsonObject& item, AssociationKind kind) {
    if (kind == AssociationKind::Order)
        return json::firstText(item, {u"order_id", u"id", u"order_no"});
    return json::firstText(item, {u"follow_up_id", u"id"});
}

QJsonArray mergeByIdentity(const QJsonArray& listItems, const QJsonArray& profileItems,
                           AssociationKind kind) {
    // Only the first profile item of each non-empty identity is indexed. A later duplicate is
    // never overlaid and is appended unchanged at the end.
    QHash<QString, qsizetype> profileIndex;
    profileIndex.reserve(profileItems.size());
    for (qsizetype i = 0; i < profileItems.size(); ++i) {
        const QString id = associationIdentity(profileItems.at(i).toObject(), kind);
        if (!id.isEmpty() && !profileIndex.contains(id))
            profileIndex.insert(id, i);
    }
    QJsonArray merged;
    QSet<qsizetype> usedProfileItems;
    usedProfileItems.reserve(listItems.size());
    // List items keep their order. An item with an empty identity, or with no profile match, is
    // appended as it is, because the index holds no empty key.
    for (const QJsonValue& value : listItems) {
        const QJsonObject item = value.toObject();
        const auto found = profileIndex.constFind(associationIdentity(item, kind));
        if (found == profileIndex.constEnd()) {
            merged.append(item);
            continue;
        }
        usedProfileItems.insert(*found);
        // The list item's fields win over the profile item's. For example, profile {id:"1",
        // amount:5, note:"x"} and list {id:"1", amount:6} give {id:"1", amount:6, note:"x"}.
        QJsonObject combined = profileItems.at(*found).toObject();
        for (auto it = item.begin(); it != item.end(); ++it)
            combined.insert(it.key(), it.value());
        merged.append(combined);
    }
    // Profile items that matched no list item follow, in their original order.
    for (qsizetype i = 0; i < profileItems.size(); ++i) {
        if (!usedProfileItems.contains(i))
            merged.append(profileItems.at(i));
    }
    return merged;
}

QJsonObject mergeAssociations(const QJsonObject& customer, const CustomerAssociations& data) {
    const QString customerId = json::firstText(customer, {u"customer_id", u"id"});
    // The customer's id is read from customer_id, then id. Associations with an empty id, or with
    // a different one, return the record untouched.
    if (data.customerId.isEmpty() || data.customerId != customerId)
        return customer;
    QJsonObject merged = customer;
    // Profile fields overwrite the customer's, except the two lists merged below and status, which
    // is handled separately.
    for (auto it = data.profile.begin(); it != data.profile.end(); ++it) {
        if (it.key() != u"purchase_history" && it.key() != u"follow_ups" && it.key() != u"status")
            merged.insert(it.key(), it.value());
    }
    static const QSet<QString> knownStatuses{u"active"_s, u"inactive"_s, u"pending"_s,
                                             u"sleeping"_s};
    const QString profileStatus = json::firstText(data.profile, {u"status"});
    // An unknown or empty profile status keeps the customer's own status. A known one sets both
    // status and status_code.
    if (knownStatuses.contains(profileStatus)) {
        merged.insert(u"status"_s, profileStatus);
        merged.insert(u"status_code"_s, profileStatus);
    }
    const QJsonArray orders =
        mergeByIdentity(data.orders, json::toArray(data.profile.value(u"purchase_history"_s)),
                        AssociationKind::Order);
    // The merged orders are stored under both orders and purchase_history, so either key reads the
    // same list.
    merged.insert(u"orders"_s, orders);
    merged.insert(u"purchase_history"_s, orders);
    merged.insert(
        u"follow_ups"_s,
        mergeByIdentity(data.followUps, json::toArray(data.profile.value(u"follow_ups"_s)),
                        AssociationKind::FollowUp));
    merged.insert(u"relatives"_s, normalizeRelatives(data.relatives));
    return merged;
}

}  // namespace xianyue::customers
