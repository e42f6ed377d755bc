#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <functional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::app {

// The window event a dialog window sends to the main window when the service rejected the
// session token there: "quillmere:session:expired", with the dialog window as its sender.
inline constexpr QStringView kSessionExpiredTopic = u"session:expired";

// Watches one window's request layer for a session the service no longer accepts. The main
// window, when it was logged in, clears the session (which also closes every dialog window and
// deletes the persisted record), goes to the login route and warns the user once (repeats merge
// into the toast still on screen); it does the same when a dialog window reports the expiry. A
// dialog window only reports it to the main window: one toast, one logout, and the persisted
// record stays the main window's to delete. The window root installs one per window; it lives
// as long as `anchor`.
class SessionExpiryGuard : public QObject {
    Q_OBJECT

public:
    using Navigate = std::function<void(const QString& address)>;

    SessionExpiryGuard(core::WindowContext& context, QWidget* anchor, Navigate navigate);

private:
    void onExpired();
    void handleExpiry();
    void reportToMainWindow();

    core::WindowContext& context_;
    QPointer<QWidget> anchor_;
    Navigate navigate_;
};

}  // namespace xianyue::app
