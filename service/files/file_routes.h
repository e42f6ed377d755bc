#pragma once

namespace xianyue::service {

class ServiceContext;

// POST files/upload and GET files/{id}.
void registerFileRoutes(ServiceContext& context);

}  // namespace xianyue::service
