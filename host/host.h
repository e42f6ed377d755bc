#pragma once

#include "host/app_config.h"
#include "host/command_bridge.h"
#include "host/event_hub.h"
#include "host/window_service.h"

#include <QObject>

#include <memory>

namespace host {

namespace updater {
class UpdaterService;
}

// The native host of the process: its windows, the events between them and the command bridge.
// One instance exists while the program runs; the client reaches it through instance().
class Host : public QObject {
    Q_OBJECT

public:
    explicit Host(const AppConfig& config, QObject* parent = nullptr);
    ~Host() override;

    static Host* instance();

    const AppConfig& config() const { return config_; }
    CommandBridge& commands() { return commands_; }

    // The window and event services as the window `label` may use them: null when the access
    // rule does not cover that window.
    WindowService* windowServiceFor(const QString& label);
    EventHub* eventHubFor(const QString& label);

    // The updater service as the window `label` may use it: null when the configuration has no
    // "updater" entry (or an unusable one) or the access rule does not cover that window.
    updater::UpdaterService* updaterFor(const QString& label);

    // Creates the main window with its start-up settings.
    HostWindow* createMainWindow();

    // Switches the main window's size profile ("login" or "main").
    void applyMainWindowProfile(const QString& profileName);

    // For the host's own wiring and for tests; the client goes through the *For() accessors.
    WindowService& windows() { return windows_; }
    EventHub& events() { return events_; }

private:
    AppConfig config_;
    WindowService windows_;
    EventHub events_;
    CommandBridge commands_;
    std::unique_ptr<updater::UpdaterService> updater_;
};

}  // namespace host
