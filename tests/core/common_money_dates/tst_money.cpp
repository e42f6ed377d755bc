/*
 * Table-driven Qt checks for the money helpers: turning yuan doubles into whole fen, rounding
 * halves away from zero, parsing typed yuan text into fen, and rendering fen as decimal text,
 * currency display forms, wan-scaled text and grouped or plain number text. Each check is a _data
 * slot that fills rows and a slot of the same name that QFETCHes one row per run. A row whose
 * expected fen is kNoFen means the call must give an empty optional. Several slots cross-check two
 * helpers, such as roundYuan against yuanFromFen and fenToDecimalText against parseYuanText.
 */
#include "client/core/common/money.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace xianyue::core;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The most negative Fen can serve as the marker because no conversion or parse row expects it as a
// real result. displayForms passes the same value as a real amount, but that table never compares
// against kNoFen.
constexpr Fen kNoFen = std::numeric_limits<Fen>::min();  // stands for "no value" in the tables

}  // namespace

class MoneyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fenFromYuan_data();
    void fenFromYuan();
    void roundYuanKeepsWhatCannotBeRounded();
    void parseYuanText_data();
    void parseYuanText();
    void fenToDecimalText_data();
    void fenToDecimalText();
    void displayForms_data();
    void displayForms();
    void wanForm_data();
    void wanForm();
    void numberTexts_data();
    void numberTexts();
};

void MoneyTest::fenFromYuan_data() {
    QTest::addColumn<double>("yuan");
    QTest::addColumn<Fen>("fen");

    QTest::newRow("zero") << 0.0 << Fen(0);
    QTest::newRow("negative zero") << -0.0 << Fen(0);
    QTest::newRow("whole yuan") << 12800.0 << Fen(1280000);
    // 1.005 is stored as 1.00499999...; the amount meant is 1.005 and rounds up.
    QTest::newRow("1.005 rounds up") << 1.005 << Fen(101);
    // 2.675 is also held slightly below the half in binary. The 267.4999... fen it gives must
    // still round to 268, not truncate to 267.
    QTest::newRow("2.675 rounds up") << 2.675 << Fen(268);
    QTest::newRow("half a fen") << 0.005 << Fen(1);
    // 0.0049 yuan is 0.49 fen, below the half, so it gives 0. Together with the row above, this
    // tests the boundary from both sides.
    QTest::newRow("just under half a fen") << 0.0049 << Fen(0);
    // Negative halves mirror the positive ones: -1.005 gives -101, not -100, so rounding is
    // symmetric about zero.
    QTest::newRow("negative half rounds away from zero") << -1.005 << Fen(-101);
    QTest::newRow("negative small half") << -0.005 << Fen(-1);
    // 0.1 + 0.2 is 0.30000000000000004 as a double, and it must still come out as exactly 30 fen.
    QTest::newRow("sum with binary error") << 0.1 + 0.2 << Fen(30);
    // 9.995 yuan is 999.5 fen. Rounding up carries through every nine into 1000 fen, a whole 10.00
    // yuan.
    QTest::newRow("carry through nines") << 9.995 << Fen(1000);
    // 1234567890123 fen lies well inside the range a double holds exactly, so the last two digits
    // must survive the conversion.
    QTest::newRow("large amount") << 12345678901.23 << Fen(1234567890123);
    QTest::newRow("tiny") << 1e-300 << Fen(0);
    QTest::newRow("not a number") << kNaN << kNoFen;
    QTest::newRow("infinity") << kInfinity << kNoFen;
    // 1e17 yuan would be 1e19 fen, above the 64-bit Fen range, so the conversion must give
    // nothing.
    QTest::newRow("beyond 64 bits") << 1e17 << kNoFen;
}

void MoneyTest::fenFromYuan() {
    QFETCH(double, yuan);
    QFETCH(Fen, fen);
    const auto result = xianyue::core::fenFromYuan(yuan);
    // A kNoFen row only checks that there is no value. The comparisons after it need a real fen.
    if (fen == kNoFen) {
        QVERIFY(!result.has_value());
        return;
    }
    QVERIFY(result.has_value());
    QCOMPARE(*result, fen);
    // roundYuan must land on the same double that yuanFromFen gives for the converted fen. For
    // example, 1.005 must round to yuanFromFen(101), so both paths share one rounding rule.
    QCOMPARE(roundYuan(yuan), yuanFromFen(fen));
}

// Where fenFromYuan gives nothing, roundYuan hands back its input unchanged instead of failing.
void MoneyTest::roundYuanKeepsWhatCannotBeRounded() {
    // NaN never compares equal to itself, so it is checked with qIsNaN rather than QCOMPARE.
    QVERIFY(qIsNaN(roundYuan(kNaN)));
    QCOMPARE(roundYuan(kInfinity), kInfinity);
    QCOMPARE(roundYuan(1e17), 1e17);
}

void MoneyTest::parseYuanText_data() {
    QTest::addColumn<QString>("text");
    // When true, the parse uses LeadingZeros::Rejected. A lone 0 and 0.5 still pass under it, and
    // only a redundant leading zero such as 01 is refused.
    QTest::addColumn<bool>("rejectLeadingZeros");
    QTest::addColumn<Fen>("fen");

    QTest::newRow("whole") << u"12"_s << false << Fen(1200);
    QTest::newRow("one decimal") << u"12.5"_s << false << Fen(1250);
    QTest::newRow("two decimals") << u"12.05"_s << false << Fen(1205);
    QTest::newRow("trimmed") << u"  0.10 "_s << false << Fen(10);
    QTest::newRow("zero") << u"0"_s << true << Fen(0);
    QTest::newRow("zero point five, strict") << u"0.5"_s << true << Fen(50);
    QTest::newRow("leading zero allowed") << u"01"_s << false << Fen(100);
    QTest::newRow("leading zero refused") << u"01"_s << true << kNoFen;
    // 9007199254740991 is 2^53 - 1, the largest integer a double holds exactly. It is accepted,
    // while the row below, one fen more, is refused.
    QTest::newRow("largest exact") << u"90071992547409.91"_s << false << Fen(9007199254740991);
    QTest::newRow("one fen too many") << u"90071992547409.92"_s << false << kNoFen;
    QTest::newRow("far too large") << u"99999999999999999999"_s << false << kNoFen;
    // A third decimal is refused outright rather than rounded, unlike fenFromYuan, which turns
    // 1.005 into 101.
    QTest::newRow("three decimals") << u"1.005"_s << false << kNoFen;
    QTest::newRow("minus sign") << u"-1"_s << false << kNoFen;
    QTest::newRow("plus sign") << u"+1"_s << false << kNoFen;
    QTest::newRow("grouping comma") << u"1,000"_s << false << kNoFen;
    QTest::newRow("blank inside") << u"1 000"_s << false << kNoFen;
    // A null QString counts as empty input and gives no value.
    QTest::newRow("empty") << QString() << false << kNoFen;
    QTest::newRow("point only") << u"."_s << false << kNoFen;
    QTest::newRow("no integer part") << u".5"_s << false << kNoFen;
    QTest::newRow("no decimals after point") << u"5."_s << false << kNoFen;
    QTest::newRow("letters") << u"12a"_s << false << kNoFen;
    // Only ASCII digits are accepted, so full-width digits are refused.
    QTest::newRow("full-width digits") << u"１２"_s << false << kNoFen;
    QTest::newRow("exponent") << u"1e3"_s << false << kNoFen;
}

void MoneyTest::parseYuanText() {
    QFETCH(QString, text);
    QFETCH(bool, rejectLeadingZeros);
    QFETCH(Fen, fen);
    const auto result = xianyue::core::parseYuanText(
        text, rejectLeadingZeros ? LeadingZeros::Rejected : LeadingZeros::Allowed);
    if (fen == kNoFen) {
        // QVERIFY2 builds its message even when the check passes, so value_or(0) keeps the message
        // from reading an empty optional. On failure, the message shows the fen that was wrongly
        // accepted.
        QVERIFY2(!result.has_value(), qPrintable(u"accepted as %1"_s.arg(result.value_or(0))));
        return;
    }
    QVERIFY(result.has_value());
    QCOMPARE(*result, fen);
}

void MoneyTest::fenToDecimalText_data() {
    QTest::addColumn<Fen>("fen");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << Fen(0) << u"0.00"_s;
    QTest::newRow("one fen") << Fen(5) << u"0.05"_s;
    // The minus sign goes before the whole yuan, and two decimals stay: -30 fen is -0.30.
    QTest::newRow("negative") << Fen(-30) << u"-0.30"_s;
    // No thousands separator is added, so 123450 fen is 1234.50.
    QTest::newRow("no grouping") << Fen(123450) << u"1234.50"_s;
}

void MoneyTest::fenToDecimalText() {
    QFETCH(Fen, fen);
    QFETCH(QString, text);
    QCOMPARE(xianyue::core::fenToDecimalText(fen), text);
    // The round trip runs only for non-negative amounts, because parseYuanText refuses a minus
    // sign.
    if (fen >= 0)
        QCOMPARE(xianyue::core::parseYuanText(text), std::optional<Fen>(fen));
}

void MoneyTest::displayForms_data() {
    QTest::addColumn<Fen>("fen");
    // Each column belongs to one formatter. They are: full-width sign with two decimals; default
    // formatYuan, which drops trailing zeros up to two decimals; Decimals::Two; Decimals::None,
    // rounded to whole yuan; and ungrouped with two decimals.
    QTest::addColumn<QString>("fullWidth");
    QTest::addColumn<QString>("groupedUpToTwo");
    QTest::addColumn<QString>("groupedTwo");
    QTest::addColumn<QString>("groupedWhole");
    QTest::addColumn<QString>("ungrouped");

    QTest::newRow("zero") << Fen(0) << u"￥0.00"_s << u"¥0"_s << u"¥0.00"_s << u"¥0"_s
                          << u"¥0.00"_s;
    // 99999 fen is 999.99 yuan. With no decimals it rounds to 1000 and so gains a separator,
    // giving ¥1,000.
    QTest::newRow("below a thousand") << Fen(99999) << u"￥999.99"_s << u"¥999.99"_s << u"¥999.99"_s
                                      << u"¥1,000"_s << u"¥999.99"_s;
    // 123450 fen is 1234.50 yuan. The default form drops the trailing zero to 1,234.5, and the
    // whole form rounds it up to 1,235.
    QTest::newRow("trailing zero") << Fen(123450) << u"￥1,234.50"_s << u"¥1,234.5"_s
                                   << u"¥1,234.50"_s << u"¥1,235"_s << u"¥1234.50"_s;
    QTest::newRow("whole amount") << Fen(1280000) << u"￥12,800.00"_s << u"¥12,800"_s
                                  << u"¥12,800.00"_s << u"¥12,800"_s << u"¥12800.00"_s;
    QTest::newRow("millions") << Fen(100000000001) << u"￥1,000,000,000.01"_s
                              << u"¥1,000,000,000.01"_s << u"¥1,000,000,000.01"_s
                              << u"¥1,000,000,000"_s << u"¥1000000000.01"_s;
    QTest::newRow("negative") << Fen(-1234567) << u"-￥12,345.67"_s << u"-¥12,345.67"_s
                              << u"-¥12,345.67"_s << u"-¥12,346"_s << u"-¥12345.67"_s;
    // -49 fen is -0.49 yuan. Rounded to whole yuan it becomes 0, which is shown without a minus
    // sign.
    QTest::newRow("negative that rounds to zero")
        << Fen(-49) << u"-￥0.49"_s << u"-¥0.49"_s << u"-¥0.49"_s << u"¥0"_s << u"-¥0.49"_s;
    // The most negative Fen has no positive 64-bit counterpart, yet every form must print its full
    // magnitude, 92233720368547758.08 yuan.
    QTest::newRow("most negative")
        << std::numeric_limits<Fen>::min() << u"-￥92,233,720,368,547,758.08"_s
        << u"-¥92,233,720,368,547,758.08"_s << u"-¥92,233,720,368,547,758.08"_s
        << u"-¥92,233,720,368,547,758"_s << u"-¥92233720368547758.08"_s;
}

void MoneyTest::displayForms() {
    QFETCH(Fen, fen);
    QFETCH(QString, fullWidth);
    QFETCH(QString, groupedUpToTwo);
    QFETCH(QString, groupedTwo);
    QFETCH(QString, groupedWhole);
    QFETCH(QString, ungrouped);
    QCOMPARE(formatFullWidthYuan(fen), fullWidth);
    QCOMPARE(formatYuan(fen), groupedUpToTwo);
    QCOMPARE(formatYuan(fen, Decimals::Two), groupedTwo);
    QCOMPARE(formatYuan(fen, Decimals::None), groupedWhole);
    QCOMPARE(formatYuanUngrouped(fen), ungrouped);
}

void MoneyTest::wanForm_data() {
    QTest::addColumn<Fen>("fen");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("text");

    // Below 1000000 fen (ten thousand yuan) the grouped form with decimals is used. From there on,
    // the amount is divided by ten thousand and shown with one decimal and the wan suffix.
    QTest::newRow("just below ten thousand") << Fen(999999) << u"¥"_s << u"¥9,999.99"_s;
    QTest::newRow("ten thousand") << Fen(1000000) << u"¥"_s << u"¥1.0万"_s;
    // 1234567 fen is 12345.67 yuan, which is 1.234567 wan and rounds down to 1.2.
    QTest::newRow("rounds down") << Fen(1234567) << u"¥"_s << u"¥1.2万"_s;
    // 1250000 fen is exactly 1.25 wan, and the half rounds up to 1.3.
    QTest::newRow("half rounds up") << Fen(1250000) << u"¥"_s << u"¥1.3万"_s;
    QTest::newRow("full-width sign") << Fen(128000000) << u"￥"_s << u"￥128.0万"_s;
    QTest::newRow("grouped above ten thousand wan")
        << Fen(12345600000) << u"¥"_s << u"¥12,345.6万"_s;
    QTest::newRow("negative") << Fen(-1500000) << u"¥"_s << u"-¥1.5万"_s;
    // -500 fen is -5 yuan, below ten thousand in magnitude, so the plain form is used, with its
    // .00 dropped.
    QTest::newRow("negative small") << Fen(-500) << u"¥"_s << u"-¥5"_s;
}

void MoneyTest::wanForm() {
    QFETCH(Fen, fen);
    QFETCH(QString, symbol);
    QFETCH(QString, text);
    QCOMPARE(formatYuanInWan(fen, symbol), text);
}

void MoneyTest::numberTexts_data() {
    QTest::addColumn<double>("value");
    // groupedNumber rounds to at most three decimals and adds separators. plainNumberText keeps
    // the full precision of the double, as the binary-error and decimals rows show.
    QTest::addColumn<QString>("grouped");
    QTest::addColumn<QString>("plain");

    QTest::newRow("zero") << 0.0 << u"0"_s << u"0"_s;
    // Negative zero prints as 0 in both forms, with no sign.
    QTest::newRow("negative zero") << -0.0 << u"0"_s << u"0"_s;
    QTest::newRow("thousands") << 12800.0 << u"12,800"_s << u"12800"_s;
    QTest::newRow("one decimal") << 1234.5 << u"1,234.5"_s << u"1234.5"_s;
    QTest::newRow("more than three decimals") << 1234.5678 << u"1,234.568"_s << u"1234.5678"_s;
    QTest::newRow("binary error") << 0.1 + 0.2 << u"0.3"_s << u"0.30000000000000004"_s;
    QTest::newRow("negative millions") << -1234567.0 << u"-1,234,567"_s << u"-1234567"_s;
    // -0.0001 rounds to zero at three decimals and is shown as 0 without a sign, while the plain
    // form keeps -0.0001.
    QTest::newRow("tiny negative") << -0.0001 << u"0"_s << u"-0.0001"_s;
    // 1e21 is written out in full when grouped but switches to exponent notation as plain text.
    QTest::newRow("huge") << 1e21 << u"1,000,000,000,000,000,000,000"_s << u"1e+21"_s;
    QTest::newRow("not a number") << kNaN << u"NaN"_s << u"NaN"_s;
}

void MoneyTest::numberTexts() {
    QFETCH(double, value);
    QFETCH(QString, grouped);
    QFETCH(QString, plain);
    QCOMPARE(groupedNumber(value), grouped);
    QCOMPARE(plainNumberText(value), plain);
    // Counts share the grouping.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18)
        QCOMPARE(groupedInteger(static_cast<qint64>(value)), grouped);
}

QTEST_GUILESS_MAIN(MoneyTest)
#include "tst_money.moc"
