#pragma once

namespace xianyue::service {

class SeedRegistry;

// Demo benefits: coupon batches of the three kinds (some limited to demo routes), gifts,
// packages with their contents, and issue and usage records over the demo customers: 3,000
// at the ordinary scale, 300 per scale beyond that (scale 334 gives about 100,000).
void addMarketingSeeders(SeedRegistry& seeds);

inline constexpr int kBenefitRecordsPerScale = 300;
inline constexpr int kMinimumBenefitRecords = 3000;

}  // namespace xianyue::service
