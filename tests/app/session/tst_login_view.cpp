// The login view in the real main window, driven like a user would: type, click, read the toast
// and the window's size. Against the local service (a scripted one to see the request itself).

#include "client/app/session/login_view.h"
#include "client/core/session/session_store.h"
#include "client/ui/inputs.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"
#include "host/credentials/credential_platform.h"
#include "tests/core/api/scripted_http_server.h"
#include "tests/core/session/session_test_bed.h"
#include "tests/ui/accessibility_verify.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::testing;

namespace {

// The window size while the login view is showing; the tests check it after opening, even from an
// enlarged window, and after a refused login.
const QSize kLoginSize(1160, 638);
// The size the window must have once a login succeeds.
const QSize kMainSize(1368, 824);

// Reads every message in the toast stack of the widget, so a comparison against a one-item list
// also fails when an extra toast appears.
QStringList toastsOf(QWidget* widget) {
    return ui::ToastStack::of(widget)->messages();
}

// The main window with a login view in it, opened the way the program opens it.
struct LoginScreen {
    host::HostWindow* window = nullptr;
    app::LoginView* view = nullptr;
    // Shared so that copies of the screen keep one spy on the view's ready signal.
    std::shared_ptr<QSignalSpy> ready;
};

// Makes every window the host creates hold a login view on the bed's context for that window's
// label; the lambda keeps a reference to the bed, so the bed must outlive those windows. A failed
// window leaves both pointers null, and content that is not a login view leaves the view null.
LoginScreen openLoginScreen(SessionTestBed& bed, bool enlargeFirst = false) {
    bed.host().windows().setContentFactory([&bed](const host::WindowOptions& options) -> QWidget* {
        return new app::LoginView(bed.context(options.label));
    });
    LoginScreen screen;
    screen.window = bed.host().createMainWindow();
    if (!screen.window) {
        return screen;
    }
    // The window may come back from the main profile (after a logout); opening shrinks it.
    if (enlargeFirst) {
        // Puts the window in the larger main profile before opening runs, so the first-start test
        // can see opening shrink it back to the login size.
        bed.host().applyMainWindowProfile(u"main"_s);
    }
    screen.view = qobject_cast<app::LoginView*>(screen.window->content());
    // Opening runs once the view is in its window, after this returns.
    if (screen.view) {
        // The spy is attached now, before opening runs and emits ready, so that signal cannot be
        // missed.
        screen.ready = std::make_shared<QSignalSpy>(screen.view, &app::LoginView::ready);
    }
    return screen;
}

// True only when ready arrives within 5000 ms and the form is usable again. A screen without a spy
// short-circuits to false before the view is touched, so a failed open fails the check instead of
// crashing.
bool waitUntilReady(const LoginScreen& screen) {
    return screen.ready && screen.ready->wait(5000) && !screen.view->isBusy() &&
           screen.view->submitButton()->isEnabled();
}

// Clearing first keeps a remembered value from being prepended; key clicks go through the input's
// own key handling, as a user's would.
void typeInto(QLineEdit* input, const QString& text) {
    input->clear();
    QTest::keyClicks(input, text);
}

}  // namespace

class LoginViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        isolateUserFolders(home_);
        ui::applyAppStyle(*qApp);
        service_ = std::make_unique<RunningService>();
        QVERIFY(service_->started());
    }

    // A fresh bed for each test, so a session from one test cannot carry into the next.
    void init() { bed_ = std::make_unique<SessionTestBed>(service_->apiBase()); }

    void cleanup() {
        // Two tests leave a remembered login behind, and the next opening would otherwise fill the
        // form with it.
        bed_->command(u"clear_remembered_login_credentials"_s);
        bed_.reset();
    }

    void firstStartShowsAnEmptyFormAtLoginSize() {
        const LoginScreen screen = openLoginScreen(*bed_, true);
        QVERIFY(screen.view);
        QVERIFY(waitUntilReady(screen));
        QCOMPARE(screen.window->size(), kLoginSize);
        // With nothing remembered, the remember box starts ticked.
        QVERIFY(screen.view->rememberCheckBox()->isChecked());
        QVERIFY(screen.view->accountInput()->text().isEmpty());
        QVERIFY(screen.view->passwordInput()->text().isEmpty());
        QCOMPARE(screen.view->accountInput()->placeholderText(), u"用户名或手机号"_s);
        QCOMPARE(screen.view->passwordInput()->placeholderText(), u"登录密码"_s);
        QCOMPARE(screen.view->passwordInput()->echoMode(), QLineEdit::Password);
        QCOMPARE(screen.view->submitButton()->text(), u"登录"_s);
        QVERIFY(screen.view->findChild<QWidget*>(u"loginVisualPane"_s)->isVisible());
        VERIFY_ACCESSIBLE(screen.view);

        saveSnapshot(screen.window, u"login-view"_s);
    }

    // Inputs of only spaces count as empty for this check, the password too, although a non-empty
    // password is later sent untrimmed.
    void incompleteInputIsRefused_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::newRow("no account") << QString() << kDemoPassword;
        QTest::newRow("account of spaces") << u"   "_s << kDemoPassword;
        QTest::newRow("password of spaces") << u"admin"_s << u"    "_s;
        QTest::newRow("nothing") << QString() << QString();
    }
    void incompleteInputIsRefused() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        const LoginScreen screen = openLoginScreen(*bed_);
        QVERIFY(waitUntilReady(screen));
        typeInto(screen.view->accountInput(), account);
        typeInto(screen.view->passwordInput(), password);
        QSignalSpy loggedIn(screen.view, &app::LoginView::loggedIn);

        QTest::mouseClick(screen.view->submitButton(), Qt::LeftButton);
        // The refusal is immediate: the toast is there right after the click, with no request and
        // no busy state.
        QCOMPARE(toastsOf(screen.view), QStringList{u"请输入用户名或手机号和密码"_s});
        QVERIFY(!screen.view->isBusy());
        // Gives a late loggedIn emission time to arrive before asserting there was none.
        QTest::qWait(50);
        QCOMPARE(loggedIn.size(), 0);
        QVERIFY(!bed_->session().authenticated());
    }

    void wrongPasswordShowsTheServiceMessage() {
        const LoginScreen screen = openLoginScreen(*bed_);
        QVERIFY(waitUntilReady(screen));
        typeInto(screen.view->accountInput(), u"manager"_s);
        typeInto(screen.view->passwordInput(), u"Wrong-Passw0rd"_s);
        QTest::mouseClick(screen.view->submitButton(), Qt::LeftButton);
        // Busy and the disabled button are set as soon as the click is handled, before any reply
        // comes back.
        QVERIFY(screen.view->isBusy());
        QVERIFY(!screen.view->submitButton()->isEnabled());

        QTRY_COMPARE(toastsOf(screen.view), QStringList{u"用户名或密码错误，请检查后重新输入"_s});
        QVERIFY(!screen.view->isBusy());
        QVERIFY(screen.view->submitButton()->isEnabled());
        QCOMPARE(screen.view->submitButton()->text(), u"登录"_s);
        QCOMPARE(screen.window->size(), kLoginSize);
    }

    void enterLogsInAndGoesHome() {
        const LoginScreen screen = openLoginScreen(*bed_);
        QVERIFY(waitUntilReady(screen));
        QSignalSpy loggedIn(screen.view, &app::LoginView::loggedIn);
        // The surrounding spaces must be trimmed both in the request and in the remembered account
        // checked below.
        typeInto(screen.view->accountInput(), u"  finance "_s);
        typeInto(screen.view->passwordInput(), kDemoPassword);
        // Return in the password field submits like the button does.
        QTest::keyClick(screen.view->passwordInput(), Qt::Key_Return);

        QTRY_COMPARE(loggedIn.size(), 1);
        // The first argument of loggedIn is the address to go to; for this account it is the
        // finance workbench.
        QCOMPARE(loggedIn.at(0).at(0).toString(), u"/workbench/finance"_s);
        QCOMPARE(toastsOf(screen.view), QStringList{u"登录成功，进入工作台"_s});
        QCOMPARE(screen.window->size(), kMainSize);
        QVERIFY(bed_->session().authenticated());
        // The box was ticked: the trimmed account and the password are remembered.
        const QJsonObject stored =
            bed_->command(u"load_remembered_login_credentials"_s).value->toObject();
        QCOMPARE(stored.value(u"username"_s).toString(), u"finance"_s);
        QCOMPARE(stored.value(u"password"_s).toString(), kDemoPassword);
    }

    void rememberedLoginIsFilledInAndUntickingForgetsIt() {
        // Remembers a login through the host command before the window opens, so opening has
        // something to fill in.
        QVERIFY(!bed_->command(u"save_remembered_login_credentials"_s,
                               {{u"username"_s, u"staff"_s}, {u"password"_s, kDemoPassword}})
                     .failed);
        const LoginScreen screen = openLoginScreen(*bed_);
        QVERIFY(waitUntilReady(screen));
        QCOMPARE(screen.view->accountInput()->text(), u"staff"_s);
        QCOMPARE(screen.view->passwordInput()->text(), kDemoPassword);
        QVERIFY(screen.view->rememberCheckBox()->isChecked());

        // Clicks inside the box's indicator; unticking erases the stored login, which happens
        // asynchronously, hence the retrying comparison.
        QTest::mouseClick(screen.view->rememberCheckBox(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          QPoint(8, 8));
        QVERIFY(!screen.view->rememberCheckBox()->isChecked());
        QTRY_COMPARE(*bed_->command(u"load_remembered_login_credentials"_s).value, QJsonValue());
        QVERIFY(!bed_->session().remembered());
    }

    void unreadableRememberedLoginLeavesTheBoxUnticked() {
        // Writes content that cannot be parsed where the remembered login is read from; opening
        // must treat it as nothing remembered and, unlike a first start, leave the box unticked.
        const QString path = host::rememberedLoginFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("garbage");
        file.close();

        const LoginScreen screen = openLoginScreen(*bed_);
        QVERIFY(waitUntilReady(screen));
        QVERIFY(!screen.view->rememberCheckBox()->isChecked());
        QVERIFY(screen.view->accountInput()->text().isEmpty());
    }

    // The account goes trimmed, the password exactly as typed.
    void passwordIsSentAsTyped() {
        // A scripted server, so the exact request body can be read; its one queued answer is a
        // 401.
        xianyue::testing::ScriptedHttpServer server;
        QVERIFY(server.start());
        server.enqueue(ScriptedResponse::json(401, R"({"code":401,"message":"invalid"})"));
        SessionTestBed bed(server.apiBase());
        const LoginScreen screen = openLoginScreen(bed);
        QVERIFY(waitUntilReady(screen));
        typeInto(screen.view->accountInput(), u" staff "_s);
        typeInto(screen.view->passwordInput(), u"  Pass word1 "_s);
        // Enter in the account field submits too.
        QTest::keyClick(screen.view->accountInput(), Qt::Key_Enter);

        QVERIFY(server.waitForRequests(1));
        const QJsonObject body = QJsonDocument::fromJson(server.requests().at(0).body).object();
        QCOMPARE(body.value(u"username"_s).toString(), u"staff"_s);
        QCOMPARE(body.value(u"password"_s).toString(), u"  Pass word1 "_s);
        QTRY_COMPARE(toastsOf(screen.view), QStringList{u"用户名或密码错误，请检查后重新输入"_s});
        // This bed is local, and cleanup only clears the shared one, so anything remembered here
        // is cleared here.
        bed.command(u"clear_remembered_login_credentials"_s);
    }

    void closeButtonClosesTheWindow() {
        const LoginScreen screen = openLoginScreen(*bed_);
        QVERIFY(waitUntilReady(screen));
        QCOMPARE(screen.view->closeButton()->accessibleName(), u"关闭"_s);
        QTest::mouseClick(screen.view->closeButton(), Qt::LeftButton);
        // Closing removes the window labelled main from the host.
        QTRY_VERIFY(!bed_->host().windows().window(u"main"_s));
    }

private:
    // Pictures for people to look at, only when asked for.
    static void saveSnapshot(QWidget* window, const QString& name) {
        // Snapshots are written only when this variable names a folder.
        const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            window->grab().save(folder + u"/"_s + name + u".png"_s);
        }
    }

    // A temporary home for the whole test case, handed to the user-folder isolation before the
    // service starts.
    QTemporaryDir home_;
    // One service shared by every test; each test gets its own bed over it.
    std::unique_ptr<RunningService> service_;
    std::unique_ptr<SessionTestBed> bed_;
};

QTEST_MAIN(LoginViewTest)
#include "tst_login_view.moc"
