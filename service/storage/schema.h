#pragma once

namespace xianyue::service {

class Database;

// Creates or upgrades the tables; records its version in `meta`.
void migrateSchema(const Database& database);

}  // namespace xianyue::service
