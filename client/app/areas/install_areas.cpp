/*
 * Puts every client area into the program in one call. Each area's install function is called in
 * turn, and the shell setup hook is pointed at setUpShell. Every shell set up later therefore gets
 * the enterprise brand and a host for the online collection dialog. The file keeps no state of its
 * own beyond the hook it sets.
 */
#include "client/app/areas/install_areas.h"

#include "client/app/shell/app_shell.h"
#include "client/app/shell/shell_setup.h"
#include "client/customers/customer_install.h"
#include "client/customers/detail/customer_detail_install.h"
#include "client/enterprise/views/enterprise_install.h"
#include "client/finance/setup/payment_setup_install.h"
#include "client/finance/views/finance_install.h"
#include "client/goods/goods_install.h"
#include "client/marketing/marketing_install.h"
#include "client/modules/page/module_page_install.h"
#include "client/office/views/office_install.h"
#include "client/orders/detail/order_detail_install.h"
#include "client/orders/payment/order_online_payment_window.h"
#include "client/orders/report/order_operating_report_view.h"
#include "client/tours/ground_agents/ground_agents_install.h"
#include "client/tours/scattered/scattered_install.h"
#include "client/tours/views/tours_install.h"
#include "client/workbench/workbench_install.h"

namespace xianyue::app {
namespace {

// What every shown shell gets: the enterprise's brand, and the host of the online collection
// dialog for when its own window cannot open.
void setUpShell(AppShell& shell, core::WindowContext& context) {
    // Branding comes first, then the fallback host for the online payment dialog is mounted on the
    // same shell.
    useEnterpriseBrand(shell, context);
    orders::payment::mountOnlinePaymentFallback(&shell, context);
}

}  // namespace

void installAreas() {
    modules::installModulePage();
    tours::views::installTours();
    tours::ground_agents::installGroundAgents();
    tours::scattered::installScattered();
    customers::installCustomers();
    customers::installCustomerDetail();
    finance::views::installFinance();
    finance::setup::installPaymentSetup();
    orders::detail::installOrderDetail();
    orders::report::installOperatingReport();
    enterprise::installEnterpriseSettings();
    enterprise::installEmployees();
    office::installOffice();
    marketing::installMarketing();
    goods::installGoods();
    workbench::installWorkbench();
    // Only a function pointer is stored. setUpShell has no captures, and it receives its context
    // from each shell's setup call.
    setShellSetup(&setUpShell);
}

}  // namespace xianyue::app
