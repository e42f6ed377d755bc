#pragma once

namespace xianyue::service {

class ServiceContext;

// The workbench's endpoints: `todos` (the caller's items and the read-only system items) with
// `PUT todos/{id}`, and `statistics/personal`, `statistics/personal-tasks`,
// `statistics/finance/overview` and `statistics/dashboard-summary`. Also adds the seeder of the
// to-dos and targets.
void registerStatisticsRoutes(ServiceContext& ctx);

}  // namespace xianyue::service
