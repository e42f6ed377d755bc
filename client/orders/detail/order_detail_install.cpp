/*
 * Registers the order detail parts once. It adds the detail panel factory under the orders page
 * key and the settlement revision dialog view under "settlement-revision". It also registers the
 * detail's relays and installs online payment.
 */
#include "client/orders/detail/order_detail_install.h"

#include "client/core/dialogs/dialog_window_views.h"
#include "client/modules/dialogs/detail_panels.h"
#include "client/orders/detail/order_detail_panel.h"
#include "client/orders/detail/order_detail_requests.h"
#include "client/orders/detail/settlement_revision_window.h"
#include "client/orders/payment/order_online_payment_window.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace {

// Factory with the signature registerDetailPanel expects. It passes the payload's record id and
// initial tab, and the panel takes the given parent.
QWidget* createOrderDetailPanel(core::WindowContext& context, const modules::DetailPayload& payload,
                                QWidget* parent) {
    return new OrderDetailPanel(context, payload.recordId, payload.initialOrderTab, parent);
}

}  // namespace

void installOrderDetail() {
    modules::registerDetailPanel(modules::kOrdersPageKey.toString(), &createOrderDetailPanel);
    core::registerDialogWindowView(u"settlement-revision"_s, &SettlementRevisionWindowView::create);
    registerOrderDetailRelays();
    payment::installOnlinePayment();
}

}  // namespace xianyue::orders::detail
