#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QUuid>

#include <functional>

namespace xianyue::service {

class Database;
class PasswordHasher;
class RecordStore;
class UserStore;

// What a seeder works with. `scale` multiplies the number of bulk records (customers, orders,
// ...) for performance work; 1 is the ordinary demo.
struct SeedContext {
    const Database& database;
    const RecordStore& records;
    const UserStore& users;
    const PasswordHasher& hasher;
    int scale = 1;
    QString demoPassword;
    QRandomGenerator random;  // seeded per seeder, so the demo is the same on every machine

    // The same UUID for the same key on every run, so seeders can refer to each other's
    // records ("store:1", "role:admin") without passing ids around.
    static QString stableId(const QString& key);
};

// Seeders run once each, in order, each in its own transaction. A data folder seeded by an
// older build gets the seeders added since then on its next start.
class SeedRegistry {
public:
    using Seeder = std::function<void(SeedContext&)>;

    void add(const QString& name, int order, Seeder seeder);
    void run(const Database& database, const RecordStore& records, const UserStore& users,
             const PasswordHasher& hasher, int scale, const QString& demoPassword) const;

private:
    struct Entry {
        QString name;
        int order;
        Seeder seeder;
    };
    QList<Entry> m_entries;
};

}  // namespace xianyue::service
