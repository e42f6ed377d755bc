#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// What the detail loads besides the customer record, and how it folds into the shown record.
namespace xianyue::customers {

struct CustomerAssociations {
    QString customerId;
    QJsonObject profile;
    QJsonArray orders;
    QJsonArray followUps;
    QJsonArray relatives;
    // Window mode only: the customer's coupon and gift records as the service lists them.
    QJsonArray couponIssueRecords;
    QJsonArray couponUsageRecords;

    QJsonObject toJson() const;
    static CustomerAssociations fromJson(const QJsonObject& json);
};

enum class AssociationKind { Order, FollowUp };

// The identity of an order (`order_id`, `id`, `order_no`) or of a follow-up (`follow_up_id`,
// `id`); empty when the item has none.
QString associationIdentity(const QJsonObject& item, AssociationKind kind);

// List items first, each overlaying the profile item of the same identity, then the profile
// items the list does not have.
QJsonArray mergeByIdentity(const QJsonArray& listItems, const QJsonArray& profileItems,
                           AssociationKind kind);

// The shown record: the customer overlaid with the profile, orders and follow-ups combined,
// the status from the profile when it is a known one, relatives normalised. Associations of
// another customer change nothing.
QJsonObject mergeAssociations(const QJsonObject& customer, const CustomerAssociations& data);

}  // namespace xianyue::customers
