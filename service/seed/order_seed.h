#pragma once

namespace xianyue::service {

class SeedRegistry;

// 300 demo tour orders per seed scale, spread over the demo stores, products, departures and
// sales staff, over the last eight months of the service's day, with their tourists, payments
// and refunds. Deterministic for a given day: the same scale gives the same orders.
void addOrderSeeders(SeedRegistry& seeds);

inline constexpr int kDemoOrdersPerScale = 300;

}  // namespace xianyue::service
