/*
 * Checks a chosen voucher file against the allowed content types and size, uploads it as Base64
 * through the finance gateway, builds the attachment record from the upload answer, then polls the
 * file's scan status until a verdict. uploadVoucher chains these steps in that order: upload,
 * attachmentFromUpload, then waitForScan fed by statusOf. Failures surface as a thrown
 * ApiRequestError with status 0, or as whatever the gateway itself throws.
 */
#include "client/finance/voucher_upload.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace xianyue::finance {

QStringList voucherContentTypes() {
    return {u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s, u"application/pdf"_s};
}

// The type test runs first, so an oversized file of a refused type gets the type message. Types
// must match exactly and are case-sensitive. A size equal to kMaxVoucherBytes still passes,
// because only a larger one is refused.
std::optional<QString> voucherRefusal(const QString& contentType, qint64 size) {
    if (!voucherContentTypes().contains(contentType))
        return u"付款凭证仅支持 JPG、PNG、WEBP 或 PDF"_s;
    if (size > kMaxVoucherBytes)
        return u"付款凭证不能超过 10MB"_s;
    return std::nullopt;
}

// The size goes out as a double because JSON numbers are doubles.
QJsonObject VoucherAttachment::toJson() const {
    return {{u"file_id"_s, fileId},
            {u"file_name"_s, fileName},
            {u"content_type"_s, contentType},
            {u"size"_s, double(size)}};
}

std::optional<VoucherAttachment> attachmentFromUpload(const QJsonObject& answer,
                                                      const VoucherFile& chosen) {
    VoucherAttachment attachment;
    attachment.fileId = core::json::firstText(answer, {u"file_id"}).trimmed();
    attachment.fileName = core::json::firstText(answer, {u"file_name", u"original_name"}).trimmed();
    if (attachment.fileName.isEmpty())
        attachment.fileName = chosen.fileName;
    attachment.contentType = core::json::firstText(answer, {u"content_type"}).trimmed();
    if (attachment.contentType.isEmpty())
        attachment.contentType = chosen.contentType;
    // A missing or non-integer size reads as 0 and, like any non-positive value, is replaced by
    // the chosen file's byte count. fileId has no such fallback, so an answer without file_id
    // always yields nothing.
    attachment.size = core::json::toInteger(answer.value(u"size"_s)).value_or(0);
    if (attachment.size <= 0)
        attachment.size = chosen.content.size();
    if (attachment.fileId.isEmpty() || attachment.fileName.isEmpty() ||
        attachment.contentType.isEmpty() || attachment.size <= 0)
        return std::nullopt;
    return attachment;
}

ScanVerdict scanVerdict(const QString& status) {
    // Statuses are trimmed and lower-cased first, so " Clean " passes. Empty or unlisted statuses
    // count as Waiting and keep waitForScan polling.
    const QString normal = status.trimmed().toLower();
    static const QStringList passed = {u"passed"_s, u"clean"_s, u"approved"_s, u"available"_s};
    static const QStringList refused = {u"rejected"_s, u"failed"_s, u"infected"_s, u"blocked"_s};
    if (passed.contains(normal))
        return ScanVerdict::Passed;
    if (refused.contains(normal))
        return ScanVerdict::Refused;
    return ScanVerdict::Waiting;
}

QCoro::Task<void> waitForScan(ScanStatusSource source, std::chrono::milliseconds limit,
                              std::chrono::milliseconds pause) {
    QElapsedTimer clock;
    clock.start();
    // A limit of zero or less skips polling entirely and goes straight to the time-out error.
    while (clock.elapsed() < limit.count()) {
        const QString status = co_await source();
        const ScanVerdict verdict = scanVerdict(status);
        if (verdict == ScanVerdict::Passed)
            co_return;
        if (verdict == ScanVerdict::Refused)
            throw core::ApiRequestError(u"付款凭证未通过安全扫描"_s, 0);
        // Time left is measured after the poll returns. With limit 30000 ms, pause 1000 ms and
        // 29400 ms gone, the last sleep is 600 ms; then the loop ends and the time-out is thrown.
        const qint64 left = limit.count() - clock.elapsed();
        if (left <= 0)
            break;
        co_await QCoro::sleepFor(std::min(pause, std::chrono::milliseconds(left)));
    }
    throw core::ApiRequestError(u"付款凭证安全扫描超时，请稍后重试"_s, 0);
}

namespace {

QCoro::Task<QString> statusOf(FinanceGateway* gateway, QString fileId) {
    const QJsonObject payload{{u"fileID"_s, fileId}};
    const QJsonValue answer = co_await gateway->call(u"get-controlled-file-scan-status"_s, payload);
    co_return answer.toObject().value(u"scan_status"_s).toString();
}

}  // namespace

QCoro::Task<VoucherAttachment> uploadVoucher(FinanceGateway& gateway, VoucherFile file,
                                             QString scene) {
    // The file travels as Base64 so that a dialog window can hand it to the main window.
    const QJsonObject transferred{
        {u"fileName"_s, file.fileName},
        {u"fileType"_s, file.contentType},
        {u"fileDataBase64"_s, QString::fromLatin1(file.content.toBase64())}};
    const QJsonObject payload{{u"file"_s, transferred}, {u"scene"_s, scene}};
    const QJsonValue answer = co_await gateway.call(u"upload-controlled-file"_s, payload);
    const std::optional<VoucherAttachment> attachment =
        attachmentFromUpload(answer.toObject(), file);
    if (!attachment)
        throw core::ApiRequestError(u"付款凭证上传返回不完整"_s, 0);
    // std::bind stores copies of its arguments, so the gateway's address is bound rather than the
    // gateway itself. statusOf also takes the id by value, so each poll holds its own.
    FinanceGateway* source = &gateway;
    const QString fileId = attachment->fileId;
    co_await waitForScan(std::bind(&statusOf, source, fileId));
    co_return *attachment;
}

}  // namespace xianyue::finance
