#pragma once

namespace xianyue::service {

class ServiceContext;

// The employee register, its login accounts, and the organisation lists its forms choose from
// (stores, departments, roles).
void registerEmployeeRoutes(ServiceContext& ctx);

}  // namespace xianyue::service
