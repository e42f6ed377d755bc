/*
 * Opens the account settings for the current session user. A separate dialog window of this kind
 * is preferred, with the user's phone, name, role and unresolved avatar address as its payload. If
 * that window cannot be opened, the settings appear in an in-window dialog over the given anchor.
 * registerAccountSettings ties the kind to its dialog window view and registers the shell relay
 * the settings use.
 */
#include "client/app/session/account_settings_opener.h"

#include "client/app/session/account_settings_in_window_view.h"
#include "client/app/session/account_settings_window_view.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/account_settings_relay.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/ui/in_window_dialog.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace xianyue::app {

namespace {

const QString kKind = u"account-settings"_s;
const QString kTitle = u"账号设置"_s;

QWidget* createWindowView(core::WindowContext& context, const QJsonValue& payload) {
    return new AccountSettingsWindowView(context, payload);
}

}  // namespace

void openAccountSettings(core::WindowContext& context, QWidget* anchor) {
    const core::CurrentUser& user = context.store<core::SessionStore>().user();
    core::DialogWindowRequest request;
    request.kind = kKind;
    request.title = kTitle;
    // The avatar goes as the service's raw address; the receiving view resolves it.
    request.payload = QJsonObject{{u"user"_s, QJsonObject{{u"phone"_s, user.phone},
                                                          {u"name"_s, user.name},
                                                          {u"role"_s, user.role},
                                                          {u"avatar"_s, user.avatar}}}};
    request.size = {680, 590};
    request.minimumSize = {560, 500};
    // A false result from the dialog window opener is what selects the in-window fallback.
    if (core::openDialogWindow(context, request)) {
        return;
    }
    // With no anchor and no dialog window, nothing opens.
    if (anchor) {
        ui::InWindowDialog::openWith(anchor, kTitle, new AccountSettingsInWindowView(context), 680);
    }
}

void registerAccountSettings() {
    // The same kind string links a request to the view built for it.
    registerDialogWindowView(kKind, &createWindowView);
    core::registerShellRelay(core::account_settings::relayRoute());
}

}  // namespace xianyue::app
