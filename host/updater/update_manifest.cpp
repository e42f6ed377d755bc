/*
 * Turns an endpoint's JSON answer into an UpdateManifest and picks one platform's package from it.
 * parse keeps the whole object in raw, and platformPackage later reads the "platforms" map from
 * that copy rather than from a parsed field.
 */
#include "host/updater/update_manifest.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace host::updater {

std::optional<UpdateManifest> UpdateManifest::parse(const QByteArray& body, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error) {
            *error = QStringLiteral("更新清单不是 JSON 对象");
        }
        return std::nullopt;
    }
    UpdateManifest manifest;
    manifest.raw = document.object();
    manifest.version = manifest.raw.value(QStringLiteral("version")).toString().trimmed();
    // A "v" before the number is common in release tags.
    if (manifest.version.startsWith(QLatin1Char('v'))) {
        manifest.version.remove(0, 1);
    }
    manifest.notes = manifest.raw.value(QStringLiteral("notes")).toString();
    manifest.pubDate = manifest.raw.value(QStringLiteral("pub_date")).toString();
    // This runs after the leading "v" is dropped, so a version of just "v" is also refused as
    // empty.
    if (manifest.version.isEmpty()) {
        if (error) {
            *error = QStringLiteral("更新清单没有版本号");
        }
        return std::nullopt;
    }
    return manifest;
}

std::optional<PlatformPackage> platformPackage(const UpdateManifest& manifest,
                                               const QString& platformKey,
                                               const QUrl& manifestUrl) {
    // Each missing or non-object step yields an empty object, so an absent platform falls through
    // to the empty-url check below.
    const QJsonObject entry =
        manifest.raw.value(QStringLiteral("platforms")).toObject().value(platformKey).toObject();
    const QString url = entry.value(QStringLiteral("url")).toString().trimmed();
    const QString signature = entry.value(QStringLiteral("signature")).toString();
    if (url.isEmpty() || signature.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return PlatformPackage{manifestUrl.resolved(QUrl(url)), signature.toUtf8()};
}

}  // namespace host::updater
