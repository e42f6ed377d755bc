/*
 * Puts the whole service together on one ServiceContext in two phases. First it adds sixteen
 * seeder groups to context.seeds(), then it registers twenty-nine route groups on the context.
 * Each module pairs an add...Seeders call with a register...Routes call when it has both, as
 * marketing and activities do. Every seeder is added before any route is registered. Some route
 * groups, such as salary and controlled files, have no seeder call of their own here.
 */
#include "service/modules.h"

#include "service/auth/auth_routes.h"
#include "service/basecost/base_cost_routes.h"
#include "service/basecost/base_cost_seed.h"
#include "service/customers/customer_detail_routes.h"
#include "service/customers/customer_routes.h"
#include "service/enterprise/employee_routes.h"
#include "service/enterprise/employee_seed.h"
#include "service/enterprise/enterprise_routes.h"
#include "service/enterprise/sales_task_routes.h"
#include "service/files/file_routes.h"
#include "service/marketing/activity_routes.h"
#include "service/marketing/activity_seed.h"
#include "service/marketing/marketing_routes.h"
#include "service/marketing/marketing_seed.h"
#include "service/finance/finance_routes.h"
#include "service/finance/finance_seed.h"
#include "service/goods/goods_routes.h"
#include "service/goods/goods_seed.h"
#include "service/groundagents/ground_agent_routes.h"
#include "service/office/office_routes.h"
#include "service/orders/order_routes.h"
#include "service/orders/operating_report_routes.h"
#include "service/orders/order_form_routes.h"
#include "service/orders/order_settlement_routes.h"
#include "service/orders/payment_intent_routes.h"
#include "service/payments/merchant_onboarding_routes.h"
#include "service/payments/payment_tenant_routes.h"
#include "service/payments/receiving_account_routes.h"
#include "service/seed/customer_seed.h"
#include "service/seed/demo_seed.h"
#include "service/seed/order_seed.h"
#include "service/seed/tour_seed.h"
#include "service/service_context.h"
#include "service/statistics/statistics_routes.h"
#include "service/stores/store_routes.h"
#include "service/tours/scattered_plan_routes.h"
#include "service/tours/tour_routes.h"
#include "service/updates/update_routes.h"

namespace xianyue::service {

// Must be given a fully built context, since each call reaches into it through seeds() or receives
// it directly. Adding a module means including its headers above and placing its calls in the
// matching phase.
void registerServiceModules(ServiceContext& context) {
    // Adding a seeder here only records it in the registry; the rows are written later. The
    // marketing seeder, for one, passes its own number (80) to SeedRegistry::add.
    addDemoSeeders(context.seeds());
    addTourSeeders(context.seeds());
    addOrderSeeders(context.seeds());
    addCustomerSeeders(context.seeds());
    addCustomerDetailSeeders(context.seeds());
    addFinanceSeeders(context.seeds());
    addOfficeSeeders(context.seeds());
    addMarketingSeeders(context.seeds());
    addActivitySeeders(context.seeds());
    addBaseCostSeeders(context.seeds());
    addGoodsSeeders(context.seeds());
    addEmployeeSeeders(context.seeds());
    addGroundAgentSeeders(context.seeds());
    addScatteredPlanSeeders(context.seeds());
    addReceivingAccountSeeders(context.seeds());
    addPaymentTenantSeeders(context.seeds());
    // Route registration starts here, after every seeder is in the registry. Each call attaches
    // one module's handlers to the same context that the seeders share.
    registerAuthRoutes(context);
    registerFileRoutes(context);
    registerStoreRoutes(context);
    registerTourRoutes(context);
    registerOrderRoutes(context);
    registerOrderFormRoutes(context);
    registerCustomerRoutes(context);
    registerUpdateRoutes(context);
    registerFinanceRoutes(context);
    registerControlledFileRoutes(context);
    registerSalaryRoutes(context);
    registerEnterpriseRoutes(context);
    registerEmployeeRoutes(context);
    registerSalesTaskRoutes(context);
    registerOrderSettlementRoutes(context);
    registerOfficeRoutes(context);
    registerPaymentIntentRoutes(context);
    registerOperatingReportRoutes(context);
    // Serves the batches, gifts, packages and coupon records that addMarketingSeeders fills as
    // demo data.
    registerMarketingRoutes(context);
    registerActivityRoutes(context);
    registerBaseCostRoutes(context);
    registerGoodsRoutes(context);
    registerGoodsSupplierRoutes(context);
    registerStatisticsRoutes(context);
    registerGroundAgentRoutes(context);
    registerScatteredPlanRoutes(context);
    registerReceivingAccountRoutes(context);
    registerPaymentTenantRoutes(context);
    // Merchant onboarding is the only payments route group registered here without a seeder call
    // above.
    registerMerchantOnboardingRoutes(context);
}

}  // namespace xianyue::service
