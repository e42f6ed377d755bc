#pragma once

namespace xianyue::service {

class ServiceContext;

// users/login, users/current, users/logout, users/profile, users/profile/avatar and
// users/change-password.
void registerAuthRoutes(ServiceContext& context);

}  // namespace xianyue::service
