#include "service/files/file_routes.h"

#include "service/files/file_store.h"
#include "service/files/pdf_pictures.h"
#include "service/http/api_error.h"
#include "service/service_context.h"

#include <QJsonArray>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Types a viewer may show in place; anything else (HTML, SVG, scripts) is sent as an
// attachment so an uploaded file never runs as a page of the service's origin.
bool showsInline(const QString& contentType) {
    return (contentType.startsWith(u"image/"_s) && contentType != u"image/svg+xml"_s) ||
           contentType == u"application/pdf"_s || contentType == u"text/plain"_s;
}

ApiResponse upload(ServiceContext& ctx, const ApiRequest& request) {
    const MultipartForm form = request.multipart();
    const MultipartPart* file = form.part(u"file"_s);
    if (!file || !file->isFile()) {
        FieldErrors errors;
        errors.add(u"file"_s, u"文件：请选择要上传的文件"_s);
        throw ApiError::validation(errors);
    }
    if (file->data.isEmpty()) {
        FieldErrors errors;
        errors.add(u"file"_s, u"文件：不能上传空文件"_s);
        throw ApiError::validation(errors);
    }
    const StoredFile stored =
        ctx.files().save(file->data, file->fileName, request.signedIn().userId);
    return ApiResponse::ok(stored.toJson(), 201);
}

constexpr qint64 kMaxPdfBytes = 50 * 1024 * 1024;
constexpr int kMaxPdfPages = 60;

// A PDF (at most 50 MB) rendered page by page; each page is stored as a picture of its own.
ApiResponse uploadPdfImages(ServiceContext& ctx, const ApiRequest& request) {
    const MultipartForm form = request.multipart();
    const MultipartPart* file = form.part(u"file"_s);
    if (!file || !file->isFile() || file->data.isEmpty()) {
        FieldErrors errors;
        errors.add(u"file"_s, u"文件：请选择要上传的 PDF 文件"_s);
        throw ApiError::validation(errors);
    }
    if (file->data.size() > kMaxPdfBytes)
        throw ApiError::payloadTooLarge(u"PDF 文件不能超过 50MB"_s);
    if (!file->data.startsWith("%PDF-"))
        throw ApiError::invalid(u"仅支持 PDF 文件"_s);
    const QList<QByteArray> pages = renderPdfPages(file->data, kMaxPdfPages);
    if (pages.isEmpty())
        throw ApiError::invalid(u"PDF 文件无法读取，请确认文件未加密且未损坏"_s);
    QJsonArray images;
    QJsonArray urls;
    QString base = file->fileName;
    if (base.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        base.chop(4);
    for (int i = 0; i < pages.size(); ++i) {
        const StoredFile stored =
            ctx.files().save(pages[i], u"%1-%2.png"_s.arg(base).arg(i + 1), request.signedIn().userId);
        images.append(QJsonObject{{u"page"_s, i + 1}, {u"url"_s, stored.url()}});
        urls.append(stored.url());
    }
    return ApiResponse::ok(QJsonObject{{u"images"_s, images}, {u"urls"_s, urls}}, 201);
}

// Public on purpose: avatars and images are shown from their address alone, and an id is a
// random UUID that only its uploader was told.
ApiResponse download(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    const std::optional<StoredFile> file =
        QUuid::fromString(id).isNull() ? std::nullopt : ctx.files().find(id);
    if (!file) {
        throw ApiError::notFound(u"文件不存在或已被删除"_s);
    }
    return ApiResponse::file(file->contentType.toUtf8(), ctx.files().read(*file), file->fileName,
                             showsInline(file->contentType));
}

}  // namespace

void registerFileRoutes(ServiceContext& ctx) {
    ctx.router().add(HttpMethod::Post, u"files/upload"_s, bindEndpoint(ctx, upload));
    ctx.router().add(HttpMethod::Post, u"files/upload-pdf-images"_s,
                     bindEndpoint(ctx, uploadPdfImages));
    ctx.router().add(HttpMethod::Get, u"files/{id}"_s, bindEndpoint(ctx, download),
                     {.access = Access::Public});
}

}  // namespace xianyue::service
