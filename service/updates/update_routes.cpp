/*
 * Serves the desktop updater from the service's configured updates folder over two public GET
 * routes: one answers with the newest release manifest for a target and architecture, the other
 * sends a package file that a published release names. Each handler builds its own ReleaseFeed
 * from options().updatesDir, asks it for the manifest or package path, and turns a missing result
 * into 204 or 404.
 */
#include "service/updates/update_routes.h"

#include "service/http/api_error.h"
#include "service/service_context.h"
#include "service/updates/release_feed.h"

#include <QFile>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// A fresh feed per request; it holds only the folder path, read from the service options.
ReleaseFeed feedOf(const ServiceContext& ctx) {
    return ReleaseFeed(ctx.options().updatesDir);
}

// The manifest is the updater's own format, not the service's envelope.
ApiResponse manifest(ServiceContext& ctx, const ApiRequest& request) {
    const auto newest = feedOf(ctx).newestFor(request.param(u"target"_s), request.param(u"arch"_s),
                                              request.param(u"current_version"_s));
    // Nothing strictly newer than current_version gives 204 with no body, so an up-to-date client
    // gets no manifest and no error.
    if (!newest) {
        return ApiResponse::noContent();
    }
    ApiResponse response;
    response.contentType = "application/json";
    // The manifest goes out as compact JSON exactly as the feed built it, without the service's
    // envelope.
    response.body = QJsonDocument(*newest).toJson(QJsonDocument::Compact);
    return response;
}

ApiResponse package(ServiceContext& ctx, const ApiRequest& request) {
    const auto path = feedOf(ctx).packagePath(request.param(u"target"_s), request.param(u"arch"_s),
                                              request.param(u"file"_s));
    // value_or only lets the QFile be built for an unpublished name; because || short-circuits
    // below, open is never tried when path is empty.
    QFile file(path.value_or(QString()));
    // An unpublished name and a published but unreadable file both end as the same 404.
    if (!path || !file.open(QIODevice::ReadOnly)) {
        throw ApiError::notFound(u"安装包不存在"_s);
    }
    // The whole package is read into memory and sent under the file name the client asked for.
    return ApiResponse::file("application/octet-stream", file.readAll(), request.param(u"file"_s),
                             false);
}

}  // namespace

// Both routes take Access::Public, so an updater can reach them without signing in.
void registerUpdateRoutes(ServiceContext& ctx) {
    ctx.router().add(HttpMethod::Get, u"updates/{target}/{arch}/{current_version}"_s,
                     bindEndpoint(ctx, manifest), {.access = Access::Public});
    ctx.router().add(HttpMethod::Get, u"updates/{target}/{arch}/packages/{file}"_s,
                     bindEndpoint(ctx, package), {.access = Access::Public});
}

}  // namespace xianyue::service
