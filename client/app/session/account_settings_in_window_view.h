#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace xianyue::core {
class WindowContext;
struct AvatarFile;
}  // namespace xianyue::core

namespace xianyue::app {

class AccountSettingsForm;

// The account settings inside the main window, for when no dialog window can be created. It
// saves through this window's own request layer and session. Hosted by an in-window dialog.
class AccountSettingsInWindowView : public QWidget {
    Q_OBJECT

public:
    explicit AccountSettingsInWindowView(core::WindowContext& context, QWidget* parent = nullptr);

    AccountSettingsForm* form() const { return form_; }

private:
    void showUser();
    void startProfileSave(const QString& name, const std::optional<core::AvatarFile>& avatar);
    void startPasswordChange(const QString& oldPassword, const QString& newPassword);
    QCoro::Task<void> saveProfile(QString name, std::optional<core::AvatarFile> avatar);
    QCoro::Task<void> changePassword(QString oldPassword, QString newPassword);

    core::WindowContext& context_;
    AccountSettingsForm* form_ = nullptr;
};

}  // namespace xianyue::app
