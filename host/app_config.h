#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>

namespace host {

// Configuration fixed at build time.
struct AppConfig {
    QString productName;
    QString version;
    QString identifier;     // also names the per-user data folder
    QString entryDocument;  // the document the main window opens with
    // Plugin name -> settings. Only "updater" is consulted; the shipped build has none.
    QJsonObject plugins;
};

const AppConfig& appConfig();

// The updater service exists only when the configuration carries an "updater" object.
bool updaterConfigured(const AppConfig& config);

// The two sizes the main window switches between.
struct WindowProfile {
    QString name;
    QSize size;
    QSize minimumSize;
    bool resizable = false;
};

inline const QString kMainWindowLabel = QStringLiteral("main");
inline const QString kDialogLabelPrefix = QStringLiteral("dialog-");

WindowProfile loginWindowProfile();
WindowProfile mainWindowProfile();
// Looks a profile up by its name ("login" or "main").
std::optional<WindowProfile> windowProfile(const QString& name);

// Only the main window and dialog windows may use the host's window and event services.
bool windowMayUseHostServices(const QString& label);

}  // namespace host
