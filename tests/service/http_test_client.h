#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>

#include <memory>

class QNetworkAccessManager;

namespace xianyue::service::testing {

struct HttpResult {
    int status = 0;  // 0: no answer
    QByteArray contentType;
    QByteArray contentDisposition;
    QByteArray body;

    QJsonObject envelope() const;
    QJsonValue data() const { return envelope().value(QStringLiteral("data")); }
    QString message() const { return envelope().value(QStringLiteral("message")).toString(); }
    QJsonObject errors() const { return envelope().value(QStringLiteral("errors")).toObject(); }
};

// Blocking HTTP calls against an API base, for tests: each call runs a local event loop until
// the reply has finished (or 30 s have passed).
class HttpTestClient {
public:
    explicit HttpTestClient(QString apiBase);
    ~HttpTestClient();

    HttpResult get(const QString& path, const QString& token = {}, const QUrlQuery& query = {});
    HttpResult post(const QString& path, const QJsonObject& body, const QString& token = {});
    HttpResult put(const QString& path, const QJsonObject& body, const QString& token = {});
    HttpResult remove(const QString& path, const QString& token = {});
    HttpResult sendRaw(const QByteArray& method, const QString& path, const QByteArray& body,
                       const QByteArray& contentType, const QString& token = {});
    HttpResult upload(const QString& path, const QByteArray& bytes, const QString& fileName,
                      const QString& token, const QString& partName = QStringLiteral("file"));
    // GET with this exact Authorization header (none when empty).
    HttpResult getWithAuthorization(const QString& path, const QByteArray& authorization);
    // An absolute path on the service's host, e.g. a file address the service returned.
    HttpResult getHostPath(const QString& absolutePath);

    // Logs in with the desktop client type; empty text when the login failed.
    QString login(const QString& account, const QString& password);

private:
    QString m_apiBase;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

inline const QString kDemoPassword = QStringLiteral("Xianyue@2026");

}  // namespace xianyue::service::testing
