/*
 * Describes the running build as an UpdateTarget, fills endpoint templates with it, and decides
 * which addresses update traffic may use. runningArch maps Qt's CPU names to the spellings used in
 * manifest keys, so an ARM64 Windows build looks for "windows-aarch64".
 */
#include "host/updater/update_target.h"

#include <QHostAddress>
#include <QSysInfo>

namespace host::updater {

namespace {

QString runningArch() {
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QStringLiteral("arm64")) {
        return QStringLiteral("aarch64");
    }
    if (arch == QStringLiteral("i386")) {
        return QStringLiteral("i686");
    }
    // Other names, such as "x86_64", already match and pass through unchanged.
    return arch;
}

}  // namespace

UpdateTarget UpdateTarget::running(const QString& currentVersion) {
    UpdateTarget target;
    target.currentVersion = currentVersion;
    target.arch = runningArch();
#if defined(Q_OS_WIN)
    target.target = QStringLiteral("windows");
    target.bundleType = QStringLiteral("nsis");
#elif defined(Q_OS_MACOS)
    target.target = QStringLiteral("darwin");
    target.bundleType = QStringLiteral("app");
#else
    target.target = QStringLiteral("linux");
    target.bundleType = QStringLiteral("deb");
#endif
    return target;
}

QString fillEndpoint(QString endpoint, const UpdateTarget& target) {
    // Every occurrence of each placeholder is replaced; any other text in braces stays in the
    // address as written.
    endpoint.replace(QStringLiteral("{{current_version}}"), target.currentVersion);
    endpoint.replace(QStringLiteral("{{target}}"), target.target);
    endpoint.replace(QStringLiteral("{{arch}}"), target.arch);
    endpoint.replace(QStringLiteral("{{bundle_type}}"), target.bundleType);
    return endpoint;
}

bool isAllowedUpdateAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https")) {
        return true;
    }
    if (scheme != QStringLiteral("http")) {
        return false;
    }
    const QString host = url.host().toLower();
    if (host == QStringLiteral("localhost")) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace host::updater
