// The envelope, bad input, uploads and downloads, and what survives a restart.
#include "http_test_client.h"
#include "service/http/dispatcher.h"
#include "service/local_service.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Fixed leading bytes followed by 32 bytes of 0x01; the picture row of uploadRoundTrip expects the
// service to store them unchanged and serve them back as image/png, shown inline.
QByteArray pngBytes() {
    return QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000") +
           QByteArray(32, '\x01');
}

}  // namespace

class ServiceHttpTest : public QObject {
    Q_OBJECT

private:
    // Data folder of the shared service; declared before m_service and m_http, it is destroyed
    // after both, so the folder outlives the service using it.
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<HttpTestClient> m_http;
    // Admin session from initTestCase, reused by every signed-in request in the later tests; rows
    // that test the unsigned case send an empty token instead.
    QString m_token;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Port 0 lets the system choose a free port; on failure start fills error, which QVERIFY2
        // prints.
        m_service = std::make_unique<LocalService>(ServiceOptions{.dataDir = m_dir.path()});
        QString error;
        QVERIFY2(m_service->start(0, &error), qPrintable(error));
        QVERIFY(m_service->port() != 0);
        // apiBase is the loopback address, the chosen port and the /api prefix; HttpTestClient
        // resolves every relative path against it.
        QCOMPARE(m_service->apiBase(), u"http://127.0.0.1:%1/api"_s.arg(m_service->port()));
        m_http = std::make_unique<HttpTestClient>(m_service->apiBase());
        m_token = m_http->login(u"admin"_s, kDemoPassword);
        QVERIFY(!m_token.isEmpty());
    }

    // Each row gives the raw request, whether the admin token goes with it, and the expected
    // status, which must also appear as the envelope's code, together with its message.
    void badInputGetsAnEnvelope_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        // The JSON text stops after the first member, so it cannot be parsed.
        QTest::newRow("malformed JSON")
            << QByteArray("POST") << u"users/login"_s << QByteArray("{\"username\": \"admin\",")
            << QByteArray("application/json") << false << 400
            << u"请求内容不是有效的 JSON，请检查后重试"_s;
        QTest::newRow("JSON that is no object")
            << QByteArray("PUT") << u"users/profile"_s << QByteArray("[\"程一帆\"]")
            << QByteArray("application/json") << true << 400 << u"请求内容必须是 JSON 对象"_s;
        QTest::newRow("JSON where a form upload belongs")
            << QByteArray("POST") << u"files/upload"_s << QByteArray("{}")
            << QByteArray("application/json") << true << 400 << u"请求内容不是有效的表单上传格式"_s;
        // The part is never closed by its boundary line, so the form cannot be parsed even though
        // the Content-Type announces one.
        QTest::newRow("form without its closing boundary")
            << QByteArray("POST") << u"files/upload"_s
            << QByteArray(
                   "--b\r\nContent-Disposition: form-data; name=\"file\"; "
                   "filename=\"a.txt\"\r\n\r\nabc")
            << QByteArray("multipart/form-data; boundary=b") << true << 400
            << u"请求内容不是有效的表单上传格式"_s;
        // An unknown path gets 404 whether or not a token is sent, so the missing session is not
        // reported first.
        QTest::newRow("unknown path") << QByteArray("GET") << u"no/such/endpoint"_s << QByteArray()
                                      << QByteArray() << true << 404 << u"请求的接口不存在"_s;
        QTest::newRow("unknown path without token")
            << QByteArray("GET") << u"nothing-here"_s << QByteArray() << QByteArray() << false
            << 404 << u"请求的接口不存在"_s;
        // The path exists for another method, so the answer is 405 rather than 404.
        QTest::newRow("known path, other method")
            << QByteArray("DELETE") << u"users/login"_s << QByteArray() << QByteArray() << false
            << 405 << u"接口不支持该请求方法"_s;
    }

    void badInputGetsAnEnvelope() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, message);

        // sendRaw passes body and Content-Type as given, so malformed bodies reach the service
        // exactly as written in the rows.
        const HttpResult result =
            m_http->sendRaw(method, path, body, contentType, signedIn ? m_token : QString());
        QCOMPARE(result.status, status);
        QVERIFY(result.contentType.contains("application/json"));
        const QJsonObject envelope = result.envelope();
        QCOMPARE(envelope.value(u"code"_s).toInt(), status);
        QCOMPARE(envelope.value(u"message"_s).toString(), message);
        // Every error envelope carries JSON null as data.
        QVERIFY(envelope.value(u"data"_s).isNull());
    }

    void pathsOutsideTheApiGetAnEnvelope() {
        // getHostPath addresses the host root rather than apiBase, so this path lies outside the
        // /api prefix and still gets a JSON 404.
        const HttpResult result = m_http->getHostPath(u"/index.html"_s);
        QCOMPARE(result.status, 404);
        QCOMPARE(result.message(), u"请求的接口不存在"_s);
    }

    void oversizedBodyIsRefusedAndTheServiceCarriesOn() {
        // One byte past Dispatcher::kMaxBodyBytes; the GET afterwards shows the same service keeps
        // answering after refusing the body.
        const QByteArray huge(Dispatcher::kMaxBodyBytes + 1, 'x');
        const HttpResult result =
            m_http->sendRaw("POST", u"files/upload"_s, huge, "application/octet-stream", m_token);
        QCOMPARE(result.status, 413);
        QCOMPARE(result.envelope().value(u"code"_s).toInt(), 413);
        QVERIFY(!result.message().isEmpty());
        QCOMPARE(m_http->get(u"users/current"_s, m_token).status, 200);
    }

    void uploadRoundTrip_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("shownInline");

        // Each row: the client's file name, the bytes, the name expected back as file_name, the
        // Content-Type served on download, and whether it is shown inline.
        QTest::newRow("picture") << u"行程图.png"_s << pngBytes() << u"行程图.png"_s
                                 << QByteArray("image/png") << true;
        QTest::newRow("pdf") << u"合同.pdf"_s << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj")
                             << u"合同.pdf"_s << QByteArray("application/pdf") << true;
        // The served type follows the bytes rather than the extension: HTML under a .png name
        // comes back as text/html and not inline.
        QTest::newRow("page named like a picture")
            << u"photo.png"_s << QByteArray("<!DOCTYPE html><html><script>x()</script></html>")
            << u"photo.png"_s << QByteArray("text/html") << false;
        // The folder parts of the name are dropped and only its last component is stored.
        QTest::newRow("name with folders")
            << u"../../etc/passwd.txt"_s << QByteArray("plain words\n") << u"passwd.txt"_s
            << QByteArray("text/plain") << true;
    }

    void uploadRoundTrip() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, storedName);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, shownInline);

        const HttpResult uploaded = m_http->upload(u"files/upload"_s, bytes, fileName, m_token);
        QCOMPARE(uploaded.status, 201);
        const QJsonObject file = uploaded.data().toObject();
        QCOMPARE(file.value(u"file_name"_s).toString(), storedName);
        QCOMPARE(file.value(u"size"_s).toInt(), bytes.size());
        const QString url = file.value(u"url"_s).toString();
        // The returned url is the host-relative download path built from file_id, fetched
        // unchanged through getHostPath.
        QCOMPARE(url, u"/api/files/"_s + file.value(u"file_id"_s).toString());

        const HttpResult downloaded = m_http->getHostPath(url);
        QCOMPARE(downloaded.status, 200);
        QCOMPARE(downloaded.body, bytes);
        QCOMPARE(downloaded.contentType, contentType);
        // The disposition starts with "inline" for inline types; any other start means the file is
        // not shown inline.
        QCOMPARE(downloaded.contentDisposition.startsWith("inline"), shownInline);
    }

    void uploadNeedsAFileAndASession_data() {
        QTest::addColumn<QString>("partName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");

        // An upload without a session is refused with 401 before the form is checked.
        QTest::newRow("no session") << u"file"_s << QByteArray("abc") << false << 401;
        QTest::newRow("part under another name")
            << u"attachment"_s << QByteArray("abc") << true << 422;
        QTest::newRow("empty file") << u"file"_s << QByteArray() << true << 422;
    }

    void uploadNeedsAFileAndASession() {
        QFETCH(QString, partName);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, signedIn);
        QFETCH(int, status);

        // partName lets a row send the file under another form field; both 422 rows must report
        // the problem under the "file" key of errors.
        const HttpResult result = m_http->upload(u"files/upload"_s, bytes, u"a.txt"_s,
                                                 signedIn ? m_token : QString(), partName);
        QCOMPARE(result.status, status);
        if (status == 422) {
            QVERIFY(result.errors().contains(u"file"_s));
        }
    }

    void unknownFilesAreNotFound_data() {
        QTest::addColumn<QString>("id");
        // A well-formed id that matches no file, and a value with encoded slashes that is no id at
        // all, both get the same 404 message.
        QTest::newRow("unknown id") << u"3b241101-e2bb-4255-8caf-4136c566a962"_s;
        QTest::newRow("not an id") << u"..%2F..%2Fxianyue-service.sqlite3"_s;
    }

    void unknownFilesAreNotFound() {
        QFETCH(QString, id);
        // Sent without a token.
        const HttpResult result = m_http->get(u"files/"_s + id);
        QCOMPARE(result.status, 404);
        QCOMPARE(result.message(), u"文件不存在或已被删除"_s);
    }

    void restartKeepsDataAndSeedsOnce() {
        // A fresh folder, separate from m_dir, so this test seeds and restarts on its own.
        QTemporaryDir dir;
        {
            // Created in an inner scope so the first service is destroyed before the second one
            // opens the same folder.
            LocalService first(ServiceOptions{.dataDir = dir.path()});
            QVERIFY(first.start());
            HttpTestClient http(first.apiBase());
            const QString token = http.login(u"staff"_s, kDemoPassword);
            QCOMPARE(
                http.put(u"users/profile"_s, {{u"real_name"_s, u"改过的名字"_s}}, token).status,
                200);
        }
        // Another demo password on a folder that is already seeded changes nothing.
        LocalService second(ServiceOptions{.dataDir = dir.path(), .demoPassword = u"Other@2026"_s});
        QVERIFY(second.start());
        HttpTestClient http(second.apiBase());
        QVERIFY(http.login(u"staff"_s, u"Other@2026"_s).isEmpty());
        const QString token = http.login(u"staff"_s, kDemoPassword);
        QVERIFY(!token.isEmpty());
        // The profile edit made through the first instance is read back through the second.
        QCOMPARE(http.get(u"users/current"_s, token).data()[u"real_name"_s].toString(),
                 u"改过的名字"_s);
    }

    void demoPasswordIsASetting() {
        QTemporaryDir dir;
        // An empty folder seeded with a different demo password, so the default kDemoPassword no
        // longer signs in.
        LocalService service(
            ServiceOptions{.dataDir = dir.path(), .demoPassword = u"Other@2026"_s});
        QVERIFY(service.start());
        HttpTestClient http(service.apiBase());
        QVERIFY(http.login(u"planner"_s, kDemoPassword).isEmpty());
        QVERIFY(!http.login(u"planner"_s, u"Other@2026"_s).isEmpty());
    }

    void busyPortIsReported() {
        QTemporaryDir dir;
        LocalService second(ServiceOptions{.dataDir = dir.path()});
        QString error;
        // The port is still held by m_service, so start fails, the error names that port, and
        // port() stays 0.
        QVERIFY(!second.start(m_service->port(), &error));
        QVERIFY(error.contains(QString::number(m_service->port())));
        QCOMPARE(second.port(), quint16(0));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ServiceHttpTest)
#include "tst_service_http.moc"
