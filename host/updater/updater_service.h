#pragma once

#include "host/updater/package_download.h"
#include "host/updater/update_target.h"
#include "host/updater/updater_config.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace host::updater {

class InstallerLauncher;

struct CheckOptions {
    int timeoutMs = 30000;
    // Sent with every manifest request; nothing else is (no session token, no cookies).
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct InstallOptions {
    int timeoutMs = 600000;
};

// A newer release, as the check hands it to the interface layer. `handle` names it for download,
// install and release.
struct UpdateFound {
    QString currentVersion;
    QString version;
    QString date;
    QString body;
    QJsonObject rawJson;
    quint64 handle = 0;
};

// The host's updater service: present only when the configuration has an "updater" entry.
// Failures are thrown as host::CommandError.
class UpdaterService : public QObject {
    Q_OBJECT

public:
    UpdaterService(UpdaterConfig config, const QString& currentVersion, QObject* parent = nullptr);
    ~UpdaterService() override;

    // Asks the endpoints in order; the first that answers decides. Nothing when there is no
    // strictly newer release for this platform.
    QCoro::Task<std::optional<UpdateFound>> check(CheckOptions options);

    // Downloads the release's package into the owner-only update folder, verifies its
    // signature from the bytes on disk and starts the installer. Completes once it started.
    QCoro::Task<void> downloadAndInstall(quint64 handle, DownloadProgress progress,
                                         InstallOptions options);

    // Forgets the release; a package that was downloaded but not started is deleted.
    void release(quint64 handle);

    // For tests and special builds.
    void setLauncher(std::unique_ptr<InstallerLauncher> launcher);
    void setTarget(const UpdateTarget& target) { m_target = target; }
    void setPackageFolder(const QString& folder) { m_packageFolder = folder; }
    void setMaxPackageBytes(qint64 bytes) { m_maxPackageBytes = bytes; }
    QString packageFolder() const { return m_packageFolder; }
    bool holds(quint64 handle) const { return m_pending.contains(handle); }

private:
    struct Pending {
        QString version;
        QUrl packageUrl;
        QByteArray signature;
        QString packagePath;  // once downloaded
        bool started = false;
        bool busy = false;
    };

    QCoro::Task<std::optional<QByteArray>> fetchManifest(QUrl url, CheckOptions options,
                                                         qint64 deadline, QString* error);
    QString preparePackageFolder() const;

    UpdaterConfig m_config;
    UpdateTarget m_target;
    QString m_packageFolder;
    qint64 m_maxPackageBytes = qint64(1) << 30;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<InstallerLauncher> m_launcher;
    QHash<quint64, Pending> m_pending;
    quint64 m_nextHandle = 1;
};

// The per-user folder packages are downloaded to.
QString defaultPackageFolder();

}  // namespace host::updater
