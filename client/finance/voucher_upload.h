#pragma once

// Voucher files of payments and refunds: checked before sending, uploaded to the controlled file
// store, then held until the store's scan gives its verdict.

#include "client/finance/finance_gateway.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <optional>

namespace xianyue::finance {

inline constexpr qint64 kMaxVoucherBytes = 10 * 1024 * 1024;
QStringList voucherContentTypes();
// The warning a chosen file earns, or nothing when it may be kept.
std::optional<QString> voucherRefusal(const QString& contentType, qint64 size);

struct VoucherAttachment {
    QString fileId;
    QString fileName;
    QString contentType;
    qint64 size = 0;
    QJsonObject toJson() const;
};

// The attachment an upload answer describes, completed from the chosen file; nothing when a
// member stays empty or zero.
std::optional<VoucherAttachment> attachmentFromUpload(const QJsonObject& answer,
                                                      const VoucherFile& chosen);

enum class ScanVerdict { Passed, Refused, Waiting };
ScanVerdict scanVerdict(const QString& status);

using ScanStatusSource = std::function<QCoro::Task<QString>()>;
// Asks `source` until a verdict: returns on a pass, throws ApiRequestError on a refusal
// ("付款凭证未通过安全扫描") or when `limit` has passed since the first poll started
// ("付款凭证安全扫描超时，请稍后重试"). Waits `pause` between polls.
QCoro::Task<void> waitForScan(ScanStatusSource source,
                              std::chrono::milliseconds limit = std::chrono::seconds(30),
                              std::chrono::milliseconds pause = std::chrono::seconds(1));

// Upload, then wait for the scan; the attachment to send with the business call.
QCoro::Task<VoucherAttachment> uploadVoucher(FinanceGateway& gateway, VoucherFile file,
                                             QString scene);

}  // namespace xianyue::finance
