// Parts of the service that are checked without HTTP: form parsing, routing, sessions,
// throttling, password hashes and the built-in roles.
#include "service/auth/login_throttle.h"
#include "service/auth/password_hasher.h"
#include "service/auth/permission_catalogue.h"
#include "service/auth/role_catalogue.h"
#include "service/auth/session_store.h"
#include "service/auth/user_store.h"
#include "service/http/multipart.h"
#include "service/http/router.h"
#include "service/storage/database.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::service;

// Qt Test case class: each private slot runs as a test, and a slot named X_data supplies the rows
// that QTest feeds to slot X, one run per row.
class ServiceUnitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a Content-Type header, a raw body, and whether MultipartForm::parse should
    // accept them; for accepted rows it also gives the expected name and bytes of the part called
    // "file" and the text of the "scene" field, which is empty when the body has no such field.
    void multipartParsing_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("fileData");
        QTest::addColumn<QString>("scene");

        // The boundary token XyZ is what every "--XyZ" delimiter line and the closing "--XyZ--" in
        // the bodies below are built from.
        const QByteArray type = "multipart/form-data; boundary=XyZ";
        const QByteArray field =
            "--XyZ\r\nContent-Disposition: form-data; name=\"scene\"\r\n\r\n"
            "voucher\r\n";
        // The file data ends before the CRLF that precedes the closing delimiter, so the expected
        // bytes stop at the last PNG byte without the trailing CRLF.
        QTest::newRow("field and file")
            << type
            << field +
                   "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                   "filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n\x89PNG\r\n--XyZ--\r\n"
            << true << u"a.png"_s << QByteArray("\x89PNG") << u"voucher"_s;
        // The boundary arrives quoted, and the data itself holds a CRLF; only the CRLF directly
        // before "--XyZ" is dropped, so line1\r\nline2 must come back whole.
        QTest::newRow("quoted boundary and data holding CRLF")
            << QByteArray("multipart/form-data; boundary=\"XyZ\"")
            << QByteArray(
                   "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                   "filename=\"b.txt\"\r\n\r\nline1\r\nline2\r\n--XyZ--")
            << true << u"b.txt"_s << QByteArray("line1\r\nline2") << QString();
        // Both filename and filename* are given; the expected name comes from the extended
        // filename* parameter, not from the plain x.png.
        QTest::newRow("extended file name")
            << type
            << QByteArray(
                   "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                   "filename=\"x.png\"; filename*=UTF-8''%E5%A4%B4%E5%83%8F.png\r\n\r\n"
                   "data\r\n--XyZ--")
            << true << u"头像.png"_s << QByteArray("data") << QString();
        // A Windows-style path with a parent-folder step must reduce to its last component, so no
        // folder part reaches the caller.
        QTest::newRow("folders stripped from the name")
            << type
            << QByteArray(
                   "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                   "filename=\"C:\\\\temp\\\\..\\\\evil.png\"\r\n\r\nd\r\n--XyZ--")
            << true << u"evil.png"_s << QByteArray("d") << QString();
        // A body that ends in data with no delimiter after it is rejected as a whole, not returned
        // as a partial part.
        QTest::newRow("no closing delimiter")
            << type
            << QByteArray(
                   "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                   "filename=\"a\"\r\n\r\ndata")
            << false << QString() << QByteArray() << QString();
        // A part whose headers carry no name makes the whole form invalid.
        QTest::newRow("part without a name")
            << type << QByteArray("--XyZ\r\nContent-Type: text/plain\r\n\r\nx\r\n--XyZ--") << false
            << QString() << QByteArray() << QString();
        // Without a boundary parameter, or with a content type that is not multipart/form-data,
        // the same well-formed body is refused.
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << field + "--XyZ--"
                                     << false << QString() << QByteArray() << QString();
        QTest::newRow("not a form") << QByteArray("application/json") << field + "--XyZ--" << false
                                    << QString() << QByteArray() << QString();
    }

    void multipartParsing() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, fileData);
        QFETCH(QString, scene);

        // parse signals every rejection with an empty optional, so only accepted forms are queried
        // below.
        const std::optional<MultipartForm> form = MultipartForm::parse(contentType, body);
        QCOMPARE(form.has_value(), valid);
        if (!valid) {
            return;
        }
        // part returns a pointer that is null when no part has that name, which QVERIFY catches
        // before any dereference.
        const MultipartPart* file = form->part(u"file"_s);
        QVERIFY(file);
        QCOMPARE(file->fileName, fileName);
        QCOMPARE(file->data, fileData);
        QCOMPARE(form->field(u"scene"_s), scene);
    }

    // The placeholder route is added before the literal one, so matching stores/current to the
    // route with no params shows that literal segments win even when registered later.
    void routerPrefersLiteralSegments() {
        Router router;
        // answer builds a handler that returns a fixed text; only the matching is checked here,
        // and the handlers are never called.
        const auto answer = [](QString text) {
            return [text](const ApiRequest&) { return ApiResponse::ok(text); };
        };
        router.add(HttpMethod::Get, u"stores/{id}"_s, answer(u"one"_s));
        router.add(HttpMethod::Get, u"stores/current"_s, answer(u"current"_s));
        router.add(HttpMethod::Put, u"stores/{id}/members/{employee_id}"_s, answer(u"member"_s));

        RouteMatch match = router.match(HttpMethod::Get, {u"stores"_s, u"current"_s});
        QVERIFY(match.route);
        QVERIFY(match.params.isEmpty());
        match = router.match(HttpMethod::Get, {u"stores"_s, u"s-1"_s});
        QVERIFY(match.route);
        QCOMPARE(match.params.value(u"id"_s), u"s-1"_s);
        match = router.match(HttpMethod::Put, {u"stores"_s, u"s-1"_s, u"members"_s, u"e-2"_s});
        QVERIFY(match.route);
        QCOMPARE(match.params.value(u"employee_id"_s), u"e-2"_s);
        // A known path asked with a method that has no route gives no route but pathKnown true,
        // while stores alone fits no pattern for any method, so pathKnown is false; the two cases
        // stay apart.
        match = router.match(HttpMethod::Delete, {u"stores"_s, u"s-1"_s});
        QVERIFY(!match.route);
        QVERIFY(match.pathKnown);
        match = router.match(HttpMethod::Get, {u"stores"_s});
        QVERIFY(!match.route);
        QVERIFY(!match.pathKnown);
    }

    // The sessions live in a SQLite file inside a temporary folder, and SessionStore is given a
    // 60-second lifetime.
    void sessionsExpire() {
        QTemporaryDir dir;
        Database database(dir.filePath(u"t.sqlite3"_s));
        QVERIFY(database.open(nullptr));
        UserStore users(database);
        users.insert({.userId = u"u1"_s, .username = u"u"_s, .passwordHash = u"x"_s});
        const SessionStore sessions(database, std::chrono::seconds(60));
        // A fixed instant keeps the expiry checks off the real clock, since every lookup passes
        // its own current time.
        const QDateTime opened = QDateTime::fromSecsSinceEpoch(1'767'600'000, Qt::UTC);

        const QString token = sessions.open(u"u1"_s, u"enterprise_desktop"_s, opened);
        // With 60 seconds of life the token resolves at opened+59 and fails at opened+60, so a
        // session ends exactly when its lifetime is reached.
        QCOMPARE(sessions.userOf(token, opened.addSecs(59)), std::optional<QString>(u"u1"_s));
        QCOMPARE(sessions.userOf(token, opened.addSecs(60)), std::nullopt);
        // Expired means gone, also when the clock is wound back.
        QCOMPARE(sessions.userOf(token, opened), std::nullopt);
        // An empty token resolves to no user.
        QCOMPARE(sessions.userOf(QString(), opened), std::nullopt);
    }

    // The throttle keys names without regard to case: failures for Staff and staff count together,
    // and STAFF is reported locked.
    void loginThrottleForgetsAfterItsWindow() {
        LoginThrottle throttle;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1'767'600'000, Qt::UTC);
        // kMaxFailures-1 failures at seconds 0, 1 and so on leave the name unlocked; one more at
        // second 10 reaches the limit.
        for (int i = 0; i < LoginThrottle::kMaxFailures - 1; ++i) {
            throttle.recordFailure(u"Staff"_s, start.addSecs(i));
        }
        QVERIFY(!throttle.isLocked(u"staff"_s, start.addSecs(10)));
        throttle.recordFailure(u"staff"_s, start.addSecs(10));
        QVERIFY(throttle.isLocked(u"STAFF"_s, start.addSecs(11)));
        // Locks are per name, so another username stays free.
        QVERIFY(!throttle.isLocked(u"manager"_s, start.addSecs(11)));
        // The lock holds through second 10+kWindowSecs-1 and is gone at exactly 10+kWindowSecs.
        QVERIFY(throttle.isLocked(u"staff"_s, start.addSecs(10 + LoginThrottle::kWindowSecs - 1)));
        QVERIFY(!throttle.isLocked(u"staff"_s, start.addSecs(10 + LoginThrottle::kWindowSecs)));
        // After the window passes, a single new failure does not lock again, because the earlier
        // failures no longer count.
        throttle.recordFailure(u"staff"_s, start.addSecs(10 + LoginThrottle::kWindowSecs));
        QVERIFY(!throttle.isLocked(u"staff"_s, start.addSecs(11 + LoginThrottle::kWindowSecs)));
    }

    // hash yields an encoded Argon2id string that must not contain the plain password.
    void passwordHashesAndTokens() {
        const PasswordHasher hasher;
        const QString hash = hasher.hash(u"Xianyue@2026"_s);
        QVERIFY(hash.startsWith(u"$argon2id$"_s));
        QVERIFY(!hash.contains(u"Xianyue"_s));
        QVERIFY(hasher.verify(hash, u"Xianyue@2026"_s));
        QVERIFY(!hasher.verify(hash, u"Xianyue@2027"_s));
        // An empty stored hash never verifies.
        QVERIFY(!hasher.verify(QString(), u"Xianyue@2026"_s));
        // Hashing the same password twice gives different strings, since each hash carries its own
        // salt.
        QVERIFY(hasher.hash(u"Xianyue@2026"_s) != hash);  // salted

        // Each session token is 43 characters long and a new call gives a different one;
        // tokenDigest returns the same value for the same token, and the digest does not contain
        // the token itself.
        const QString token = newSessionToken();
        QCOMPARE(token.size(), 43);
        QVERIFY(token != newSessionToken());
        QCOMPARE(tokenDigest(token), tokenDigest(token));
        QVERIFY(!tokenDigest(token).contains(token));
    }

    // Every built-in role may grant only codes the permission catalogue knows and menus listed by
    // allMenuPaths, and each must include dashboard.view and /dashboard; the first role must hold
    // the full list from allPermissionCodes, in the same order.
    void builtInRolesUseTheCatalogue() {
        const QStringList menus = allMenuPaths();
        for (const BuiltInRole& role : builtInRoles()) {
            for (const QString& code : role.permissions) {
                QVERIFY2(isKnownPermission(code), qPrintable(role.code + u": "_s + code));
            }
            for (const QString& menu : role.menus) {
                QVERIFY2(menus.contains(menu), qPrintable(role.code + u": "_s + menu));
            }
            QVERIFY2(role.permissions.contains(u"dashboard.view"_s), qPrintable(role.code));
            QVERIFY2(role.menus.contains(u"/dashboard"_s), qPrintable(role.code));
        }
        QCOMPARE(builtInRoles().first().permissions, allPermissionCodes());
    }

    // menusForPermissions turns permission codes into menu paths and adds /dashboard in each case
    // shown. One code can open several menus, as finance.payable.view opens the finance section,
    // payables and reconciliation, while an unknown code adds nothing.
    void menusFollowPermissions() {
        QCOMPARE(menusForPermissions({u"finance.payable.view"_s}),
                 (QStringList{u"/dashboard"_s, u"/finance"_s, u"/finance/payables"_s,
                              u"/finance/reconciliation"_s}));
        QCOMPARE(menusForPermissions({u"goods.inventory.adjust"_s}),
                 (QStringList{u"/dashboard"_s, u"/goods/inventory"_s, u"/goods/stocktakes"_s}));
        QCOMPARE(menusForPermissions({u"tour_cost_claim.view"_s, u"unknown.code"_s}),
                 (QStringList{u"/dashboard"_s, u"/tour-departures"_s}));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(ServiceUnitsTest)
#include "tst_service_units.moc"
