/*
 * Builds the program's fixed configuration once and answers which window profiles exist and which
 * windows may reach host services. The plugin object comes from the updater's build entry, so
 * updaterConfigured() is true only when that entry is non-empty.
 */
#include "host/app_config.h"

#include "host/updater/updater_config.h"

namespace host {

namespace {

// The build's plugin configuration: an "updater" entry only when the build names endpoints.
QJsonObject buildPlugins() {
    QJsonObject plugins;
    const QJsonObject updater = updater::updaterEntryFromBuild();
    // An empty entry is left out, because updaterConfigured() only checks isObject() and would
    // treat even an empty "updater" object as configured.
    if (!updater.isEmpty()) {
        plugins.insert(QStringLiteral("updater"), updater);
    }
    return plugins;
}

}  // namespace

const AppConfig& appConfig() {
    // A function-local static: it is built on the first call and returned as the same object on
    // every later call.
    static const AppConfig config{
        .productName = QStringLiteral("弦岳智能管理系统"),
        .version = QStringLiteral(XIANYUE_VERSION),
        .identifier = QStringLiteral("com.xianyue.enterprise.desktop"),
        .entryDocument = QStringLiteral("index.html"),
        .plugins = buildPlugins(),
    };
    return config;
}

bool updaterConfigured(const AppConfig& config) {
    return config.plugins.value(QStringLiteral("updater")).isObject();
}

WindowProfile loginWindowProfile() {
    return {QStringLiteral("login"), QSize(1160, 638), QSize(1160, 638), false};
}

WindowProfile mainWindowProfile() {
    return {QStringLiteral("main"), QSize(1368, 824), QSize(1180, 720), true};
}

std::optional<WindowProfile> windowProfile(const QString& name) {
    for (const WindowProfile& profile : {loginWindowProfile(), mainWindowProfile()}) {
        if (profile.name == name) {
            return profile;
        }
    }
    return std::nullopt;
}

bool windowMayUseHostServices(const QString& label) {
    // Exact match for the main window, prefix match for dialogs, so "dialog-1" passes while
    // "dialog" and an empty label do not.
    return label == kMainWindowLabel || label.startsWith(kDialogLabelPrefix);
}

}  // namespace host
