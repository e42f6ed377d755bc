/*
 * Plugs the tour area into the shell. installTours registers two page factories for the
 * product-management and departure-plan routes, then the product, departure and base-cost window
 * registrations and their relays, then one shell relay that opens a departure's detail window. The
 * helpers in the anonymous namespace are reached only through the registry and the relay handler
 * that installTours installs.
 */
#include "client/tours/views/tours_install.h"

#include "client/core/dialogs/main_window_relays.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/window/window_context.h"
#include "client/tours/base_cost_requests.h"
#include "client/tours/departure_actions.h"
#include "client/tours/product_actions.h"
#include "client/tours/views/product_base_cost_window.h"
#include "client/tours/views/tour_departure_plan_view.h"
#include "client/tours/views/tour_departure_windows.h"
#include "client/tours/views/tour_product_management_view.h"
#include "client/tours/views/tour_product_window.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// A departure chosen in the calendar window opens as a detail window of the main window.
QCoro::Task<QJsonObject> openDetailFromWindow(core::RelayCall call) {
    // A missing or non-string departureID reads as an empty string. Then nothing opens, and the
    // reply is an empty object in every case.
    const QString id = call.payload.value(u"departureID"_s).toString();
    if (call.context && !id.isEmpty())
        co_await openDepartureRecord(nullptr, *call.context, u"detail"_s, id, u"basic"_s);
    co_return QJsonObject();
}

QWidget* createProductList(const core::PageViewRequest& request) {
    return new TourProductManagementView(*request.context, request.parent);
}

// The route's query entries are copied one by one into the QHash that the plan view takes.
QWidget* createDeparturePlan(const core::PageViewRequest& request) {
    QHash<QString, QString> query;
    for (auto it = request.route.query.cbegin(); it != request.route.query.cend(); ++it)
        query.insert(it.key(), it.value());
    return new TourDeparturePlanView(*request.context, query, request.parent);
}

}  // namespace

void installTours() {
    core::PageViewRegistry::shared().add(core::PageView::TourProductManagement, &createProductList);
    core::PageViewRegistry::shared().add(core::PageView::TourDeparturePlan, &createDeparturePlan);
    registerTourProductWindow();
    registerTourDepartureWindows();
    registerProductWindowRelays();
    registerDepartureWindowRelays();
    registerProductBaseCostWindow();
    registerBaseCostRelay();
    // The request is accepted only when departureID is a string. An empty string still passes
    // here, and the handler's own emptiness check then drops it.
    core::registerShellRelay({.requestTopic = u"departure:open-detail"_s,
                              .acceptsRequest =
                                  [](const QJsonObject& request) {
                                      return request.value(u"departureID"_s).isString();
                                  },
                              .handler = &openDetailFromWindow});
}

}  // namespace xianyue::tours::views
