#pragma once

namespace xianyue::service {

class SeedRegistry;

// The tour catalogue of the demo: the five tour types, the employees tours are led by, thirty
// products (ids stableId("product:1".."product:30"); two drafts and one taken off sale) with
// price options, itineraries and packages, and a year of departures of every product on sale
// (stableId("departure:{product}:{run}")), every two weeks from six months back, with ground
// arrangements on every other one.
void addTourSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
