/*
 * Decides how a package file is installed. It classifies the file by its extension, then builds
 * the program and argument list for that kind: msiexec for an .msi with a UI-level switch, the
 * package itself for an .exe with an optional silent switch, and no program for anything else. The
 * caller's installer arguments come after the built-in switches for the two known kinds.
 */
#include "host/updater/installer_command.h"

#include <QDir>

namespace host::updater {

// The comparison ignores case, so "Setup.MSI" is Msi, while "setup.msi.txt" is Other because only
// the ending counts.
PackageKind packageKindOf(const QString& fileName) {
    if (fileName.endsWith(QStringLiteral(".msi"), Qt::CaseInsensitive)) {
        return PackageKind::Msi;
    }
    if (fileName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
        return PackageKind::Exe;
    }
    return PackageKind::Other;
}

InstallerCommand installerCommand(const QString& path, PackageKind kind, const QString& installMode,
                                  const QStringList& installerArgs) {
    InstallerCommand command;
    command.kind = kind;
    command.package = path;
    switch (kind) {
        case PackageKind::Msi: {
            command.program = QStringLiteral("msiexec.exe");
            command.arguments = {QStringLiteral("/i"), QDir::toNativeSeparators(path)};
            // Any mode other than "quiet" or "passive", including an empty one or "basicUi", falls
            // through to /qb.
            if (installMode == QStringLiteral("quiet")) {
                command.arguments.append(QStringLiteral("/quiet"));
            } else if (installMode == QStringLiteral("passive")) {
                command.arguments.append(QStringLiteral("/passive"));
            } else {
                command.arguments.append(QStringLiteral("/qb"));
            }
            // The running program is about to exit; msiexec asks before a restart it needs.
            command.arguments.append(QStringLiteral("/promptrestart"));
            break;
        }
        case PackageKind::Exe:
            command.program = QDir::toNativeSeparators(path);
            // NSIS knows one unattended level: silent. "passive" and "quiet" both use it.
            if (installMode != QStringLiteral("basicUi")) {
                command.arguments.append(QStringLiteral("/S"));
            }
            break;
        case PackageKind::Other:
            // This returns before the append, so installerArgs are dropped and program stays empty
            // for the launcher to see.
            return command;
    }
    command.arguments.append(installerArgs);
    return command;
}

}  // namespace host::updater
