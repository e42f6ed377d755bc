#pragma once

namespace xianyue::service {

class ServiceContext;

// The product base-cost sheets: drafts, allocation previews, confirmation, re-allocation and
// voiding.
void registerBaseCostRoutes(ServiceContext& ctx);

}  // namespace xianyue::service
