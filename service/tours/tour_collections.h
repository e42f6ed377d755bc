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

}  // namespace xianyue::service::tours
