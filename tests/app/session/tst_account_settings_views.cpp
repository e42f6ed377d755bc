// The account settings form, its dialog window and its in-window fallback, driven through their
// widgets; the window talks to a real main window over the host's events.

#include "client/app/dialogs/dialog_window_host_view.h"
#include "client/ui/in_window_dialog.h"
#include "client/app/session/account_settings_form.h"
#include "client/app/session/account_settings_in_window_view.h"
#include "client/app/session/account_settings_opener.h"
#include "client/app/session/account_settings_window_view.h"
#include "client/app/shell/account_card.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/account_settings_relay.h"
#include "client/ui/inputs.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"
#include "tests/core/session/session_test_bed.h"
#include "tests/ui/accessibility_verify.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::testing;

namespace {

// 5 MiB is 5,242,880 bytes; the avatar rows below send exactly this size and one byte more.
constexpr qint64 kLimit = 5 * 1024 * 1024;
const QString kRequestEvent = u"quillmere:account-settings:request"_s;
const QString kResultEvent = u"quillmere:account-settings:result"_s;

// Messages currently shown in the toast stack that serves the given widget.
QStringList toastsOf(QWidget* widget) {
    return ui::ToastStack::of(widget)->messages();
}

// A real 4x4 PNG padded with zero bytes after its end; if size is below the encoded length,
// nothing is added and the result is longer than size.
QByteArray pngOfSize(qint64 size) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(0x2563eb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The padding keeps a valid PNG header, so the type check still passes and only the size check
    // can refuse the file.
    if (size > bytes.size()) {
        bytes.append(QByteArray(size - bytes.size(), '\0'));  // trailing bytes after IEND
    }
    return bytes;
}

// Returns the path even when the file could not be opened for writing.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content);
    }
    return path;
}

// Tab index 1 is the password tab, as the identity test's tab texts show.
void fillPasswords(app::AccountSettingsForm& form, const QString& oldPassword,
                   const QString& newPassword, const QString& confirmation) {
    form.tabs()->setCurrentIndex(1);
    form.oldPasswordInput()->setText(oldPassword);
    form.newPasswordInput()->setText(newPassword);
    form.confirmPasswordInput()->setText(confirmation);
}

// A user payload with an empty avatar, in the shape the account settings window view reads.
const QJsonObject kPayload{{u"user"_s, QJsonObject{{u"phone"_s, u"13957100003"_s},
                                                   {u"name"_s, u"许知夏"_s},
                                                   {u"role"_s, u"员工"_s},
                                                   {u"avatar"_s, QString()}}}};

}  // namespace

class AccountSettingsViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The service is started once and shared; each test builds its own SessionTestBed against its
    // address.
    void initTestCase() {
        QVERIFY(home_.isValid());
        QVERIFY(files_.isValid());
        isolateUserFolders(home_);
        ui::applyAppStyle(*qApp);
        // Called once, before any test opens account settings.
        app::registerAccountSettings();
        service_ = std::make_unique<RunningService>();
        QVERIFY(service_->started());
    }

    // A missing name shows the phone, and a missing role shows 当前账号; the initial is the first
    // character of the name, else of the phone, else 用.
    void identityShowsNameRoleAndInitial_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownRole");
        QTest::addColumn<QString>("initial");
        QTest::newRow("name and role")
            << u"许知夏"_s << u"139"_s << u"员工"_s << u"许知夏"_s << u"员工"_s << u"许"_s;
        QTest::newRow("phone only") << QString() << u"13957100003"_s << QString()
                                    << u"13957100003"_s << u"当前账号"_s << u"1"_s;
        QTest::newRow("nothing") << QString() << QString() << QString() << QString()
                                 << u"当前账号"_s << u"用"_s;
    }
    void identityShowsNameRoleAndInitial() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, role);
        QFETCH(QString, shownName);
        QFETCH(QString, shownRole);
        QFETCH(QString, initial);
        app::AccountSettingsForm form;
        // The braces give phone, name, role and avatar in that order, as the rows above fill them.
        form.setUser({phone, name, role, QString()}, QString());
        QCOMPARE(form.displayedName(), shownName);
        QCOMPARE(form.displayedRole(), shownRole);
        QCOMPARE(form.avatarBadge()->initial(), initial);
        QCOMPARE(form.accountInput()->text(), phone);
        // The account field shows the phone and can't be edited.
        QVERIFY(form.accountInput()->isReadOnly());
        QCOMPARE(form.tabs()->tabText(0), u"基本资料"_s);
        QCOMPARE(form.tabs()->tabText(1), u"修改密码"_s);
    }

    // Avatars are checked by content and size before anything is sent; a refused file still lets
    // the name go out with no avatar.
    void profileChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar");  // file to choose, empty for none
        QTest::addColumn<QString>("warning");
        QTest::addColumn<qint64>("sentAvatarSize");  // -1: nothing sent; 0: sent without avatar

        // A blank name stops the save: no signal is sent.
        QTest::newRow("blank name") << u"   "_s << QString() << u"请输入姓名"_s << qint64(-1);
        QTest::newRow("name sent trimmed") << u" 许知夏 "_s << QString() << QString() << qint64(0);
        QTest::newRow("gif avatar")
            << u"许知夏"_s << u"gif"_s << u"仅支持 JPG、PNG、WEBP 格式头像"_s << qint64(0);
        // The .png name does not help: the content is plain text, so it is refused as a picture.
        QTest::newRow("picture renamed from text")
            << u"许知夏"_s << u"text.png"_s << u"仅支持 JPG、PNG、WEBP 格式头像"_s << qint64(0);
        // 5,242,881 bytes is refused while exactly 5,242,880 is accepted, so the limit is
        // inclusive.
        QTest::newRow("one byte over 5 MiB")
            << u"许知夏"_s << u"over"_s << u"头像文件不能超过 5MB"_s << qint64(0);
        QTest::newRow("exactly 5 MiB") << u"许知夏"_s << u"limit"_s << QString() << kLimit;
    }
    void profileChecks() {
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        QFETCH(QString, warning);
        QFETCH(qint64, sentAvatarSize);

        QWidget window;
        auto* form = new app::AccountSettingsForm(&window);
        window.resize(680, 520);
        window.show();
        form->setUser({u"139"_s, u"旧名"_s, u"员工"_s, QString()}, QString());
        QSignalSpy sent(form, &app::AccountSettingsForm::saveProfileRequested);

        if (!avatar.isEmpty()) {
            QByteArray content;
            if (avatar == u"gif") {
                // The GIF signature makes the content a picture, but of a type the form does not
                // take.
                content = "GIF89a" + QByteArray(64, 'x');
            } else if (avatar == u"text.png") {
                content = "just some text, not a picture";
            } else {
                content = pngOfSize(avatar == u"over" ? kLimit + 1 : kLimit);
            }
            // A refused file leaves no chosen avatar behind, so the save that follows sends none.
            const bool accepted = form->chooseAvatarFile(writeFile(files_, avatar, content));
            QCOMPARE(accepted, warning.isEmpty());
            QCOMPARE(form->chosenAvatar().has_value(), warning.isEmpty());
        }
        form->nameInput()->setText(name);
        QTest::mouseClick(form->saveProfileButton(), Qt::LeftButton);

        // A refused avatar warns once, and the save after it adds no second toast.
        QCOMPARE(toastsOf(form), warning.isEmpty() ? QStringList() : QStringList{warning});
        QCOMPARE(sent.size(), sentAvatarSize < 0 ? 0 : 1);
        if (sentAvatarSize >= 0) {
            // The name is sent trimmed, so " 许知夏 " arrives as "许知夏".
            QCOMPARE(sent.at(0).at(0).toString(), name.trimmed());
            const auto file = sent.at(0).at(1).value<std::optional<core::AvatarFile>>();
            // A sent avatar keeps its full size; 0 here means the signal carried no file.
            QCOMPARE(file ? qint64(file->content.size()) : 0, sentAvatarSize);
            if (file) {
                QCOMPARE(file->mimeType, u"image/png"_s);
            }
        }
    }

    // The checks run in order: all three fields filled, the two new passwords the same, then
    // upper-case, lower-case and digit in the new one.
    void passwordChecks_data() {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("warning");
        QTest::newRow("incomplete")
            << u"old"_s << QString() << u"Abcdef12"_s << u"请完整填写密码信息"_s;
        QTest::newRow("different confirmation")
            << u"old"_s << u"Abcdef12"_s << u"Abcdef13"_s << u"两次输入的新密码不一致"_s;
        QTest::newRow("no upper-case") << u"old"_s << u"abcdefgh1"_s << u"abcdefgh1"_s
                                       << u"新密码需包含大写字母、小写字母和数字"_s;
        // The old password is sent as typed, spaces included, unlike the trimmed name.
        QTest::newRow("good") << u" old "_s << u"Abcdef12"_s << u"Abcdef12"_s << QString();
    }
    void passwordChecks() {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, warning);

        QWidget window;
        auto* form = new app::AccountSettingsForm(&window);
        window.show();
        QSignalSpy sent(form, &app::AccountSettingsForm::changePasswordRequested);
        fillPasswords(*form, oldPassword, newPassword, confirmation);
        // Enter in the last field submits.
        QTest::keyClick(form->confirmPasswordInput(), Qt::Key_Return);

        QCOMPARE(toastsOf(form), warning.isEmpty() ? QStringList() : QStringList{warning});
        QCOMPARE(sent.size(), warning.isEmpty() ? 1 : 0);
        if (warning.isEmpty()) {
            // The old password reaches the signal untrimmed.
            QCOMPARE(sent.at(0).at(0).toString(), oldPassword);
            QCOMPARE(sent.at(0).at(1).toString(), newPassword);
        }
    }

    // The window accepts only the answer to its own request, sent to itself.
    void windowIgnoresAnswersToOtherRequests() {
        // A session bed per test against the shared service; its host carries the events between
        // the window and the main label.
        SessionTestBed bed(service_->apiBase());
        // A label in the dialog window form, so the view's requests carry it as their source and
        // reply address.
        const QString label = u"dialog-account-settings-1700000000000-3"_s;
        host::EventHub& events = bed.host().events();
        QList<host::HostEvent> requests;
        QObject listener;
        // Stands in for the main window: it only records what the dialog window asks for.
        events.listen(u"main"_s, kRequestEvent, &listener,
                      [&requests](const host::HostEvent& event) { requests.append(event); });

        QWidget window;
        auto* view = new app::AccountSettingsWindowView(bed.context(label), kPayload, &window);
        (new QVBoxLayout(&window))->addWidget(view);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(680, 590);
        window.show();
        app::AccountSettingsForm* form = view->form();
        QCOMPARE(form->displayedName(), u"许知夏"_s);
        fillPasswords(*form, kDemoPassword, u"NewPassw0rd"_s, u"NewPassw0rd"_s);
        // A snapshot is written only when a snapshot folder is set in the environment.
        saveSnapshot(&window, u"account-settings-password"_s);
        QTest::mouseClick(form->changePasswordButton(), Qt::LeftButton);

        // The request goes to "main" as an event, with this window as both source and reply
        // address, and a request id of its own.
        QTRY_COMPARE(requests.size(), 1);
        const QJsonObject request = requests.first().payload.toObject();
        QCOMPARE(requests.first().sourceLabel, label);
        QCOMPARE(request.value(u"action"_s).toString(), u"change-password"_s);
        QCOMPARE(request.value(u"replyTo"_s).toString(), label);
        QCOMPARE(request.value(u"oldPassword"_s).toString(), kDemoPassword);
        QCOMPARE(request.value(u"newPassword"_s).toString(), u"NewPassw0rd"_s);
        const QString requestId = request.value(u"requestID"_s).toString();
        QVERIFY(requestId.startsWith(u"account-settings-password-"_s));

        const QJsonObject answer{{u"action"_s, u"change-password"_s},
                                 {u"requestID"_s, requestId},
                                 {u"replyTo"_s, label},
                                 {u"success"_s, true},
                                 {u"message"_s, u"密码修改成功"_s}};
        // Two near-copies of the real answer, one with another request id and one sent for another
        // window.
        QJsonObject otherId = answer;
        otherId.insert(u"requestID"_s, requestId + u"x"_s);
        QJsonObject otherWindow = answer;
        otherWindow.insert(u"replyTo"_s, u"dialog-account-settings-1-1"_s);
        events.emitTo(label, kResultEvent, otherId, u"main"_s);
        events.emitTo(label, kResultEvent, otherWindow, u"main"_s);
        QTest::qWait(100);
        QVERIFY(toastsOf(view).isEmpty());
        // While the answer is pending the button stays disabled and the typed passwords are kept.
        QVERIFY(!form->changePasswordButton()->isEnabled());
        QCOMPARE(form->newPasswordInput()->text(), u"NewPassw0rd"_s);

        // Only the exact answer counts: it shows the message, enables the button again and clears
        // all three password fields.
        events.emitTo(label, kResultEvent, answer, u"main"_s);
        QTRY_COMPARE(toastsOf(view), QStringList{u"密码修改成功"_s});
        QVERIFY(form->changePasswordButton()->isEnabled());
        QVERIFY(form->oldPasswordInput()->text().isEmpty());
        QVERIFY(form->newPasswordInput()->text().isEmpty());
        QVERIFY(form->confirmPasswordInput()->text().isEmpty());

        // A failure keeps what was typed and shows the main window's message.
        form->nameInput()->setText(u"新名字"_s);
        // The second request is a profile update; with no avatar chosen, the request has no avatar
        // key.
        QTest::mouseClick(form->saveProfileButton(), Qt::LeftButton);
        QTRY_COMPARE(requests.size(), 2);
        const QJsonObject profile = requests.last().payload.toObject();
        QCOMPARE(profile.value(u"realName"_s).toString(), u"新名字"_s);
        QVERIFY(!profile.contains(u"avatar"_s));
        events.emitTo(label, kResultEvent,
                      QJsonObject{{u"action"_s, u"update-profile"_s},
                                  {u"requestID"_s, profile.value(u"requestID"_s)},
                                  {u"replyTo"_s, label},
                                  {u"success"_s, false},
                                  {u"message"_s, u"账号设置保存失败"_s}},
                      u"main"_s);
        QTRY_VERIFY(toastsOf(view).contains(u"账号设置保存失败"_s));
        // A failed save keeps the new name in the field, so the user can try again.
        QCOMPARE(form->nameInput()->text(), u"新名字"_s);
    }

    // From the account menu to a saved profile: the main window opens the dialog window, the
    // window sends the new name and picture, the main window saves them and updates its user.
    void dialogWindowSavesThroughTheMainWindow() {
        SessionTestBed bed(service_->apiBase());
        // Every window the host opens gets the dialog host view, with the last route segment as
        // its kind.
        bed.host().windows().setContentFactory([&bed](
                                                   const host::WindowOptions& options) -> QWidget* {
            const QString kind = options.route.section(u'/', -1);
            return new app::DialogWindowHostView(bed.context(options.label), kind, options.payload);
        });
        QVERIFY(bed.login(u"staff"_s));
        // The relays answer the dialog window's requests on behalf of the main window through the
        // logged-in session.
        core::MainWindowRelays relays(bed.context());
        relays.listenToShellRelays();

        QWidget mainWindow;
        mainWindow.show();
        // With a host present, account settings opens as its own dialog window rather than inside
        // mainWindow.
        app::openAccountSettings(bed.context(), &mainWindow);
        QStringList dialogs = bed.host().windows().labels();
        QCOMPARE(dialogs.size(), 1);
        host::HostWindow* window = bed.host().windows().window(dialogs.first());
        QVERIFY(dialogs.first().startsWith(u"dialog-account-settings-"_s));
        QCOMPARE(window->windowTitle(), u"账号设置"_s);
        // The window opens at 680x590 and can't be made smaller than 560x500.
        QCOMPARE(window->size(), QSize(680, 590));
        QCOMPARE(window->minimumWindowSize(), QSize(560, 500));
        auto* view = window->findChild<app::AccountSettingsWindowView*>();
        QVERIFY(view);
        QCOMPARE(view->form()->displayedName(), bed.session().user().name);
        QCOMPARE(view->form()->accountInput()->text(), bed.session().user().phone);
        saveSnapshot(window, u"account-settings-window"_s);

        // A small valid PNG, far under the limit, so the avatar is accepted.
        QVERIFY(view->form()->chooseAvatarFile(writeFile(files_, u"me.png"_s, pngOfSize(300))));
        view->form()->nameInput()->setText(u"许知夏二"_s);
        QTest::mouseClick(view->form()->saveProfileButton(), Qt::LeftButton);
        // The save goes through the main window: the session's user gets the new name and an
        // avatar, the form shows the name, and the chosen file is dropped.
        QTRY_COMPARE(toastsOf(view), QStringList{u"账号资料已保存"_s});
        QCOMPARE(bed.session().user().name, u"许知夏二"_s);
        QVERIFY(!bed.session().user().avatar.isEmpty());
        QCOMPARE(view->form()->displayedName(), u"许知夏二"_s);
        QVERIFY(!view->form()->chosenAvatar());

        // The footer's close button destroys the dialog window, so the host ends with no windows.
        QTest::mouseClick(view->footerCloseButton(), Qt::LeftButton);
        QTRY_VERIFY(bed.host().windows().labels().isEmpty());
    }

    // Without a window service the form opens inside the main window and saves by itself.
    void fallbackOpensInsideTheWindow() {
        SessionTestBed bed(service_->apiBase());
        // No host: the context has no window service, so opening account settings falls back to
        // the in-window dialog.
        core::WindowContext context(u"main"_s,
                                    core::ApiConfig::fromSettings(service_->apiBase(), QString()),
                                    nullptr, &bed.storage());
        // Logs in through the context's own session store, which the fallback then saves through.
        QVERIFY(
            !finish(context.store<core::SessionStore>().login(u"manager"_s, kDemoPassword)).failed);

        QWidget mainWindow;
        mainWindow.resize(1368, 824);
        mainWindow.show();
        app::openAccountSettings(context, &mainWindow);
        // The dialog is a child of mainWindow, not a separate window.
        auto* dialog = mainWindow.findChild<ui::InWindowDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->title(), u"账号设置"_s);
        auto* view = dialog->findChild<app::AccountSettingsInWindowView*>();
        QVERIFY(view);
        saveSnapshot(&mainWindow, u"account-settings-in-window"_s);
        VERIFY_ACCESSIBLE(dialog);

        // A wrong old password, so the service refuses the change.
        fillPasswords(*view->form(), u"Wrong-0ld1"_s, u"NewPassw0rd"_s, u"NewPassw0rd"_s);
        VERIFY_ACCESSIBLE(dialog);
        // A stray click beside the form loses nothing: the dialog stays with what was typed.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        QCOMPARE(view->form()->oldPasswordInput()->text(), u"Wrong-0ld1"_s);
        QTest::mouseClick(view->form()->changePasswordButton(), Qt::LeftButton);
        // The service's refusal is shown and the typed old password is kept.
        QTRY_COMPARE(toastsOf(view), QStringList{u"原密码不正确，请重新输入"_s});
        QCOMPARE(view->form()->oldPasswordInput()->text(), u"Wrong-0ld1"_s);

        // Back to the profile tab before editing the name.
        view->form()->tabs()->setCurrentIndex(0);
        view->form()->nameInput()->setText(u"周映川三"_s);
        QTest::mouseClick(view->form()->saveProfileButton(), Qt::LeftButton);
        QTRY_VERIFY(toastsOf(view).contains(u"账号资料已保存"_s));
        // In the fallback the form saves through the window's own session store, with no main
        // window relay.
        QCOMPARE(context.store<core::SessionStore>().user().name, u"周映川三"_s);
        QCOMPARE(view->form()->displayedName(), u"周映川三"_s);
    }

private:
    // Writes a PNG of the widget only when XIANYUE_SNAPSHOT_DIR is set, creating that folder if
    // needed.
    static void saveSnapshot(QWidget* window, const QString& name) {
        const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            window->grab().save(folder + u"/"_s + name + u".png"_s);
        }
    }

    // Checked in initTestCase and passed to isolateUserFolders there, before the style is applied
    // and the service starts.
    QTemporaryDir home_;
    // Holds the avatar files that the tests write with writeFile.
    QTemporaryDir files_;
    // Started once in initTestCase and kept for every test in the run.
    std::unique_ptr<RunningService> service_;
};

QTEST_MAIN(AccountSettingsViewsTest)
#include "tst_account_settings_views.moc"
