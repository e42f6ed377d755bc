#pragma once

// The key-value store every window of the process shares: the persisted session record and the
// settings views remember. Values are texts, like the web storage they stand in for. Every change
// is written at once, atomically, so a crash never leaves half a file behind.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace xianyue::core {

// Optional protection of the file's bytes (the host installs its per-user sealing, so the session
// token never sits on disk in the clear). `unseal` gives nothing when the bytes cannot be opened.
struct StorageSealer {
    std::function<QByteArray(const QByteArray&)> seal;
    std::function<std::optional<QByteArray>(const QByteArray&)> unseal;

    bool isActive() const { return seal && unseal; }
};

class LocalStorage : public QObject {
    Q_OBJECT

public:
    explicit LocalStorage(QString filePath, StorageSealer sealer = {}, QObject* parent = nullptr);
    ~LocalStorage() override;

    // The process-wide store in the per-user application data folder. configureInstance, when
    // used, must run before the first call to instance().
    static LocalStorage& instance();
    static void configureInstance(QString filePath, StorageSealer sealer = {});
    static QString defaultFilePath();

    std::optional<QString> getItem(const QString& key) const;
    void setItem(const QString& key, const QString& value);
    void removeItem(const QString& key);
    QStringList keys() const;

    QString filePath() const { return m_filePath; }
    // False when the last write could not be saved (the values stay in memory).
    bool isPersisted() const { return m_persisted; }

Q_SIGNALS:
    // A value was set (to something different) or removed.
    void itemChanged(const QString& key);

private:
    void load();
    void save();

    QString m_filePath;
    StorageSealer m_sealer;
    QHash<QString, QString> m_items;
    bool m_persisted = true;
};

}  // namespace xianyue::core
