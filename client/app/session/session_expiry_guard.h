#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::app {

// Watches one window's request layer for a session the service no longer accepts. When the
// window was logged in, it clears the session, goes to the login route and warns the user once
// (repeats merge into the toast still on screen). The window root installs one per window; it
// lives as long as `anchor`.
class SessionExpiryGuard : public QObject {
    Q_OBJECT

public:
    using Navigate = std::function<void(const QString& address)>;

    SessionExpiryGuard(core::WindowContext& context, QWidget* anchor, Navigate navigate);

private:
    void handleExpiry();

    core::WindowContext& context_;
    QPointer<QWidget> anchor_;
    Navigate navigate_;
};

}  // namespace xianyue::app
