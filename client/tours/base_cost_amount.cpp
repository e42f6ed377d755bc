/*
 * Parses and formats base-cost amounts held as a signed count of fen. parse() accepts only plain
 * non-negative decimals and builds the value digit by digit, without floating point. parseSigned()
 * allows one leading minus on top of parse(). The sums and amountRefusal() all rest on parse().
 */
#include "client/tours/base_cost_amount.h"

#include "client/core/common/money.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace xianyue::tours {
namespace {

// Accepts only '0' to '9'; QChar::isDigit would also accept full-width digits and digits of other
// scripts.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

std::optional<BaseCostAmount> BaseCostAmount::parse(QStringView text) {
    const QStringView trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(u'.');
    const QStringView whole = point < 0 ? trimmed : trimmed.left(point);
    const QStringView decimals = point < 0 ? QStringView() : trimmed.mid(point + 1);
    // Refuses "" and ".5" (empty whole part) and more than 13 integer digits.
    if (whole.isEmpty() || whole.size() > kMaxIntegerDigits) {
        return std::nullopt;
    }
    if (whole.size() > 1 && whole.front() == u'0') {
        return std::nullopt;
    }
    // A point needs one or two digits after it: "5." and "5.125" are refused.
    if (point >= 0 && (decimals.isEmpty() || decimals.size() > 2)) {
        return std::nullopt;
    }
    qint64 fen = 0;
    for (QChar c : whole) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
        fen = fen * 10 + (c.unicode() - u'0');
    }
    qint64 cents = 0;
    // The decimals are padded to two digits: "12.5" gives 12 and 50, so 1250, and "12" gives 1200.
    for (int index = 0; index < 2; ++index) {
        const QChar c = index < decimals.size() ? decimals.at(index) : QChar(u'0');
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
        cents = cents * 10 + (c.unicode() - u'0');
    }
    return BaseCostAmount(fen * 100 + cents);
}

std::optional<BaseCostAmount> BaseCostAmount::parseSigned(QStringView text) {
    const QStringView trimmed = text.trimmed();
    // Only one minus is stripped, and parse() trims again. So "-1.5" and "- 1.5" give -150, "--1"
    // is refused, and "-0" gives zero.
    if (trimmed.startsWith(u'-')) {
        const std::optional<BaseCostAmount> magnitude = parse(trimmed.mid(1));
        return magnitude ? std::optional(BaseCostAmount(-magnitude->m_fen)) : std::nullopt;
    }
    return parse(trimmed);
}

QString BaseCostAmount::text() const {
    return core::fenToDecimalText(m_fen);
}

QString BaseCostAmount::display() const {
    return core::formatYuan(m_fen, core::Decimals::Two);
}

QString BaseCostAmount::normalizedOrSame(const QString& text) {
    const std::optional<BaseCostAmount> amount = parse(text);
    return amount ? amount->text() : text;
}

QString BaseCostAmount::displayOf(QStringView text) {
    const std::optional<BaseCostAmount> amount = parseSigned(text);
    return amount ? amount->display() : u"-"_s;
}

std::optional<BaseCostAmount> BaseCostAmount::sum(std::span<const BaseCostAmount> amounts) {
    qint64 total = 0;
    for (const BaseCostAmount& amount : amounts) {
        // On overflow the whole sum is dropped instead of returned wrapped. An empty span gives
        // zero.
        if (__builtin_add_overflow(total, amount.m_fen, &total)) {
            return std::nullopt;
        }
    }
    return BaseCostAmount(total);
}

std::optional<BaseCostAmount> BaseCostAmount::sumOfValid(const QStringList& texts) {
    QList<BaseCostAmount> amounts;
    for (const QString& text : texts) {
        // Texts that do not parse, including negative ones, are skipped rather than failing the
        // sum.
        if (const std::optional<BaseCostAmount> amount = parse(text)) {
            amounts.append(*amount);
        }
    }
    return sum(amounts);
}

std::optional<QString> amountRefusal(QStringView text, int position) {
    const std::optional<BaseCostAmount> amount = BaseCostAmount::parse(text);
    // Zero, such as "0.00", parses but still gets the positivity message.
    if (amount && amount->fen() > 0) {
        return std::nullopt;
    }
    const QStringView trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(u'.');
    // Counts every character before the point, digits or not. A 14-digit number gets the 13-digit
    // message; any other rejected text gets the general one.
    const qsizetype wholeDigits = point < 0 ? trimmed.size() : point;
    if (!amount && wholeDigits > BaseCostAmount::kMaxIntegerDigits) {
        return u"第 %1 条成本项金额最多 13 位整数"_s.arg(position);
    }
    return u"第 %1 条成本项金额必须为正数，且最多保留两位小数"_s.arg(position);
}

}  // namespace xianyue::tours
