#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace host::updater {

// The "updater" entry of the host's plugin configuration.
struct UpdaterConfig {
    // Manifest addresses, tried in order; "{{current_version}}", "{{target}}", "{{arch}}" and
    // "{{bundle_type}}" are filled in before the request.
    QStringList endpoints;
    QString pubkey;  // minisign public key that must have signed every package
    QString installMode = QStringLiteral("passive");  // "basicUi", "quiet" or "passive"
    QStringList installerArgs;

    // Nothing when the entry is not an object with at least one endpoint and a public key.
    static std::optional<UpdaterConfig> fromJson(const QJsonObject& entry,
                                                 QString* error = nullptr);
};

// The "updater" entry this build was configured with (CMake cache variables), or an empty
// object: a build configured without endpoints has no updater.
QJsonObject updaterEntryFromBuild();

}  // namespace host::updater
