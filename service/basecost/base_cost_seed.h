#pragma once

namespace xianyue::service {

class SeedRegistry;

// Demo base-cost sheets in every state on the three products with the most orders.
void addBaseCostSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
