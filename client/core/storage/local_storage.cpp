/*
 * Keeps the store as an in-memory hash mirrored to one JSON object file, passed through the sealer
 * on read and write when one is active. The file is read once when a store is built. Every setItem
 * or removeItem that changes something rewrites the whole file, then emits itemChanged. instance()
 * creates the process-wide store on first use, so configureInstance has effect only while none
 * exists.
 */
#include "client/core/storage/local_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace xianyue::core {

namespace {

// A function-local static, so instance() and configureInstance share one slot that stays empty
// until either fills it.
std::unique_ptr<LocalStorage>& sharedInstance() {
    static std::unique_ptr<LocalStorage> storage;
    return storage;
}

}  // namespace

LocalStorage::LocalStorage(QString filePath, StorageSealer sealer, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_sealer(std::move(sealer)) {
    load();
}

LocalStorage::~LocalStorage() = default;

QString LocalStorage::defaultFilePath() {
    // GenericDataLocation is %LOCALAPPDATA% on Windows and ~/.local/share elsewhere; the folder
    // name is fixed so the location does not depend on how main() names the application.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/com.xianyue.enterprise.desktop/local-storage.json");
}

LocalStorage& LocalStorage::instance() {
    auto& storage = sharedInstance();
    if (!storage) {
        storage = std::make_unique<LocalStorage>(defaultFilePath());
    }
    return *storage;
}

void LocalStorage::configureInstance(QString filePath, StorageSealer sealer) {
    auto& storage = sharedInstance();
    if (storage) {
        qWarning("本地存储已在使用，忽略新的存储配置");
        return;
    }
    storage = std::make_unique<LocalStorage>(std::move(filePath), std::move(sealer));
}

// An absent key gives nothing, so a stored empty text can be told from a missing key.
std::optional<QString> LocalStorage::getItem(const QString& key) const {
    const auto found = m_items.constFind(key);
    if (found == m_items.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void LocalStorage::setItem(const QString& key, const QString& value) {
    const auto found = m_items.constFind(key);
    // Writing the same value again neither rewrites the file nor emits a signal.
    if (found != m_items.constEnd() && *found == value) {
        return;
    }
    m_items.insert(key, value);
    save();
    Q_EMIT itemChanged(key);
}

void LocalStorage::removeItem(const QString& key) {
    if (m_items.remove(key) == 0) {
        return;
    }
    save();
    Q_EMIT itemChanged(key);
}

QStringList LocalStorage::keys() const {
    // Sorted, because the hash's iteration order is arbitrary.
    QStringList names = m_items.keys();
    names.sort();
    return names;
}

void LocalStorage::load() {
    QFile file(m_filePath);
    // A missing file gives an empty store with no warning. A file that cannot be opened, unsealed
    // or parsed as a JSON object also gives an empty store, with a warning. The next change then
    // overwrites that file with only the new items.
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("本地存储文件无法打开，按空存储处理");
        return;
    }
    QByteArray bytes = file.readAll();
    if (m_sealer.isActive()) {
        const auto opened = m_sealer.unseal(bytes);
        if (!opened) {
            qWarning("本地存储文件无法解密，按空存储处理");
            return;
        }
        bytes = *opened;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("本地存储文件内容无法读取，按空存储处理");
        return;
    }
    const QJsonObject object = document.object();
    // Members whose values are not strings are skipped.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            m_items.insert(it.key(), it.value().toString());
        }
    }
}

void LocalStorage::save() {
    QJsonObject object;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        object.insert(it.key(), it.value());
    }
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (m_sealer.isActive()) {
        bytes = m_sealer.seal(bytes);
        // The sealer signals failure with empty bytes.
        if (bytes.isEmpty()) {
            // Sealing failed: keep the old file rather than writing nothing or the clear text.
            m_persisted = false;
            return;
        }
    }

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit. cancelWriting
    // discards the temporary file and leaves the previous one in place.
    QSaveFile file(m_filePath);
    // The record holds the session token: only the owner may read the file.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        file.cancelWriting();
        qWarning("本地存储写入失败: %s", qUtf8Printable(file.errorString()));
    }
    m_persisted = written;
}

}  // namespace xianyue::core
