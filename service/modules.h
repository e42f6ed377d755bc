#pragma once

namespace xianyue::service {

class ServiceContext;

// Registers every endpoint family, collection and seeder of the service. A new family adds
// one call here.
void registerServiceModules(ServiceContext& context);

}  // namespace xianyue::service
