#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Money is held as whole fen (hundredths of a yuan) in a 64-bit integer so that sums and
// comparisons are exact. Yuan numbers from the service are turned into fen at the edge, and
// display texts are made from fen.
namespace xianyue::core {

using Fen = qint64;

// The largest amount a money text may carry: the biggest whole number a JSON peer holds exactly.
inline constexpr Fen kMaxExactFen = 9007199254740991;

// Rounds a yuan amount to whole fen, halves away from zero. The decimal the double stands for is
// rounded, not its binary approximation, so 1.005 gives 101 fen. Nothing for NaN, infinities and
// amounts beyond the 64-bit range.
std::optional<Fen> fenFromYuan(double yuan);

// round(x × 100) / 100 as a yuan number, for derived amounts kept as numbers. A value that cannot
// be rounded (not finite, out of range) comes back unchanged.
double roundYuan(double yuan);

double yuanFromFen(Fen fen);

enum class LeadingZeros { Allowed, Rejected };

// Reads a typed amount exactly: after trimming, digits optionally followed by a point and one or
// two digits. Signs, blanks inside, three decimals, other digit scripts and amounts above
// kMaxExactFen are refused. With LeadingZeros::Rejected "01" is refused too ("0" and "0.5" pass).
std::optional<Fen> parseYuanText(QStringView text,
                                 LeadingZeros leadingZeros = LeadingZeros::Allowed);

// "1234.50", "-0.30": the two-decimal text amounts travel as.
QString fenToDecimalText(Fen fen);

enum class Decimals {
    Two,      // always two decimals: 1,234.50
    UpToTwo,  // trailing zeros dropped: 1,234.5 / 1,234
    None,     // whole yuan, halves away from zero: 1,235
};

// "￥1,234.50": the full-width sign, zh-CN grouping, two decimals (receipts, order detail,
// finance).
QString formatFullWidthYuan(Fen fen);

// "¥1,234.5": the sign with zh-CN grouping (plans, claims, base costs); decimals as asked.
QString formatYuan(Fen fen, Decimals decimals = Decimals::UpToTwo);

// "¥1234.50": two decimals without grouping (goods).
QString formatYuanUngrouped(Fen fen);

// Dashboard figures: 10,000 yuan or more (in absolute value) as units of 10,000 with one decimal
// and "万" ("¥1.3万"); smaller amounts as `symbol` with grouping and `belowTenThousand` decimals.
QString formatYuanInWan(Fen fen, QStringView symbol = u"¥",
                        Decimals belowTenThousand = Decimals::UpToTwo);

// zh-CN digit grouping of a count: 12800 -> "12,800".
QString groupedInteger(qint64 value);

// zh-CN digit grouping of any number with at most `maxFractionDigits` decimals, trailing zeros
// dropped (the way a browser writes a number for zh-CN): 1234.5 -> "1,234.5".
QString groupedNumber(double value, int maxFractionDigits = 3);

// A number in its plain form, without grouping or exponent for everyday magnitudes: 12800 ->
// "12800", 0.1 + 0.2 -> "0.30000000000000004", 2.50 -> "2.5".
QString plainNumberText(double value);

}  // namespace xianyue::core
