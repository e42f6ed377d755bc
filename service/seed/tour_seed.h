#pragma once

namespace xianyue::service {

class SeedRegistry;

// Eight demo tour products (ids stableId("product:1".."product:8")) and five departures of
// each (stableId("departure:{product}:{1..5}")) spread from seven months ago to three months
// ahead of the service's day, so that the demo has finished, running and open tours.
void addTourSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
