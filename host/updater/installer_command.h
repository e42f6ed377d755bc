#pragma once

#include <QString>
#include <QStringList>

namespace host::updater {

enum class PackageKind { Msi, Exe, Other };

// By the file's extension.
PackageKind packageKindOf(const QString& fileName);

// How an installer is started: a program and its arguments.
struct InstallerCommand {
    PackageKind kind = PackageKind::Other;
    QString package;  // the verified package
    QString program;  // empty when no installer is known for the kind
    QStringList arguments;
};

// The command that installs the package at `path`: an .msi through msiexec with the UI level
// of `installMode`, an .exe (the NSIS installer) itself, silent unless the mode is "basicUi";
// `installerArgs` follow in both cases. Any other kind of file gets no program: the launcher
// decides what to do with it (the Windows one refuses).
InstallerCommand installerCommand(const QString& path, PackageKind kind, const QString& installMode,
                                  const QStringList& installerArgs);

}  // namespace host::updater
