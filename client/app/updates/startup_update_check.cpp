/*
 * Runs one update check for the main window after a delay. It asks the updater for a release,
 * prompts the user, and on acceptance downloads and installs behind an overlay, then emits
 * finished. After every co_await it re-checks its QPointers, because the window, this object or
 * the service can vanish while suspended. Once a release is found, a scope guard gives its handle
 * back on every exit.
 */
#include "client/app/updates/startup_update_check.h"

#include "client/app/updates/update_install_overlay.h"
#include "client/ui/confirm_box.h"
#include "client/ui/toast.h"
#include "host/command_error.h"
#include "host/updater/updater_service.h"

#include <QDebug>
#include <QTimer>

namespace xianyue::app {

namespace {

// Only the window with this label runs a check.
const QString kMainWindowLabel = QStringLiteral("main");

// Gives the release back to the updater however the flow ends.
struct ReleaseOnExit {
    QPointer<host::updater::UpdaterService> service;
    quint64 handle = 0;
    ~ReleaseOnExit() {
        if (service) {
            service->release(handle);
        }
    }
};

// Removes the overlay however the install ends.
struct OverlayOnExit {
    QPointer<UpdateInstallOverlay> overlay;
    ~OverlayOnExit() {
        if (overlay) {
            // Gone at once: the window is usable again when the flow reports its end.
            delete overlay.data();
        }
    }
};

}  // namespace

// Example: version "2.3.1" gives a title ending in "v2.3.1".
QString updatePromptTitle(const QString& version) {
    return QStringLiteral("发现新版本 v%1").arg(version);
}

// Empty or whitespace-only notes are replaced by the default text. The install notice is always
// appended after a blank line.
QString updatePromptMessage(const QString& notes) {
    const QString trimmed = notes.trimmed();
    return (trimmed.isEmpty() ? QStringLiteral("本次更新包含功能优化与稳定性改进。") : trimmed) +
           QStringLiteral("\n\n应用将在下载完成后退出并安装新版本。");
}

StartupUpdateCheck::StartupUpdateCheck(host::updater::UpdaterService* service, QWidget* window,
                                       UpdateFlowTimings timings)
    : QObject(window), m_service(service), m_window(window), m_timings(timings) {
    setObjectName(QStringLiteral("startupUpdateCheck"));
}

void StartupUpdateCheck::start() {
    // A second start does nothing.
    if (std::exchange(m_started, true)) {
        return;
    }
    // The timer is bound to this object, so the check never runs if the window closes during the
    // delay.
    QTimer::singleShot(m_timings.startDelayMs, this, [this] { run(); });
}

QCoro::Task<void> StartupUpdateCheck::run() {
    QPointer<StartupUpdateCheck> self(this);
    QPointer<host::updater::UpdaterService> service = m_service;
    if (!service) {
        qWarning().noquote() << QStringLiteral("桌面端更新检查失败")
                             << QStringLiteral("未配置更新服务");
        Q_EMIT finished();
        co_return;
    }
    std::optional<host::updater::UpdateFound> found;
    try {
        // Arguments live in locals: GCC 12 mishandles temporaries inside a co_await expression.
        host::updater::CheckOptions options;
        options.timeoutMs = m_timings.checkTimeoutMs;
        auto answer = co_await service->check(std::move(options));
        found = std::move(answer);
    } catch (const host::CommandError& error) {
        qWarning().noquote() << QStringLiteral("桌面端更新检查失败") << error.message;
    }
    // A failed check leaves found empty. finished then fires only if this object still exists.
    if (!found) {
        if (self) {
            Q_EMIT finished();
        }
        co_return;
    }
    ReleaseOnExit release{service, found->handle};
    // With the window gone, the flow ends without finished; the guard still releases the handle.
    if (!self || !m_window) {
        co_return;
    }

    ui::ConfirmOptions question;
    question.title = updatePromptTitle(found->version);
    question.message = updatePromptMessage(found->body);
    question.confirmText = QStringLiteral("立即更新");
    question.cancelText = QStringLiteral("稍后提醒");
    // Suspends until the user answers, and the window may close in the meantime.
    const bool accepted = co_await ui::ConfirmBox::ask(m_window, std::move(question));
    if (!self || !m_window) {
        co_return;
    }
    // Declining goes straight to finished. After an install, finished fires whether it succeeded
    // or failed.
    if (accepted && service) {
        co_await install(found->handle);
        if (!self) {
            co_return;
        }
    }
    Q_EMIT finished();
}

QCoro::Task<void> StartupUpdateCheck::install(quint64 handle) {
    QPointer<StartupUpdateCheck> self(this);
    QPointer<host::updater::UpdaterService> service = m_service;
    // Requires m_window to be non-null, which run has just checked. The overlay covers the
    // top-level window until the guard deletes it.
    OverlayOnExit overlay{new UpdateInstallOverlay(m_window->window())};
    overlay.overlay->setActive(true);
    overlay.overlay->setFocus(Qt::OtherFocusReason);
    try {
        // No progress beyond the overlay: the callback is left empty.
        host::updater::DownloadProgress noProgress;
        host::updater::InstallOptions options;
        options.timeoutMs = m_timings.installTimeoutMs;
        co_await service->downloadAndInstall(handle, std::move(noProgress), options);
    } catch (const host::CommandError& error) {
        qWarning().noquote() << QStringLiteral("桌面端更新安装失败") << error.message;
        // The error is logged either way; the toast appears only if the window still exists.
        if (self && m_window) {
            ui::toastError(m_window, QStringLiteral("更新安装失败，请稍后重试"));
        }
    }
}

void scheduleStartupUpdateCheck(host::updater::UpdaterService* service, const QString& label,
                                QWidget* root) {
    if (label != kMainWindowLabel) {
        return;  // dialog windows never check
    }
    (new StartupUpdateCheck(service, root))->start();
}

}  // namespace xianyue::app
