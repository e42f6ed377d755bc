#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>

namespace xianyue::core {
class WindowContext;
struct CurrentUser;
}  // namespace xianyue::core

// What the coupon page's rows start besides forms: distribution of batches and gifts, package
// issues, revocation, redemption and deletion, with the windows' payloads and the main window's
// answers to them.
namespace xianyue::marketing {

class MarketingStore;

// How long a window waits for the main window: forms and deletion 30 s, distribution 60 s.
inline constexpr std::chrono::milliseconds kFormWindowWait{30'000};
inline constexpr std::chrono::milliseconds kDistributionWindowWait{60'000};

// An administrator (root, or role `admin`) holding `coupon.distribute`.
bool mayDistributeToAll(const core::CurrentUser& user);
// The larger of 0 and the row's available quantity (else its stock).
double remainingQuantity(const QJsonObject& row);
// Made once per opening of a distribution or issue form, kept across its retries.
QString distributionKey(const QString& kind, const QString& id);

modules::ActionDialogPayload distributionWindowPayload(const QJsonObject& row, const QString& kind,
                                                       bool allowAll,
                                                       const QString& idempotencyKey);
modules::ActionDialogPayload packageIssueWindowPayload(const QJsonObject& row,
                                                       const QString& idempotencyKey);
modules::ActionDialogPayload deleteBatchWindowPayload(const QJsonObject& row);

// One distribution of a batch ("coupon") or a gift ("gift").
struct Distribution {
    QString kind;
    QString id;
    QString scope;  // all or specified
    QStringList customerIds;
    qint64 quantity = 1;
    QString idempotencyKey;
};
QCoro::Task<void> distribute(MarketingStore& store, Distribution distribution);
QCoro::Task<void> issuePackage(MarketingStore& store, QString packageId, QStringList customerIds,
                               QString remark, QString idempotencyKey);

// The endpoint that revokes an issue record: a package issue through the package's issues, any
// other record with a coupon through the coupon. Empty when the record cannot be revoked.
QString revokePath(const QJsonObject& row);
bool canRevoke(const QJsonObject& row);
bool canRedeem(const QJsonObject& row);

// The main window's answer to a submission of one of the page's windows. Permission refusals,
// missing choices and invalid values come back unsuccessful without a request.
QCoro::Task<modules::ActionResult> answerCouponWindowAction(core::WindowContext& context,
                                                            modules::ActionDialogPayload payload,
                                                            QJsonObject values);

inline QString windowActionFallbackText() {
    return QStringLiteral("优惠券操作未完成，请检查填写内容和当前状态后重试");
}

}  // namespace xianyue::marketing
