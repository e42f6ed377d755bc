/*
 * Wraps a QNetworkAccessManager in blocking calls for tests. Every request method builds a
 * QNetworkRequest on m_apiBase, a '/' and the path, and adds a Bearer Authorization header when a
 * token is given. It then hands the reply to finish(), which spins a local event loop until the
 * reply ends or 30 seconds pass. finish() copies the status, two headers and the body into an
 * HttpResult and schedules the reply for deletion. HttpResult::envelope() parses that body as a
 * JSON object, and the header's data(), message() and errors() read from it.
 */
#include "http_test_client.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace xianyue::service::testing {
namespace {

// If the timer ends the loop before any response headers arrived, the status attribute is unset
// and toInt() on the invalid QVariant yields 0, the "no answer" value.
HttpResult finish(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // If the reply has already finished, finished() was emitted before the connect above, so
    // exec() would sit until the 30 s timer fires; the check skips the loop in that case.
    if (!reply->isFinished()) {
        loop.exec();
    }
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->rawHeader("Content-Type");
    result.contentDisposition = reply->rawHeader("Content-Disposition");
    result.body = reply->readAll();
    // The body is read out first because deleteLater() frees the reply on a later event loop pass,
    // together with any objects parented to it, such as the multipart in upload().
    reply->deleteLater();
    return result;
}

QByteArray jsonBytes(const QJsonObject& body) {
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

}  // namespace

QJsonObject HttpResult::envelope() const {
    // A body that is empty, HTML or malformed gives an empty object, so data(), message() and
    // errors() return empty values rather than failing.
    return QJsonDocument::fromJson(body).object();
}

HttpTestClient::HttpTestClient(QString apiBase)
    : m_apiBase(std::move(apiBase)), m_network(std::make_unique<QNetworkAccessManager>()) {}

HttpTestClient::~HttpTestClient() = default;

HttpResult HttpTestClient::sendRaw(const QByteArray& method, const QString& path,
                                   const QByteArray& body, const QByteArray& contentType,
                                   const QString& token) {
    QNetworkRequest request(QUrl(m_apiBase + u'/' + path));
    // An empty content type sends no header at all, which remove() relies on to send a bare DELETE
    // with an empty body.
    if (!contentType.isEmpty()) {
        request.setRawHeader("Content-Type", contentType);
    }
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    return finish(m_network->sendCustomRequest(request, method, body));
}

HttpResult HttpTestClient::get(const QString& path, const QString& token, const QUrlQuery& query) {
    QUrl url(m_apiBase + u'/' + path);
    url.setQuery(query);
    QNetworkRequest request(url);
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    return finish(m_network->get(request));
}

HttpResult HttpTestClient::post(const QString& path, const QJsonObject& body,
                                const QString& token) {
    return sendRaw("POST", path, jsonBytes(body), "application/json", token);
}

HttpResult HttpTestClient::put(const QString& path, const QJsonObject& body, const QString& token) {
    return sendRaw("PUT", path, jsonBytes(body), "application/json", token);
}

HttpResult HttpTestClient::remove(const QString& path, const QString& token) {
    return sendRaw("DELETE", path, {}, {}, token);
}

HttpResult HttpTestClient::upload(const QString& path, const QByteArray& bytes,
                                  const QString& fileName, const QString& token,
                                  const QString& partName) {
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   u"form-data; name=\"%1\"; filename=\"%2\""_s.arg(partName, fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);
    part.setBody(bytes);
    multipart->append(part);
    QNetworkRequest request(QUrl(m_apiBase + u'/' + path));
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    QNetworkReply* reply = m_network->post(request, multipart);
    // The multipart must outlive the request; making the reply its parent after post() frees it
    // with the reply once finish() schedules the reply's deletion.
    multipart->setParent(reply);
    return finish(reply);
}

HttpResult HttpTestClient::getWithAuthorization(const QString& path,
                                                const QByteArray& authorization) {
    QNetworkRequest request(QUrl(m_apiBase + u'/' + path));
    // The value is sent verbatim, with no Bearer prefix added, so tests can send malformed headers
    // or other schemes; an empty value sends no header.
    if (!authorization.isEmpty()) {
        request.setRawHeader("Authorization", authorization);
    }
    return finish(m_network->get(request));
}

HttpResult HttpTestClient::getHostPath(const QString& absolutePath) {
    // resolved() keeps the scheme, host and port of the base and replaces its path with the
    // absolute one, so ".../api" with "/api/files/x" gives ".../api/files/x" rather than a doubled
    // "api/api".
    return finish(m_network->get(QNetworkRequest(QUrl(m_apiBase).resolved(QUrl(absolutePath)))));
}

QString HttpTestClient::login(const QString& account, const QString& password) {
    const HttpResult result = post(u"users/login"_s, {{u"username"_s, account},
                                                      {u"password"_s, password},
                                                      {u"client_type"_s, u"enterprise_desktop"_s}});
    // A failed login has no data.token, and the chained toObject(), value() and toString() calls
    // fall back to an empty string, which callers test for.
    return result.data().toObject().value(u"token"_s).toString();
}

}  // namespace xianyue::service::testing
