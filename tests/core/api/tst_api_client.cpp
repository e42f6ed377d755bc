/*
 * End-to-end tests of ApiClient against ScriptedHttpServer on loopback. They check how json() and
 * binary() shape requests (method, path, query, headers, multipart bodies) and how answers and
 * failures become a value or an ApiRequestError with a status and a user message. init builds a
 * fresh temporary directory, server, LocalStorage and client bound to the server's API base for
 * every test function, and cleanup destroys them in reverse order. Requests start through start(),
 * which runs the task in a detached coroutine that fills a shared Outcome, and tests spin the
 * event loop with QTRY_VERIFY until done is set. Held responses let a test change the token,
 * cancel, or destroy the client while a request is waiting on the server.
 */
#include "client/core/api/api_client.h"
#include "client/core/api/api_messages.h"
#include "client/core/storage/local_storage.h"
#include "client/core/storage/storage_keys.h"

#include "scripted_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::core;
using xianyue::testing::HeaderList;
using xianyue::testing::RecordedRequest;
using xianyue::testing::ScriptedHttpServer;
using xianyue::testing::ScriptedResponse;

namespace {

// What a request ended with; filled by a coroutine so a test can wait for it.
template <typename T>
struct Outcome {
    // Set only after value or error has been written, so a test polling done always reads a
    // finished result.
    bool done = false;
    // At most one of value and error is filled; tests check error before dereferencing value.
    std::optional<T> value;
    std::optional<ApiRequestError> error;
};

// The task is taken by value and the outcome by shared pointer, so the coroutine frame owns both
// while it waits for the reply. Only ApiRequestError is caught and stored; done is set on both
// paths.
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->value = co_await std::move(task);
    } catch (const ApiRequestError& error) {
        outcome->error = error;
    }
    outcome->done = true;
}

// The Task<> returned by collect is discarded, so the coroutine runs on its own. The caller keeps
// only the shared Outcome, which stays valid after the statement ends because the coroutine also
// holds it.
template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T>&& task) {
    auto outcome = std::make_shared<Outcome<T>>();
    collect(std::move(task), outcome);
    return outcome;
}

// QJsonDocument holds only an object or an array, so the text is wrapped in brackets and the first
// element taken; this lets expected data be a scalar such as null or 1.
QJsonValue parsed(const QByteArray& json) {
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

QString sessionRecord(const LocalStorage& storage) {
    return storage.getItem(storage_keys::kAuthSession.toString()).value_or(u"<none>"_s);
}

// Milliseconds that each QTRY_VERIFY_WITH_TIMEOUT polls before it fails.
constexpr int kWait = 10000;

}  // namespace

class ApiClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void jsonAnswers_data();
    void jsonAnswers();
    void requestHeaders_data();
    void requestHeaders();
    void ambientCookiesNeverSent();
    void queryLeavesOutOnlyEmptyText();
    void uploadIsMultipart();
    void binaryAnswers_data();
    void binaryAnswers();
    void rejectedTokenExpiresSessionOnce();
    void loginRejectionKeepsSession_data();
    void loginRejectionKeepsSession();
    void sessionChangeWhileInFlight_data();
    void sessionChangeWhileInFlight();
    void callerCancellation();
    void unreachableService();
    void clientGoneWhileInFlight();
    void tokenPersistsSessionRecord();

private:
    // Held as unique_ptrs so init can rebuild them for every test function and cleanup can fix the
    // order in which they are destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<LocalStorage> m_storage;
    std::unique_ptr<ApiClient> m_client;
};

// A failing QVERIFY here skips the test function when the server cannot listen. The client gets an
// empty site setting, so its site base falls back to the server's origin.
void ApiClientTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->start());
    m_storage = std::make_unique<LocalStorage>(m_dir->filePath(u"storage.json"_s));
    m_client = std::make_unique<ApiClient>(ApiConfig::fromSettings(m_server->apiBase(), {}),
                                           m_storage.get());
}

// The client goes first because it was given the raw storage pointer; the directory goes last
// because the storage file lives in it.
void ApiClientTest::cleanup() {
    m_client.reset();
    m_storage.reset();
    m_server.reset();
    m_dir.reset();
}

// Rows with empty data expect failure with errorStatus and errorMessage; the rest expect the
// envelope's data field, written as JSON and parsed for comparison.
void ApiClientTest::jsonAnswers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QByteArray>("data");  // expected data as JSON; empty when failing
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<QString>("errorMessage");

    const QString unreadable = api_messages::kUnreadableResponse.toString();
    QTest::newRow("envelope data")
        << u"customers"_s << ScriptedResponse::json(200, R"({"code":0,"data":{"x":1}})")
        << QByteArray(R"({"x":1})") << 0 << QString();
    // Both a 204 with no body and an envelope with code 0 but no data yield JSON null, not an
    // error.
    QTest::newRow("204 no content") << u"customers/1"_s << ScriptedResponse::raw(204, {}, {})
                                    << QByteArray("null") << 0 << QString();
    QTest::newRow("code 0 without data")
        << u"users/logout"_s << ScriptedResponse::json(200, R"({"code":0,"message":"ok"})")
        << QByteArray("null") << 0 << QString();
    // The JSON content type is matched in any case, and an envelope with data but no code is
    // accepted.
    QTest::newRow("content type in any case")
        << u"x"_s << ScriptedResponse::raw(200, "Application/JSON", R"({"data":[1]})")
        << QByteArray("[1]") << 0 << QString();
    // A body is unreadable when it lacks a JSON content type, does not parse, is not an object, or
    // has neither code nor data; each such case fails with HTTP status 200 and the unreadable
    // message.
    QTest::newRow("no JSON content type")
        << u"x"_s << ScriptedResponse::raw(200, "text/plain", R"({"code":0,"data":1})")
        << QByteArray() << 200 << unreadable;
    QTest::newRow("unreadable JSON")
        << u"x"_s << ScriptedResponse::json(200, "{\"data\":") << QByteArray() << 200 << unreadable;
    QTest::newRow("envelope without code or data")
        << u"x"_s << ScriptedResponse::json(200, R"({"message":"ok"})") << QByteArray() << 200
        << unreadable;
    QTest::newRow("array body") << u"x"_s << ScriptedResponse::json(200, "[1,2]") << QByteArray()
                                << 200 << unreadable;
    // A code of 400 or more inside an HTTP 200 answer fails with that code as the status. The
    // English "forbidden" is replaced by the standard forbidden text, while the Chinese message in
    // the 409 row is passed through.
    QTest::newRow("code 403 on HTTP 200")
        << u"customers"_s << ScriptedResponse::json(200, R"({"code":403,"message":"forbidden"})")
        << QByteArray() << 403 << api_messages::kForbidden.toString();
    QTest::newRow("code 409 with a usable message")
        << u"orders/1"_s
        << ScriptedResponse::json(200, R"({"code":409,"message":"订单已被他人修改","data":{}})")
        << QByteArray() << 409 << u"订单已被他人修改"_s;
    // A code too large to be a status leaves the HTTP status, 200, on the error, but the answer
    // still fails and keeps the server's message.
    QTest::newRow("code beyond any number on HTTP 200")
        << u"orders"_s << ScriptedResponse::json(200, R"({"code":1e300,"message":"服务异常"})")
        << QByteArray() << 200 << u"服务异常"_s;
    // HTTP 500 fails even though the envelope code is 0; the status comes from HTTP, and "boom" is
    // replaced by the server-error text.
    QTest::newRow("code below 400 on HTTP 500")
        << u"orders"_s << ScriptedResponse::json(500, R"({"code":0,"message":"boom"})")
        << QByteArray() << 500 << api_messages::kServerError.toString();
    // Each field key is replaced by a label and each error by a sentence, and the pairs are joined
    // with a full-width semicolon; both a plain string and a one-item list are read.
    QTest::newRow("422 field errors")
        << u"customers"_s
        << ScriptedResponse::json(
               422,
               R"({"code":422,"message":"validation failed","errors":{"customer_name":"required","phone":["invalid"]}})")
        << QByteArray() << 422 << u"客户姓名：不能为空；联系电话：填写内容不正确，请检查后重试"_s;
    // The 404 text depends on the path: orders/9 gets a message naming orders, while the export
    // path in binaryAnswers gets a generic one.
    QTest::newRow("404 names the subject")
        << u"orders/9"_s
        << ScriptedResponse::json(404, R"({"code":404,"message":"order not found"})")
        << QByteArray() << 404 << u"订单不存在或已被删除，请刷新后重试"_s;
    // A capability code in the message on the refund-eligibility path yields its own sentence
    // instead of the forbidden text.
    QTest::newRow("capability on refund eligibility")
        << u"orders/9/refund-eligibility"_s
        << ScriptedResponse::json(403, R"({"code":403,"message":"CAPABILITY_REQUIRED"})")
        << QByteArray() << 403 << u"当前企业未开通游客退款能力，请联系管理员开通后重试"_s;
    // An HTML error page is not read, so the 502 falls back to the server-error text.
    QTest::newRow("HTML error page")
        << u"x"_s << ScriptedResponse::raw(502, "text/html", "<html>bad gateway</html>")
        << QByteArray() << 502 << api_messages::kServerError.toString();
}

void ApiClientTest::jsonAnswers() {
    QFETCH(QString, path);
    QFETCH(ScriptedResponse, response);
    QFETCH(QByteArray, data);
    QFETCH(int, errorStatus);
    QFETCH(QString, errorMessage);

    // Queued before the request starts, so this row's response is the next one the server sends.
    m_server->enqueue(response);
    const auto outcome = start(m_client->json(path));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);
    if (data.isEmpty()) {
        QVERIFY(outcome->error.has_value());
        QCOMPARE(outcome->error->status(), errorStatus);
        QCOMPARE(outcome->error->message(), errorMessage);
    } else {
        QVERIFY2(!outcome->error, outcome->error ? outcome->error->what() : "");
        // Compared as QJsonValue, so key order and number formatting in the body do not matter.
        QCOMPARE(*outcome->value, parsed(data));
    }
}

void ApiClientTest::requestHeaders_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<RequestBody>("body");
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("expectedContentType");  // "-" for none
    QTest::addColumn<QByteArray>("expectedAuthorization");

    // The lower-case method and the spaced token check that the method is sent upper-cased and the
    // token trimmed before "Bearer ".
    QTest::newRow("JSON body with token")
        << QByteArray("post") << RequestBody(QByteArray(R"({"a":1})")) << HeaderList{} << u" tk1 "_s
        << QByteArray("application/json") << QByteArray("Bearer tk1");
    QTest::newRow("no body, no token") << QByteArray("GET") << RequestBody() << HeaderList{}
                                       << QString() << QByteArray("-") << QByteArray("-");
    // Caller headers are matched in any case and replace both the default content type and the
    // bearer header.
    QTest::newRow("caller headers win")
        << QByteArray("PUT") << RequestBody(QByteArray("a=1"))
        << HeaderList{{"content-type", "application/x-www-form-urlencoded"},
                      {"AUTHORIZATION", "Basic abc"}}
        << u"tk1"_s << QByteArray("application/x-www-form-urlencoded") << QByteArray("Basic abc");
}

void ApiClientTest::requestHeaders() {
    QFETCH(QByteArray, method);
    QFETCH(RequestBody, body);
    QFETCH(HeaderList, headers);
    QFETCH(QString, token);
    QFETCH(QByteArray, expectedContentType);
    QFETCH(QByteArray, expectedAuthorization);

    m_client->setToken(token);
    RequestOptions options;
    options.method = method;
    options.body = body;
    options.headers = headers;
    // The leading slash is folded, so the server still sees /api/customers.
    const auto outcome = start(m_client->json(u"/customers"_s, options));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);
    QVERIFY(!outcome->error);

    const RecordedRequest& request = m_server->requests().constLast();
    QCOMPARE(request.method, method.toUpper());
    QCOMPARE(request.path(), u"/api/customers"_s);
    const auto headerOrDash = [&](QByteArrayView name) {
        return request.hasHeader(name) ? request.header(name) : QByteArray("-");
    };
    QCOMPARE(headerOrDash("Content-Type"), expectedContentType);
    QCOMPARE(headerOrDash("Authorization"), expectedAuthorization);
    // Only a raw QByteArray body is compared byte for byte; other RequestBody kinds are not
    // checked here.
    if (const auto* text = std::get_if<QByteArray>(&body)) {
        QCOMPARE(request.body, *text);
    }
}

// Only the first answer is scripted and sets a cookie; the second request gets the server's
// default. The second request must carry no Cookie header, which shows the cookie was neither kept
// nor replayed.
void ApiClientTest::ambientCookiesNeverSent() {
    ScriptedResponse withCookie = ScriptedResponse::json(200, R"({"code":0,"data":1})");
    withCookie.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "sid=abc; Path=/"));
    m_server->enqueue(withCookie);
    for (int i = 0; i < 2; ++i) {
        const auto outcome = start(m_client->json(u"users/current"_s));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);
    }
    QCOMPARE(m_server->requests().size(), 2);
    QVERIFY(!m_server->requests().at(1).hasHeader("Cookie"));
}

// The dropping rules of buildAddress, checked on the wire. Decoded, the server sees page=0,
// archived=false, ids=a,b and the text with its space, plus and ampersand intact, in insertion
// order; empty keyword and null store_id are absent.
void ApiClientTest::queryLeavesOutOnlyEmptyText() {
    RequestOptions options;
    options.query = {{u"keyword"_s, u""_s},    {u"page"_s, 0},
                     {u"archived"_s, false},   {u"ids"_s, QStringList{u"a"_s, u"b"_s}},
                     {u"q"_s, u"张 三+1&x"_s}, {u"store_id"_s, QVariant()}};
    const auto outcome = start(m_client->json(u"customers"_s, options));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);

    const RecordedRequest& request = m_server->requests().constLast();
    const QUrlQuery query = request.query();
    QCOMPARE(query.queryItems(QUrl::FullyDecoded),
             (QList<std::pair<QString, QString>>{{u"page"_s, u"0"_s},
                                                 {u"archived"_s, u"false"_s},
                                                 {u"ids"_s, u"a,b"_s},
                                                 {u"q"_s, u"张 三+1&x"_s}}));
}

// The multipart type with its boundary overrides the caller's JSON Content-Type. In the file name,
// the quote and CR LF are sent as %22, %0D and %0A, so the disposition line ends where expected
// and no extra header line appears in the part.
void ApiClientTest::uploadIsMultipart() {
    RequestOptions options;
    options.method = "POST";
    options.headers = {{"Content-Type", "application/json"}};  // must not break the boundary
    options.body = MultipartForm::upload({.fileName = u"收据\"\r\nX-Evil: 1.png"_s,
                                          .content = "PNGDATA",
                                          .contentType = u"image/png"_s},
                                         {{u"scene"_s, u"finance_voucher"_s}});
    const auto outcome = start(m_client->json(u"files/controlled-upload"_s, options));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);
    QVERIFY(!outcome->error);

    const RecordedRequest& request = m_server->requests().constLast();
    const QByteArray contentType = request.header("Content-Type");
    QVERIFY2(contentType.startsWith("multipart/form-data; boundary="), contentType.constData());
    const QByteArray body = request.body;
    QVERIFY(body.contains("Content-Disposition: form-data; name=\"scene\"\r\n\r\nfinance_voucher"));
    QVERIFY(body.contains("name=\"file\"; filename=\"" + u"收据%22%0D%0AX-Evil: 1.png"_s.toUtf8() +
                          "\""));
    QVERIFY(body.contains("Content-Type: image/png\r\n\r\nPNGDATA"));
    QVERIFY(!body.contains("\r\nX-Evil"));
}

// On success binary() returns the raw body whatever it holds, even a JSON envelope with code 500.
// A JSON failure is read like a json() answer, and a non-JSON failure gets a generic message for
// its status.
void ApiClientTest::binaryAnswers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<QString>("errorMessage");

    QTest::newRow("file bytes") << u"customers/export"_s
                                << ScriptedResponse::raw(200, "application/vnd.ms-excel",
                                                         QByteArray("PK\x03\x04 data", 9))
                                << QByteArray("PK\x03\x04 data", 9) << 0 << QString();
    QTest::newRow("envelope ignored on success")
        << u"orders/export"_s << ScriptedResponse::json(200, R"({"code":500})")
        << QByteArray(R"({"code":500})") << 0 << QString();
    QTest::newRow("JSON failure") << u"salaries/export"_s
                                  << ScriptedResponse::json(
                                         403, R"({"code":403,"message":"CAPABILITY_UNAVAILABLE"})")
                                  << QByteArray() << 403 << u"功能校验服务暂不可用，请稍后重试"_s;
    QTest::newRow("failure without JSON")
        << u"payroll-runs/1/export"_s << ScriptedResponse::raw(404, "text/plain", "missing")
        << QByteArray() << 404 << u"请求的数据不存在或已被删除，请刷新后重试"_s;
}

void ApiClientTest::binaryAnswers() {
    QFETCH(QString, path);
    QFETCH(ScriptedResponse, response);
    QFETCH(QByteArray, bytes);
    QFETCH(int, errorStatus);
    QFETCH(QString, errorMessage);

    m_client->setToken(u"tk"_s);
    m_server->enqueue(response);
    RequestOptions options;
    options.body = QByteArray(R"({"filter":1})");
    options.method = "POST";
    const auto outcome = start(m_client->binary(path, options));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);
    const RecordedRequest& request = m_server->requests().constLast();
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tk"));
    // The request has a body, yet no Content-Type is sent for binary calls, while the bearer
    // header is.
    QVERIFY(!request.hasHeader("Content-Type"));
    if (bytes.isEmpty()) {
        QVERIFY(outcome->error.has_value());
        QCOMPARE(outcome->error->status(), errorStatus);
        QCOMPARE(outcome->error->message(), errorMessage);
    } else {
        QVERIFY2(!outcome->error, outcome->error ? outcome->error->what() : "");
        QCOMPARE(*outcome->value, bytes);
    }
}

void ApiClientTest::rejectedTokenExpiresSessionOnce() {
    QSignalSpy expired(m_client.get(), &ApiClient::authenticationExpired);
    m_client->setToken(u"tk1"_s);
    // setToken writes the session record, so its absence afterwards shows that the rejection
    // cleared storage.
    QVERIFY(m_storage->getItem(storage_keys::kAuthSession.toString()).has_value());

    const auto rejected = ScriptedResponse::json(401, R"({"code":401,"message":"token expired"})");
    // Three answers are queued for three requests, each of which must meet a rejection.
    m_server->enqueue(rejected);
    m_server->enqueue(rejected);
    m_server->enqueue(rejected);

    const auto first = start(m_client->json(u"customers"_s));
    QTRY_VERIFY_WITH_TIMEOUT(first->done, kWait);
    const auto second = start(m_client->binary(u"customers/export"_s));
    QTRY_VERIFY_WITH_TIMEOUT(second->done, kWait);
    for (const auto& error : {first->error, second->error}) {
        QVERIFY(error.has_value());
        QCOMPARE(error->status(), 401);
        QCOMPARE(error->message(), api_messages::kSessionExpired.toString());
    }
    // The first 401 clears the token and the record and emits once; the second, sent without a
    // token, still fails with the session-expired text but emits nothing.
    QCOMPARE(expired.size(), 1);
    QCOMPARE(m_client->token(), QString());
    QCOMPARE(sessionRecord(*m_storage), u"<none>"_s);

    // A new token re-arms the event.
    m_client->setToken(u"tk2"_s);
    const auto third = start(m_client->json(u"orders"_s));
    QTRY_VERIFY_WITH_TIMEOUT(third->done, kWait);
    QCOMPARE(expired.size(), 2);
}

void ApiClientTest::loginRejectionKeepsSession_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // Without a message, or with an English one, the wrong-credentials text is used; a Chinese
    // message is passed through.
    QTest::newRow("no message") << QByteArray(R"({"code":401})")
                                << api_messages::kWrongCredentials.toString();
    QTest::newRow("english message") << QByteArray(R"({"code":401,"message":"unauthorized"})")
                                     << api_messages::kWrongCredentials.toString();
    QTest::newRow("usable chinese message")
        << QByteArray(R"({"code":401,"message":"账号已被停用"})") << u"账号已被停用"_s;
}

// A 401 on the login path means wrong credentials, not an expired session: the token stays and
// authenticationExpired never fires.
void ApiClientTest::loginRejectionKeepsSession() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    QSignalSpy expired(m_client.get(), &ApiClient::authenticationExpired);
    m_client->setToken(u"kept"_s);
    m_server->enqueue(ScriptedResponse::json(401, body));
    RequestOptions options;
    options.method = "POST";
    options.body = QByteArray(R"({"username":"a","password":"b"})");
    const auto outcome = start(m_client->json(u"/users/login"_s, options));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);
    QVERIFY(outcome->error.has_value());
    QCOMPARE(outcome->error->status(), 401);
    QCOMPARE(outcome->error->message(), expected);
    QCOMPARE(m_client->token(), u"kept"_s);
    QCOMPARE(expired.size(), 0);
}

void ApiClientTest::sessionChangeWhileInFlight_data() {
    QTest::addColumn<QString>("change");  // "other", "same" or "clear"
    QTest::addColumn<bool>("discarded");

    QTest::newRow("another account") << u"other"_s << true;
    QTest::newRow("logged out") << u"clear"_s << true;
    QTest::newRow("same token again") << u"same"_s << false;
}

// A held response keeps the request open after the server records it. Switching to another token
// or clearing it makes the late answer fail with status 0 and the session-changed message. Setting
// " first " trims to the same token, counts as unchanged, and the first account's data still
// arrives.
void ApiClientTest::sessionChangeWhileInFlight() {
    QFETCH(QString, change);
    QFETCH(bool, discarded);

    m_client->setToken(u"first"_s);
    m_server->enqueue(ScriptedResponse::json(200, R"({"code":0,"data":"first account"})").hold());
    const auto outcome = start(m_client->json(u"customers"_s));
    // Waits until the server holds the request, so the token change really happens while it is in
    // flight.
    QVERIFY(m_server->waitForRequests(1));

    if (change == u"other") {
        m_client->setToken(u"second"_s);
    } else if (change == u"clear") {
        m_client->clearToken();
    } else {
        m_client->setToken(u" first "_s);
    }
    QVERIFY(!outcome->done);  // the outcome is reported from the event loop, not from setToken
    m_server->releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);

    if (discarded) {
        QVERIFY(outcome->error.has_value());
        QCOMPARE(outcome->error->status(), 0);
        QCOMPARE(outcome->error->message(), api_messages::kSessionChanged.toString());
    } else {
        QVERIFY2(!outcome->error, outcome->error ? outcome->error->what() : "");
        QCOMPARE(outcome->value->toString(), u"first account"_s);
    }
}

// Aborting the controller ends the held request with status 0 and the connection-failed message. A
// new request with the already aborted controller fails without being sent.
void ApiClientTest::callerCancellation() {
    AbortController cancel;
    RequestOptions options;
    options.signal = &cancel;
    m_server->enqueue(ScriptedResponse::json(200, R"({"data":1})").hold());
    const auto inFlight = start(m_client->json(u"customers"_s, options));
    QVERIFY(m_server->waitForRequests(1));
    cancel.abort();
    QTRY_VERIFY_WITH_TIMEOUT(inFlight->done, kWait);
    QVERIFY(inFlight->error.has_value());
    QCOMPARE(inFlight->error->status(), 0);
    QCOMPARE(inFlight->error->message(), api_messages::kConnectionFailed.toString());

    // Already cancelled: nothing is sent.
    const auto late = start(m_client->json(u"customers"_s, options));
    QTRY_VERIFY_WITH_TIMEOUT(late->done, kWait);
    QCOMPARE(late->error->status(), 0);
    // Leaves time for a stray request to reach the server before the count is checked.
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 1);
}

void ApiClientTest::unreachableService() {
    // Listens on a free loopback port and closes it again, so the client's connection to that port
    // is refused; the failure maps to status 0 and the connection-failed text.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    ApiClient client(ApiConfig::fromSettings(u"http://127.0.0.1:%1/api"_s.arg(port), {}),
                     m_storage.get());
    const auto outcome = start(client.json(u"users/current"_s));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);
    QVERIFY(outcome->error.has_value());
    QCOMPARE(outcome->error->status(), 0);
    QCOMPARE(outcome->error->message(), api_messages::kConnectionFailed.toString());
}

// Destroying the client while the server still holds the reply must end the coroutine with a
// status-0 error. That happens only once control returns to the event loop, so done is still false
// right after the reset.
void ApiClientTest::clientGoneWhileInFlight() {
    m_server->enqueue(ScriptedResponse::json(200, R"({"data":1})").hold());
    const auto outcome = start(m_client->json(u"customers"_s));
    QVERIFY(m_server->waitForRequests(1));
    m_client.reset();  // the window closed
    QVERIFY(!outcome->done);
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kWait);
    QVERIFY(outcome->error.has_value());
    QCOMPARE(outcome->error->status(), 0);
}

// setToken trims the token, bumps generation only when the trimmed value changes, and rewrites the
// record, keeping v and the stored user. A blank token removes the record like clearToken, and a
// later token without a stored user writes a record with no user field.
void ApiClientTest::tokenPersistsSessionRecord() {
    const QString key = storage_keys::kAuthSession.toString();
    m_storage->setItem(key, uR"({"v":1,"token":"old","user":{"user_id":"u1","name":"张三"}})"_s);

    const quint64 before = m_client->generation();
    m_client->setToken(u"  new  "_s);
    QCOMPARE(m_client->token(), u"new"_s);
    QCOMPARE(m_client->generation(), before + 1);
    const QJsonObject record = QJsonDocument::fromJson(sessionRecord(*m_storage).toUtf8()).object();
    QCOMPARE(record.value(u"v"), QJsonValue(1));
    QCOMPARE(record.value(u"token"), QJsonValue(u"new"_s));
    QCOMPARE(record.value(u"user").toObject().value(u"user_id"), QJsonValue(u"u1"_s));

    m_client->setToken(u"new"_s);  // unchanged: requests in flight stay valid
    QCOMPARE(m_client->generation(), before + 1);

    // Blank after trimming, so the session record is removed.
    m_client->setToken(u"   "_s);
    QCOMPARE(sessionRecord(*m_storage), u"<none>"_s);

    m_client->setToken(u"again"_s);  // no stored user: the record has none
    QVERIFY(
        !QJsonDocument::fromJson(sessionRecord(*m_storage).toUtf8()).object().contains(u"user"));
    m_client->clearToken();
    QCOMPARE(m_client->token(), QString());
    QCOMPARE(sessionRecord(*m_storage), u"<none>"_s);
}

QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
