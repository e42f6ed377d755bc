/*
 * Reads the "updater" entry of the configuration into an UpdaterConfig, and supplies the entry
 * compiled into the build. fromJson and updaterEntryFromBuild both read endpoints through
 * textList, so in each of them items are trimmed and blank or non-string items dropped the same
 * way.
 */
#include "host/updater/updater_config.h"

#include "host/updater/updater_build_settings.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace host::updater {

namespace {

QStringList textList(const QJsonValue& value) {
    QStringList texts;
    // A value that is not an array yields an empty list, which fromJson then refuses.
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString() && !item.toString().trimmed().isEmpty()) {
            texts.append(item.toString().trimmed());
        }
    }
    return texts;
}

}  // namespace

std::optional<UpdaterConfig> UpdaterConfig::fromJson(const QJsonObject& entry, QString* error) {
    auto refuse = [error](const QString& why) -> std::optional<UpdaterConfig> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    UpdaterConfig config;
    config.endpoints = textList(entry.value(QStringLiteral("endpoints")));
    config.pubkey = entry.value(QStringLiteral("pubkey")).toString().trimmed();
    const QJsonObject windows = entry.value(QStringLiteral("windows")).toObject();
    const QString mode = windows.value(QStringLiteral("installMode")).toString();
    // An absent or empty installMode keeps the default "passive".
    if (!mode.isEmpty()) {
        config.installMode = mode;
    }
    // Installer arguments are kept untrimmed, and a non-string item becomes an empty argument.
    for (const QJsonValue& argument : windows.value(QStringLiteral("installerArgs")).toArray()) {
        config.installerArgs.append(argument.toString());
    }
    // The checks run in order (endpoints, then pubkey, then install mode), so the first missing
    // piece is the one reported.
    if (config.endpoints.isEmpty()) {
        return refuse(QStringLiteral("更新配置没有 endpoints"));
    }
    if (config.pubkey.isEmpty()) {
        return refuse(QStringLiteral("更新配置没有 pubkey"));
    }
    static const QStringList modes{QStringLiteral("basicUi"), QStringLiteral("quiet"),
                                   QStringLiteral("passive")};
    if (!modes.contains(config.installMode)) {
        return refuse(QStringLiteral("未知的安装方式 %1").arg(config.installMode));
    }
    return config;
}

QJsonObject updaterEntryFromBuild() {
    // A build setting that is not valid JSON gives a null document whose object is empty, so it
    // also yields no updater.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(kBuildUpdaterEntry));
    const QJsonObject entry = document.object();
    if (textList(entry.value(QStringLiteral("endpoints"))).isEmpty()) {
        return {};
    }
    return entry;
}

}  // namespace host::updater
