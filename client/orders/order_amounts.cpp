/*
 * Converts yuan to fen through core helpers. `roundedCents` gives 0 for a missing, non-finite,
 * zero or negative amount, while `signedCents` keeps the sign. Both give 0 when the conversion
 * fails.
 */
#include "client/orders/order_amounts.h"

#include <cmath>

namespace xianyue::orders {

core::Fen roundedCents(double yuan) {
    if (!std::isfinite(yuan) || yuan <= 0)
        return 0;
    return core::fenFromYuan(yuan).value_or(0);
}

core::Fen roundedCents(std::optional<double> yuan) {
    return yuan ? roundedCents(*yuan) : 0;
}

core::Fen signedCents(std::optional<double> yuan) {
    return yuan ? core::fenFromYuan(*yuan).value_or(0) : 0;
}

double yuanNumber(core::Fen fen) {
    return core::yuanFromFen(fen);
}

}  // namespace xianyue::orders
