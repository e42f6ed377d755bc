#pragma once

// Publishes signed releases into a folder the local service serves (--updates), and records
// what the updater hands to the installer launcher instead of starting anything.

#include "host/command_error.h"
#include "host/updater/installer_launcher.h"
#include "host/updater/update_target.h"
#include "tools/signing/release_signer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <memory>

namespace xianyue::testing {

inline QString runningPlatformKey() {
    return host::updater::UpdateTarget::running(QString()).platformKey();
}

// Writes `content` as the package of release `version`, signs it and writes the manifest.
// `tamper` changes one byte of the package after signing, as an attacker on the way would.
inline bool publishRelease(const QString& folder, const tools::SigningKey& key,
                           const QString& version, const QString& notes, const QString& fileName,
                           const QByteArray& content, bool tamper = false) {
    QDir().mkpath(folder);
    const QString package = QDir(folder).filePath(fileName);
    QFile file(package);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return false;
    }
    file.close();
    QString error;
    const auto signature =
        tools::signFile(package, key, "file:" + fileName.toUtf8(), false, &error);
    if (!signature) {
        return false;
    }
    QFile signatureFile(package + QStringLiteral(".minisig"));
    if (!signatureFile.open(QIODevice::WriteOnly) ||
        signatureFile.write(signature->toFileText("test")) < 0) {
        return false;
    }
    if (tamper && file.open(QIODevice::ReadWrite)) {
        file.seek(content.size() / 2);
        file.putChar(char(content.at(content.size() / 2) ^ 0x20));
        file.close();
    }
    const QJsonObject manifest{
        {QStringLiteral("version"), version},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("pub_date"), QStringLiteral("2026-12-16T08:00:00Z")},
        {QStringLiteral("platforms"),
         QJsonObject{{runningPlatformKey(), QJsonObject{{QStringLiteral("file"), fileName}}}}}};
    QFile manifestFile(QDir(folder).filePath(version + QStringLiteral(".json")));
    return manifestFile.open(QIODevice::WriteOnly) &&
           manifestFile.write(QJsonDocument(manifest).toJson()) > 0;
}

struct LaunchLog {
    QList<host::updater::InstallerCommand> commands;
    QList<bool> packageExisted;  // whether the package was on disk when it was started
};

class RecordingLauncher : public host::updater::InstallerLauncher {
public:
    RecordingLauncher(std::shared_ptr<LaunchLog> log, bool refuse = false)
        : m_log(std::move(log)), m_refuse(refuse) {}

    void start(const host::updater::InstallerCommand& command) override {
        m_log->commands.append(command);
        m_log->packageExisted.append(QFile::exists(command.package));
        if (m_refuse) {
            throw host::CommandError{QStringLiteral("安装程序无法启动")};
        }
    }

private:
    std::shared_ptr<LaunchLog> m_log;
    bool m_refuse;
};

}  // namespace xianyue::testing
