#include "service/modules.h"

#include "service/auth/auth_routes.h"
#include "service/files/file_routes.h"
#include "service/seed/demo_seed.h"
#include "service/service_context.h"

namespace xianyue::service {

void registerServiceModules(ServiceContext& context) {
    addDemoSeeders(context.seeds());
    registerAuthRoutes(context);
    registerFileRoutes(context);
}

}  // namespace xianyue::service
