/*
 * Stores business records as JSON text in the `records` table, one row per (collection, id), and
 * reads them back as `QJsonObject`. Filters, keyword search and sorting reach into the documents
 * through SQLite's json functions, using paths built by `jsonPath`. `whereClause` builds both the
 * SQL and its bind list in placeholder order. The page query and its count share that clause, so
 * `total` counts exactly the rows that can be paged. `insert` and `update` stamp `id`, timestamps
 * and `version` into the body and mirror the timestamps in their own columns.
 */
#include "service/storage/record_store.h"

#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Malformed text, or JSON that is not an object, yields an empty object.
QJsonObject parseBody(const QVariant& text) {
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

QString serialize(const QJsonObject& body) {
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QString likePattern(const QString& keyword) {
    QString escaped = keyword;
    // Backslashes are escaped first, so the escapes added for % and _ are not doubled. For
    // example, "50%_off" becomes "%50\%\_off%", which the ESCAPE '\' clause reads as a literal
    // substring.
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + escaped + u"%"_s;
}

QVariant bindable(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            // JSON booleans bind as 1 and 0 because json_extract returns SQLite integers for true
            // and false.
            return value.toBool() ? 1 : 0;
        case QJsonValue::Double:
            return value.toDouble();
        case QJsonValue::String:
            return value.toString();
        default:
            return QString::fromUtf8(
                QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    }
}

// The WHERE clause shared by the page query and its count.
QString whereClause(const QString& collection, const RecordQuery& query, QVariantList& values) {
    // Values must be appended in exactly the order of the ? placeholders in the SQL, since binding
    // is positional.
    QString sql = u"WHERE collection = ?"_s;
    values.append(collection);
    const QString keyword = query.keyword.trimmed();
    // A keyword that is blank after trimming adds no condition, and so does any keyword when no
    // fields are given to search.
    if (!keyword.isEmpty() && !query.keywordFields.isEmpty()) {
        QStringList alternatives;
        for (const QString& field : query.keywordFields) {
            // The CAST makes numeric fields searchable as text: the keyword "12" matches the value
            // 120.
            alternatives.append(u"CAST(json_extract(body, ?) AS TEXT) LIKE ? ESCAPE '\\'"_s);
            values << jsonPath(field) << likePattern(keyword);
        }
        sql += u" AND ("_s + alternatives.join(u" OR "_s) + u")"_s;
    }
    for (const RecordFilter& filter : query.filters) {
        // The filter "true" matches a JSON boolean true, because json_type reports the literal
        // type name. It also matches the string "true" through the text comparison.
        if (filter.value == u"true"_s || filter.value == u"false"_s) {
            sql += u" AND (json_type(body, ?) = ? OR CAST(json_extract(body, ?) AS TEXT) = ?)"_s;
            values << jsonPath(filter.field) << filter.value << jsonPath(filter.field)
                   << filter.value;
        } else {
            sql += u" AND CAST(json_extract(body, ?) AS TEXT) = ?"_s;
            values << jsonPath(filter.field) << filter.value;
        }
    }
    return sql;
}

}  // namespace

// Every segment is quoted and its inner quotes escaped: "a.b" becomes $."a"."b", so nested objects
// are reached one key at a time.
QString jsonPath(const QString& field) {
    QString path = u"$"_s;
    for (QString part : field.split(u'.')) {
        path += u".\""_s + part.replace(u"\""_s, u"\\\""_s) + u"\""_s;
    }
    return path;
}

RecordPage RecordStore::list(const QString& collection, const RecordQuery& query) const {
    QVariantList values;
    const QString where = whereClause(collection, query, values);

    RecordPage page;
    // The count runs before the sort and paging values are appended, so it binds only the WHERE
    // values.
    QSqlQuery count = m_db.run(u"SELECT COUNT(*) FROM records "_s + where, values);
    page.total = count.next() ? count.value(0).toLongLong() : 0;

    QString order = u"seq DESC"_s;
    if (!query.sortField.isEmpty()) {
        // The trailing "seq DESC" orders ties newest first and keeps the order the same from page
        // to page.
        order = u"json_extract(body, ?) "_s + (query.descending ? u"DESC"_s : u"ASC"_s) +
                u", seq DESC"_s;
        // The sort path is bound after the WHERE values because its placeholder comes after them
        // in the SQL.
        values.append(jsonPath(query.sortField));
    }
    // Pages are 1-based: page 3 with 20 per page gives LIMIT 20 OFFSET 40. The multiplication is
    // done in qint64.
    values << query.perPage << qint64(query.page - 1) * query.perPage;
    QSqlQuery rows = m_db.run(
        u"SELECT body FROM records "_s + where + u" ORDER BY "_s + order + u" LIMIT ? OFFSET ?"_s,
        values);
    while (rows.next()) {
        page.rows.append(parseBody(rows.value(0)));
    }
    return page;
}

QList<QJsonObject> RecordStore::all(const QString& collection) const {
    QList<QJsonObject> out;
    QSqlQuery rows =
        m_db.run(u"SELECT body FROM records WHERE collection = ? ORDER BY seq"_s, {collection});
    while (rows.next()) {
        out.append(parseBody(rows.value(0)));
    }
    return out;
}

std::optional<QJsonObject> RecordStore::find(const QString& collection, const QString& id) const {
    QSqlQuery row =
        m_db.run(u"SELECT body FROM records WHERE collection = ? AND id = ?"_s, {collection, id});
    if (!row.next()) {
        return std::nullopt;
    }
    return parseBody(row.value(0));
}

qint64 RecordStore::count(const QString& collection) const {
    QSqlQuery row = m_db.run(u"SELECT COUNT(*) FROM records WHERE collection = ?"_s, {collection});
    return row.next() ? row.value(0).toLongLong() : 0;
}

bool RecordStore::hasValue(const QString& collection, const QString& field, const QJsonValue& value,
                           const QString& exceptId) const {
    QSqlQuery row = m_db.run(
        u"SELECT 1 FROM records WHERE collection = ? AND id <> ? AND json_extract(body, ?) = ? "
        "LIMIT 1"_s,
        {collection, exceptId.isNull() ? u""_s : exceptId, jsonPath(field), bindable(value)});
    return row.next();
}

QJsonObject RecordStore::insert(const QString& collection, QJsonObject body) const {
    QString id = body.value(u"id"_s).toString();
    // A missing id, or one that is not a string, reads as empty and is replaced by a new UUID.
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    const QString now = nowText();
    body.insert(u"id"_s, id);
    // A string `created_at` already in the body (as in seeds) is kept; anything else is replaced
    // by the current time.
    if (!body.value(u"created_at"_s).isString()) {
        body.insert(u"created_at"_s, now);
    }
    body.insert(u"updated_at"_s, now);
    // Every inserted record starts at version 1, whatever version the body carried.
    body.insert(u"version"_s, 1);
    m_db.run(
        u"INSERT INTO records (collection, id, body, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
        {collection, id, serialize(body), body.value(u"created_at"_s).toString(), now});
    return body;
}

QJsonObject RecordStore::update(const QString& collection, const QString& id,
                                QJsonObject body) const {
    const std::optional<QJsonObject> previous = find(collection, id);
    if (!previous) {
        // An unknown id writes nothing and returns an empty object.
        return {};
    }
    const QString now = nowText();
    body.insert(u"id"_s, id);
    body.insert(u"created_at"_s, previous->value(u"created_at"_s));
    body.insert(u"updated_at"_s, now);
    // A missing or non-numeric previous version counts as 1, so the new version becomes 2.
    body.insert(u"version"_s, previous->value(u"version"_s).toInt(1) + 1);
    m_db.run(u"UPDATE records SET body = ?, updated_at = ? WHERE collection = ? AND id = ?"_s,
             {serialize(body), now, collection, id});
    return body;
}

bool RecordStore::remove(const QString& collection, const QString& id) const {
    QSqlQuery query =
        m_db.run(u"DELETE FROM records WHERE collection = ? AND id = ?"_s, {collection, id});
    // The result is true only when a row was actually deleted.
    return query.numRowsAffected() > 0;
}

}  // namespace xianyue::service
