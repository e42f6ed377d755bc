/*
 * Implements the update flow: check walks the configured endpoints, fetches and parses a manifest,
 * and records a strictly newer release for this platform under a numeric handle;
 * downloadAndInstall downloads that handle's package into an owner-only folder, verifies its
 * minisign signature from the file and starts the installer; release forgets it. The handle table
 * m_pending is the state they share, and its busy and started flags refuse a second download or
 * install of one handle. Failures are thrown as CommandError, and after each await the code checks
 * that the service still exists before touching members.
 */
#include "host/updater/updater_service.h"

#include "host/command_error.h"
#include "host/updater/installer_launcher.h"
#include "host/updater/minisign.h"
#include "host/updater/semantic_version.h"
#include "host/updater/signal_awaiter.h"
#include "host/updater/update_manifest.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace host::updater {

namespace {

// One MiB; a manifest reply that grows past this is aborted while it downloads.
constexpr qint64 kMaxManifestBytes = 1 << 20;

[[noreturn]] void fail(const QString& message) {
    throw CommandError{message};
}

// The package's file name, from the last segment of its address, kept to harmless characters.
QString packageFileName(const QUrl& url, const QString& version) {
    // Any character outside letters, digits, dot, underscore and hyphen becomes "_", so "My
    // Setup.exe" turns into "My_Setup.exe" before the suffix is taken.
    QString name = url.fileName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    // completeSuffix is everything after the first dot: "pkg.tar.gz" keeps "tar.gz", and the name
    // becomes the fixed prefix, the version, eight UUID characters and ".tar.gz".
    const QString suffix = QFileInfo(name).completeSuffix();
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    return QStringLiteral("xianyue-%1-%2%3")
        .arg(version, unique, suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

}  // namespace

QString defaultPackageFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/updates");
}

UpdaterService::UpdaterService(UpdaterConfig config, const QString& currentVersion, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_target(UpdateTarget::running(currentVersion)),
      m_packageFolder(defaultPackageFolder()),
      m_network(std::make_unique<QNetworkAccessManager>()),
      m_launcher(platformInstallerLauncher()) {}

// The keys are copied first because release erases from the hash being walked; each release
// deletes a downloaded package that was not started.
UpdaterService::~UpdaterService() {
    const QList<quint64> handles = m_pending.keys();
    for (const quint64 handle : handles) {
        release(handle);
    }
}

void UpdaterService::setLauncher(std::unique_ptr<InstallerLauncher> launcher) {
    m_launcher = std::move(launcher);
}

QCoro::Task<std::optional<QByteArray>> UpdaterService::fetchManifest(QUrl url, CheckOptions options,
                                                                     qint64 deadline,
                                                                     QString* error) {
    QNetworkRequest request = updateRequest(url);
    for (const auto& [name, value] : options.headers) {
        request.setRawHeader(name, value);
    }
    // Set after the caller's headers, so it replaces any Accept they supplied.
    request.setRawHeader("Accept", "application/json");
    QPointer<QNetworkReply> reply = m_network->get(request);
    guardRedirects(reply);
    // The timer gets what is left of the whole check's deadline, at least 1 ms: with 30000 ms
    // overall and 28000 spent on an earlier endpoint, this request has 2000 ms.
    const qint64 remaining = std::max<qint64>(1, deadline - QDateTime::currentMSecsSinceEpoch());
    // The timer is parented to the reply and dies with it; the timedOut property lets the code
    // after the await tell this abort from others.
    QTimer::singleShot(std::chrono::milliseconds(remaining), reply.data(), [reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    // A manifest is small: refuse to buffer an endless answer.
    QObject::connect(reply.data(), &QNetworkReply::downloadProgress, reply.data(),
                     [reply](qint64 received, qint64) {
                         if (received > kMaxManifestBytes) {
                             reply->abort();
                         }
                     });
    // The reply may already have finished, so isFinished is passed as already done and the await
    // then does not suspend.
    co_await SignalAwaiter(reply.data(), &QNetworkReply::finished, reply->isFinished());
    // A null pointer here means the reply was destroyed while the coroutine waited.
    if (!reply) {
        *error = QStringLiteral("更新检查已取消");
        co_return std::nullopt;
    }
    // deleteLater keeps the reply readable for the rest of this function.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before the error code, because the timeout's abort also leaves an error on the
    // reply.
    if (reply->property("timedOut").toBool()) {
        *error = QStringLiteral("更新检查超时");
        co_return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        *error = reply->errorString();
        co_return std::nullopt;
    }
    // An empty body is how check learns of a 204, which it reads as no update.
    if (status == 204) {
        co_return QByteArray();
    }
    if (status != 200) {
        *error = QStringLiteral("HTTP %1").arg(status);
        co_return std::nullopt;
    }
    co_return reply->readAll();
}

QCoro::Task<std::optional<UpdateFound>> UpdaterService::check(CheckOptions options) {
    // A timeout below 1 ms becomes 1 ms; the deadline is shared by every endpoint tried.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + std::max(1, options.timeoutMs);
    // self turns null if the service is destroyed while a fetch is awaited; members must not be
    // touched then.
    QPointer<UpdaterService> self(this);
    QStringList failures;
    for (const QString& endpoint : m_config.endpoints) {
        const QUrl url(fillEndpoint(endpoint, m_target));
        // A refused address is recorded, not thrown, so later endpoints still get their turn.
        if (!isAllowedUpdateAddress(url)) {
            failures.append(QStringLiteral("%1：只允许 HTTPS 地址").arg(url.toDisplayString()));
            continue;
        }
        if (QDateTime::currentMSecsSinceEpoch() >= deadline) {
            failures.append(QStringLiteral("更新检查超时"));
            break;
        }
        QString error;
        const std::optional<QByteArray> body =
            co_await fetchManifest(url, options, deadline, &error);
        if (!self) {
            fail(QStringLiteral("更新服务已关闭"));
        }
        if (!body) {
            failures.append(QStringLiteral("%1：%2").arg(url.toDisplayString(), error));
            continue;
        }
        if (body->isEmpty()) {
            co_return std::nullopt;  // 204: this version is the newest
        }
        // A malformed answer also moves on to the next endpoint.
        const std::optional<UpdateManifest> manifest = UpdateManifest::parse(*body, &error);
        if (!manifest) {
            failures.append(QStringLiteral("%1：%2").arg(url.toDisplayString(), error));
            continue;
        }
        // From here on the answering endpoint decides: a bad version throws instead of trying the
        // next endpoint.
        if (!SemanticVersion::parse(manifest->version)) {
            fail(QStringLiteral("更新清单的版本号无效：%1").arg(manifest->version));
        }
        // Only a strictly newer release is offered, so an old manifest cannot downgrade.
        if (!isNewerVersion(manifest->version, m_target.currentVersion)) {
            co_return std::nullopt;
        }
        const std::optional<PlatformPackage> package =
            platformPackage(*manifest, m_target.platformKey(), url);
        // No package for this platform key means no update is offered, not a failure.
        if (!package) {
            co_return std::nullopt;
        }
        if (!isAllowedUpdateAddress(package->url)) {
            fail(QStringLiteral("安装包地址必须是 HTTPS：%1").arg(package->url.toDisplayString()));
        }
        // Handles start at 1 and only increase, so a released handle is not reused while the
        // service lives.
        const quint64 handle = m_nextHandle++;
        m_pending.insert(handle, Pending{manifest->version, package->url, package->signature});
        co_return UpdateFound{m_target.currentVersion, manifest->version, manifest->pubDate,
                              manifest->notes,         manifest->raw,     handle};
    }
    // Reached only when no endpoint gave a usable answer; the collected reasons are joined into
    // one message.
    fail(failures.isEmpty() ? QStringLiteral("没有可用的更新地址")
                            : failures.join(QStringLiteral("；")));
}

QString UpdaterService::preparePackageFolder() const {
    QDir folder(m_packageFolder);
    // mkpath(".") creates the folder together with any missing parents.
    if (!folder.mkpath(QStringLiteral("."))) {
        fail(QStringLiteral("无法创建更新文件夹 %1").arg(m_packageFolder));
    }
    // Only this user may put or change files where an installer is started from.
    const QFileInfo info(folder.absolutePath());
    // A symlinked folder is refused, and the folder's permissions are set to owner read, write and
    // execute only.
    if (info.isSymLink() ||
        !QFile::setPermissions(info.absoluteFilePath(), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner)) {
        fail(QStringLiteral("更新文件夹不安全：%1").arg(m_packageFolder));
    }
#ifndef Q_OS_WIN
    // Outside Windows the folder must also belong to the running user id.
    if (info.ownerId() != uint(::getuid())) {
        fail(QStringLiteral("更新文件夹不属于当前用户：%1").arg(m_packageFolder));
    }
#endif
    return folder.absolutePath();
}

QCoro::Task<void> UpdaterService::downloadAndInstall(quint64 handle, DownloadProgress progress,
                                                     InstallOptions options) {
    if (!m_pending.contains(handle)) {
        fail(QStringLiteral("更新已释放"));
    }
    Pending& pending = m_pending[handle];
    // busy is set during the download and started after launch, so either refuses a second call
    // for the handle.
    if (pending.busy || pending.started) {
        fail(QStringLiteral("更新正在安装"));
    }
    // The key and signature are parsed before any network traffic, so a bad one fails without
    // downloading.
    const std::optional<MinisignPublicKey> key = MinisignPublicKey::parse(m_config.pubkey);
    if (!key) {
        fail(QStringLiteral("更新公钥无效"));
    }
    const std::optional<MinisignSignature> signature = MinisignSignature::parse(pending.signature);
    if (!signature) {
        fail(QStringLiteral("安装包签名格式无效"));
    }
    const QString path = preparePackageFolder() + QLatin1Char('/') +
                         packageFileName(pending.packageUrl, pending.version);
    // Set only after every check that can throw, so a refused call leaves the entry usable.
    pending.busy = true;

    QPointer<UpdaterService> self(this);
    auto* download = new PackageDownload(*m_network, pending.packageUrl, path, m_maxPackageBytes,
                                         options.timeoutMs, std::move(progress), this);
    download->start();
    co_await SignalAwaiter(download, &PackageDownload::finished, download->isFinished());
    if (!self) {
        fail(QStringLiteral("更新服务已关闭"));
    }
    const QString downloadError = download->error();
    delete download;
    // The handle may have been released during the download; its file is removed here because
    // release did not know its path yet.
    if (!m_pending.contains(handle)) {
        QFile::remove(path);
        fail(QStringLiteral("更新已释放"));
    }
    // The entry is looked up again, since the reference taken before the await may no longer be
    // valid after the hash changed.
    Pending& current = m_pending[handle];
    current.busy = false;
    if (!downloadError.isEmpty()) {
        fail(downloadError);
    }
    // Recorded before verification, so if a later step throws, release can still delete the file.
    current.packagePath = path;

    // Verified from the bytes on disk, in the folder only this user can write to, and started
    // from there: what was checked is what runs.
    const QString verification = verifyFileSignature(path, *signature, *key);
    if (!verification.isEmpty()) {
        QFile::remove(path);
        current.packagePath.clear();
        fail(verification);
    }
    const InstallerCommand command =
        installerCommand(path, packageKindOf(path), m_config.installMode, m_config.installerArgs);
    if (!m_launcher) {
        fail(QStringLiteral("没有安装程序启动器"));
    }
    m_launcher->start(command);
    // Once started, release keeps the file, since the installer runs from it.
    current.started = true;
}

void UpdaterService::release(quint64 handle) {
    const auto it = m_pending.find(handle);
    if (it == m_pending.end()) {
        return;
    }
    // A running download deletes its own file when it ends.
    if (!it->started && !it->packagePath.isEmpty()) {
        QFile::remove(it->packagePath);
    }
    m_pending.erase(it);
}

}  // namespace host::updater
