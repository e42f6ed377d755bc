#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <span>

// The amount of a base-cost item: a text with at most two decimals, held as whole fen so that
// sums and comparisons are exact.
namespace xianyue::tours {

class BaseCostAmount {
public:
    // At most 13 integer digits: sums of many items stay far inside 64 bits.
    static constexpr int kMaxIntegerDigits = 13;

    // Typed input after trimming: "0" or a whole number without leading zeros, optionally a point
    // and one or two digits. Signs, blanks inside, three decimals, "01" and longer numbers are
    // refused.
    static std::optional<BaseCostAmount> parse(QStringView text);
    // A text from the service, which may carry a minus sign (a negative sum); else as parse().
    static std::optional<BaseCostAmount> parseSigned(QStringView text);
    static BaseCostAmount fromFen(qint64 fen) { return BaseCostAmount(fen); }

    qint64 fen() const { return m_fen; }
    // "12.50", "-0.30".
    QString text() const;
    // "¥1,234.50".
    QString display() const;

    // The normalised text of valid input, else the input unchanged (a field losing focus).
    static QString normalizedOrSame(const QString& text);
    // The display of a text: "-" when it is missing or invalid.
    static QString displayOf(QStringView text);
    // The exact sum, nothing when it would leave the 64-bit range.
    static std::optional<BaseCostAmount> sum(std::span<const BaseCostAmount> amounts);
    // The sum of the texts that are valid amounts (the editor's "总成本").
    static std::optional<BaseCostAmount> sumOfValid(const QStringList& texts);

    friend bool operator==(BaseCostAmount, BaseCostAmount) = default;

private:
    explicit BaseCostAmount(qint64 fen) : m_fen(fen) {}
    qint64 m_fen = 0;
};

// Why the amount of item `position` (from 1) is refused, or nothing when it is a positive amount.
std::optional<QString> amountRefusal(QStringView text, int position);

}  // namespace xianyue::tours
