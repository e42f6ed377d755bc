/*
 * Converts yuan doubles to whole fen, reads typed amounts and builds display texts. Doubles pass
 * through shortestDecimal and then roundedTo, so rounding works on the decimal digits rather than
 * on the binary value. Fen values pass through formatAmount, which splits the magnitude into yuan
 * and cents, rounds or trims the decimals, groups the digits and adds the sign and symbol. The
 * public formatters differ only in the symbol, grouping and Decimals they pass on. formatYuanInWan
 * switches to tenths of 万 from 10,000 yuan upwards.
 */
#include "client/core/common/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace xianyue::core {

namespace {

// A finite double written as the shortest decimal that reads back to the same double, split into
// its parts. Rounding works on these digits so that 1.005 is treated as the 1.005 a person typed,
// not as the 1.00499999... the binary format stores.
struct DecimalDigits {
    bool negative = false;
    std::string integer;   // at least one digit
    std::string fraction;  // possibly empty
};

// std::to_chars with a format but no precision writes the shortest digits that read back exactly,
// here in fixed notation: 1.005 gives "1.005" and 12.0 gives "12" (no point, so the fraction stays
// empty).
DecimalDigits shortestDecimal(double value) {
    // Fixed notation of the smallest doubles needs a little over 330 characters.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    DecimalDigits digits;
    // The sign is kept apart so both strings hold only digits; -0.0 gives negative with integer
    // "0".
    if (!text.empty() && text.front() == '-') {
        digits.negative = true;
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    digits.integer = std::string(text.substr(0, point));
    if (point != std::string_view::npos)
        digits.fraction = std::string(text.substr(point + 1));
    return digits;
}

// Keeps `places` decimals, halves away from zero (the sign is not looked at: the magnitude is
// rounded up from 5 onwards).
DecimalDigits roundedTo(DecimalDigits digits, std::size_t places) {
    // Too few decimals are only padded, never rounded: fraction "5" with two places becomes "50".
    if (digits.fraction.size() <= places) {
        digits.fraction.append(places - digits.fraction.size(), '0');
        return digits;
    }
    // Only the first dropped digit decides: 1.005 to two places has fraction "005", and its third
    // digit '5' rounds up.
    const bool roundUp = digits.fraction[places] >= '5';
    // The integer and the kept decimals are joined so that a carry can run from the fraction into
    // the integer.
    std::string kept = digits.integer + digits.fraction.substr(0, places);
    if (roundUp) {
        // Trailing 9s turn to 0 and the carry moves left. With 9.995 to two places, kept "999"
        // becomes "000" with no digit left to raise, so a leading '1' gives "1000".
        auto it = kept.rbegin();
        for (; it != kept.rend(); ++it) {
            if (*it == '9') {
                *it = '0';
            } else {
                ++*it;
                break;
            }
        }
        if (it == kept.rend())
            kept.insert(kept.begin(), '1');
    }
    // Splits at the same distance from the end, because the carry may have made the integer one
    // digit longer ("1000" becomes "10" and "00").
    digits.integer = kept.substr(0, kept.size() - places);
    digits.fraction = kept.substr(kept.size() - places);
    return digits;
}

// An empty string also counts as all zero.
bool allZero(const std::string& text) {
    return text.find_first_not_of('0') == std::string::npos;
}

QString groupedDigits(const std::string& digits) {
    QString out;
    out.reserve(static_cast<qsizetype>(digits.size() + digits.size() / 3));
    const std::size_t length = digits.size();
    for (std::size_t i = 0; i < length; ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: in
        // "1234567" these are i = 1 and i = 4, giving "1,234,567".
        if (i > 0 && (length - i) % 3 == 0)
            out += QLatin1Char(',');
        out += QLatin1Char(digits[i]);
    }
    return out;
}

quint64 magnitude(Fen fen) {
    // Unsigned negation keeps the most negative value representable.
    return fen < 0 ? quint64(0) - quint64(fen) : quint64(fen);
}

QString signedWithSymbol(bool negative, QStringView symbol, const QString& digits) {
    QString out;
    if (negative)
        out += QLatin1Char('-');
    out += symbol;
    out += digits;
    return out;
}

QString formatAmount(Fen fen, QStringView symbol, bool grouping, Decimals decimals) {
    quint64 yuan = magnitude(fen) / 100;
    quint64 cents = magnitude(fen) % 100;
    // Whole yuan round half up on the magnitude: 123450 fen is 1234 yuan and 50 cents, which
    // becomes 1235.
    if (decimals == Decimals::None) {
        if (cents >= 50)
            ++yuan;
        cents = 0;
    }
    const std::string integer = std::to_string(yuan);
    QString text = grouping ? groupedDigits(integer) : QString::fromLatin1(integer);
    // UpToTwo writes no fraction for zero cents and drops one trailing zero: 50 cents gives ".5",
    // but 5 cents stays ".05".
    if (decimals == Decimals::Two || (decimals == Decimals::UpToTwo && cents != 0)) {
        QString fraction = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
        if (decimals == Decimals::UpToTwo && fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    // The sign is dropped when the shown amount is zero: -30 fen with Decimals::None gives "¥0",
    // not "-¥0".
    const bool negative = fen < 0 && (yuan != 0 || cents != 0);
    return signedWithSymbol(negative, symbol, text);
}

// Beyond this a yuan amount has no room left in 64-bit fen.
constexpr double kLargestYuan = 9.2e16;

}  // namespace

std::optional<Fen> fenFromYuan(double yuan) {
    // The bound keeps the digit loop below within qint64.
    if (!std::isfinite(yuan) || std::fabs(yuan) >= kLargestYuan)
        return std::nullopt;
    const DecimalDigits rounded = roundedTo(shortestDecimal(yuan), 2);
    Fen fen = 0;
    // The integer digits followed by exactly two decimals already spell the fen: 1.005 gives "1" +
    // "01", so 101.
    for (char digit : rounded.integer + rounded.fraction)
        fen = fen * 10 + (digit - '0');
    return rounded.negative ? -fen : fen;
}

double roundYuan(double yuan) {
    // Round-trips through fen; when fenFromYuan gives nothing, the input comes back unchanged.
    const auto fen = fenFromYuan(yuan);
    return fen ? yuanFromFen(*fen) : yuan;
}

double yuanFromFen(Fen fen) {
    return static_cast<double>(fen) / 100.0;
}

std::optional<Fen> parseYuanText(QStringView text, LeadingZeros leadingZeros) {
    const QStringView trimmed = text.trimmed();
    const auto isAsciiDigit = [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    };
    // Only the first point splits the text. A second point lands in the fraction and fails its
    // digit check.
    const qsizetype point = trimmed.indexOf(QLatin1Char('.'));
    const QStringView integer = point < 0 ? trimmed : trimmed.left(point);
    const QStringView fraction = point < 0 ? QStringView() : trimmed.mid(point + 1);
    // An empty integer part is refused, so ".5" fails. The line after that refuses "1." because
    // its fraction is empty.
    if (integer.isEmpty() || !std::all_of(integer.begin(), integer.end(), isAsciiDigit))
        return std::nullopt;
    if (point >= 0 && (fraction.isEmpty() || fraction.size() > 2 ||
                       !std::all_of(fraction.begin(), fraction.end(), isAsciiDigit)))
        return std::nullopt;
    if (leadingZeros == LeadingZeros::Rejected && integer.size() > 1 &&
        integer.front() == QLatin1Char('0'))
        return std::nullopt;

    // kMaxExactFen has 16 digits; 15 digits of yuan are the most that can still fit.
    QStringView significant = integer;
    // Leading zeros are skipped before the length check, so "000123" counts as three digits.
    while (significant.size() > 1 && significant.front() == QLatin1Char('0'))
        significant = significant.mid(1);
    // Fifteen digits times 100 stay below 10^17, far inside qint64, so the loop cannot overflow.
    if (significant.size() > 15)
        return std::nullopt;
    Fen fen = 0;
    for (QChar c : significant)
        fen = fen * 10 + (c.unicode() - u'0');
    fen *= 100;
    if (!fraction.isEmpty()) {
        // A single decimal means tenths: "1.5" gives 100 + 50 = 150 fen.
        fen += (fraction[0].unicode() - u'0') * 10;
        if (fraction.size() == 2)
            fen += fraction[1].unicode() - u'0';
    }
    // Catches sixteen-digit sums just above the bound, e.g. "90071992547409.92" gives
    // 9007199254740992.
    if (fen > kMaxExactFen)
        return std::nullopt;
    return fen;
}

QString fenToDecimalText(Fen fen) {
    return formatAmount(fen, QStringView(), false, Decimals::Two);
}

QString formatFullWidthYuan(Fen fen) {
    return formatAmount(fen, u"￥", true, Decimals::Two);
}

QString formatYuan(Fen fen, Decimals decimals) {
    return formatAmount(fen, u"¥", true, decimals);
}

QString formatYuanUngrouped(Fen fen) {
    return formatAmount(fen, u"¥", false, Decimals::Two);
}

QString formatYuanInWan(Fen fen, QStringView symbol, Decimals belowTenThousand) {
    constexpr quint64 kTenThousandYuan = 1'000'000;  // in fen
    constexpr quint64 kTenthOfWan = 100'000;         // 1,000 yuan in fen
    const quint64 amount = magnitude(fen);
    if (amount < kTenThousandYuan)
        return formatAmount(fen, symbol, true, belowTenThousand);
    // Rounds half up to tenths of 万: 12,950 yuan is 1,295,000 fen, and (1,295,000 + 50,000) /
    // 100,000 = 13 gives "1.3万".
    const quint64 tenths = (amount + kTenthOfWan / 2) / kTenthOfWan;
    const QString digits =
        QStringLiteral("%1.%2万").arg(groupedDigits(std::to_string(tenths / 10))).arg(tenths % 10);
    // The amount is at least 10,000 yuan here, so it is never zero and fen < 0 alone decides the
    // sign.
    return signedWithSymbol(fen < 0, symbol, digits);
}

QString groupedInteger(qint64 value) {
    // Goes through magnitude so the most negative qint64 is printed without overflow.
    const QString digits = groupedDigits(std::to_string(magnitude(value)));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString groupedNumber(double value, int maxFractionDigits) {
    // NaN and the infinities have no digits to round, so they take the plain form.
    if (!std::isfinite(value))
        return plainNumberText(value);
    DecimalDigits digits =
        roundedTo(shortestDecimal(value), static_cast<std::size_t>(qMax(0, maxFractionDigits)));
    // Trailing zeros are trimmed after rounding: 1234.5004 at three places gives "500" and then
    // "5".
    while (!digits.fraction.empty() && digits.fraction.back() == '0')
        digits.fraction.pop_back();
    QString text = groupedDigits(digits.integer);
    if (!digits.fraction.empty())
        text += QLatin1Char('.') + QString::fromLatin1(digits.fraction);
    // A value that rounds to zero drops its sign: -0.0004 at three places leaves "0" with no
    // fraction, so the result is "0".
    const bool negative = digits.negative && !(allZero(digits.integer) && digits.fraction.empty());
    return negative ? QLatin1Char('-') + text : text;
}

QString plainNumberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");  // also for -0
    char buffer[400];
    const double size = std::fabs(value);
    // Fixed notation is used from 1e-6 up to below 1e21. Outside that range the shortest general
    // form is used, which may carry an exponent, e.g. 1e21 gives "1e+21".
    const auto format =
        size >= 1e-6 && size < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace xianyue::core
