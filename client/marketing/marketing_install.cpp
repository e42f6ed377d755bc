#include "client/marketing/marketing_install.h"

#include "client/marketing/catalog_lookup.h"
#include "client/marketing/catalog_pickers.h"
#include "client/marketing/customer_coupons_update.h"
#include "client/marketing/views/coupon_management_view.h"
#include "client/modules/dialogs/action_form_extensions.h"

namespace xianyue::marketing {

using namespace Qt::StringLiterals;

namespace {

ui::RemoteSelect* routePicker(core::WindowContext& context, QWidget* parent) {
    return new ProductRemoteMultiSelect(context, parent);
}

}  // namespace

void installMarketing() {
    registerCouponManagementView();
    registerCatalogLookupRelay();
    registerCustomerCouponsUpdateRelay();
    modules::registerActionRemoteEditor(u"products"_s, &routePicker);
}

}  // namespace xianyue::marketing
