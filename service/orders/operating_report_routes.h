#pragma once

namespace xianyue::service {

class ServiceContext;

// The order operating report: one line per order with its income, costs by category, profit and
// settlement state, from the order's final settlement where one exists and from the order's own
// figures otherwise (shown as the older, read-only basis). Filtered and paged here.
void registerOperatingReportRoutes(ServiceContext& ctx);

}  // namespace xianyue::service
