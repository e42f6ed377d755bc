#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <stdexcept>

namespace xianyue::service {

// A storage failure; the dispatcher answers it with a 500 and logs the SQL error text.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One SQLite connection of its own (several services may live in one process, as in tests).
// Every statement goes through `run`, which binds values positionally: user text never
// becomes part of the SQL.
class Database {
public:
    explicit Database(QString filePath);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(QString* error);
    QSqlQuery run(const QString& sql, std::initializer_list<QVariant> values = {}) const;
    QSqlQuery run(const QString& sql, const QVariantList& values) const;

    // Rolls back unless commit() was reached, so a failure half-way leaves no partial write.
    class Transaction {
    public:
        explicit Transaction(const Database& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        void commit();

    private:
        const Database& m_database;
        bool m_done = false;
    };

private:
    QString m_filePath;
    QString m_connectionName;
};

}  // namespace xianyue::service
