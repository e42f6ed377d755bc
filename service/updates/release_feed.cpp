/*
 * Serves update manifests from a folder of JSON release manifests, each naming package files per
 * platform. newestFor reads every manifest on each call and keeps only those newer than the
 * client's version that list a package for the target-arch key. It answers with the newest of
 * them, rewritten so its platforms hold only that key, a package URL and the contents of the
 * package's .minisig file. packagePath turns a requested file name into a path only when some
 * manifest lists that name for the platform and the file exists.
 */
#include "service/updates/release_feed.h"

#include "host/updater/semantic_version.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using host::updater::SemanticVersion;

namespace xianyue::service {

namespace {

struct PublishedRelease {
    SemanticVersion version;
    QJsonObject manifest;
};

bool isPlainFileName(const QString& name) {
    // Only a single name beginning with a letter or digit passes, so it can contain no slash and
    // cannot start with a dot. Manifest entries and requested names go through the same test.
    static const QRegularExpression shape(u"^[A-Za-z0-9][A-Za-z0-9._-]*$"_s);
    return shape.match(name).hasMatch();
}

QList<PublishedRelease> publishedReleases(const QString& folder) {
    QList<PublishedRelease> releases;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({u"*.json"_s}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // An unreadable file, bad JSON, or a missing or unparsable version drops that manifest
        // without error.
        const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
        const auto version = SemanticVersion::parse(manifest.value(u"version"_s).toString());
        if (version) {
            releases.append({*version, manifest});
        }
    }
    return releases;
}

QString platformFile(const QJsonObject& manifest, const QString& key) {
    const QString file =
        manifest.value(u"platforms"_s).toObject().value(key).toObject().value(u"file"_s).toString();
    return isPlainFileName(file) ? file : QString();
}

}  // namespace

std::optional<QJsonObject> ReleaseFeed::newestFor(const QString& target, const QString& arch,
                                                  const QString& currentVersion) const {
    const auto current = SemanticVersion::parse(currentVersion);
    if (!isEnabled() || !current) {
        return std::nullopt;
    }
    const QString key = target + u'-' + arch;
    const PublishedRelease* newest = nullptr;
    const QList<PublishedRelease> releases = publishedReleases(m_folder);
    for (const PublishedRelease& release : releases) {
        // Releases at or below the current version, or without a valid file for this platform, are
        // skipped. Among equal versions the first by file name is kept.
        if (platformFile(release.manifest, key).isEmpty() ||
            host::updater::compareVersions(release.version, *current) <= 0) {
            continue;
        }
        if (!newest || host::updater::compareVersions(release.version, newest->version) > 0) {
            newest = &release;
        }
    }
    if (!newest) {
        return std::nullopt;
    }
    const QString file = platformFile(newest->manifest, key);
    QFile signature(QDir(m_folder).filePath(file + u".minisig"_s));
    // When the newest release has no signature the answer is empty; there is no fall back to an
    // older release.
    if (!signature.open(QIODevice::ReadOnly)) {
        return std::nullopt;  // an unsigned package is not published
    }
    QJsonObject manifest = newest->manifest;
    manifest.insert(
        u"platforms"_s,
        QJsonObject{{key, QJsonObject{{u"url"_s, u"packages/"_s + file},
                                      {u"signature"_s, QString::fromUtf8(signature.readAll())}}}});
    return manifest;
}

std::optional<QString> ReleaseFeed::packagePath(const QString& target, const QString& arch,
                                                const QString& fileName) const {
    if (!isEnabled() || !isPlainFileName(fileName)) {
        return std::nullopt;
    }
    const QString key = target + u'-' + arch;
    const QList<PublishedRelease> releases = publishedReleases(m_folder);
    for (const PublishedRelease& release : releases) {
        if (platformFile(release.manifest, key) == fileName) {
            const QString path = QDir(m_folder).filePath(fileName);
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
    }
    return std::nullopt;
}

}  // namespace xianyue::service
