#pragma once

namespace xianyue::service {

class SeedRegistry;
class ServiceContext;

// The enterprise's receiving accounts: list, one account, its balance overview from its ledger,
// create (the number sealed at rest, only a masked form returned), update and status changes.
void registerReceivingAccountRoutes(ServiceContext& context);

// Gives the demo accounts their holders and opening balances.
void addReceivingAccountSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
