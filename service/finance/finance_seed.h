#pragma once

namespace xianyue::service {

class SeedRegistry;

// Demo ledgers tied to the demo orders, payables of the demo departures, invoice applications,
// receiving accounts, ground agents with bank accounts and two months of salaries.
void addFinanceSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
