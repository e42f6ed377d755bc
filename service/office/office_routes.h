#pragma once

// The office endpoints: approvals with their types, leave quotas with the user picker, and work
// reports; and the demo data behind them.

namespace xianyue::service {

class ServiceContext;
class SeedRegistry;

void registerOfficeRoutes(ServiceContext& context);
void addOfficeSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
