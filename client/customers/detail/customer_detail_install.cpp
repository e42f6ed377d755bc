/*
 * Registers the two customer window kinds with the dialog window views, then the main window's
 * relays and the opener the customer pages call. The detail view closes itself through its dialog,
 * while the secondary view is wired here so that its done signal closes its own window.
 */
#include "client/customers/detail/customer_detail_install.h"

#include "client/core/dialogs/dialog_window_views.h"
#include "client/customers/customer_detail_opener.h"
#include "client/customers/detail/customer_detail_relays.h"
#include "client/customers/detail/customer_detail_window.h"

namespace xianyue::customers {

using namespace Qt::StringLiterals;

void installCustomerDetail() {
    core::registerDialogWindowView(
        u"customer-detail"_s, [](core::WindowContext& context, const QJsonValue& payload) {
            return static_cast<QWidget*>(new CustomerDetailWindowView(context, payload));
        });
    core::registerDialogWindowView(
        u"customer-secondary"_s, [](core::WindowContext& context, const QJsonValue& payload) {
            auto* view = new CustomerSecondaryWindowView(context, payload);
            // The view is the connection's context, so the connection ends with the view. window()
            // closes the top-level window that hosts the view, not only the view.
            QObject::connect(view, &CustomerSecondaryWindowView::done, view,
                             [view] { view->window()->close(); });
            return static_cast<QWidget*>(view);
        });
    registerCustomerDetailRelays();
    setCustomerDetailOpener(&openCustomerDetailView);
}

}  // namespace xianyue::customers
