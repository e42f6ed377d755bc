#include "service/files/file_routes.h"

#include "service/files/file_store.h"
#include "service/http/api_error.h"
#include "service/service_context.h"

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
    ctx.router().add(HttpMethod::Get, u"files/{id}"_s, bindEndpoint(ctx, download),
                     {.access = Access::Public});
}

}  // namespace xianyue::service
