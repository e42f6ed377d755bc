#pragma once

#include <QStringList>

namespace xianyue::service {

class Database;
class ServiceContext;
class SeedRegistry;

// Scattered-tour plans: orders of individual travellers waiting for an operator to check their
// data and confirm or reject them. Listed paged and filtered here, with their detail and the
// two decisions.
void registerScatteredPlanRoutes(ServiceContext& ctx);

// 150 demo plans (times the seed scale) with tourists and finance confirmations.
void addScatteredPlanSeeders(SeedRegistry& seeds);

// Creates the plan table and inserts `count` generated plans over the given store names; for
// the demo seed and the benchmarks.
void ensureScatteredPlanTable(const Database& database);
void insertScatteredPlans(const Database& database, int count, const QStringList& storeNames);

}  // namespace xianyue::service
