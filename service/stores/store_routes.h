#pragma once

namespace xianyue::service {

class ServiceContext;

// `GET stores/current`: the enterprise's stores as the signed-in user sees them, each with
// whether it is the user's own (primary) store.
void registerStoreRoutes(ServiceContext& context);

}  // namespace xianyue::service
