/*
 * Names of the record-store collections that keep coupon batches, gifts and packages as JSON
 * documents.
 */
#pragma once

#include <QString>

namespace xianyue::service::marketing {

inline QString batchesCollection() {
    return QStringLiteral("coupon_batches");
}
inline QString giftsCollection() {
    return QStringLiteral("coupon_gifts");
}
inline QString packagesCollection() {
    return QStringLiteral("coupon_packages");
}

}  // namespace xianyue::service::marketing
