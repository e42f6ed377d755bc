#pragma once

namespace xianyue::service {

class SeedRegistry;

// Demo goods: categories, 60 goods (drafts, on sale, off sale; cash, points and hybrid; one
// barcode shared by two SKUs) with stock in three stores, movements, purchases and sales, and 15
// goods suppliers with bank accounts. Beyond scale 1 the catalogue grows by 300 goods per scale
// (scale 334 gives about 100,000).
void addGoodsSeeders(SeedRegistry& seeds);

inline constexpr int kDemoGoods = 60;
inline constexpr int kGoodsPerScale = 300;

}  // namespace xianyue::service
