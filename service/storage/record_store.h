#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::service {

class Database;

struct RecordFilter {
    QString field;
    QString value;  // compared with the field's value as text; "true"/"false" also match booleans
};

struct RecordQuery {
    QString keyword;  // matched as a substring of any of `keywordFields`
    QStringList keywordFields;
    QList<RecordFilter> filters;
    QString sortField;  // empty: newest first
    bool descending = true;
    int page = 1;
    int perPage = 20;
};

struct RecordPage {
    QList<QJsonObject> rows;
    qint64 total = 0;
};

// Business records stored as JSON documents, one collection name each. Field names used in
// filters come from the caller's declaration; values are always bound, never spliced.
class RecordStore {
public:
    explicit RecordStore(const Database& database) : m_db(database) {}

    RecordPage list(const QString& collection, const RecordQuery& query) const;
    QList<QJsonObject> all(const QString& collection) const;
    std::optional<QJsonObject> find(const QString& collection, const QString& id) const;
    qint64 count(const QString& collection) const;
    // True when another record of the collection has this value in `field`.
    bool hasValue(const QString& collection, const QString& field, const QJsonValue& value,
                  const QString& exceptId = {}) const;

    // Stores a new record: keeps a given `id` (seeds), else makes a UUID; sets `created_at`,
    // `updated_at` and `version` 1. Returns the stored document.
    QJsonObject insert(const QString& collection, QJsonObject body) const;
    // Replaces the document, keeping `id` and `created_at` and raising `version`.
    QJsonObject update(const QString& collection, const QString& id, QJsonObject body) const;
    bool remove(const QString& collection, const QString& id) const;

private:
    const Database& m_db;
};

// The JSON path of a declared field name; "a.b" reaches into nested objects.
QString jsonPath(const QString& field);

}  // namespace xianyue::service
