#pragma once

#include "client/app/session/account_settings_form.h"

#include <QJsonValue>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::app {

// The account settings in a dialog window of its own. It does not call the service: it hands
// each request to the main window and shows the answer. Its payload is {user: {phone, name, role,
// avatar}}.
class AccountSettingsWindowView : public QWidget {
    Q_OBJECT

public:
    AccountSettingsWindowView(core::WindowContext& context, const QJsonValue& payload,
                              QWidget* parent = nullptr);

    AccountSettingsForm* form() const { return form_; }
    QPushButton* headerCloseButton() const { return headerClose_; }
    QPushButton* footerCloseButton() const { return footerClose_; }

private:
    void showUser();
    void startProfileSave(const QString& name, const std::optional<core::AvatarFile>& avatar);
    void startPasswordChange(const QString& oldPassword, const QString& newPassword);
    QCoro::Task<void> sendProfile(QString name, std::optional<core::AvatarFile> avatar);
    QCoro::Task<void> sendPassword(QString oldPassword, QString newPassword);

    core::WindowContext& context_;
    AccountSettingsUser user_;
    AccountSettingsForm* form_ = nullptr;
    QPushButton* headerClose_ = nullptr;
    QPushButton* footerClose_ = nullptr;
};

// The user part of the window's payload.
AccountSettingsUser accountSettingsUserFromPayload(const QJsonValue& payload);

}  // namespace xianyue::app
