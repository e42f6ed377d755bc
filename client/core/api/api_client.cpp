/*
 * Sends service requests and turns their replies into JSON, bytes or ApiRequestError. send builds
 * the address, headers and bearer token, and ties each reply to the current abort controller.
 * exchange awaits the reply through the ReplyFinished awaiter and checks that the session
 * generation is unchanged; json and binary then map status and body to a result or an error.
 * setToken and clearToken advance the generation, aborting every request of the old session so its
 * answers report a session change. media fetches pictures apart from this path, without the token,
 * holding every redirect and the size to limits.
 */
#include "client/core/api/api_client.h"

#include "client/core/api/api_address.h"
#include "client/core/api/api_config.h"
#include "client/core/api/api_messages.h"
#include "client/core/api/error_messages.h"
#include "client/core/api/json_answer.h"
#include "client/core/storage/local_storage.h"
#include "client/core/storage/storage_keys.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <coroutine>

using namespace Qt::StringLiterals;

namespace xianyue::core {

namespace {

// Waits for a reply to finish (or to be destroyed with its manager). The coroutine is resumed
// from the event loop, never inside the call that finished the reply: a token change cancels
// replies from inside setToken, and a window that is being torn down must be gone completely
// before its requests report back.
class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply* reply) : m_reply(reply) {}

    // A null or already finished reply needs no suspension; a reply deleted before the await
    // counts as done, and exchange then reports a connection failure.
    bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle) {
        // finished and destroyed can both fire for one reply; the shared flag lets only the first
        // resume the coroutine, since resuming it twice would be undefined behaviour.
        auto resumed = std::make_shared<bool>(false);
        auto resumeLater = [handle, resumed] {
            if (std::exchange(*resumed, true)) {
                return;
            }
            QTimer::singleShot(0, [handle] { handle.resume(); });
        };
        QObject::connect(m_reply, &QNetworkReply::finished, resumeLater);
        QObject::connect(m_reply, &QObject::destroyed, resumeLater);
    }

    void await_resume() const noexcept {}

private:
    // A guarded pointer, so await_ready sees a deleted reply as null.
    QPointer<QNetworkReply> m_reply;
};

// Hands the reply back to the event loop for deletion when the request is done with it.
struct ReplyRelease {
    // Lives in the coroutine frame, so the reply is released on every exit, including the throws
    // after co_await; a reply that is already gone is skipped.
    QPointer<QNetworkReply> reply;
    ~ReplyRelease() {
        if (reply) {
            reply->deleteLater();
        }
    }
};

// A picture that has not arrived by then is given up; its stand-in stays.
constexpr int kMediaTransferTimeoutMs = 15000;

// Status 0 marks failures where no HTTP answer is available.
ApiRequestError connectionFailed() {
    return {api_messages::kConnectionFailed.toString(), 0};
}

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

// Header names compare case-insensitively, so a caller's "content-type" is recognised as
// Content-Type.
bool sameHeader(const QByteArray& a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// No answer at all, or one cut off by the transport (cancellation included).
bool transportFailed(const QNetworkReply& reply) {
    // No status code means no HTTP answer arrived. Otherwise, errors numbered below
    // ContentAccessDenied are QNetworkReply's network and proxy errors (connection, timeout, TLS,
    // cancellation), while HTTP errors such as 404 come after it and still carry a readable
    // answer.
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        return true;
    }
    const QNetworkReply::NetworkError error = reply.error();
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Strips leading slashes only, so "/users/login" and "users/login" compare equal, while a trailing
// slash does not.
QString relativePath(const QString& path) {
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == u'/') {
        ++start;
    }
    return path.mid(start);
}

bool isLoginPath(const QString& path) {
    return relativePath(path) == u"users/login";
}

}  // namespace

// A null storage falls back to the shared LocalStorage instance; the first abort controller is
// created here so send always has one to bind to.
ApiClient::ApiClient(ApiConfig config, LocalStorage* storage, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_storage(storage ? storage : &LocalStorage::instance()),
      m_abort(std::make_unique<AbortController>()) {
    // A redirect to another host must not carry the bearer token along.
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ApiClient::~ApiClient() {
    // Requests still in flight end as connection failures once this window's layer is gone.
    m_abort->abort();
}

QString ApiClient::errorMessage(const QString& path, std::optional<double> status,
                                const QString& fallback, const QString& message,
                                const QJsonValue& errors) {
    return error_messages::errorMessage(path, status, fallback, message, errors);
}

QString ApiClient::resolveMediaAddress(const QString& value) const {
    return core::resolveMediaAddress(m_config.apiBase, value, m_config.siteBase);
}

QString ApiClient::resolveSiteLink(const QString& value) const {
    return core::resolveSiteLink(m_config.siteBase, value);
}

// Only a changed token, compared after trimming, advances the generation, so setting the same
// token again leaves requests running; the expiry latch is reset either way, so a later 401
// signals again.
void ApiClient::setToken(const QString& token) {
    const QString next = token.trimmed();
    if (next != m_token) {
        advanceGeneration();
    }
    m_token = next;
    m_expiryLatched = false;
    // Without m_keepsSessionRecord the token lives only in memory; with it, an empty token deletes
    // the stored record and any other token rewrites it.
    if (!m_keepsSessionRecord) {
        return;
    }
    if (m_token.isEmpty()) {
        m_storage->removeItem(storage_keys::kAuthSession.toString());
    } else {
        writeSessionRecord(m_token);
    }
}

// Always advances the generation, unlike setToken, but leaves m_expiryLatched as it is, so
// expireSession emits at most once until a token is set again.
void ApiClient::clearToken() {
    advanceGeneration();
    m_token.clear();
    if (m_keepsSessionRecord) {
        m_storage->removeItem(storage_keys::kAuthSession.toString());
    }
}

// The new controller is installed before the old one aborts, so anything the abort triggers
// already sees the new generation; every reply bound to the old controller is aborted.
void ApiClient::advanceGeneration() {
    ++m_generation;
    std::unique_ptr<AbortController> previous =
        std::exchange(m_abort, std::make_unique<AbortController>());
    previous->abort();
}

// Several 401s from one session each clear the token, but only the first emits
// authenticationExpired.
void ApiClient::expireSession() {
    clearToken();
    if (!m_expiryLatched) {
        m_expiryLatched = true;
        Q_EMIT authenticationExpired();
    }
}

// Writes {"v":1,"token":...} and carries over a "user" object from the stored record, so replacing
// the token keeps the cached user; stored text that does not parse yields no user.
void ApiClient::writeSessionRecord(const QString& token) {
    const QString key = storage_keys::kAuthSession.toString();
    QJsonObject record{{u"v"_s, 1}, {u"token"_s, token}};
    if (const auto stored = m_storage->getItem(key)) {
        const QJsonValue user = QJsonDocument::fromJson(stored->toUtf8()).object().value(u"user");
        if (user.isObject()) {
            record.insert(u"user"_s, user);
        }
    }
    m_storage->setItem(key,
                       QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

// Requests capture m_generation when they start; any token change since then makes this throw the
// session-changed error with status 0.
void ApiClient::ensureSameSession(quint64 generation) const {
    if (generation != m_generation) {
        throw ApiRequestError(api_messages::kSessionChanged.toString(), 0);
    }
}

QNetworkReply* ApiClient::send(const QString& path, const RequestOptions& options, BodyRule rule) {
    QNetworkRequest request(buildAddress(m_config.apiBase, path, options.query));
    // Ambient credentials (cookies, cached HTTP authentication) are never sent: the bearer token
    // is the only credential.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    // The body is either raw bytes, a multipart form, or neither for a request without a body.
    const auto* text = std::get_if<QByteArray>(&options.body);
    const auto* form = std::get_if<MultipartForm>(&options.body);
    bool hasContentType = false;
    bool hasAuthorization = false;
    for (const auto& [name, value] : options.headers) {
        const bool isContentType = sameHeader(name, "content-type");
        if (isContentType && form) {
            continue;  // the transport writes the multipart type with its boundary
        }
        // Caller headers are set as given; a caller's own Content-Type or Authorization keeps the
        // automatic one from being added.
        hasContentType = hasContentType || isContentType;
        hasAuthorization = hasAuthorization || sameHeader(name, "authorization");
        request.setRawHeader(name, value);
    }
    // The JSON content type is added only for a non-empty byte body on JSON calls; binary calls
    // and empty bodies go without it.
    if (rule == BodyRule::Json && text && !text->isEmpty() && !hasContentType) {
        request.setRawHeader("Content-Type", "application/json");
    }
    if (!m_token.isEmpty() && !hasAuthorization) {
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    }

    // The verb is trimmed and upper-cased, so " post " becomes "POST"; an empty verb means GET.
    QByteArray verb = options.method.trimmed().toUpper();
    if (verb.isEmpty()) {
        verb = "GET";
    }
    QNetworkReply* reply = nullptr;
    if (form) {
        std::unique_ptr<QHttpMultiPart> multipart = buildMultipart(*form);
        reply = m_network.sendCustomRequest(request, verb, multipart.get());
        // Ownership moves to the reply after sending, so the form lives as long as the transfer
        // and is deleted with the reply.
        multipart.release()->setParent(reply);
    } else if (text) {
        reply = m_network.sendCustomRequest(request, verb, *text);
    } else {
        reply = m_network.sendCustomRequest(request, verb);
    }

    // Bound to both the client's current controller and the caller's signal, so either a session
    // change or the caller can cancel.
    connect(m_abort.get(), &AbortController::aborted, reply, &QNetworkReply::abort);
    if (options.signal) {
        connect(options.signal.data(), &AbortController::aborted, reply, &QNetworkReply::abort);
    }
    return reply;
}

QCoro::Task<ApiClient::Exchange> ApiClient::exchange(QString path, RequestOptions options,
                                                     BodyRule rule) {
    // The guarded pointer detects a client destroyed while the coroutine was suspended; no member
    // may be touched in that case.
    const QPointer<ApiClient> self(this);
    const quint64 generation = m_generation;
    // A caller signal that is already aborted fails at once, as a connection failure, and nothing
    // is sent.
    if (options.signal && options.signal->isAborted()) {
        throw connectionFailed();
    }

    ReplyRelease release{send(path, options, rule)};
    co_await ReplyFinished(release.reply.data());

    // The client or the reply may have been destroyed while waiting; both cases end as a
    // connection failure.
    if (!self || !release.reply) {
        throw connectionFailed();
    }
    // A session change cancels the request too; saying so is more useful than blaming the
    // network.
    ensureSameSession(generation);
    if (transportFailed(*release.reply)) {
        throw connectionFailed();
    }

    // Only complete HTTP answers get here; any status, errors included, is passed on with its body
    // for json or binary to interpret.
    Exchange result;
    result.generation = generation;
    result.status = release.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = release.reply->rawHeader("Content-Type");
    result.body = release.reply->readAll();
    co_return result;
}

QCoro::Task<std::optional<QByteArray>> ApiClient::media(QString address, qint64 maxBytes) {
    const QPointer<ApiClient> self(this);
    // The address is checked before anything is sent; a refused address yields no bytes rather
    // than an error.
    if (!isAllowedServiceAddress(address)) {
        co_return std::nullopt;
    }
    // Strict parsing turns a malformed address into an invalid URL instead of repairing it.
    QNetworkRequest request(QUrl(address.trimmed(), QUrl::StrictMode));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Each redirect is held to the same address rule as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // The transfer is aborted when no data moves for this long.
    request.setTransferTimeout(kMediaTransferTimeoutMs);

    ReplyRelease release{m_network.get(request)};
    QNetworkReply* reply = release.reply.data();
    connect(m_abort.get(), &AbortController::aborted, reply, &QNetworkReply::abort);
    // Under the user-verified policy each redirect waits for redirectAllowed; a target the address
    // rule refuses aborts the reply, which then ends in an error.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (isAllowedServiceAddress(target.toString(QUrl::FullyEncoded))) {
            Q_EMIT reply->redirectAllowed();
        } else {
            reply->abort();
        }
    });
    // Stops reading once the file can no longer be accepted.
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, maxBytes](qint64 received, qint64 total) {
                // Checks both the bytes so far and the announced total, so a large Content-Length
                // stops the transfer early; an unknown total is -1 and never trips a non-negative
                // limit.
                if (received > maxBytes || total > maxBytes) {
                    reply->abort();
                }
            });
    co_await ReplyFinished(reply);

    // Any error, abort or timeout included, yields nothing; media returns no value rather than
    // throwing.
    if (!self || !release.reply || release.reply->error() != QNetworkReply::NoError) {
        co_return std::nullopt;
    }
    const QByteArray body = release.reply->readAll();
    // The full body is checked against the limit again before it is returned.
    if (body.size() > maxBytes) {
        co_return std::nullopt;
    }
    co_return body;
}

QCoro::Task<QJsonValue> ApiClient::json(QString path, RequestOptions options) {
    const Exchange answer = co_await exchange(path, std::move(options), BodyRule::Json);
    // The generation is checked again after the await, so a session change before json resumes
    // also ends in the session-changed error.
    ensureSameSession(answer.generation);
    // A 401 from the login call itself is left to readJsonAnswer; a 401 from any other path clears
    // the token and signals expiry.
    if (answer.status == 401 && !isLoginPath(path)) {
        expireSession();
        throw ApiRequestError(api_messages::kSessionExpired.toString(), 401);
    }
    auto meaning = readJsonAnswer(path, answer.status, answer.contentType, answer.body);
    if (auto* failure = std::get_if<ApiRequestError>(&meaning)) {
        throw *failure;
    }
    co_return std::get<QJsonValue>(std::move(meaning));
}

QCoro::Task<QByteArray> ApiClient::binary(QString path, RequestOptions options) {
    const Exchange answer = co_await exchange(path, std::move(options), BodyRule::Binary);
    // Bytes are returned only for a 2xx status; on failure the body goes through readJsonBody, so
    // serviceFailure gets the service's object, or an empty one when there is none.
    if (!isSuccess(answer.status)) {
        const std::optional<QJsonValue> body = readJsonBody(answer.contentType, answer.body);
        ensureSameSession(answer.generation);
        // Unlike json, a 401 here always expires the session, whatever the path.
        if (answer.status == 401) {
            expireSession();
            throw ApiRequestError(api_messages::kSessionExpired.toString(), 401);
        }
        throw serviceFailure(path, answer.status, body ? body->toObject() : QJsonObject());
    }
    // Checked on success too, so bytes from a previous session are not returned.
    ensureSameSession(answer.generation);
    co_return answer.body;
}

}  // namespace xianyue::core
