/*
 * Runs each registered seeder at most once per database. `run` sorts the entries by their order
 * number and skips any whose "seeded:<name>" key is already in meta. It runs the rest one by one,
 * writing each marker in the same transaction as that seeder's work. `stableId` turns a key into a
 * fixed UUID, so one seeder can find another's records.
 */
#include "service/seed/seed_registry.h"

#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {

QString SeedContext::stableId(const QString& key) {
    static const QUuid ns = QUuid::fromString(u"6f1c7a52-3d0e-4f7b-9a61-58b2c0d4e913"_s);
    // A version 5 UUID is a hash of the namespace and the key, so "store:1" gives the same id on
    // every run and every machine.
    return QUuid::createUuidV5(ns, key).toString(QUuid::WithoutBraces);
}

void SeedRegistry::add(const QString& name, int order, Seeder seeder) {
    m_entries.append({name, order, std::move(seeder)});
}

void SeedRegistry::run(const Database& database, const RecordStore& records, const UserStore& users,
                       const PasswordHasher& hasher, int scale, const QString& demoPassword) const {
    QList<Entry> ordered = m_entries;
    // stable_sort keeps the registration order among entries with equal order numbers.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& entry : ordered) {
        const QString key = u"seeded:"_s + entry.name;
        if (database.run(u"SELECT 1 FROM meta WHERE key = ?"_s, {key}).next()) {
            continue;
        }
        Database::Transaction transaction(database);
        SeedContext context{database,
                            records,
                            users,
                            hasher,
                            std::max(scale, 1),
                            demoPassword,
                            QRandomGenerator(quint32(qHash(entry.name, 20260105)))};
        entry.seeder(context);
        database.run(u"INSERT INTO meta (key, value) VALUES (?, ?)"_s, {key, nowText()});
        transaction.commit();
    }
}

}  // namespace xianyue::service
