#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The coupon batch, gift and package forms as values: how they start, how they are filled from a
// row, their checks in order and the bodies they send. Views and window answers share them.
namespace xianyue::marketing {

struct BatchForm {
    QString name;
    QString type = QStringLiteral("fixed");
    double discount = 0;
    double threshold = 0;
    double quantity = 1;
    QString startDate;
    QString endDate;
    QString status = QStringLiteral("active");
    QString scope = QStringLiteral("all");
    QStringList routes;
    QString description;
};

BatchForm batchFormFromRow(const QJsonObject& row);
// The checks in order; the first failure's message. Tidies the route ids on the way.
std::optional<QString> checkBatchForm(BatchForm& form, bool creating);
QJsonObject batchBody(const BatchForm& form, bool creating);
// The discount resets to 0 when the type changes from or to `percentage`.
void changeBatchType(BatchForm& form, const QString& type);

// The batch form's window: action "创建优惠券批次" (kind list) or "编辑优惠券批次" (kind edit).
modules::ActionDialogPayload batchWindowPayload(const BatchForm& form, const QString& recordId);
// Rebuilds the form from a window's submitted values.
BatchForm batchFormFromWindowValues(const QJsonObject& values);

struct GiftForm {
    QString name;
    QString type = QStringLiteral("physical");
    double stock = 0;
    double points = 0;
    QString claimEnd;
    QString status = QStringLiteral("active");
    QString description;
};

GiftForm giftFormFromRow(const QJsonObject& row);
std::optional<QString> checkGiftForm(const GiftForm& form);
QJsonObject giftBody(const GiftForm& form);

struct PackageItem {
    QString key;  // the line's own id
    QString type = QStringLiteral("coupon");
    QString itemId;
    QString itemName;
    double quantity = 1;
    int sort = 0;
};

struct PackageForm {
    QString name;
    QString status = QStringLiteral("active");
    QString startDate;
    QString endDate;
    std::optional<double> maxIssue;  // empty: no limit
    double customerLimit = 1;
    QString description;
    QList<PackageItem> items;
};

PackageForm packageFormFromRow(const QJsonObject& row);
// Appends a line with a key of its own, type coupon, quantity 1, sort = the new count.
void addPackageItem(PackageForm& form);
std::optional<QString> checkPackageForm(const PackageForm& form);
QJsonObject packageBody(const PackageForm& form);

inline QString batchSaveFallbackText() {
    return QStringLiteral("优惠券或券包保存未完成，请检查名称、数量、有效期和适用范围");
}

// Action labels of the page's windows.
namespace actions {
inline constexpr QStringView kCreateBatch = u"创建优惠券批次";
inline constexpr QStringView kEditBatch = u"编辑优惠券批次";
inline constexpr QStringView kDistributeBatch = u"发放优惠券批次";
inline constexpr QStringView kDistributeGift = u"发放礼品";
inline constexpr QStringView kDeleteBatch = u"删除优惠券批次";
inline constexpr QStringView kIssuePackage = u"发放券包";
}  // namespace actions

inline constexpr QStringView kCouponPageKey = u"customer-coupons";

}  // namespace xianyue::marketing
