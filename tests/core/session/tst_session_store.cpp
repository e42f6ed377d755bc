// The session store against the local service and a real host: login, restore, remembered
// login, logout and the persisted session record.

#include "client/core/access/roles.h"
#include "client/core/session/session_record.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/storage_keys.h"
#include "host/credentials/credential_platform.h"
#include "tests/core/api/scripted_http_server.h"
#include "tests/core/session/session_test_bed.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::testing;

namespace {

// Key under which the session record is stored; the tests read and write it directly to plant or
// inspect records.
const QString kSessionKey = core::storage_keys::kAuthSession.toString();

QJsonObject parse(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Wraps data in the service's success envelope (code 0) as compact JSON, ready to be queued as a
// scripted reply.
QByteArray envelope(const QJsonValue& data) {
    return QJsonDocument(QJsonObject{{u"code"_s, 0}, {u"message"_s, u"ok"_s}, {u"data"_s, data}})
        .toJson(QJsonDocument::Compact);
}

// A minimal service user with the staff role and one permission, for replies whose user content
// the test does not inspect.
QJsonObject serviceUser(const QString& id, const QString& name) {
    return {{u"user_id"_s, id},
            {u"real_name"_s, name},
            {u"role"_s, u"staff"_s},
            {u"permissions"_s, QJsonArray{u"customer.view"_s}}};
}

// A store that records its resets and can hold an action open.
class ProbeStore : public core::ClientStore {
public:
    // Built from the window context's store set, so the resets counted below are the ones the
    // session triggers on that context.
    explicit ProbeStore(core::WindowContext& context)
        : core::ClientStore(context.stores(), u"probe"_s) {}
    void reset() override { ++resets; }
    // Tests compare this count before and after a session step to see how many resets it caused.
    int resets = 0;
};

}  // namespace

// One service process serves the whole test case, while each test gets a fresh SessionTestBed;
// tests that need exact or failing replies start their own ScriptedHttpServer and bed instead.
class SessionStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The temporary home must be valid and the user folders isolated before the service is
    // started, because the one service then stays up for every test in the case.
    void initTestCase() {
        QVERIFY(home_.isValid());
        isolateUserFolders(home_);
        service_ = std::make_unique<RunningService>();
        QVERIFY(service_->started());
    }

    void init() { bed_ = std::make_unique<SessionTestBed>(service_->apiBase()); }

    // The remembered login is cleared through the host command before the bed is dropped, so a
    // login remembered in one test does not tick the box in the next.
    void cleanup() {
        bed_->command(u"clear_remembered_login_credentials"_s);
        bed_.reset();
    }

    // Each row maps a service user through currentUserFromService and homeRoute, and checks the
    // name, display role, codes and home route that result.
    void serviceUserMapsIntoCurrentUser_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QString>("home");

        const QJsonObject roleData{{u"permissions"_s, QJsonArray{u"order.view"_s}},
                                   {u"menus"_s, QJsonArray{u"/orders"_s}}};
        // real_name wins over employee_name, and a known role code shows the catalogue name rather
        // than the service's role_name; the user's own permission and menu lists win over
        // role_data's.
        QTest::newRow("real name and catalogue role")
            << QJsonObject{{u"real_name"_s, u"林望舒"_s},
                           {u"employee_name"_s, u"员工名"_s},
                           {u"role"_s, u"finance"_s},
                           {u"role_name"_s, u"财务专员"_s},
                           {u"permissions"_s, QJsonArray{u"finance.view"_s}},
                           {u"menus"_s, QJsonArray{u"/finance"_s}},
                           {u"role_data"_s, roleData}}
            << u"林望舒"_s << u"财务"_s << QStringList{u"finance.view"_s}
            << QStringList{u"/finance"_s} << u"/workbench/finance"_s;
        // Without real or employee name the username is used; with no own lists, both come from
        // role_data, and store_manager leads to the store workbench.
        QTest::newRow("username when no real or employee name; codes from role data")
            << QJsonObject{{u"username"_s, u"zhou"_s},
                           {u"role"_s, u"store_manager"_s},
                           {u"role_data"_s, roleData}}
            << u"zhou"_s << u"店长"_s << QStringList{u"order.view"_s} << QStringList{u"/orders"_s}
            << u"/workbench/store"_s;
        // The role code is trimmed and lower-cased before lookup, so "ADMIN " is treated as admin.
        QTest::newRow("upper-case admin code with a trailing space")
            << QJsonObject{{u"employee_name"_s, u"许知夏"_s}, {u"role"_s, u"ADMIN "_s}}
            << u"许知夏"_s << u"管理员"_s << QStringList() << QStringList()
            << u"/workbench/admin"_s;
        // An empty permissions array is still the user's own list and beats role_data, while the
        // absent menus fall back to role_data's.
        QTest::newRow("an empty own list wins over the role data's")
            << QJsonObject{{u"real_name"_s, u"甲"_s},
                           {u"role"_s, u"planner"_s},
                           {u"permissions"_s, QJsonArray()},
                           {u"role_data"_s, roleData}}
            << u"甲"_s << u"计调"_s << QStringList() << QStringList{u"/orders"_s}
            << u"/workbench"_s;
        // An unknown code shows the service's role_name, trimmed of its spaces.
        QTest::newRow("custom role shows the service's name")
            << QJsonObject{{u"real_name"_s, u"乙"_s},
                           {u"role"_s, u"tour_guide"_s},
                           {u"role_name"_s, u" 导游 "_s}}
            << u"乙"_s << u"导游"_s << QStringList() << QStringList() << u"/workbench"_s;
        // With no role_name, the trimmed code itself is shown.
        QTest::newRow("custom role without a name shows its code")
            << QJsonObject{{u"real_name"_s, u"丙"_s}, {u"role"_s, u" tour_guide "_s}} << u"丙"_s
            << u"tour_guide"_s << QStringList() << QStringList() << u"/workbench"_s;
        // No role at all gives a fixed fallback text and the general workbench.
        QTest::newRow("no role at all")
            << QJsonObject{{u"real_name"_s, u"丁"_s}} << u"丁"_s << u"自定义角色"_s << QStringList()
            << QStringList() << u"/workbench"_s;
        // is_root sends the user to the admin workbench even though the display role stays that of
        // staff.
        QTest::newRow("root flag")
            << QJsonObject{{u"real_name"_s, u"戊"_s}, {u"role"_s, u"staff"_s}, {u"is_root"_s, true}}
            << u"戊"_s << u"员工"_s << QStringList() << QStringList() << u"/workbench/admin"_s;
    }
    void serviceUserMapsIntoCurrentUser() {
        QFETCH(QJsonObject, user);
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, menus);
        QFETCH(QString, home);

        const core::CurrentUser mapped = core::currentUserFromService(user);
        QCOMPARE(mapped.name, name);
        QCOMPARE(mapped.role, role);
        QCOMPARE(mapped.permission_codes, permissions);
        QCOMPARE(mapped.menu_codes, menus);
        // No row carries a store field, so store is expected to be the same fixed text in every
        // case.
        QCOMPARE(mapped.store, u"当前门店"_s);
        QCOMPARE(core::homeRoute(mapped), home);
    }

    void persistedRecordIsReadOrDropped_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("hasUser");

        // The token is trimmed (" abc " becomes "abc"), and a user object makes the record carry a
        // user.
        QTest::newRow("valid with user")
            << uR"({"v":1,"token":" abc ","user":{"user_id":"u1","name":"甲"}})"_s << true
            << u"abc"_s << true;
        QTest::newRow("valid without user")
            << uR"({"v":1,"token":"abc"})"_s << true << u"abc"_s << false;
        // A user that is not an object is dropped, but the record stays usable with its token
        // alone.
        QTest::newRow("user that is no object")
            << uR"({"v":1,"token":"abc","user":"u1"})"_s << true << u"abc"_s << false;
        QTest::newRow("unparsable") << u"{v:1"_s << false << QString() << false;
        QTest::newRow("version 2") << uR"({"v":2,"token":"abc"})"_s << false << QString() << false;
        // The version has to be the number 1: a version of 2 or the text "1" is refused.
        QTest::newRow("version as text")
            << uR"({"v":"1","token":"abc"})"_s << false << QString() << false;
        // A token of only spaces is treated as missing, so the record is refused.
        QTest::newRow("blank token")
            << uR"({"v":1,"token":"   "})"_s << false << QString() << false;
        // A top-level array is not a record.
        QTest::newRow("array") << u"[1]"_s << false << QString() << false;
    }
    void persistedRecordIsReadOrDropped() {
        QFETCH(QString, stored);
        QFETCH(bool, usable);
        QFETCH(QString, token);
        QFETCH(bool, hasUser);

        core::LocalStorage& storage = bed_->storage();
        // The fresh bed must start with no record, so the row's stored text is the only thing
        // read.
        QVERIFY(!core::readPersistedSession(storage));
        storage.setItem(kSessionKey, stored);
        const auto record = core::readPersistedSession(storage);
        QCOMPARE(bool(record), usable);
        // A record that cannot be used is gone; a usable one stays.
        QCOMPARE(storage.getItem(kSessionKey).has_value(), usable);
        if (record) {
            QCOMPARE(record->token, token);
            QCOMPARE(record->user.has_value(), hasUser);
        }
    }

    // Round-trips every CurrentUser field through write and read, then checks the raw record is
    // stamped v 1, the only version the reader accepts.
    void recordKeepsEveryUserField() {
        core::CurrentUser user;
        user.user_id = u"u1"_s;
        user.name = u"林望舒"_s;
        user.role = u"管理员"_s;
        user.role_code = u"admin"_s;
        user.role_id = u"r1"_s;
        user.is_root = true;
        user.store = u"当前门店"_s;
        user.phone = u"13957100001"_s;
        user.avatar = u"/api/files/a"_s;
        user.permission_codes = {u"a.view"_s};
        user.menu_codes = {u"/a"_s};
        core::writePersistedSession(bed_->storage(), u"tok"_s, user);
        const auto record = core::readPersistedSession(bed_->storage());
        QVERIFY(record && record->user);
        QCOMPARE(*record->user, user);
        QCOMPARE(parse(*bed_->storage().getItem(kSessionKey)).value(u"v"), QJsonValue(1));
    }

    void loginSignsInWithTheAccountsRole_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("home");
        QTest::newRow("admin") << u"admin"_s << u"管理员"_s << u"/workbench/admin"_s;
        QTest::newRow("store manager") << u"manager"_s << u"店长"_s << u"/workbench/store"_s;
        QTest::newRow("finance") << u"finance"_s << u"财务"_s << u"/workbench/finance"_s;
        QTest::newRow("staff") << u"staff"_s << u"员工"_s << u"/workbench"_s;
    }
    // Logs in with each demo account of the running service and checks the role text and home
    // route it produces.
    void loginSignsInWithTheAccountsRole() {
        QFETCH(QString, account);
        QFETCH(QString, role);
        QFETCH(QString, home);

        core::SessionStore& session = bed_->session();
        QVERIFY(bed_->login(account));
        QVERIFY(session.authenticated());
        QCOMPARE(session.user().role, role);
        QCOMPARE(session.homeRoute(), home);
        QVERIFY(!session.user().name.isEmpty());
        // A real account always brings a name and at least one permission, unlike the bare rows in
        // the mapping test.
        QVERIFY(!session.user().permission_codes.isEmpty());

        // The record carries the token and the whole user, for restarts and dialog windows.
        const auto record = core::readPersistedSession(bed_->storage());
        QVERIFY(record && record->user);
        // The stored token is the one the API client now sends.
        QCOMPARE(record->token, bed_->context().api().token());
        QCOMPARE(*record->user, session.user());
    }

    // The expected text is compared exactly, and a refused login leaves nothing behind: no token
    // on the API client and no stored record.
    void loginWithAWrongPasswordShowsTheServiceMessage() {
        core::SessionStore& session = bed_->session();
        const TaskOutcome outcome = finish(session.login(u"admin"_s, u"wrong-Passw0rd"_s));
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.message, u"用户名或密码错误，请检查后重新输入"_s);
        QVERIFY(!session.authenticated());
        QVERIFY(bed_->context().api().token().isEmpty());
        QVERIFY(!bed_->storage().getItem(kSessionKey));
    }

    // Before the login call: dialog windows of the old session gone, pending store actions
    // finished, stores reset. A failing users/current leaves nothing of the new session behind.
    void loginPreparesFirstAndClearsOnFailedCurrentUser() {
        // The scripted server answers in queue order, so the first reply serves the login call and
        // the second serves users/current.
        xianyue::testing::ScriptedHttpServer server;
        QVERIFY(server.start());
        SessionTestBed bed(server.apiBase());
        core::WindowContext& main = bed.context();
        auto& probe = main.store<ProbeStore>();
        host::WindowOptions options;
        options.label = u"dialog-order-create-1-1"_s;
        // An open dialog window of the old session, which login has to close before it calls the
        // service.
        QVERIFY(bed.host().windows().createWindow(options));

        server.enqueue(ScriptedResponse::json(
            200, envelope(QJsonObject{{u"token"_s, u"tok-1"_s},
                                      {u"user"_s, serviceUser(u"u1"_s, u"甲"_s)}})));
        // users/current fails with 500 after a successful login reply.
        server.enqueue(ScriptedResponse::json(500, R"({"code":500,"message":"boom"})"));

        // Holding an action of the probe store open makes login wait before calling the service.
        auto pending = std::make_unique<core::ClientStore::PendingAction>(probe.beginAction());
        const auto outcome = start(bed.session().login(u"staff"_s, u"Passw0rd!"_s));
        QTRY_VERIFY(!bed.host().windows().window(options.label));
        // The wait gives any premature request time to arrive, so the count of zero shows that
        // login really holds back.
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(probe.resets, 1);  // cleared at once, reset again after the pending action

        // Releasing the action lets login go on: the probe store is reset again and both requests
        // are sent.
        pending.reset();
        QTRY_VERIFY(outcome->finished);
        QVERIFY(probe.resets >= 2);
        QCOMPARE(server.requests().size(), 2);
        const RecordedRequest& login = server.requests().at(0);
        QCOMPARE(login.path(), u"/api/users/login"_s);
        // The login body carries the form fields plus a fixed client_type.
        QCOMPARE(QJsonDocument::fromJson(login.body).object(),
                 (QJsonObject{{u"username"_s, u"staff"_s},
                              {u"password"_s, u"Passw0rd!"_s},
                              {u"client_type"_s, u"enterprise_desktop"_s}}));
        // users/current is sent with the new token as a Bearer header, before the session counts
        // as signed in.
        QCOMPARE(server.requests().at(1).header("Authorization"), QByteArray("Bearer tok-1"));

        // The 500 shows a general server-error text rather than the service's "boom", and the
        // token and record from the login reply are dropped again.
        QVERIFY(outcome->failed);
        QCOMPARE(outcome->message, u"服务器处理异常，请稍后重试；若持续出现请联系管理员"_s);
        QVERIFY(!bed.session().authenticated());
        QVERIFY(main.api().token().isEmpty());
        QVERIFY(!bed.storage().getItem(kSessionKey));
    }

    // A 200 reply whose data lacks a usable token or user object must be refused as a login.
    void loginAnswerWithoutSessionIsRefused_data() {
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("nothing") << QJsonValue(QJsonObject());
        QTest::newRow("token only") << QJsonValue(QJsonObject{{u"token"_s, u"t"_s}});
        QTest::newRow("user only")
            << QJsonValue(QJsonObject{{u"user"_s, serviceUser(u"u1"_s, u"甲"_s)}});
        // A token of only spaces counts as missing even when a user is present.
        QTest::newRow("blank token") << QJsonValue(
            QJsonObject{{u"token"_s, u"  "_s}, {u"user"_s, serviceUser(u"u1"_s, u"甲"_s)}});
    }
    void loginAnswerWithoutSessionIsRefused() {
        QFETCH(QJsonValue, data);
        xianyue::testing::ScriptedHttpServer server;
        QVERIFY(server.start());
        SessionTestBed bed(server.apiBase());
        server.enqueue(ScriptedResponse::json(200, envelope(data)));

        const TaskOutcome outcome = finish(bed.session().login(u"staff"_s, kDemoPassword));
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.message, u"登录响应缺少会话信息"_s);
        // Only the login request is made; a refused answer sends no users/current.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(bed.context().api().token().isEmpty());
        QVERIFY(!bed.session().authenticated());
    }

    // kind says how the stored record is changed before a dialog window restores from it;
    // drawnAtOnce is whether the session is signed in as soon as restoreSession starts, and
    // restored is the final result.
    void restoreSessionFromRecord_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("drawnAtOnce");
        QTest::addColumn<bool>("restored");
        QTest::newRow("valid record") << u"valid"_s << true << true;
        // A user without user_id is not shown at once; the window waits for the service and is
        // then restored.
        QTest::newRow("user without user_id") << u"no-user-id"_s << false << true;
        // A record with an unknown token is shown at once, then dropped when the service refuses
        // the token.
        QTest::newRow("token the service does not know") << u"unknown-token"_s << true << false;
        QTest::newRow("version 2") << u"v2"_s << false << false;
        QTest::newRow("blank token") << u"blank-token"_s << false << false;
        QTest::newRow("no record") << u"none"_s << false << false;
    }
    void restoreSessionFromRecord() {
        QFETCH(QString, kind);
        QFETCH(bool, drawnAtOnce);
        QFETCH(bool, restored);

        // A real session of the main window, then a second window that starts from its record.
        QVERIFY(bed_->login(u"manager"_s));
        const QString token = bed_->context().api().token();
        QJsonObject record = parse(*bed_->storage().getItem(kSessionKey));
        QJsonObject user = record.value(u"user"_s).toObject();
        if (kind == u"no-user-id") {
            user.remove(u"user_id"_s);
            record.insert(u"user"_s, user);
        } else if (kind == u"unknown-token") {
            record.insert(u"token"_s, u"not-a-session"_s);
        } else if (kind == u"v2") {
            record.insert(u"v"_s, 2);
        } else if (kind == u"blank-token") {
            record.insert(u"token"_s, u"  "_s);
        }
        if (kind == u"none") {
            bed_->storage().removeItem(kSessionKey);
        } else {
            bed_->storage().setItem(
                kSessionKey,
                QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
        }

        const QString label = u"dialog-account-settings-1-1"_s;
        // A second window context, selected by its label, restores from the record the main
        // window's login wrote.
        core::SessionStore& session = bed_->session(label);
        const auto outcome = start(session.restoreSession());
        // Checked right after the start, before the service has answered.
        QCOMPARE(session.authenticated(), drawnAtOnce);
        QTRY_VERIFY(outcome->finished);
        QVERIFY(!outcome->failed);
        QCOMPARE(*outcome->value, restored);
        QCOMPARE(session.authenticated(), restored);
        // The record is the main window's: a dialog window reads it, never drops or rewrites it.
        QCOMPARE(bed_->storage().getItem(kSessionKey).has_value(), kind != u"none");
        if (restored) {
            QCOMPARE(bed_->context(label).api().token(), token);
            QCOMPARE(session.user().role, u"店长"_s);
            QVERIFY(!session.user().user_id.isEmpty());
        } else {
            QVERIFY(bed_->context(label).api().token().isEmpty());
            // A failed restore leaves an empty CurrentUser, not part of the record's user.
            QCOMPARE(session.user(), core::CurrentUser{});
        }
        // Once restored, a second call needs no service.
        if (restored) {
            const auto again = finish(session.restoreSession());
            QVERIFY(again.value && *again.value);
        }
    }

    // On a first start the task finishes with the box ticked, but with no account or password to
    // fill in.
    void nothingRememberedOnFirstStart() {
        core::SessionStore& session = bed_->session();
        QVERIFY(finish(session.restoreRememberedCredentials()).finished);
        QVERIFY(session.remembered());
        QVERIFY(session.rememberedAccount().isEmpty());
        QVERIFY(session.rememberedPassword().isEmpty());
    }

    // The bed's login keeps the box ticked, so the account is remembered; another window then
    // reads back both the account and the password.
    void loginWithTheBoxTickedRemembersTheLogin() {
        QVERIFY(bed_->login(u"staff"_s));
        QCOMPARE(bed_->session().rememberedAccount(), u"staff"_s);

        // The next window (or start) reads it back through the host.
        core::SessionStore& next = bed_->session(u"dialog-x-1-1"_s);
        QVERIFY(finish(next.restoreRememberedCredentials()).finished);
        QVERIFY(next.remembered());
        QCOMPARE(next.rememberedAccount(), u"staff"_s);
        QCOMPARE(next.rememberedPassword(), kDemoPassword);
    }

    void untickingForgetsTheLoginAtOnce() {
        // The login is saved straight through the host command, so the test starts from a
        // remembered login without logging in.
        const auto saved =
            bed_->command(u"save_remembered_login_credentials"_s,
                          {{u"username"_s, u"staff"_s}, {u"password"_s, kDemoPassword}});
        QVERIFY(!saved.failed);
        core::SessionStore& session = bed_->session();
        QVERIFY(finish(session.restoreRememberedCredentials()).finished);
        QCOMPARE(session.rememberedAccount(), u"staff"_s);

        // Unticking clears the fields at once and removes the login from the host as well, so
        // loading it yields a null JSON value.
        QVERIFY(finish(session.setRemembered(false)).finished);
        QVERIFY(!session.remembered());
        QVERIFY(session.rememberedAccount().isEmpty());
        QVERIFY(session.rememberedPassword().isEmpty());
        QCOMPARE(*bed_->command(u"load_remembered_login_credentials"_s).value, QJsonValue());

        // And a login with the box unticked does not store it again.
        QVERIFY(bed_->login(u"staff"_s));
        QCOMPARE(*bed_->command(u"load_remembered_login_credentials"_s).value, QJsonValue());
    }

    // Writes bytes into the host's remembered-login file that cannot be read back as a saved
    // login.
    void unreadableRememberedLoginUnticksTheBox() {
        const QString path = host::rememberedLoginFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not sealed by this user");
        file.close();

        core::SessionStore& session = bed_->session();
        // The task still finishes, but the box is unticked and both fields are left empty instead
        // of holding the unreadable content.
        QVERIFY(finish(session.restoreRememberedCredentials()).finished);
        QVERIFY(!session.remembered());
        QVERIFY(session.rememberedAccount().isEmpty());
        QVERIFY(session.rememberedPassword().isEmpty());
    }

    // A logout that succeeds ends the session on the service too, which the final 401 for the old
    // token shows.
    void logoutEndsTheSessionOnTheService() {
        QVERIFY(bed_->login(u"finance"_s));
        const QString token = bed_->context().api().token();
        QVERIFY(!finish(bed_->session().logout()).failed);
        QVERIFY(!bed_->session().authenticated());
        QVERIFY(!bed_->storage().getItem(kSessionKey));

        // The old token is of no use any more.
        QCOMPARE(callWithToken(bed_->apiBase(), token, u"users/current"_s).status, 401);
    }

    void logoutClearsEvenWhenTheServiceFails() {
        xianyue::testing::ScriptedHttpServer server;
        QVERIFY(server.start());
        SessionTestBed bed(server.apiBase());
        const QJsonObject user = serviceUser(u"u1"_s, u"甲"_s);
        // Three replies in order: login, users/current, and a 503 for the logout call.
        server.enqueue(ScriptedResponse::json(
            200, envelope(QJsonObject{{u"token"_s, u"tok"_s}, {u"user"_s, user}})));
        server.enqueue(ScriptedResponse::json(200, envelope(user)));
        server.enqueue(ScriptedResponse::json(503, R"({"code":503,"message":""})"));
        QVERIFY(!finish(bed.session().login(u"a"_s, u"b"_s)).failed);
        QVERIFY(bed.session().authenticated());

        // The task reports the 503 as a failure, yet the local session is cleared all the same: no
        // sign-in, token or record is left.
        const TaskOutcome outcome = finish(bed.session().logout());
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.status, 503);
        QVERIFY(!bed.session().authenticated());
        QVERIFY(bed.context().api().token().isEmpty());
        QVERIFY(!bed.storage().getItem(kSessionKey));
    }

    // clearSession resets the stores exactly once and drops the user and record at once; the
    // dialog window is checked with QTRY because its closing is not immediate.
    void clearSessionDropsWindowsStoresAndRecord() {
        QVERIFY(bed_->login(u"admin"_s));
        auto& probe = bed_->context().store<ProbeStore>();
        const int resetsBefore = probe.resets;
        host::WindowOptions options;
        options.label = u"dialog-customer-detail-1-1"_s;
        QVERIFY(bed_->host().windows().createWindow(options));

        bed_->session().clearSession();
        QCOMPARE(probe.resets, resetsBefore + 1);
        QVERIFY(!bed_->session().authenticated());
        QCOMPARE(bed_->session().user(), core::CurrentUser{});
        QVERIFY(!bed_->storage().getItem(kSessionKey));
        QTRY_VERIFY(!bed_->host().windows().window(options.label));
    }

    void roleChangesReachTheCurrentUser_data() {
        QTest::addColumn<bool>("sameRole");
        QTest::newRow("the user's role") << true;
        QTest::newRow("another role") << false;
    }
    // refreshRoleAuthorization applies only when the role id is the current user's; for any other
    // id it returns false and changes nothing, not even emitting changed.
    void roleChangesReachTheCurrentUser() {
        QFETCH(bool, sameRole);
        QVERIFY(bed_->login(u"staff"_s));
        core::SessionStore& session = bed_->session();
        const core::CurrentUser before = session.user();
        const QString roleId = sameRole ? before.role_id : u"other-role"_s;
        QSignalSpy changed(&session, &core::SessionStore::changed);

        const bool applied = session.refreshRoleAuthorization(roleId, u"planner"_s, u"计调专员"_s,
                                                              {u"tour.view"_s}, {u"/products"_s});
        QCOMPARE(applied, sameRole);
        if (!sameRole) {
            QCOMPARE(session.user(), before);
            QCOMPARE(changed.size(), 0);
            return;
        }
        QCOMPARE(session.user().role_code, u"planner"_s);
        // The display role comes from the catalogue for planner, not from the display name passed
        // in.
        QCOMPARE(session.user().role, u"计调"_s);
        QCOMPARE(session.user().permission_codes, QStringList{u"tour.view"_s});
        QCOMPARE(session.user().menu_codes, QStringList{u"/products"_s});
        // The stored record is rewritten with the new codes, so other windows and later starts see
        // them.
        const auto record = core::readPersistedSession(bed_->storage());
        QVERIFY(record && record->user);
        QCOMPARE(record->user->permission_codes, QStringList{u"tour.view"_s});
    }

private:
    // Lives for the whole test case, like the service started inside it.
    QTemporaryDir home_;
    std::unique_ptr<RunningService> service_;
    // Replaced by init and dropped by cleanup for each test.
    std::unique_ptr<SessionTestBed> bed_;
};

QTEST_MAIN(SessionStoreTest)
#include "tst_session_store.moc"
