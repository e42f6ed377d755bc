// Sign-in, the current user and the account endpoints of the local service, over HTTP.
#include "http_test_client.h"
#include "service/local_service.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Members are destroyed in reverse order, so the client and the service go before the temporary
// directory that holds the service's data.
struct RunningService {
    QTemporaryDir dir;
    std::unique_ptr<LocalService> service;
    std::unique_ptr<HttpTestClient> http;
};

// Each call gets its own temporary data directory, so cases that change accounts do not leak into
// others. The port argument is 0 and the client takes its base from apiBase(), so no port is fixed
// here. Returns null when start fails, and callers QVERIFY the result.
std::unique_ptr<RunningService> startService() {
    auto running = std::make_unique<RunningService>();
    ServiceOptions options;
    options.dataDir = running->dir.path();
    running->service = std::make_unique<LocalService>(options);
    QString error;
    if (!running->service->start(0, &error)) {
        qWarning() << "service did not start:" << error;
        return nullptr;
    }
    running->http = std::make_unique<HttpTestClient>(running->service->apiBase());
    return running;
}

// QJsonValue::Undefined leaves a key out entirely, which is how rows test missing fields. Any
// other value, such as the number 42, is inserted as given, so the service's type checks can be
// exercised.
QJsonObject loginBody(const QJsonValue& username, const QJsonValue& password,
                      const QJsonValue& clientType = u"enterprise_desktop"_s) {
    QJsonObject body;
    if (!username.isUndefined()) {
        body.insert(u"username"_s, username);
    }
    if (!password.isUndefined()) {
        body.insert(u"password"_s, password);
    }
    if (!clientType.isUndefined()) {
        body.insert(u"client_type"_s, clientType);
    }
    return body;
}

// A value that is not an array yields an empty list, and non-string items become empty strings, so
// a wrong shape makes the comparisons fail instead of crashing.
QStringList texts(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        out.append(item.toString());
    }
    return out;
}

}  // namespace

class ServiceAuthTest : public QObject {
    Q_OBJECT

private:
    // Cases that change passwords or trip the lockout start a service of their own instead.
    std::unique_ptr<RunningService> m_shared;  // for cases that change nothing

private Q_SLOTS:
    void initTestCase() {
        m_shared = startService();
        QVERIFY(m_shared);
    }

    void login_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("errorField");

        // The same message is expected for a wrong password, a password that differs only in case,
        // and an unknown account, so the answer does not tell which part was wrong.
        const QString wrong = u"用户名或密码错误，请检查后重新输入"_s;
        QTest::newRow("user name")
            << loginBody(u"admin"_s, kDemoPassword) << 200 << QString() << QString();
        QTest::newRow("phone number")
            << loginBody(u"13957100003"_s, kDemoPassword) << 200 << QString() << QString();
        // Two rows send a wrong admin password to the shared service.
        // repeatedFailuresThrottleTheAccount shows that five failed logins answer 429, so adding
        // more such rows could lock admin for later cases.
        QTest::newRow("wrong password")
            << loginBody(u"admin"_s, u"Xianyue@2025"_s) << 401 << wrong << QString();
        QTest::newRow("password differs in case")
            << loginBody(u"admin"_s, u"xianyue@2026"_s) << 401 << wrong << QString();
        QTest::newRow("unknown account")
            << loginBody(u"nobody"_s, kDemoPassword) << 401 << wrong << QString();
        // The 422 rows name the offending field in errors instead of expecting a fixed message.
        QTest::newRow("missing password")
            << loginBody(u"admin"_s, QJsonValue::Undefined) << 422 << QString() << u"password"_s;
        QTest::newRow("blank account")
            << loginBody(u"   "_s, kDemoPassword) << 422 << QString() << u"username"_s;
        QTest::newRow("account not text")
            << loginBody(42, kDemoPassword) << 422 << QString() << u"username"_s;
        QTest::newRow("missing client type")
            << loginBody(u"admin"_s, kDemoPassword, QJsonValue::Undefined) << 422 << QString()
            << u"client_type"_s;
        QTest::newRow("unknown client type") << loginBody(u"admin"_s, kDemoPassword, u"toaster"_s)
                                             << 422 << QString() << u"client_type"_s;
    }

    void login() {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, errorField);

        const HttpResult result = m_shared->http->post(u"users/login"_s, body);
        QCOMPARE(result.status, status);
        QVERIFY(result.contentType.contains("json"));
        if (status == 200) {
            const QJsonObject data = result.data().toObject();
            const QString token = data.value(u"token"_s).toString();
            // 32 bytes are 256 bits, which at 6 bits a character makes 42.67, rounded up to 43
            // characters with no padding.
            QCOMPARE(token.size(), 43);  // 32 random bytes in base64url
            QVERIFY(!data.value(u"user"_s).toObject().value(u"user_id"_s).toString().isEmpty());
            return;
        }
        // On failure the envelope's code mirrors the HTTP status, for example 401 in both places.
        QCOMPARE(result.envelope().value(u"code"_s).toInt(), status);
        if (!message.isEmpty()) {
            QCOMPARE(result.message(), message);
        }
        if (!errorField.isEmpty()) {
            // The raw body is the failure text, so a mismatch shows what the service actually
            // sent.
            QVERIFY2(result.errors().contains(errorField), result.body.constData());
        }
    }

    void currentUserFollowsRole_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<bool>("isRoot");
        QTest::addColumn<QString>("heldCode");
        QTest::addColumn<QString>("missingCode");
        QTest::addColumn<QString>("menu");

        // The admin row has no missingCode, which skips the absence check; each other row picks a
        // code its role must lack and a menu it must see.
        QTest::newRow("admin") << u"admin"_s << u"admin"_s << true << u"operation_log.delete"_s
                               << QString() << u"/billing"_s;
        QTest::newRow("store manager")
            << u"manager"_s << u"store_manager"_s << false << u"store.statistics.view"_s
            << u"salary.view"_s << u"/stores"_s;
        QTest::newRow("staff") << u"staff"_s << u"staff"_s << false << u"order.create"_s
                               << u"finance.view"_s << u"/orders"_s;
        QTest::newRow("finance") << u"finance"_s << u"finance"_s << false << u"finance.audit"_s
                                 << u"product.create"_s << u"/finance/payables"_s;
        QTest::newRow("planner") << u"planner"_s << u"planner"_s << false
                                 << u"tour_departure.capacity_confirm"_s << u"finance.view"_s
                                 << u"/ground-agents"_s;
    }

    void currentUserFollowsRole() {
        QFETCH(QString, account);
        QFETCH(QString, roleCode);
        QFETCH(bool, isRoot);
        QFETCH(QString, heldCode);
        QFETCH(QString, missingCode);
        QFETCH(QString, menu);

        const QString token = m_shared->http->login(account, kDemoPassword);
        QVERIFY(!token.isEmpty());
        const HttpResult result = m_shared->http->get(u"users/current"_s, token);
        QCOMPARE(result.status, 200);
        const QJsonObject user = result.data().toObject();
        QCOMPARE(user.value(u"username"_s).toString(), account);
        QCOMPARE(user.value(u"role"_s).toString(), roleCode);
        QCOMPARE(user.value(u"is_root"_s).toBool(), isRoot);
        QVERIFY(!user.value(u"real_name"_s).toString().isEmpty());
        QVERIFY(!user.value(u"phone"_s).toString().isEmpty());
        QVERIFY(!user.value(u"role_id"_s).toString().isEmpty());
        // Only the key's presence is required here, not any particular value.
        QVERIFY(user.contains(u"avatar"_s));

        const QStringList permissions = texts(user.value(u"permissions"_s));
        QVERIFY(permissions.contains(heldCode));
        // dashboard.view is expected for every role listed in the data.
        QVERIFY(permissions.contains(u"dashboard.view"_s));
        if (!missingCode.isEmpty()) {
            QVERIFY(!permissions.contains(missingCode));
        }
        QVERIFY(texts(user.value(u"menus"_s)).contains(menu));
        const QJsonObject roleData = user.value(u"role_data"_s).toObject();
        QCOMPARE(roleData.value(u"code"_s).toString(), roleCode);
        // QStringList comparison is ordered, so role_data.permissions must match the top-level
        // list element by element, in the same order.
        QCOMPARE(texts(roleData.value(u"permissions"_s)), permissions);
    }

    void currentUserNeedsValidToken_data() {
        QTest::addColumn<QByteArray>("authorization");
        // An empty value makes getWithAuthorization send no Authorization header at all.
        QTest::newRow("no header") << QByteArray();
        QTest::newRow("unknown token")
            << QByteArray("Bearer 7f3kq9u1c8w2x5z0b4n6m7a1s2d3f4g5h6j7k8l9p0o");
        QTest::newRow("empty bearer") << QByteArray("Bearer ");
        // Every row must get 401 and the same message, whatever shape the header has.
        QTest::newRow("other scheme") << QByteArray("Basic YWRtaW46WGlhbnl1ZUAyMDI2");
    }

    void currentUserNeedsValidToken() {
        QFETCH(QByteArray, authorization);
        const HttpResult result =
            m_shared->http->getWithAuthorization(u"users/current"_s, authorization);
        QCOMPARE(result.status, 401);
        QCOMPARE(result.message(), u"登录状态已失效，请重新登录"_s);
    }

    void logoutEndsOnlyThatSession() {
        const QString first = m_shared->http->login(u"staff"_s, kDemoPassword);
        const QString second = m_shared->http->login(u"staff"_s, kDemoPassword);
        // Two logins of one account must give distinct tokens; otherwise the checks below could
        // not tell the sessions apart.
        QVERIFY(!first.isEmpty() && first != second);

        const HttpResult logout = m_shared->http->post(u"users/logout"_s, {}, first);
        QCOMPARE(logout.status, 204);
        // A 204 carries no body, so no envelope can be parsed from it.
        QVERIFY(logout.body.isEmpty());
        // Only the logged-out token is refused; the other session of the same user still answers
        // 200.
        QCOMPARE(m_shared->http->get(u"users/current"_s, first).status, 401);
        QCOMPARE(m_shared->http->get(u"users/current"_s, second).status, 200);
    }

    void updateProfile_data() {
        QTest::addColumn<QJsonValue>("realName");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("storedName");

        // Surrounding spaces are trimmed before the name is stored and returned.
        QTest::newRow("trimmed") << QJsonValue(u"  程一帆  "_s) << 200 << u"程一帆"_s;
        // 100 characters are accepted and 101 rejected, so the length bound lies between these two
        // rows.
        QTest::newRow("100 characters")
            << QJsonValue(QString(100, u'名')) << 200 << QString(100, u'名');
        QTest::newRow("101 characters") << QJsonValue(QString(101, u'名')) << 422 << QString();
        QTest::newRow("blank") << QJsonValue(u"   "_s) << 422 << QString();
        // Undefined leaves real_name out, so the PUT body is an empty object and must still be
        // rejected with a real_name error.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 422 << QString();
        QTest::newRow("not text") << QJsonValue(7) << 422 << QString();
    }

    void updateProfile() {
        QFETCH(QJsonValue, realName);
        QFETCH(int, status);
        QFETCH(QString, storedName);

        // All rows edit the same planner on the shared service, so each row reads its own before
        // value instead of assuming the seeded name.
        const QString token = m_shared->http->login(u"planner"_s, kDemoPassword);
        const QString before =
            m_shared->http->get(u"users/current"_s, token).data()[u"real_name"_s].toString();
        QJsonObject body;
        if (!realName.isUndefined()) {
            body.insert(u"real_name"_s, realName);
        }
        const HttpResult result = m_shared->http->put(u"users/profile"_s, body, token);
        QCOMPARE(result.status, status);
        const QString after =
            m_shared->http->get(u"users/current"_s, token).data()[u"real_name"_s].toString();
        if (status == 200) {
            QCOMPARE(result.data()[u"real_name"_s].toString(), storedName);
            QCOMPARE(after, storedName);
        } else {
            // A rejected update must name real_name in errors and leave the stored name exactly as
            // it was before the request.
            QVERIFY(result.errors().contains(u"real_name"_s));
            QCOMPARE(after, before);
        }
    }

    void changePassword_data() {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        const QString length = u"新密码长度需为 8 至 72 个字符"_s;
        const QString kinds = u"新密码需包含大写字母、小写字母和数字"_s;
        QTest::newRow("eight characters") << kDemoPassword << u"Abcdefg1"_s << 200 << QString();
        // "Aa1" plus 69 'x' is 72 characters, the upper bound, and is accepted; the next row adds
        // one more 'x' for 73 and gets the length message.
        QTest::newRow("72 characters")
            << kDemoPassword << u"Aa1"_s + QString(69, u'x') << 200 << QString();
        QTest::newRow("73 characters")
            << kDemoPassword << u"Aa1"_s + QString(70, u'x') << 422 << length;
        QTest::newRow("seven characters") << kDemoPassword << u"Abcdef1"_s << 422 << length;
        // Each of these is long enough but lacks exactly one kind of character among upper case,
        // lower case and digit.
        QTest::newRow("no upper case") << kDemoPassword << u"abcdefgh1"_s << 422 << kinds;
        QTest::newRow("no lower case") << kDemoPassword << u"ABCDEFGH1"_s << 422 << kinds;
        QTest::newRow("no digit") << kDemoPassword << u"Abcdefghi"_s << 422 << kinds;
        // A wrong old password answers 422 with its own message rather than 401; the session
        // itself stays valid.
        QTest::newRow("wrong old password")
            << u"Xianyue@2025"_s << u"Abcdefg1"_s << 422 << u"原密码不正确，请重新输入"_s;
        // An empty old password only has its status checked, with no fixed message.
        QTest::newRow("missing old password") << QString() << u"Abcdefg1"_s << 422 << QString();
    }

    // Each row changes a password, so each gets a service of its own.
    void changePassword() {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(int, status);
        QFETCH(QString, message);

        std::unique_ptr<RunningService> running = startService();
        QVERIFY(running);
        HttpTestClient& http = *running->http;
        const QString token = http.login(u"finance"_s, kDemoPassword);
        // A second session lets the success path check that the account's other sessions are
        // ended.
        const QString otherSession = http.login(u"finance"_s, kDemoPassword);

        const HttpResult result =
            http.post(u"users/change-password"_s,
                      {{u"old_password"_s, oldPassword}, {u"new_password"_s, newPassword}}, token);
        QCOMPARE(result.status, status);
        if (!message.isEmpty()) {
            QCOMPARE(result.message(), message);
        }
        if (status != 200) {
            // After a rejected change the old password still logs in and the original token still
            // works.
            QVERIFY(!http.login(u"finance"_s, kDemoPassword).isEmpty());
            QCOMPARE(http.get(u"users/current"_s, token).status, 200);
            return;
        }
        // After success the old password no longer logs in and the new one does; the session that
        // made the change stays valid, while the other session answers 401.
        QVERIFY(http.login(u"finance"_s, kDemoPassword).isEmpty());
        QVERIFY(!http.login(u"finance"_s, newPassword).isEmpty());
        QCOMPARE(http.get(u"users/current"_s, token).status, 200);
        QCOMPARE(http.get(u"users/current"_s, otherSession).status, 401);
    }

    void repeatedFailuresThrottleTheAccount() {
        // A fresh service is used so that the lockout does not block staff in later cases on the
        // shared one.
        std::unique_ptr<RunningService> running = startService();
        QVERIFY(running);
        HttpTestClient& http = *running->http;
        const QJsonObject wrong = loginBody(u"staff"_s, u"Guess@0000"_s);
        // Each of the five wrong passwords still answers 401.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(http.post(u"users/login"_s, wrong).status, 401);
        }
        // The sixth attempt is refused with 429 even though it carries the right password.
        const HttpResult locked = http.post(u"users/login"_s, loginBody(u"staff"_s, kDemoPassword));
        QCOMPARE(locked.status, 429);
        QCOMPARE(locked.message(), u"登录失败次数过多，请 15 分钟后再试"_s);
        // Another account still logs in, so the lock covers staff and not the whole service.
        QVERIFY(!http.login(u"manager"_s, kDemoPassword).isEmpty());
    }

    void avatarUpload_data() {
        const QByteArray pngMagic = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        QTest::newRow("png") << pngMagic + QByteArray(64, '\0') << 200 << QString();
        // The padding subtracts the prefix size, so the upload totals 5 × 1024 × 1024 = 5,242,880
        // bytes and is accepted; the next row is 5,242,881 bytes and answers 413.
        QTest::newRow("exactly 5 MiB")
            << pngMagic + QByteArray(5 * 1024 * 1024 - pngMagic.size(), '\0') << 200 << QString();
        QTest::newRow("one byte over 5 MiB")
            << pngMagic + QByteArray(5 * 1024 * 1024 - pngMagic.size() + 1, '\0') << 413
            << u"头像文件不能超过 5MB"_s;
        // avatarUpload always names the file with a .png name, so this 422 comes from the bytes
        // and not from the file name.
        QTest::newRow("text named like a picture")
            << QByteArray("<html><script>alert(1)</script></html>") << 422
            << u"仅支持 JPG、PNG、WEBP 格式头像"_s;
    }

    void avatarUpload() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QString, message);

        HttpTestClient& http = *m_shared->http;
        // All rows share manager's account on the shared service, and each successful row replaces
        // the avatar.
        const QString token = http.login(u"manager"_s, kDemoPassword);
        const HttpResult result =
            http.upload(u"users/profile/avatar"_s, bytes, u"头像.png"_s, token);
        QCOMPARE(result.status, status);
        if (status != 200) {
            QCOMPARE(result.message(), message);
            return;
        }
        const QString avatar = result.data()[u"avatar"_s].toString();
        // The avatar is a host-absolute path under /api/files/, which is why it is fetched with
        // getHostPath rather than get.
        QVERIFY(avatar.startsWith(u"/api/files/"_s));
        QCOMPARE(http.get(u"users/current"_s, token).data()[u"avatar"_s].toString(), avatar);
        const HttpResult image = http.getHostPath(avatar);
        QCOMPARE(image.status, 200);
        // The file must come back as image/png and byte-for-byte equal to the upload, the 5 MiB
        // row included.
        QCOMPARE(image.contentType, QByteArray("image/png"));
        QCOMPARE(image.body, bytes);
    }
};

QTEST_GUILESS_MAIN(ServiceAuthTest)
#include "tst_service_auth.moc"
