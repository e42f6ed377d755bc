/*
 * Wires the marketing module into the shared registries in one call. It registers the activity and
 * coupon management views, the invitation windows and the activity detail panel for the marketing
 * activities page. It also registers the catalog lookup and customer coupon relays, and a remote
 * editor for form fields keyed "products".
 */
#include "client/marketing/marketing_install.h"

#include "client/marketing/catalog_lookup.h"
#include "client/marketing/catalog_pickers.h"
#include "client/marketing/customer_coupons_update.h"
#include "client/marketing/views/activity_detail_panel.h"
#include "client/marketing/views/activity_management_view.h"
#include "client/marketing/views/coupon_management_view.h"
#include "client/marketing/views/invitation_windows.h"
#include "client/modules/dialogs/action_form_extensions.h"
#include "client/modules/dialogs/detail_panels.h"

namespace xianyue::marketing {

using namespace Qt::StringLiterals;

namespace {

// Forms that ask for the "products" editor receive a product multi-select bound to the window
// context.
ui::RemoteSelect* routePicker(core::WindowContext& context, QWidget* parent) {
    return new ProductRemoteMultiSelect(context, parent);
}

// The panel is built from the payload's record id, page title and action label.
QWidget* activityDetailPanel(core::WindowContext& context, const modules::DetailPayload& payload,
                             QWidget* parent) {
    return new MarketingActivityDetailPanel(context, payload.recordId, payload.pageTitle,
                                            payload.actionLabel, parent);
}

}  // namespace

void installMarketing() {
    registerActivityManagementView();
    activity::registerInvitationWindows();
    modules::registerDetailPanel(modules::kMarketingActivitiesPageKey.toString(),
                                 &activityDetailPanel);
    registerCouponManagementView();
    registerCatalogLookupRelay();
    registerCustomerCouponsUpdateRelay();
    modules::registerActionRemoteEditor(u"products"_s, &routePicker);
}

}  // namespace xianyue::marketing
