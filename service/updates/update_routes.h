#pragma once

namespace xianyue::service {

class ServiceContext;

// GET updates/{target}/{arch}/{current_version}: the newest release's manifest, or 204.
// GET updates/{target}/{arch}/packages/{file}: a published package.
void registerUpdateRoutes(ServiceContext& context);

}  // namespace xianyue::service
