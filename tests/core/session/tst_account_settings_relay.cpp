// The account settings relay: a dialog window asks, the main window checks, saves through the
// local service and answers.

#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/account_settings_relay.h"
#include "tests/core/session/session_test_bed.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::testing;
namespace relay = xianyue::core::account_settings;

namespace {

// The dialog window's label. The main window's answer must name it in `replyTo`.
const QString kDialogLabel = u"dialog-account-settings-1700000000000-7"_s;

// A real 8×8 PNG encoded in memory. The type is passed separately, so the gif row sends PNG bytes
// declared as image/gif.
QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class AccountSettingsRelayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The user folders are redirected before the service starts. One service serves every row, so
    // a password changed in one row stays changed for the rest of the run.
    void initTestCase() {
        QVERIFY(home_.isValid());
        isolateUserFolders(home_);
        service_ = std::make_unique<RunningService>();
        QVERIFY(service_->started());
    }

    // Only the shape is checked here: an empty `realName` passes, a number does not, a password
    // request needs both fields, and any other action is refused.
    void requestShapes_data() {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("profile") << QJsonObject{{u"action"_s, u"update-profile"_s},
                                                {u"realName"_s, u""_s}}
                                 << true;
        QTest::newRow("profile with a number for a name")
            << QJsonObject{{u"action"_s, u"update-profile"_s}, {u"realName"_s, 5}} << false;
        QTest::newRow("password") << QJsonObject{{u"action"_s, u"change-password"_s},
                                                 {u"oldPassword"_s, u"a"_s},
                                                 {u"newPassword"_s, u"b"_s}}
                                  << true;
        QTest::newRow("password without the new one")
            << QJsonObject{{u"action"_s, u"change-password"_s}, {u"oldPassword"_s, u"a"_s}}
            << false;
        QTest::newRow("other action")
            << QJsonObject{{u"action"_s, u"delete-account"_s}, {u"realName"_s, u"x"_s}} << false;
    }
    void requestShapes() {
        QFETCH(QJsonObject, request);
        QFETCH(bool, accepted);
        QCOMPARE(relay::hasRequestFields(request), accepted);
    }

    void mainWindowAnswers_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("first");   // real name, or old password
        QTest::addColumn<QString>("second");  // avatar type, or new password
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");

        // The name carries spaces on both sides, and the checks below expect the trimmed name
        // back.
        QTest::newRow("name and avatar saved") << u"admin"_s << u"profile"_s << u"  新名字 "_s
                                               << u"image/png"_s << true << u"账号资料已保存"_s;
        QTest::newRow("name only") << u"manager"_s << u"profile"_s << u"周映川二"_s << QString()
                                   << true << u"账号资料已保存"_s;
        QTest::newRow("blank name")
            << u"admin"_s << u"profile"_s << u"   "_s << QString() << false << u"请输入姓名"_s;
        QTest::newRow("avatar of another type")
            << u"admin"_s << u"profile"_s << u"甲"_s << u"image/gif"_s << false
            << u"仅支持 JPG、PNG、WEBP 格式头像"_s;
        QTest::newRow("wrong old password")
            << u"finance"_s << u"password"_s << u"Wrong0ld1"_s << u"NewPassw0rd"_s << false
            << u"原密码不正确，请重新输入"_s;
        QTest::newRow("password changed") << u"planner"_s << u"password"_s << kDemoPassword
                                          << u"NewPassw0rd"_s << true << u"密码修改成功"_s;
    }
    // The main window listens on the relay route. The dialog restores the shared session from
    // storage, then asks through the relay and waits with finish so a throwing task cannot hang
    // the test.
    void mainWindowAnswers() {
        QFETCH(QString, account);
        QFETCH(QString, action);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, success);
        QFETCH(QString, message);

        SessionTestBed bed(service_->apiBase());
        QVERIFY(bed.login(account));
        core::MainWindowRelays relays(bed.context());
        QVERIFY(relays.listen(relay::relayRoute()) != 0);
        core::WindowContext& dialog = bed.context(kDialogLabel);
        QVERIFY(!finish(dialog.store<core::SessionStore>().restoreSession()).failed);

        core::RelayRequest request;
        if (action == u"profile") {
            std::optional<core::AvatarFile> avatar;
            if (!second.isEmpty()) {
                avatar = core::AvatarFile{u"me.png"_s, pngBytes(), second};
            }
            request = relay::profileRequest(first, avatar);
        } else {
            request = relay::passwordRequest(first, second);
        }
        const auto outcome = finish(core::requestFromMainWindow(dialog, request));
        QVERIFY(outcome.finished);
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        const QJsonObject result = *outcome.value;
        QCOMPARE(result.value(u"success"_s).toBool(), success);
        QCOMPARE(result.value(u"message"_s).toString(), message);
        QCOMPARE(result.value(u"replyTo"_s).toString(), kDialogLabel);
        // The request id starts with `account-settings-` followed by this row's `action` column,
        // `profile` or `password`.
        QVERIFY(
            result.value(u"requestID"_s).toString().startsWith(u"account-settings-"_s + action));

        // The saved user in the answer and the main window's session must agree on the trimmed
        // name and on whether an avatar is now set.
        if (success && action == u"profile") {
            const QJsonObject user = result.value(u"user"_s).toObject();
            QCOMPARE(relay::serviceUserName(user), first.trimmed());
            QCOMPARE(bed.session().user().name, first.trimmed());
            QCOMPARE(bed.session().user().avatar.isEmpty(), second.isEmpty());
            QCOMPARE(user.value(u"avatar"_s).toString(), bed.session().user().avatar);
        }
        // A separate test bed with its own storage logs in with the new password, which proves the
        // service stored it.
        if (success && action == u"password") {
            SessionTestBed other(service_->apiBase());
            const auto relogin = finish(other.session().login(account, second));
            QVERIFY(!relogin.failed);
        }
    }

private:
    // Declared before service_ so it is destroyed after it, keeping the redirected folders in
    // place while the service shuts down.
    QTemporaryDir home_;
    std::unique_ptr<RunningService> service_;
};

QTEST_MAIN(AccountSettingsRelayTest)
#include "tst_account_settings_relay.moc"
