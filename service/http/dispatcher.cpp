/*
 * Turns a raw request into an answer envelope. route() checks the body size, strips "/api" from
 * the decoded path and asks the Router for a handler. It then fills an ApiRequest and runs the
 * token, permission and capability checks that the route's options call for, in that order, before
 * calling the handler. dispatch() wraps route() so that every throw becomes a failure envelope: an
 * ApiError keeps its own status and message, and anything else is logged and answered with a
 * generic 500.
 */
#include "service/http/dispatcher.h"

#include "service/http/api_error.h"
#include "service/http/router.h"

#include <QDebug>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// The segments below "/api", each decoded on its own so an encoded "/" stays inside its
// segment. Nothing when the path is outside the API.
std::optional<QStringList> apiSegments(const QByteArray& encodedPath) {
    // The path is split before decoding, which keeps "%2F" inside its segment. Empty parts are
    // dropped, so "/api//users/" gives the same segments as "/api/users". For example,
    // "/api/users/login" becomes api, users, login and then users, login.
    const QList<QByteArray> raw = encodedPath.split('/');
    QStringList segments;
    for (const QByteArray& part : raw) {
        if (!part.isEmpty()) {
            segments.append(QUrl::fromPercentEncoding(part));
        }
    }
    if (segments.isEmpty() || segments.first() != u"api"_s) {
        return std::nullopt;
    }
    segments.removeFirst();
    return segments;
}

}  // namespace

ApiResponse Dispatcher::dispatch(const IncomingRequest& incoming) const {
    try {
        return route(incoming);
    } catch (const ApiError& error) {
        return ApiResponse::failure(error);
    } catch (const std::exception& error) {
        qWarning().noquote() << "xianyue-service: request failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << "xianyue-service: request failed with an unknown error";
    }
    return ApiResponse::failure(ApiError(500, u"服务器处理异常，请稍后重试"_s));
}

ApiResponse Dispatcher::route(const IncomingRequest& incoming) const {
    // The size check runs before routing, so an oversized body gets the size error even on an
    // unknown path. The message shows whole megabytes, which is 56 for this constant.
    if (incoming.body.size() > kMaxBodyBytes) {
        throw ApiError::payloadTooLarge(
            u"请求内容超过 %1MB 上限，请压缩后重试"_s.arg(kMaxBodyBytes / (1024 * 1024)));
    }
    const std::optional<QStringList> segments = apiSegments(incoming.encodedPath);
    if (!segments) {
        throw ApiError::notFound(u"请求的接口不存在"_s);
    }
    const RouteMatch match = m_router.match(incoming.method, *segments);
    if (!match.route) {
        if (match.pathKnown) {
            throw ApiError(405, u"接口不支持该请求方法"_s);
        }
        throw ApiError::notFound(u"请求的接口不存在"_s);
    }

    ApiRequest request;
    request.method = incoming.method;
    request.segments = *segments;
    request.path = segments->join(u'/');
    request.params = match.params;
    request.query = QUrlQuery(QString::fromUtf8(incoming.encodedQuery));
    request.body = incoming.body;
    request.contentType = incoming.contentType;
    request.authorization = incoming.authorization;
    request.headers = incoming.headers;

    const RouteOptions& options = match.route->options;
    // Public routes skip authentication, and their anyPermission list is never read.
    if (options.access == Access::SignedIn) {
        request.caller = m_authenticate(request.bearerToken());
        if (!request.caller) {
            throw ApiError::unauthorized();
        }
        if (!options.anyPermission.isEmpty() && !request.caller->holdsAny(options.anyPermission)) {
            throw ApiError::forbidden();
        }
    }
    // This check runs on Public and SignedIn routes alike, after any token check.
    if (!options.capability.isEmpty()) {
        m_requireCapability(options.capability);
    }
    return match.route->handler(request);
}

}  // namespace xianyue::service
