/*
 * Converts tour amounts between JSON yuan values and whole fen, and formats fen as two-decimal
 * text. fenOf accepts only numbers or numeric text, rejects non-finite values and magnitudes above
 * kMaxYuan, then rounds yuan × 100 to the nearest fen.
 */
#include "service/orders/order_money.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

constexpr double kMaxYuan = 1e13;

}  // namespace

std::optional<Fen> fenOf(const QJsonValue& value) {
    double yuan = 0;
    if (value.isDouble()) {
        yuan = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        yuan = value.toString().trimmed().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(yuan) || std::abs(yuan) > kMaxYuan) {
        return std::nullopt;
    }
    return Fen(std::llround(yuan * 100.0));
}

double yuanOf(Fen fen) {
    return double(fen) / 100.0;
}

QString yuanText(Fen fen) {
    // Sign and digits are built separately so the fen part stays positive, e.g. -1205 gives
    // "-12.05" and 7 gives "0.07".
    const Fen whole = std::abs(fen);
    return (fen < 0 ? u"-"_s : QString()) + QString::number(whole / 100) + u'.' +
           QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace xianyue::service::orders
