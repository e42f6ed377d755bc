/*
 * Keeps uploaded files on disk under one directory, each named by a fresh UUID, with a metadata
 * row in the files table. save writes the bytes atomically and then inserts the row, and it
 * deletes the file again if the insert fails. find rebuilds the metadata from the row, and read
 * loads the bytes from the path that pathOf derives; pathOf refuses any id that is not a UUID.
 * prepare creates the directory as owner-only before use. detectContentType chooses the MIME type
 * recorded at save.
 */
#include "service/files/file_store.h"

#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace xianyue::service {

QString StoredFile::url() const {
    return u"/api/files/"_s + id;
}

// Several values appear under two keys (file_id and id, url and file_url, and so on). The size
// goes out as a double because JSON numbers are doubles.
QJsonObject StoredFile::toJson() const {
    return {{u"file_id"_s, id},
            {u"id"_s, id},
            {u"url"_s, url()},
            {u"file_url"_s, url()},
            {u"file_name"_s, fileName},
            {u"name"_s, fileName},
            {u"size"_s, double(size)},
            {u"content_type"_s, contentType},
            {u"mime_type"_s, contentType},
            {u"created_at"_s, createdAt}};
}

FileStore::FileStore(const Database& database, QString directory)
    : m_db(database), m_directory(std::move(directory)) {}

// Both creating the directory and restricting it to the owner must succeed; error is filled only
// when a pointer is given.
bool FileStore::prepare(QString* error) const {
    if (QDir().mkpath(m_directory) &&
        QFile::setPermissions(m_directory,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return true;
    }
    if (error) {
        *error = u"无法创建文件目录 "_s + m_directory;
    }
    return false;
}

StoredFile FileStore::save(const QByteArray& data, const QString& fileName,
                           const QString& ownerUserId) const {
    StoredFile file;
    // A brace-less UUID, which is the form that pathOf accepts and uses as the file name.
    file.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    file.fileName = fileName;
    file.contentType = detectContentType(data, fileName);
    file.size = data.size();
    file.ownerUserId = ownerUserId;
    file.createdAt = nowText();

    QSaveFile out(pathOf(file.id));
    // A short write counts as a failure. QSaveFile only replaces the target on commit, so a failed
    // save leaves no partial file at the path.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        throw std::runtime_error("could not write an uploaded file: " +
                                 out.errorString().toStdString());
    }
    try {
        m_db.run(
            u"INSERT INTO files (file_id, owner_user_id, file_name, content_type, size, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?)"_s,
            {file.id, file.ownerUserId, file.fileName, file.contentType, file.size,
             file.createdAt});
    } catch (...) {
        // Removes the already-written bytes so a failed insert leaves no file without a row, then
        // rethrows the database error.
        QFile::remove(pathOf(file.id));
        throw;
    }
    return file;
}

// An unknown id gives nullopt. The row alone decides this, so a row whose file is gone only fails
// later, in read.
std::optional<StoredFile> FileStore::find(const QString& id) const {
    QSqlQuery row = m_db.run(
        u"SELECT file_id, file_name, content_type, size, owner_user_id, "
        "created_at FROM files WHERE file_id = ?"_s,
        {id});
    if (!row.next()) {
        return std::nullopt;
    }
    StoredFile file;
    file.id = row.value(0).toString();
    file.fileName = row.value(1).toString();
    file.contentType = row.value(2).toString();
    file.size = row.value(3).toLongLong();
    file.ownerUserId = row.value(4).toString();
    file.createdAt = row.value(5).toString();
    return file;
}

QByteArray FileStore::read(const StoredFile& file) const {
    QFile in(pathOf(file.id));
    if (!in.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("stored file is missing: " + file.id.toStdString());
    }
    return in.readAll();
}

QString FileStore::pathOf(const QString& id) const {
    // Ids are UUIDs the service made itself; the check keeps any other text off the disk.
    if (QUuid::fromString(id).isNull()) {
        throw std::invalid_argument("not a file id");
    }
    return m_directory + u'/' + id;
}

QString detectContentType(const QByteArray& data, const QString& fileName) {
    static const QMimeDatabase mimeDatabase;
    // The bytes decide; the name only refines containers the bytes cannot tell apart (a .xlsx
    // is a zip, a .csv is plain text).
    const QMimeType sniffed = mimeDatabase.mimeTypeForData(data);
    if (sniffed.isDefault() || sniffed.name() == u"text/plain"_s ||
        sniffed.name() == u"application/zip"_s) {
        const QMimeType named = mimeDatabase.mimeTypeForFileNameAndData(fileName, data);
        // The name-based type replaces the sniffed one only when it is a subtype of it; otherwise
        // the sniffed type stands.
        if (named.inherits(sniffed.name())) {
            return named.name();
        }
    }
    return sniffed.name();
}

}  // namespace xianyue::service
