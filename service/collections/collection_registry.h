#pragma once

#include "service/collections/collection_definition.h"

#include <QHash>
#include <QString>

#include <memory>

namespace xianyue::service {

class Database;
class RecordStore;
class Router;

// Turns collection declarations into routes.
class CollectionRegistry {
public:
    CollectionRegistry(Router& router, const Database& database, const RecordStore& records)
        : m_router(router), m_db(database), m_records(records) {}

    // Registers GET {path}, GET {path}/{id}, POST {path}, PUT {path}/{id} and
    // DELETE {path}/{id}.
    void declare(CollectionDefinition definition);
    const CollectionDefinition* find(const QString& name) const;

private:
    Router& m_router;
    const Database& m_db;
    const RecordStore& m_records;
    QHash<QString, std::shared_ptr<const CollectionDefinition>> m_definitions;
};

}  // namespace xianyue::service
