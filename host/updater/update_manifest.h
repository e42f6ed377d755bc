#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace host::updater {

// What an endpoint answers: the newest release and, per "{target}-{arch}", its package.
struct UpdateManifest {
    QString version;
    QString notes;
    QString pubDate;
    QJsonObject raw;

    // Reads a manifest; nothing (with `error`) when it is not a JSON object with a version.
    static std::optional<UpdateManifest> parse(const QByteArray& body, QString* error);
};

struct PlatformPackage {
    QUrl url;              // resolved against the manifest's own address
    QByteArray signature;  // the detached minisign signature (file text or its base64)
};

// The package of `platformKey`, or nothing when the manifest has none with a url and signature.
std::optional<PlatformPackage> platformPackage(const UpdateManifest& manifest,
                                               const QString& platformKey, const QUrl& manifestUrl);

}  // namespace host::updater
