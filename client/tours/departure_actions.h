#pragma once

#include "client/tours/departure_record.h"
#include "client/tours/departure_store.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace xianyue::core {
class WindowContext;
}

// How the departure dialogs change a departure: in the main window (or in a page) straight
// through the `departure` store with the permission checks, in a departure window through the
// main window's relay, one operation at a time. All throw core::ApiRequestError with the text to
// show.
namespace xianyue::tours {

class DepartureActions {
public:
    virtual ~DepartureActions() = default;
    virtual QCoro::Task<DepartureRecord> saveDeparture(DepartureRecord departure) = 0;
    virtual QCoro::Task<DepartureRecord> saveTourist(QString departureId, RosterTourist tourist,
                                                     bool isNew) = 0;
    virtual QCoro::Task<DepartureRecord> removeTourist(QString departureId, QString touristId) = 0;
    virtual QCoro::Task<RosterExport> exportRoster(QString departureId) = 0;
    virtual QCoro::Task<QJsonObject> loadFinance(QString departureId) = 0;
    virtual QCoro::Task<DepartureRecord> markAccounted(QString departureId) = 0;
    // The departure after the change, and the number of orders confirmed.
    virtual QCoro::Task<std::pair<DepartureRecord, int>> confirmCapacity(QString departureId,
                                                                         QStringList orderIds,
                                                                         QString remark) = 0;
    virtual QCoro::Task<DepartureRecord> rejectCapacity(QString departureId, QString orderId) = 0;
    // Whether an operation is running (a window allows one at a time).
    virtual bool isBusy() const { return false; }
};

std::unique_ptr<DepartureActions> storeDepartureActions(core::WindowContext& context);
std::unique_ptr<DepartureActions> relayDepartureActions(core::WindowContext& context);

// Saves of departures wait this long for the main window; the other operations too, so that no
// window waits for ever.
inline constexpr std::chrono::seconds kDepartureRelayTimeLimit{60};
inline constexpr std::chrono::seconds kProductDepartureListTimeLimit{15};
inline constexpr std::chrono::seconds kProductDepartureCreateTimeLimit{60};

// --- the product-list window's relay

struct ProductDepartureList {
    QList<DepartureRecord> departures;
    qint64 total = 0;
    int currentPage = 1;
    int perPage = 10;
};

// Through the main window: one page of the product's departures, and a creation.
QCoro::Task<ProductDepartureList> listProductDepartures(core::WindowContext& context,
                                                        QString productId, int page, int perPage);
QCoro::Task<DepartureRecord> createProductDeparture(core::WindowContext& context,
                                                    QString productId, DepartureRecord departure);

// The main window's handlers of "departure:mutation:request" and
// "product-departure-window:request"; registered with the shell once at start-up.
void registerDepartureWindowRelays();

}  // namespace xianyue::tours
