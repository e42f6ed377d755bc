/*
 * Connects Qt's HTTP server to the service dispatcher. Each incoming request is copied into an
 * IncomingRequest holding the method, the still-encoded path and query, the body, Content-Type,
 * Authorization and a few allowed headers. The dispatcher's ApiResponse is then turned back into a
 * Qt response. The API route and the missing handler both dispatch the same way, so every path and
 * method gets the JSON envelope.
 */
#include "service/http/api_server.h"

#include "service/http/dispatcher.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

HttpMethod methodOf(QHttpServerRequest::Method method) {
    // HEAD, OPTIONS and any other method become Other, and the dispatcher decides how to answer
    // them.
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return HttpMethod::Get;
        case QHttpServerRequest::Method::Post:
            return HttpMethod::Post;
        case QHttpServerRequest::Method::Put:
            return HttpMethod::Put;
        case QHttpServerRequest::Method::Patch:
            return HttpMethod::Patch;
        case QHttpServerRequest::Method::Delete:
            return HttpMethod::Delete;
        default:
            return HttpMethod::Other;
    }
}

IncomingRequest incomingOf(const QHttpServerRequest& request) {
    IncomingRequest incoming;
    incoming.method = methodOf(request.method());
    // Path and query stay percent-encoded here; decoding into segments happens further on.
    incoming.encodedPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    incoming.encodedQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    incoming.body = request.body();
    incoming.contentType = request.value("Content-Type");
    incoming.authorization = request.value("Authorization");
    // Idempotency keys, optimistic versions and sensitive-access tickets.
    for (const QByteArray& name :
         {QByteArrayLiteral("x-idempotency-key"), QByteArrayLiteral("if-match"),
          QByteArrayLiteral("x-sensitive-access-ticket")}) {
        // Only these three headers are passed on, stored under the lower-case names that
        // ApiRequest::header looks up. An empty value is skipped, so the handler sees the header
        // as absent.
        const QByteArray value = request.value(name);
        if (!value.isEmpty())
            incoming.headers.insert(name, value);
    }
    return incoming;
}

QHttpServerResponse toHttpResponse(const ApiResponse& response) {
    const auto status = QHttpServerResponder::StatusCode(response.status);
    // A 204 is built without a content type or body.
    QHttpServerResponse out =
        response.status == 204 ? QHttpServerResponse(status)
                               : QHttpServerResponse(response.contentType, response.body, status);
    // Handler headers such as Content-Disposition are added on top of the content type.
    for (const auto& [name, value] : response.headers) {
        out.addHeader(name, value);
    }
    return out;
}

}  // namespace

ApiServer::ApiServer(const Dispatcher& dispatcher, QObject* parent)
    : QObject(parent), m_dispatcher(dispatcher) {
    // One catch-all rule: the service's own router decides, so unknown paths and methods get
    // the JSON envelope instead of the HTTP server's plain answers.
    m_server.route(u"/api/<arg>"_s, [this](const QUrl&, const QHttpServerRequest& request) {
        return toHttpResponse(m_dispatcher.dispatch(incomingOf(request)));
    });
    // Requests the route pattern does not match, for example paths outside /api/, are also sent to
    // the dispatcher. They get the same JSON not-found answer instead of the server's plain one.
    m_server.setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            toHttpResponse(m_dispatcher.dispatch(incomingOf(request))).write(std::move(responder));
        });
}

bool ApiServer::listen(quint16 port, QString* error) {
    // Bound to loopback only. listen returns the port actually bound, so after asking for 0,
    // m_port holds the one the system chose; it returns 0 on failure.
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    // The message is written only when the caller passed a place for it.
    if (m_port == 0 && error) {
        *error = u"无法监听 127.0.0.1:"_s + QString::number(port) + u"，端口可能已被占用"_s;
    }
    return m_port != 0;
}

}  // namespace xianyue::service
