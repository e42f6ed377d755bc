#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace xianyue::service {

class Database;

struct StoredFile {
    QString id;
    QString fileName;
    QString contentType;
    qint64 size = 0;
    QString ownerUserId;
    QString createdAt;

    // The address the file is served at, relative to the service's host.
    QString url() const;
    QJsonObject toJson() const;
};

// Uploaded files: bytes on disk under the data folder, named by their random id only; name,
// type and owner in the database.
class FileStore {
public:
    FileStore(const Database& database, QString directory);

    bool prepare(QString* error) const;  // creates the folder
    // Stores the bytes; the content type is what the bytes are, not what the sender claimed.
    StoredFile save(const QByteArray& data, const QString& fileName,
                    const QString& ownerUserId) const;
    std::optional<StoredFile> find(const QString& id) const;
    QByteArray read(const StoredFile& file) const;

private:
    QString pathOf(const QString& id) const;

    const Database& m_db;
    QString m_directory;
};

// The content type of bytes as sniffed from the data, with the name as a hint.
QString detectContentType(const QByteArray& data, const QString& fileName);

}  // namespace xianyue::service
