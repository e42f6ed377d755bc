#pragma once

#include "client/core/session/account_settings_actions.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace xianyue::core {
class ApiClient;
}

namespace xianyue::ui {
class PasswordInput;
}

namespace xianyue::app {

class AvatarBadge;

// Who the form shows: the current user's login phone, name, role label and avatar address (as
// the service gave it; the owner resolves it for display).
struct AccountSettingsUser {
    QString phone;
    QString name;
    QString role;
    QString avatar;
};

// The account settings of the current user in two tabs: "基本资料" (avatar and name) and
// "修改密码". It checks what the user entered and reports the two requests to its owner, which
// decides where they go (the service directly, or the main window). Hosted by the dialog window
// and by the in-window fallback alike.
class AccountSettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit AccountSettingsForm(QWidget* parent = nullptr);

    // The request layer that fetches the avatar picture; without one the initial stays.
    void setPictureSource(core::ApiClient& api);

    // Shows the user; `avatarAddress` is the resolved picture address (empty: none). A picture
    // chosen but not yet saved is dropped.
    void setUser(const AccountSettingsUser& user, const QString& avatarAddress);

    // Reads and checks a picture file; shows the warning and keeps the previous choice when it
    // does not pass. The file chooser ends here; tests call it directly.
    bool chooseAvatarFile(const QString& path);
    const std::optional<core::AvatarFile>& chosenAvatar() const { return avatar_; }

    // The owner reports the progress of a request it is running.
    void setProfileBusy(bool busy);
    void setPasswordBusy(bool busy);
    // A password change went through: the three password fields are emptied.
    void passwordChangeCompleted();

    QTabWidget* tabs() const { return tabs_; }
    QLineEdit* nameInput() const { return name_; }
    QLineEdit* accountInput() const { return account_; }
    ui::PasswordInput* oldPasswordInput() const { return oldPassword_; }
    ui::PasswordInput* newPasswordInput() const { return newPassword_; }
    ui::PasswordInput* confirmPasswordInput() const { return confirmPassword_; }
    QPushButton* saveProfileButton() const { return saveProfile_; }
    QPushButton* changePasswordButton() const { return changePassword_; }
    QPushButton* chooseAvatarButton() const { return chooseAvatar_; }
    AvatarBadge* avatarBadge() const { return avatarBadge_; }
    QString displayedName() const;
    QString displayedRole() const;

Q_SIGNALS:
    void saveProfileRequested(const QString& name, const std::optional<core::AvatarFile>& avatar);
    void changePasswordRequested(const QString& oldPassword, const QString& newPassword);

private:
    QWidget* buildProfileTab();
    QWidget* buildPasswordTab();
    void showInitial();
    void submitProfile();
    void submitPassword();
    void openFileChooser();
    QCoro::Task<void> loadAvatarPicture(QString address);

    QTabWidget* tabs_ = nullptr;
    AvatarBadge* avatarBadge_ = nullptr;
    QLabel* headerName_ = nullptr;
    QLabel* headerRole_ = nullptr;
    QPushButton* chooseAvatar_ = nullptr;
    QLineEdit* account_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* nameCounter_ = nullptr;
    QPushButton* saveProfile_ = nullptr;
    ui::PasswordInput* oldPassword_ = nullptr;
    ui::PasswordInput* newPassword_ = nullptr;
    ui::PasswordInput* confirmPassword_ = nullptr;
    QPushButton* changePassword_ = nullptr;

    AccountSettingsUser user_;
    std::optional<core::AvatarFile> avatar_;
    QPointer<core::ApiClient> pictures_;
    // Counts avatar loads so that a late answer for an older address is dropped.
    quint64 avatarLoad_ = 0;
};

// The character shown without a picture: the first of the name, else of the phone, else "用".
QString accountAvatarInitial(const QString& name, const QString& phone);

}  // namespace xianyue::app
