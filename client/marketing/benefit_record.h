#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// A customer's coupon and gift records as the customer detail shows them: issue records (待领取,
// 待使用) and usage records (已领取, 已使用). Records are plain JSON objects with the normalised
// members `id`, `record_id`, `type`, `status`, `name`, `title`, `subtitle`, `customer_id`,
// `customer_name`, `quantity`, `list`, `tone` and the service's own `service_status`.
namespace xianyue::marketing {

inline constexpr QStringView kIssueRecordsList = u"issue-records";
inline constexpr QStringView kUsageRecordsList = u"usage-records";

// Reads one record of the customer's issue or usage list. A record without a customer id takes
// `customerId` (the customer it was loaded for). The status label comes from the list, except
// that a record the service marks cancelled, expired or used up is never shown as waiting.
QJsonObject normalizeBenefitRecord(const QJsonObject& raw, QStringView list,
                                   const QString& customerId);

// The sample records of the `customer-coupons` module, in the same shape.
QList<QJsonObject> sampleBenefitRecords();

// Only a gift issue still waiting to be handed over can be redeemed.
bool isRedeemableGift(const QJsonObject& record);

}  // namespace xianyue::marketing
