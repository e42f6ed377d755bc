/*
 * Builds the module catalogue, and then the route list from it, each once on first use as
 * function-local statics. Lookups by key or by path are linear searches that return pointers into
 * the catalogue. Routes derive from the catalogue, so a module added to buildCatalogue gains
 * routes unless hasOwnRoutes excludes it. tour-resources stays in the catalogue for its title but
 * is reached only through the legacy redirects.
 */
#include "client/modules/module_catalogue.h"

#include "client/modules/catalogue/catalogue_parts.h"

namespace xianyue::modules {

namespace {

using namespace Qt::StringLiterals;

// Its pages moved to the ground agents; the definition stays for its title and menu text.
constexpr QStringView kRedirectOnlyModule = u"tour-resources";

// The list order is the menu order. Each entry is built by its own catalogue function.
QList<ModuleDefinition> buildCatalogue() {
    using namespace catalogue;
    return {
        messagesModule(),
        customerLeadsModule(),
        customerCouponsModule(),
        marketingActivitiesModule(),
        premiumCustomersModule(),
        tourProductsModule(),
        tourDeparturesModule(),
        tourResourcesModule(),
        goodsProductsModule(),
        goodsPurchasesModule(),
        goodsSuppliersModule(),
        goodsInventoryModule(),
        goodsStocktakesModule(),
        goodsOrdersModule(),
        ordersModule(),
        financeRecordsModule(),
        financePaymentPlansModule(),
        financePayablesModule(),
        financeReconciliationModule(),
        financeInvoicesModule(),
        financeSalariesModule(),
        officeAttendanceModule(),
        officeReportsModule(),
        officeApprovalsModule(),
        enterpriseEmployeesModule(),
        enterpriseStoresModule(),
        enterpriseRolesModule(),
        enterpriseDepartmentsModule(),
        enterpriseSettingsModule(),
        enterpriseSubscriptionModule(),
        enterpriseTicketsModule(),
        enterpriseLogsModule(),
        financeReceivingAccountsModule(),
        financeWechatMerchantModule(),
        tourGroundAgentsModule(),
        tourScatteredPlansModule(),
    };
}

// Reading moduleCatalogue here means the catalogue is built before the routes. Each route keeps
// the module's key, paths and title.
QList<ModuleRoute> buildRoutes() {
    QList<ModuleRoute> routes;
    for (const ModuleDefinition& module : moduleCatalogue()) {
        if (hasOwnRoutes(module))
            routes.append({module.key, module.route, module.framePath, module.title});
    }
    return routes;
}

}  // namespace

const QList<ModuleDefinition>& moduleCatalogue() {
    static const QList<ModuleDefinition> catalogue = buildCatalogue();
    return catalogue;
}

const ModuleDefinition* findModule(QStringView key) {
    // Returns the first match, so a later module with a duplicate key could never be found.
    for (const ModuleDefinition& module : moduleCatalogue()) {
        if (module.key == key)
            return &module;
    }
    return nullptr;
}

const ModuleDefinition* findModuleByRoute(QStringView path) {
    for (const ModuleDefinition& module : moduleCatalogue()) {
        // Either path matches. For example, route "/x" and framePath "/frame/x" both find the same
        // module.
        if (module.route == path || module.framePath == path)
            return &module;
    }
    return nullptr;
}

bool hasOwnRoutes(const ModuleDefinition& module) {
    // Only the module keyed "tour-resources" returns false.
    return module.key != kRedirectOnlyModule;
}

const QList<ModuleRoute>& moduleRoutes() {
    static const QList<ModuleRoute> routes = buildRoutes();
    return routes;
}

const QList<RouteRedirect>& legacyModuleRedirects() {
    static const QList<RouteRedirect> redirects{
        {u"/tour/resources"_s, u"/ground-agents"_s},
        {u"/frame/tour/resources"_s, u"/frame/ground-agents"_s},
    };
    return redirects;
}

}  // namespace xianyue::modules
