#pragma once

namespace xianyue::service {

class ServiceContext;

// Tour products (list with filters, read, create, update, delete, share links) and tour types.
void registerProductRoutes(ServiceContext& context);

}  // namespace xianyue::service
