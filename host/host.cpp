/*
 * Builds the process's host. The constructor makes this object the one instance() returns,
 * registers the built-in commands, installs the start-up probe, links window closing to listener
 * removal and, when configured, creates the updater service. The *For() accessors hand out a
 * service only when windowMayUseHostServices() allows the given label. Failures in the window
 * helpers are logged with qWarning, not thrown.
 */
#include "host/host.h"

#include "host/startup_probe.h"
#include "host/updater/updater_config.h"
#include "host/updater/updater_service.h"

#include <QDebug>

namespace host {

namespace {
// Every constructor overwrites this; a destructor clears it only while it still points to that
// host.
Host* currentHost = nullptr;
}

Host::Host(const AppConfig& config, QObject* parent) : QObject(parent), config_(config) {
    currentHost = this;
    registerBuiltinCommands(commands_);
    installStartupProbeFromEnvironment();
    // A closed window stops listening, so late events never reach a dead view.
    connect(&windows_, &WindowService::windowClosed, &events_, &EventHub::unlistenWindow);
    // The updater service exists only with an "updater" object in the configuration.
    if (updaterConfigured(config_)) {
        QString error;
        const auto settings = updater::UpdaterConfig::fromJson(
            config_.plugins.value(QStringLiteral("updater")).toObject(), &error);
        // An unusable entry only logs a warning, and updater_ stays null, so updaterFor() then
        // returns null for every window.
        if (settings) {
            updater_ = std::make_unique<updater::UpdaterService>(*settings, config_.version);
        } else {
            qWarning().noquote() << QStringLiteral("更新配置无效") << error;
        }
    }
}

Host::~Host() {
    if (currentHost == this) {
        currentHost = nullptr;
    }
}

Host* Host::instance() {
    return currentHost;
}

WindowService* Host::windowServiceFor(const QString& label) {
    return windowMayUseHostServices(label) ? &windows_ : nullptr;
}

EventHub* Host::eventHubFor(const QString& label) {
    return windowMayUseHostServices(label) ? &events_ : nullptr;
}

updater::UpdaterService* Host::updaterFor(const QString& label) {
    return windowMayUseHostServices(label) ? updater_.get() : nullptr;
}

HostWindow* Host::createMainWindow() {
    QString error;
    HostWindow* window = windows_.createWindow(mainWindowOptions(config_), &error);
    if (!window) {
        qWarning().noquote() << QStringLiteral("无法创建主窗口") << error;
    }
    return window;
}

void Host::applyMainWindowProfile(const QString& profileName) {
    const auto profile = windowProfile(profileName);
    if (!profile) {
        qWarning().noquote() << QStringLiteral("同步桌面窗口尺寸失败") << profileName;
        return;
    }
    windows_.applyProfile(kMainWindowLabel, *profile);
}

}  // namespace host
