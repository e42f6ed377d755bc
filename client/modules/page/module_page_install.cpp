/*
 * Registers the generic module page with the shared page and routing registries: a page-view
 * factory, the order loader the router runs before the order page, and the dialog, order-form and
 * refund installers. Each call adds to shared state.
 */
#include "client/modules/page/module_page_install.h"

#include "client/orders/refund/order_refund_window.h"
#include "client/orders/views/order_create_window.h"

#include "client/core/routing/page_view_registry.h"
#include "client/core/routing/router.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_dialog_windows.h"
#include "client/modules/page/module_page_view.h"
#include "client/orders/order_store.h"

namespace xianyue::modules {
namespace {

QWidget* createModulePage(const core::PageViewRequest& request) {
    QHash<QString, QString> query;
    // The route's query is copied entry by entry into a plain hash, which is the form the page
    // view keeps and passes into each order list query.
    for (auto it = request.route.query.cbegin(); it != request.route.query.cend(); ++it) {
        query.insert(it.key(), it.value());
    }
    return new ModulePageView(*request.context, request.selection.pageKey, query, request.parent);
}

QCoro::Task<void> loadOrderList(core::WindowContext& context) {
    co_await context.store<orders::OrderStore>().loadOrders();
}

}  // namespace

void installModulePage() {
    core::PageViewRegistry::shared().add(core::PageView::ModulePage, &createModulePage);
    // The router awaits this loader, so the order store already holds the first page when the page
    // view is built.
    core::Router::setSharedOrdersLoader(&loadOrderList);
    registerModuleDialogWindows();
    orders::views::installOrderForms();
    orders::refund::installOrderRefund();
}

}  // namespace xianyue::modules
