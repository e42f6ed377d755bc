/*
 * Turns the request layer's authentication-expired signal into a logout. A dialog window only
 * forwards it to the main window as a window event. The main window both handles its own expiry
 * and listens for that event from windows whose label has the dialog prefix; both paths end in
 * handleExpiry. handleExpiry clears the session, navigates to the root route and shows a warning
 * toast on the anchor's window. The guard is parented to the anchor, so its connection and
 * listener end with it.
 */
#include "client/app/session/session_expiry_guard.h"

#include "client/core/api/api_client.h"
#include "client/core/api/api_messages.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/ui/toast.h"
#include "host/event_hub.h"
#include "host/host.h"

#include <QDebug>
#include <QJsonObject>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace xianyue::app {

SessionExpiryGuard::SessionExpiryGuard(core::WindowContext& context, QWidget* anchor,
                                       Navigate navigate)
    : QObject(anchor), context_(context), anchor_(anchor), navigate_(std::move(navigate)) {
    // Queued: the failing request finishes unwinding first, so a session restore that the
    // service refused has already cleared itself and ends silently on the login view.
    connect(&context.api(), &core::ApiClient::authenticationExpired, this,
            &SessionExpiryGuard::onExpired, Qt::QueuedConnection);
    // Only the main window subscribes, so a dialog window's guard never receives reports from
    // other windows.
    if (context.isMainWindow()) {
        if (host::EventHub* events = context.events()) {
            events->listen(context.label(), core::windowEventName(kSessionExpiredTopic), this,
                           [this](const host::HostEvent& event) {
                               // Events from senders without the dialog label prefix are ignored;
                               // only dialog windows can cause a logout through this channel.
                               if (event.sourceLabel.startsWith(host::kDialogLabelPrefix)) {
                                   handleExpiry();
                               }
                           });
        }
    }
}

// Dialog windows never clear the session themselves. Any window that is not a dialog handles the
// expiry in place.
void SessionExpiryGuard::onExpired() {
    if (context_.isDialogWindow()) {
        reportToMainWindow();
    } else {
        handleExpiry();
    }
}

void SessionExpiryGuard::handleExpiry() {
    auto& session = context_.store<core::SessionStore>();
    // A report that arrives after the session was already cleared, such as a dialog's report
    // following the main window's own expiry, returns here without a second navigation.
    if (!session.authenticated()) {
        return;
    }
    // The toast belongs to the window: the route change may replace the widget that anchors it.
    const QPointer<QWidget> window = anchor_ ? anchor_->window() : nullptr;
    session.clearSession();
    if (navigate_) {
        navigate_(u"/"_s);
    }
    // Null when the window was destroyed during the clearing or the navigation; the toast is then
    // skipped.
    if (window) {
        ui::toastWarning(window, core::api_messages::kSessionExpired.toString());
    }
}

void SessionExpiryGuard::reportToMainWindow() {
    host::EventHub* events = context_.events();
    // Without an event hub the expiry is only logged, and this window's session is left as it is.
    if (!events) {
        qWarning().noquote() << u"无法通知主窗口登录状态已失效"_s;
        return;
    }
    // The payload is empty. The main window recognises the sender by this window's label, which
    // its listener checks for the dialog prefix.
    events->emitTo(host::kMainWindowLabel, core::windowEventName(kSessionExpiredTopic),
                   QJsonObject{}, context_.label());
}

}  // namespace xianyue::app
