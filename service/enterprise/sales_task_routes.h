#pragma once

namespace xianyue::service {

class ServiceContext;

// Sales tasks of an employee and the sales figures their progress is measured by.
void registerSalesTaskRoutes(ServiceContext& ctx);

}  // namespace xianyue::service
