/*
 * Each `Database` owns one named Qt SQL connection to a SQLite file. `open` creates the
 * connection, enables WAL and foreign keys, and migrates the schema. `run` looks the connection up
 * by name, so `open` must succeed before any statement runs. `run` prepares, binds positionally
 * and executes each statement, throwing `DatabaseError` on any failure. `Transaction` wraps BEGIN
 * IMMEDIATE and COMMIT and rolls back from its destructor.
 */
#include "service/storage/database.h"

#include "service/storage/schema.h"

#include <QFile>
#include <QSqlError>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {

Database::Database(QString filePath)
    : m_filePath(std::move(filePath)),
      m_connectionName(u"xianyue-service-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
}

Database::~Database() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Database::open(QString* error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    db.setDatabaseName(m_filePath);
    // The driver waits up to 5000 ms on a locked database file before a statement fails.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!db.open()) {
        if (error) {
            *error = db.lastError().text();
        }
        return false;
    }
    // Password hashes and session digests live here: readable by the owner only. Done before
    // the first write so SQLite gives its -wal and -shm files the same permissions.
    QFile::setPermissions(m_filePath, QFile::ReadOwner | QFile::WriteOwner);
    // Setup failures are caught here and reported through `error`, so `open` itself never throws.
    try {
        run(u"PRAGMA journal_mode = WAL"_s);
        run(u"PRAGMA foreign_keys = ON"_s);
        migrateSchema(*this);
    } catch (const DatabaseError& e) {
        if (error) {
            *error = QString::fromUtf8(e.what());
        }
        return false;
    }
    return true;
}

QSqlQuery Database::run(const QString& sql, std::initializer_list<QVariant> values) const {
    return run(sql, QVariantList(values));
}

QSqlQuery Database::run(const QString& sql, const QVariantList& values) const {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // A forward-only query needs less memory, but callers can only step through rows with `next()`
    // in order.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        throw DatabaseError("prepare failed: " + query.lastError().text().toStdString());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw DatabaseError("statement failed: " + query.lastError().text().toStdString());
    }
    return query;
}

Database::Transaction::Transaction(const Database& database) : m_database(database) {
    // IMMEDIATE takes the write lock at BEGIN, so a competing writer waits or fails here rather
    // than partway through the transaction.
    m_database.run(u"BEGIN IMMEDIATE"_s);
}

Database::Transaction::~Transaction() {
    if (m_done) {
        return;
    }
    try {
        // This runs on every exit path that did not reach a successful commit, including
        // exceptions thrown between BEGIN and COMMIT.
        m_database.run(u"ROLLBACK"_s);
    } catch (const DatabaseError&) {
        // SQLite has already rolled back when the statement that failed ended the transaction.
    }
}

void Database::Transaction::commit() {
    m_database.run(u"COMMIT"_s);
    // `m_done` is set only after COMMIT returns, so a COMMIT that throws still leaves the
    // destructor to attempt the rollback.
    m_done = true;
}

}  // namespace xianyue::service
