#pragma once

namespace xianyue::service {

class ServiceContext;

// GET and PUT enterprises/info: the enterprise's master data, logo and receipt print settings.
void registerEnterpriseRoutes(ServiceContext& context);

}  // namespace xianyue::service
