#pragma once

namespace xianyue::service {

class ServiceContext;

// An order's financial settlement: versions, the precheck, the final settlement and its
// revisions (each carrying the version it expects, 409 when stale), and the commission records
// the final settlement creates.
void registerOrderSettlementRoutes(ServiceContext& context);

}  // namespace xianyue::service
