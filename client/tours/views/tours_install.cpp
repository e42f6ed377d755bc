#include "client/tours/views/tours_install.h"

#include "client/core/dialogs/main_window_relays.h"
#include "client/core/window/window_context.h"
#include "client/tours/departure_actions.h"
#include "client/tours/product_actions.h"
#include "client/tours/views/tour_departure_windows.h"
#include "client/tours/views/tour_product_window.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// A departure chosen in the calendar window opens as a detail window of the main window.
QCoro::Task<QJsonObject> openDetailFromWindow(core::RelayCall call) {
    const QString id = call.payload.value(u"departureID"_s).toString();
    if (call.context && !id.isEmpty())
        co_await openDepartureRecord(nullptr, *call.context, u"detail"_s, id, u"basic"_s);
    co_return QJsonObject();
}

}  // namespace

void installTours() {
    registerTourProductWindow();
    registerTourDepartureWindows();
    registerProductWindowRelays();
    registerDepartureWindowRelays();
    core::registerShellRelay({.requestTopic = u"departure:open-detail"_s,
                              .acceptsRequest =
                                  [](const QJsonObject& request) {
                                      return request.value(u"departureID"_s).isString();
                                  },
                              .handler = &openDetailFromWindow});
}

}  // namespace xianyue::tours::views
