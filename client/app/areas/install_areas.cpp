#include "client/app/areas/install_areas.h"

#include "client/app/shell/shell_setup.h"
#include "client/customers/customer_install.h"
#include "client/enterprise/views/enterprise_install.h"
#include "client/finance/views/finance_install.h"
#include "client/modules/page/module_page_install.h"
#include "client/office/views/office_install.h"
#include "client/orders/detail/order_detail_install.h"
#include "client/tours/views/tours_install.h"

namespace xianyue::app {

void installAreas() {
    modules::installModulePage();
    tours::views::installTours();
    customers::installCustomers();
    finance::views::installFinance();
    orders::detail::installOrderDetail();
    enterprise::installEnterpriseSettings();
    office::installOffice();
    setShellSetup(&useEnterpriseBrand);
}

}  // namespace xianyue::app
