#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The gift and coupon tables of the detail. Rows share one shape: `id`, `name`, `type`,
// `quantity`, `method`, `time`, `order_no`.
namespace xianyue::customers {

struct BenefitRows {
    QList<QJsonObject> giftsToCollect;
    QList<QJsonObject> giftsCollected;
    QList<QJsonObject> couponsToUse;
    QList<QJsonObject> couponsUsed;
};

struct BenefitSources {
    QString customerId;
    QString customerName;
    // The window's `marketing` store records (every customer's; matched here).
    QList<QJsonObject> storeRecords;
    // The customer's coupon acquisition records (portrait).
    QJsonArray acquisitionRecords;
    // Window mode: the association lists as the service sent them.
    QJsonArray issueRecords;
    QJsonArray usageRecords;
};

BenefitRows benefitRows(const BenefitSources& sources);

// A record of the association issue or usage list in the rows' shape.
QJsonObject benefitRowFromService(const QJsonObject& raw);
// Whether a service record is a gift (its record_type), which the coupon tables leave out.
bool isGiftServiceRecord(const QJsonObject& raw);

}  // namespace xianyue::customers
