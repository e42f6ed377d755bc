#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The rows of the coupon page, derived from the service's records once per page, and the texts
// the page shows for them. A row is a JSON object that remembers its list (`list`): coupons
// (batches), pending-coupons (issued coupons), gifts, packages, issue-records, usage-records.
namespace xianyue::marketing {

namespace lists {
inline constexpr QStringView kBatches = u"coupons";
inline constexpr QStringView kIssuedCoupons = u"pending-coupons";
inline constexpr QStringView kGifts = u"gifts";
inline constexpr QStringView kPackages = u"packages";
inline constexpr QStringView kIssueRecords = u"issue-records";
inline constexpr QStringView kUsageRecords = u"usage-records";
}  // namespace lists

// The row of a service record read for `list`.
QJsonObject couponRow(const QJsonObject& record, QStringView list);

// The distinct, trimmed, non-empty route ids of a batch record (its own lists and its rules').
QStringList applicableRouteIds(const QJsonObject& batch);

QString rowName(const QJsonObject& row);         // else "-"
QString rowTypeLabel(const QJsonObject& row);    // column 类型
QString statusLabel(const QJsonObject& row);     // column 状态
QString statusTone(const QString& label);        // success, warn, info or empty
QString rowDescription(const QJsonObject& row);  // the line under the name, or empty
QString scopeLabel(const QJsonObject& row);      // 指定线路 or 全部线路 (batch rows)
QString quantityText(const QJsonObject& row);    // column 库存/数量
QString rowTimeText(const QJsonObject& row);     // column 有效期/时间
bool packageIsOn(const QJsonObject& row);

// Codes of the forms.
QString couponTypeCode(const QString& text);
QString giftTypeCode(const QString& text);
// The status filter's label as the code sent.
QString statusFilterCode(const QString& label);

// Texts.
QString countText(double value);           // zh-CN grouping
QString amountText(double value);          // "¥" + grouping, up to three decimals
QString discountRateText(double rate);     // 0.85 → "8.5 折"
QString ruleText(const QJsonObject& row);  // rate text for percentage batches, else an amount
QString dateTimeText(const QString& text);
bool containsUuid(const QString& text);

}  // namespace xianyue::marketing
