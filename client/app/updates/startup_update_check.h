#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace host::updater {
class UpdaterService;
}

namespace xianyue::app {

struct UpdateFlowTimings {
    int startDelayMs = 2500;
    int checkTimeoutMs = 12000;
    int installTimeoutMs = 600000;
};

// The main window's update check, once per start: a while after the window is up it asks the
// host's updater for a newer release; if there is one the user may install it at once. Check
// failures are logged and show nothing; install failures show one error toast.
class StartupUpdateCheck : public QObject {
    Q_OBJECT

public:
    // `service` is null when the build has no updater; the check then fails silently.
    StartupUpdateCheck(host::updater::UpdaterService* service, QWidget* window,
                       UpdateFlowTimings timings = {});

    // Starts the delay; the check runs once.
    void start();

Q_SIGNALS:
    // The flow is over, whatever its outcome.
    void finished();

private:
    QCoro::Task<void> run();
    QCoro::Task<void> install(quint64 handle);

    QPointer<host::updater::UpdaterService> m_service;
    QPointer<QWidget> m_window;
    UpdateFlowTimings m_timings;
    bool m_started = false;
};

// Attaches the check to the main window's root: only the window labelled "main" checks.
void scheduleStartupUpdateCheck(host::updater::UpdaterService* service, const QString& label,
                                QWidget* root);

// The texts of the question, kept apart so they read as the box shows them.
QString updatePromptTitle(const QString& version);
QString updatePromptMessage(const QString& notes);

}  // namespace xianyue::app
