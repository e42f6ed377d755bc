#pragma once

#include <QString>

// Record collections of the tour area, read by the order endpoints and the seeders too.
namespace xianyue::service::tours {

inline QString productsCollection() {
    return QStringLiteral("products");
}
inline QString departuresCollection() {
    return QStringLiteral("tour_departures");
}
inline QString tourTypesCollection() {
    return QStringLiteral("tour_types");
}
// Tourists of a departure's roster: those registered by hand, and those of its orders once the
// roster has been read (a deleted one is kept as a tombstone so it does not come back).
inline QString rosterCollection() {
    return QStringLiteral("departure_roster");
}
inline QString arrangementsCollection() {
    return QStringLiteral("departure_arrangements");
}
// Capacity decisions on the orders of a departure, one record per order (id = order id).
inline QString capacityCollection() {
    return QStringLiteral("departure_capacity");
}
inline QString employeesCollection() {
    return QStringLiteral("employees");
}

}  // namespace xianyue::service::tours
