/*
 * Accepts payment and cost-claim voucher uploads, reports their scan status to the uploader, and
 * lets payment code refuse vouchers that have not passed. controlledUpload checks the scene, the
 * size and the detected content type. It then saves the bytes through the file store and records a
 * controlled-file entry with the owner and a scan_ready_at time. The status is worked out from the
 * clock alone by comparing the current time with that stored time. scanStatusOf and
 * requireScannedVouchers both read the same collection, so a payment that cites a voucher within
 * kScanDelayMs of its upload is refused.
 */
#include "service/finance/voucher_files.h"

#include "service/files/file_store.h"
#include "service/finance/finance_data.h"
#include "service/finance/finance_routes.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/record_store.h"

#include <QDateTime>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using namespace finance;

// Upper bound in bytes, 10485760, checked against the raw upload; a file of exactly this size
// passes because the test is strictly greater.
constexpr qint64 kMaxVoucherBytes = 10 * 1024 * 1024;
// The stand-in scanner gives its verdict this long after the upload, so clients really wait.
constexpr qint64 kScanDelayMs = 1500;

// Scenes an upload may name; any other value, including a missing field, is rejected before the
// file itself is looked at.
const QStringList kScenes = {u"finance_payable_payment"_s, u"finance_refund_payment"_s,
                             u"tour_cost_claim"_s};
// Accepted results of detectContentType, compared as exact strings.
const QStringList kVoucherTypes = {u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s,
                                   u"application/pdf"_s};

ApiResponse controlledUpload(ServiceContext& ctx, const ApiRequest& request) {
    const MultipartForm form = request.multipart();
    const MultipartPart* file = form.part(u"file"_s);
    const QString scene = form.field(u"scene"_s).trimmed();
    if (!kScenes.contains(scene))
        throw ApiError::invalid(u"上传场景无效"_s);
    // The scene is checked first, so a bad scene is reported even when the file is missing too; a
    // part with no bytes counts as no file.
    if (!file || !file->isFile() || file->data.isEmpty())
        throw ApiError::invalid(u"请选择要上传的文件"_s);
    if (file->data.size() > kMaxVoucherBytes)
        throw ApiError::payloadTooLarge(u"付款凭证不能超过 10MB"_s);
    // The type is what the bytes are, whatever the sender said.
    const QString type = detectContentType(file->data, file->fileName);
    if (!kVoucherTypes.contains(type))
        throw ApiError::invalid(u"付款凭证仅支持 JPG、PNG、WEBP 或 PDF"_s);
    // The file store's id is reused as the controlled-file record's id, which is how the status
    // lookup and requireScannedVouchers find this entry later.
    const StoredFile stored =
        ctx.files().save(file->data, file->fileName, request.signedIn().userId);
    // Kept as epoch milliseconds in a double, because QJsonObject stores numbers as doubles;
    // values of this size fit exactly.
    const qint64 readyAt = QDateTime::currentMSecsSinceEpoch() + kScanDelayMs;
    ctx.records().insert(controlledFilesCollection(),
                         QJsonObject{{u"id"_s, stored.id},
                                     {u"scene"_s, scene},
                                     {u"owner_user_id"_s, request.signedIn().userId},
                                     {u"scan_ready_at"_s, double(readyAt)}});
    // The reply always says pending; later polls report scanning until scan_ready_at and passed
    // from then on.
    return ApiResponse::ok(QJsonObject{{u"file_id"_s, stored.id},
                                       {u"file_name"_s, stored.fileName},
                                       {u"content_type"_s, stored.contentType},
                                       {u"size"_s, double(stored.size)},
                                       {u"scan_status"_s, u"pending"_s}},
                           201);
}

// Passed once the current time reaches scan_ready_at, scanning before it; an upload at time t
// flips at t + 1500 ms, and no other outcome exists.
QString scanStatus(const QJsonObject& controlled) {
    return QDateTime::currentMSecsSinceEpoch() >= qint64(number(controlled, u"scan_ready_at"_s))
               ? u"passed"_s
               : u"scanning"_s;
}

ApiResponse scanStatusOf(ServiceContext& ctx, const ApiRequest& request) {
    const auto controlled = ctx.records().find(controlledFilesCollection(), request.param(u"id"_s));
    // A record owned by another user gets the same not-found answer as a missing one.
    if (!controlled || text(*controlled, u"owner_user_id"_s) != request.signedIn().userId)
        throw ApiError::notFound(u"凭证文件不存在"_s);
    return ApiResponse::ok(QJsonObject{{u"file_id"_s, request.param(u"id"_s)},
                                       {u"scan_status"_s, scanStatus(*controlled)}});
}

}  // namespace

void requireScannedVouchers(ServiceContext& ctx, const QJsonArray& attachments) {
    if (attachments.isEmpty())
        throw ApiError::invalid(u"请上传付款凭证"_s);
    // Every attachment must pass; the first one that is unknown or still scanning stops the check
    // with its own message.
    for (const QJsonValue& attachment : attachments) {
        const auto controlled = ctx.records().find(controlledFilesCollection(),
                                                   text(attachment.toObject(), u"file_id"_s));
        if (!controlled)
            throw ApiError::invalid(u"付款凭证不存在，请重新上传"_s);
        if (scanStatus(*controlled) != u"passed"_s)
            throw ApiError::invalid(u"付款凭证尚未通过安全扫描"_s);
    }
}

void registerControlledFileRoutes(ServiceContext& ctx) {
    const QStringList uploaders = {u"finance.payment_voucher.upload"_s, u"finance.payable.pay"_s,
                                   u"finance.audit"_s, u"tour_cost_claim.create"_s};
    // Uploading needs any one of the listed permission codes; the scan-status route passes no
    // route options and relies on the owner check inside scanStatusOf.
    ctx.router().add(HttpMethod::Post, u"files/controlled-upload"_s,
                     bindEndpoint(ctx, controlledUpload), {.anyPermission = uploaders});
    ctx.router().add(HttpMethod::Get, u"files/controlled/{id}/scan-status"_s,
                     bindEndpoint(ctx, scanStatusOf));
}

}  // namespace xianyue::service
