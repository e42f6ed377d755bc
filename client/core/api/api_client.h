#pragma once

// The request layer of one window: the only way the interface talks to the service. It adds the
// session's bearer token, unwraps the service's envelope, and turns every failure into one
// ApiRequestError whose message a view can show as it stands.
//
// Each window owns one instance with its own token and generation. Whenever the token changes or
// is cleared, every request still in flight is cancelled and its answer discarded, so data of one
// account never reaches a view after a switch of account.

#include "client/core/api/api_config.h"
#include "client/core/api/api_error.h"
#include "client/core/api/request_options.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QObject>

#include <memory>
#include <optional>

class QNetworkReply;

namespace xianyue::core {

class LocalStorage;

class ApiClient : public QObject {
    Q_OBJECT

public:
    // `storage` keeps the persisted session record; nullptr means the process-wide store.
    explicit ApiClient(ApiConfig config, LocalStorage* storage = nullptr,
                       QObject* parent = nullptr);
    ~ApiClient() override;

    // The envelope's `data` (null for 204 and for an envelope without data); throws
    // ApiRequestError on any failure.
    QCoro::Task<QJsonValue> json(QString path, RequestOptions options = {});
    // The response body as it is (file downloads, server-side exports); throws ApiRequestError.
    QCoro::Task<QByteArray> binary(QString path, RequestOptions options = {});

    // A picture or other file the service refers to (an avatar, a logo), at an address already
    // resolved with the media rule. It goes through this window's network like every call, but
    // never carries the session token (such addresses may point at other hosts); it is fetched
    // only from an address the client may talk to (HTTPS, or plain HTTP to a loopback host), on
    // redirects too, and only up to `maxBytes`. Nothing on any failure; it never throws.
    QCoro::Task<std::optional<QByteArray>> media(QString address, qint64 maxBytes);

    // Sets the session token (trimmed) and writes the persisted session record, keeping the user
    // already stored there; an empty token deletes the record.
    void setToken(const QString& token);
    // Cancels everything in flight, forgets the token and deletes the persisted session record.
    void clearToken();
    // Whether this layer writes and deletes the persisted session record (true by default). A
    // dialog window's layer only reads it: the record belongs to the main window's session, and a
    // dialog window that lost its token must not log the main window out.
    void setKeepsSessionRecord(bool keeps) { m_keepsSessionRecord = keeps; }
    bool keepsSessionRecord() const { return m_keepsSessionRecord; }
    QString token() const { return m_token; }
    // Changes with every token change; requests remember it to detect a change of session.
    quint64 generation() const { return m_generation; }

    QString resolveMediaAddress(const QString& value) const;
    QString resolveSiteLink(const QString& value) const;
    const ApiConfig& config() const { return m_config; }

    // The normalised failure text; for views that build their own failures.
    static QString errorMessage(const QString& path, std::optional<double> status,
                                const QString& fallback = {}, const QString& message = {},
                                const QJsonValue& errors = {});

Q_SIGNALS:
    // The service rejected the session token. Raised at most once until the next setToken.
    void authenticationExpired();

private:
    enum class BodyRule { Json, Binary };
    struct Exchange {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        quint64 generation = 0;
    };

    QCoro::Task<Exchange> exchange(QString path, RequestOptions options, BodyRule rule);
    QNetworkReply* send(const QString& path, const RequestOptions& options, BodyRule rule);
    void ensureSameSession(quint64 generation) const;
    void advanceGeneration();
    void expireSession();
    void writeSessionRecord(const QString& token);

    ApiConfig m_config;
    LocalStorage* m_storage = nullptr;
    QString m_token;
    quint64 m_generation = 0;
    bool m_expiryLatched = false;
    bool m_keepsSessionRecord = true;
    std::unique_ptr<AbortController> m_abort;
    QNetworkAccessManager m_network;
};

}  // namespace xianyue::core
