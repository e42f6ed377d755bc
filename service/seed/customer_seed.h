#pragma once

namespace xianyue::service {

class SeedRegistry;

// The demo customer register: customer tags, levels (two of them premium), the customer-type
// field, and 300 customers per seed scale (scale 334 gives 100,200) spread over the active
// stores and the sales staff, with birthdays from valid identity numbers, spending, tags,
// destinations, follow-ups and relatives for the first few hundred, and a few in the pool.
// Deterministic: the same scale gives the same customers.
void addCustomerSeeders(SeedRegistry& seeds);

inline constexpr int kDemoCustomersPerScale = 300;

}  // namespace xianyue::service
