/*
 * Hosts the account settings form inside the main window and runs its two requests itself through
 * this window's context. Each request coroutine marks the form busy, awaits the core action and
 * captures any exception, then, if the view still exists, clears the busy state and shows a toast.
 * After a successful profile save the form is filled again from the session store, which also
 * drops the chosen avatar. After a successful password change the password fields are emptied.
 */
#include "client/app/session/account_settings_in_window_view.h"

#include "client/app/session/account_settings_form.h"
#include "client/core/api/api_error.h"
#include "client/core/session/account_settings_actions.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/ui/toast.h"

#include <QPointer>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace xianyue::app {

namespace {

// The failure text of an in-window save: the request layer's message, else the fixed text.
QString failureText(const std::exception_ptr& failure, const QString& fallback) {
    // Rethrows to learn the type: an ApiRequestError with a non-empty message gives that message;
    // any other failure, or an empty message, gives the fallback.
    try {
        std::rethrow_exception(failure);
    } catch (const core::ApiRequestError& error) {
        return error.message().isEmpty() ? fallback : error.message();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

AccountSettingsInWindowView::AccountSettingsInWindowView(core::WindowContext& context,
                                                         QWidget* parent)
    : QWidget(parent), context_(context), form_(new AccountSettingsForm(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form_);
    // The avatar picture is fetched through this window's request layer.
    form_->setPictureSource(context_.api());
    connect(form_, &AccountSettingsForm::saveProfileRequested, this,
            &AccountSettingsInWindowView::startProfileSave);
    connect(form_, &AccountSettingsForm::changePasswordRequested, this,
            &AccountSettingsInWindowView::startPasswordChange);
    // The form starts from the session store's current user, with the avatar address resolved by
    // the request layer.
    showUser();
}

void AccountSettingsInWindowView::showUser() {
    const core::CurrentUser& user = context_.store<core::SessionStore>().user();
    form_->setUser({user.phone, user.name, user.role, user.avatar},
                   context_.api().resolveMediaAddress(user.avatar));
}

void AccountSettingsInWindowView::startProfileSave(const QString& name,
                                                   const std::optional<core::AvatarFile>& avatar) {
    // The returned task is dropped; the request goes on after this slot returns.
    saveProfile(name, avatar);
}

void AccountSettingsInWindowView::startPasswordChange(const QString& oldPassword,
                                                      const QString& newPassword) {
    changePassword(oldPassword, newPassword);
}

QCoro::Task<void> AccountSettingsInWindowView::saveProfile(QString name,
                                                           std::optional<core::AvatarFile> avatar) {
    // The view may be closed while the request is awaited; once that happens no member is touched.
    const QPointer<AccountSettingsInWindowView> self(this);
    form_->setProfileBusy(true);
    std::exception_ptr failure;
    try {
        co_await core::saveAccountProfile(QPointer<core::WindowContext>(&context_), name,
                                          std::move(avatar));
    } catch (...) {
        // The failure is kept rather than handled in the catch block, so the survival check below
        // runs before any work on the widgets.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    form_->setProfileBusy(false);
    if (failure) {
        ui::toastError(this, failureText(failure, u"账号资料保存失败"_s));
        co_return;
    }
    // Refills the form from the session store's user; setUser also drops the chosen avatar.
    showUser();
    ui::toastSuccess(this, u"账号资料已保存"_s);
}

QCoro::Task<void> AccountSettingsInWindowView::changePassword(QString oldPassword,
                                                              QString newPassword) {
    const QPointer<AccountSettingsInWindowView> self(this);
    form_->setPasswordBusy(true);
    std::exception_ptr failure;
    try {
        co_await core::changeAccountPassword(QPointer<core::WindowContext>(&context_), oldPassword,
                                             newPassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    form_->setPasswordBusy(false);
    // A failed change leaves the password fields as typed.
    if (failure) {
        ui::toastError(this, failureText(failure, u"密码修改失败"_s));
        co_return;
    }
    // Only after success are the three password fields emptied.
    form_->passwordChangeCompleted();
    ui::toastSuccess(this, u"密码修改成功"_s);
}

}  // namespace xianyue::app
