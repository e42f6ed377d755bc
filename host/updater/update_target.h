#pragma once

#include <QString>
#include <QUrl>

namespace host::updater {

// What a manifest address is filled in with.
struct UpdateTarget {
    QString currentVersion;
    QString target;      // "windows", "linux" or "darwin"
    QString arch;        // "x86_64", "aarch64", "i686", ...
    QString bundleType;  // "msi"/"nsis" on Windows, "deb" elsewhere

    // This program: its version and the platform it was built for.
    static UpdateTarget running(const QString& currentVersion);
    // The key of `platforms` in a manifest: "{target}-{arch}".
    QString platformKey() const { return target + QLatin1Char('-') + arch; }
};

// Replaces the four placeholders in an endpoint address.
QString fillEndpoint(QString endpoint, const UpdateTarget& target);

// Update traffic goes over HTTPS; plain HTTP only to this machine (the local service).
bool isAllowedUpdateAddress(const QUrl& url);

}  // namespace host::updater
