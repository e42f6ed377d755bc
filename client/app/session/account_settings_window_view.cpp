/*
 * Shows the current user's account settings in a dialog window and passes each profile save or
 * password change to the main window as a relay request; the view itself never calls the service.
 * The constructor reads the user from the payload, builds the header, the form and the footer, and
 * connects the form's two request signals to coroutines. Each coroutine marks its part of the form
 * busy and awaits exchange(). If the view was destroyed in the meantime, it stops there; otherwise
 * it clears the busy state and shows a toast. A successful profile save copies the returned name
 * and avatar into user_ and refills the form through showUser().
 */
#include "client/app/session/account_settings_window_view.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/session/account_settings_relay.h"
#include "client/core/window/window_context.h"
#include "client/ui/toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::app {

namespace relay = core::account_settings;

namespace {

// What one relay exchange ended with: the answer, or why there is none.
struct Exchange {
    // The answer as requestFromMainWindow returned it; it is kept even when failure is set.
    QJsonObject result;
    // Empty means success. Callers check this field before they read anything from result.
    std::optional<QString> failure;
};

// Turns one relay call into an Exchange, so callers need no try block. An ApiRequestError becomes
// its message. Otherwise relayFailure looks at the answer and decides whether it counts as failed,
// using the given fallback text. Other exception types are not caught here.
QCoro::Task<Exchange> exchange(core::WindowContext& context, core::RelayRequest request) {
    Exchange outcome;
    try {
        auto awaited = co_await core::requestFromMainWindow(context, std::move(request));
        outcome.result = std::move(awaited);
        outcome.failure = core::relayFailure(outcome.result, u"账号设置保存失败"_s);
    } catch (const core::ApiRequestError& error) {
        outcome.failure = error.message();
    }
    co_return outcome;
}

// Prefers the answer's own message, trimmed. A missing message, a non-string message or an
// all-blank message gives the fallback instead.
QString messageOf(const QJsonObject& result, const QString& fallback) {
    const QString message = result.value(u"message").toString().trimmed();
    return message.isEmpty() ? fallback : message;
}

}  // namespace

// A payload without a user object gives empty strings for phone, name, role and avatar rather than
// failing.
AccountSettingsUser accountSettingsUserFromPayload(const QJsonValue& payload) {
    const QJsonObject user = core::json::toObject(payload).value(u"user").toObject();
    return {user.value(u"phone").toString(), user.value(u"name").toString(),
            user.value(u"role").toString(), user.value(u"avatar").toString()};
}

AccountSettingsWindowView::AccountSettingsWindowView(core::WindowContext& context,
                                                     const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), context_(context), user_(accountSettingsUserFromPayload(payload)) {
    setObjectName(u"accountSettingsWindow"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        uR"(
        QWidget#accountSettingsWindow { background: #ffffff; }
        QLabel#accountSettingsTitle { font-size: 18px; font-weight: 600; color: #111827; }
        QLabel#accountSettingsDescription { color: #5b6678; }
        QFrame#accountSettingsFooter { border: none; border-top: 1px solid #eef1f5; }
    )"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 0);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new QLabel(u"账号设置"_s, this);
    title->setObjectName(u"accountSettingsTitle"_s);
    auto* description = new QLabel(u"维护当前账号的头像、姓名和登录密码。"_s, this);
    description->setObjectName(u"accountSettingsDescription"_s);
    titles->addWidget(title);
    titles->addWidget(description);
    header->addLayout(titles, 1);
    headerClose_ = new QPushButton(u"关闭"_s, this);
    headerClose_->setAccessibleName(u"关闭"_s);
    header->addWidget(headerClose_, 0, Qt::AlignTop);
    layout->addLayout(header);

    form_ = new AccountSettingsForm(this);
    form_->setPictureSource(context_.api());
    layout->addWidget(form_, 1);

    auto* footer = new QFrame(this);
    footer->setObjectName(u"accountSettingsFooter"_s);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 12, 0, 16);
    footerLayout->addStretch();
    footerClose_ = new QPushButton(u"关闭"_s, footer);
    footerClose_->setAccessibleName(u"关闭"_s);
    footerLayout->addWidget(footerClose_);
    layout->addWidget(footer);

    // Both buttons close the whole dialog window, not only this view.
    connect(headerClose_, &QPushButton::clicked, this, [this] { window()->close(); });
    connect(footerClose_, &QPushButton::clicked, this, [this] { window()->close(); });
    connect(form_, &AccountSettingsForm::saveProfileRequested, this,
            &AccountSettingsWindowView::startProfileSave);
    connect(form_, &AccountSettingsForm::changePasswordRequested, this,
            &AccountSettingsWindowView::startPasswordChange);
    // Fills the form at once, so it opens with the payload's values.
    showUser();
}

void AccountSettingsWindowView::showUser() {
    // The stored avatar value is passed through resolveMediaAddress before the form receives it.
    form_->setUser(user_, context_.api().resolveMediaAddress(user_.avatar));
}

// A slot cannot await, so this starts the coroutine and drops its task; the coroutine then
// finishes on its own.
void AccountSettingsWindowView::startProfileSave(const QString& name,
                                                 const std::optional<core::AvatarFile>& avatar) {
    sendProfile(name, avatar);
}

void AccountSettingsWindowView::startPasswordChange(const QString& oldPassword,
                                                    const QString& newPassword) {
    sendPassword(oldPassword, newPassword);
}

QCoro::Task<void> AccountSettingsWindowView::sendProfile(QString name,
                                                         std::optional<core::AvatarFile> avatar) {
    // The window may close while the relay is pending. After the co_await, members are touched
    // only if this guard still points at the view.
    const QPointer<AccountSettingsWindowView> self(this);
    form_->setProfileBusy(true);
    const Exchange outcome = co_await exchange(context_, relay::profileRequest(name, avatar));
    if (!self) {
        co_return;
    }
    form_->setProfileBusy(false);
    if (outcome.failure) {
        ui::toastError(this, *outcome.failure);
        co_return;
    }
    // Only a user object in the answer updates the local copy, and only the name and avatar
    // change; phone and role keep their payload values.
    if (const QJsonValue user = outcome.result.value(u"user"); user.isObject()) {
        user_.name = relay::serviceUserName(user.toObject());
        user_.avatar = user.toObject().value(u"avatar").toString();
    }
    showUser();
    ui::toastSuccess(this, messageOf(outcome.result, u"账号资料已保存"_s));
}

QCoro::Task<void> AccountSettingsWindowView::sendPassword(QString oldPassword,
                                                          QString newPassword) {
    const QPointer<AccountSettingsWindowView> self(this);
    form_->setPasswordBusy(true);
    const Exchange outcome =
        co_await exchange(context_, relay::passwordRequest(oldPassword, newPassword));
    if (!self) {
        co_return;
    }
    form_->setPasswordBusy(false);
    if (outcome.failure) {
        ui::toastError(this, *outcome.failure);
        co_return;
    }
    // Reached only on success, after the busy state has been cleared.
    form_->passwordChangeCompleted();
    ui::toastSuccess(this, messageOf(outcome.result, u"密码修改成功"_s));
}

}  // namespace xianyue::app
