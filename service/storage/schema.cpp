/*
 * Keeps the SQLite schema at a numbered version recorded in the `meta` table. `currentVersion`
 * creates `meta` if it is absent and reads `schema_version`, with 0 meaning none. `migrateSchema`,
 * which `Database::open` calls, applies the version-1 statements and writes the new version in one
 * transaction. An interrupted migration therefore leaves neither tables nor version behind.
 */
#include "service/storage/schema.h"

#include "service/storage/database.h"

#include <QSqlQuery>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// `migrateSchema` compares against this number and then writes it, so it marks the schema the
// statement list produces.
constexpr int kSchemaVersion = 1;

// Business records of every collection are JSON documents in one table; filters read them
// with json_extract. Accounts, sessions and files have tables of their own because the
// service itself relies on their columns.
const QStringList kVersion1 = {
    uR"(CREATE TABLE records (
        seq INTEGER PRIMARY KEY AUTOINCREMENT,
        collection TEXT NOT NULL,
        id TEXT NOT NULL,
        body TEXT NOT NULL CHECK (json_valid(body)),
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        UNIQUE (collection, id)))"_s,
    u"CREATE INDEX records_by_collection ON records (collection, seq)"_s,
    uR"(CREATE TABLE users (
        user_id TEXT PRIMARY KEY,
        username TEXT NOT NULL UNIQUE,
        phone TEXT UNIQUE,
        password_hash TEXT NOT NULL,
        real_name TEXT NOT NULL DEFAULT '',
        role_id TEXT NOT NULL DEFAULT '',
        is_root INTEGER NOT NULL DEFAULT 0,
        avatar TEXT NOT NULL DEFAULT '',
        store_id TEXT NOT NULL DEFAULT '',
        employee_id TEXT NOT NULL DEFAULT '',
        status TEXT NOT NULL DEFAULT 'active',
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))"_s,
    uR"(CREATE TABLE sessions (
        token_digest TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users (user_id) ON DELETE CASCADE,
        client_type TEXT NOT NULL,
        created_at TEXT NOT NULL,
        expires_at INTEGER NOT NULL))"_s,
    u"CREATE INDEX sessions_by_user ON sessions (user_id)"_s,
    uR"(CREATE TABLE files (
        file_id TEXT PRIMARY KEY,
        owner_user_id TEXT NOT NULL DEFAULT '',
        file_name TEXT NOT NULL,
        content_type TEXT NOT NULL,
        size INTEGER NOT NULL,
        created_at TEXT NOT NULL))"_s,
};

// `meta` is created outside any transaction so the version can be read even on a new, empty file.
int currentVersion(const Database& database) {
    database.run(u"CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s);
    QSqlQuery query = database.run(u"SELECT value FROM meta WHERE key = 'schema_version'"_s);
    // A missing version row yields 0, which triggers the full migration.
    return query.next() ? query.value(0).toInt() : 0;
}

}  // namespace

void migrateSchema(const Database& database) {
    // A database at or above the current version is left untouched.
    if (currentVersion(database) >= kSchemaVersion) {
        return;
    }
    // If any statement throws, the transaction's destructor rolls back, so the next `open` starts
    // the migration again from nothing.
    Database::Transaction transaction(database);
    for (const QString& statement : kVersion1) {
        database.run(statement);
    }
    database.run(u"INSERT OR REPLACE INTO meta (key, value) VALUES ('schema_version', ?)"_s,
                 {QString::number(kSchemaVersion)});
    transaction.commit();
}

}  // namespace xianyue::service
