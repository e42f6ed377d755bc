#pragma once

#include "client/core/common/money.h"

#include <QJsonValue>

#include <optional>

// Amounts of the order area: yuan numbers on the wire, whole fen inside the client.
namespace xianyue::orders {

// Cent rounding of the order forms and checks: an amount that is not finite, or is zero or
// negative, counts as 0; any other is rounded to whole fen, halves up, on the decimal the
// number stands for (so 1.005 gives 1.01).
core::Fen roundedCents(double yuan);
core::Fen roundedCents(std::optional<double> yuan);

// A signed amount to whole fen (halves away from zero); 0 when not a finite number.
core::Fen signedCents(std::optional<double> yuan);

// The fen amount as the yuan number the service expects (two decimals).
double yuanNumber(core::Fen fen);

}  // namespace xianyue::orders
