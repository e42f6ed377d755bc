#pragma once

namespace xianyue::service {

class SeedRegistry;

// The demo travel agency: its enterprise record, five stores (the last one disabled), the
// built-in roles and one login of each role (`admin`, `manager`, `staff`, `finance`,
// `planner`, all with the demo password).
// Ids are SeedContext::stableId("store:1".."store:5", "role:{code}", "user:{name}"), and each
// user's employee id is stableId("employee:{name}"), so later seeders can link to them.
void addDemoSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
