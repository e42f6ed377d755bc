/*
 * Builds the program's route table once, on the first call, from the module catalogue's routes
 * copied field by field into core::ModuleRoute. Later calls return the same static instance.
 */
#include "client/app/shell/application_routes.h"

#include "client/modules/module_catalogue.h"

namespace xianyue::app {
namespace {

QList<core::ModuleRoute> catalogueRoutes() {
    QList<core::ModuleRoute> routes;
    for (const modules::ModuleRoute& module : modules::moduleRoutes()) {
        routes.append({module.key, module.route, module.framePath, module.title});
    }
    return routes;
}

}  // namespace

const core::RouteTable& applicationRouteTable() {
    static const core::RouteTable table(catalogueRoutes());
    return table;
}

}  // namespace xianyue::app
