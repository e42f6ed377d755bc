/*
 * Checks host::encodeGbk in three ways: fixed strings with their expected bytes, strings it must
 * refuse by returning no value, and every BMP character compared with WhatwgGbkReference. The
 * reference gets its answer by running a fixed order of special cases before Qt's GB18030 encoder,
 * and turns anything but a two-byte code into a failure. Each test hands the encoder either a
 * whole QString or a single code unit as a QStringView. Only whether a value comes back, and its
 * exact bytes, are compared.
 */
#include "host/receipt_printer/gbk_encoder.h"

#include <QHash>
#include <QStringEncoder>
#include <QTest>

using host::encodeGbk;

namespace {

// Builds a one-character string from a numeric code point, for rows whose character is easier to
// give by number; a value above 0xFFFF would become a surrogate pair.
QString fromCodePoint(char32_t codePoint) {
    return QString::fromUcs4(&codePoint, 1);
}

// What the WHATWG GBK encoder gives for one BMP character, built independently of the encoder
// under test: the two-byte codes of GB18030 (from ICU), with the euro sign on 0x80, U+E5E5 left
// out, and GB18030-2022's new codes for the vertical forms and eight ideographs (ICU 72 still
// has GB18030-2005 there).
class WhatwgGbkReference {
public:
    bool isAvailable() const { return gb18030_.isValid(); }

    // The checks run in order and the first that applies decides: ASCII as one byte, the euro sign
    // as 0x80, U+E5E5 refused, then the 2022 table, then the refused private-use points, and only
    // then the GB18030 encoder. For example, U+0080 passes every early check and GB18030 gives it
    // four bytes, so the last line makes it a failure, as the C1 control row of rejects expects.
    std::optional<QByteArray> encode(char16_t character) {
        if (character < 0x80) {
            return QByteArray(1, char(character));
        }
        if (character == 0x20AC) {
            return QByteArray(1, char(0x80));
        }
        if (character == 0xE5E5) {
            return std::nullopt;
        }
        // Looked up before the encoder so these 18 characters get these two-byte codes whatever
        // the GB18030 table offers for them.
        if (const auto it = gb18030Of2022_.constFind(character); it != gb18030Of2022_.cend()) {
            return *it;
        }
        // These private-use points are refused outright, whatever the GB18030 table gives them,
        // because GB18030-2022 took them out of the two-byte codes.
        if (privateUseMovedIn2022_.contains(character)) {
            return std::nullopt;
        }
        const QByteArray bytes = gb18030_.encode(QStringView(&character, 1));
        // A failed character leaves the encoder's error flag set; resetting it keeps one failure
        // from being reported again for every later character of the sweep.
        if (gb18030_.hasError()) {
            gb18030_.resetState();
            return std::nullopt;
        }
        // Only two-byte results count: four-byte GB18030 codes have no GBK form, so those
        // characters are refused, as hangul is in rejects.
        return bytes.size() == 2 ? std::optional(bytes) : std::nullopt;
    }

private:
    // Stateless keeps each encode call independent of the call before it.
    QStringEncoder gb18030_{"GB18030", QStringConverter::Flag::Stateless};
    const QHash<char16_t, QByteArray> gb18030Of2022_ = {
        {0xFE10, "\xA6\xD9"}, {0xFE11, "\xA6\xDB"}, {0xFE12, "\xA6\xDA"}, {0xFE13, "\xA6\xDC"},
        {0xFE14, "\xA6\xDD"}, {0xFE15, "\xA6\xDE"}, {0xFE16, "\xA6\xDF"}, {0xFE17, "\xA6\xEC"},
        {0xFE18, "\xA6\xED"}, {0xFE19, "\xA6\xF3"}, {0x9FB4, "\xFE\x59"}, {0x9FB5, "\xFE\x61"},
        {0x9FB6, "\xFE\x66"}, {0x9FB7, "\xFE\x67"}, {0x9FB8, "\xFE\x6D"}, {0x9FB9, "\xFE\x7E"},
        {0x9FBA, "\xFE\x90"}, {0x9FBB, "\xFE\xA0"}};
    const QSet<char16_t> privateUseMovedIn2022_ = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792,
                                                   0xE793, 0xE794, 0xE795, 0xE796, 0xE81E, 0xE826,
                                                   0xE82B, 0xE82C, 0xE832, 0xE843, 0xE854, 0xE864};
};

}  // namespace

class GbkEncoderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii and controls") << QStringLiteral("Ab1 \t\n") << QByteArray("Ab1 \t\n");
        QTest::newRow("common chinese") << QStringLiteral("中文") << QByteArray("\xD6\xD0\xCE\xC4");
        // The literal is split because "\x805" would be read as one hex escape, not as 0x80
        // followed by '5'.
        QTest::newRow("euro sign is one byte") << QStringLiteral("€5")
                                               << QByteArray(
                                                      "\x80"
                                                      "5");
        QTest::newRow("full-width yuan sign") << QStringLiteral("￥") << QByteArray("\xA3\xA4");
        QTest::newRow("middle dot") << QStringLiteral("·") << QByteArray("\xA1\xA4");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << QByteArray("\xA1\xA1");
        QTest::newRow("gb18030-2005 code page 936 lacks")
            << fromCodePoint(0x1E3F) << QByteArray("\xA8\xBC");
        QTest::newRow("vertical form of gb18030-2022")
            << fromCodePoint(0xFE10) << QByteArray("\xA6\xD9");
        QTest::newRow("ideograph of gb18030-2022")
            << fromCodePoint(0x9FB4) << QByteArray("\xFE\x59");
        // The start of the private-use range still has a two-byte code.
        QTest::newRow("user-defined area") << fromCodePoint(0xE000) << QByteArray("\xAA\xA1");
    }
    void encodes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        const std::optional<QByteArray> encoded = encodeGbk(text);
        QVERIFY(encoded);
        // Compared as spaced hex so that a mismatch prints readable bytes.
        QCOMPARE(encoded->toHex(' '), expected.toHex(' '));
    }

    void rejects_data() {
        QTest::addColumn<QString>("text");
        // One unencodable character fails the whole string; nothing is replaced or dropped.
        QTest::newRow("emoji amid text") << QStringLiteral("收款😀成功");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800));
        QTest::newRow("C1 control") << fromCodePoint(0x80);
        QTest::newRow("private use the standard excludes") << fromCodePoint(0xE5E5);
        QTest::newRow("private use moved out in 2022") << fromCodePoint(0xE78D);
        QTest::newRow("private use moved out in 2005") << fromCodePoint(0xE7C7);
        QTest::newRow("code page 936's euro twin") << fromCodePoint(0xE76C);
        QTest::newRow("code page 936's single byte FF") << fromCodePoint(0xF8F5);
        QTest::newRow("hangul") << QStringLiteral("한");
    }
    void rejects() {
        QFETCH(QString, text);
        // Any returned value, even an empty one, counts as acceptance.
        QVERIFY(!encodeGbk(text));
    }

    // Every BMP character, compared with the independent reference: catches a wrong or missing
    // entry in the corrections as well as a platform code page that drifts.
    void matchesWhatwgAcrossBmp() {
        WhatwgGbkReference reference;
        if (!reference.isAvailable()) {
            QSKIP("Qt offers no GB18030 converter here");
        }
        // The counter is char32_t so the loop can reach 0xFFFF and stop; a 16-bit counter would
        // wrap to zero and never end.
        for (char32_t codePoint = 0; codePoint <= 0xFFFF; ++codePoint) {
            // Surrogate code units on their own are not characters; the lone-surrogate row of
            // rejects covers them.
            if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
                continue;
            }
            const char16_t character = char16_t(codePoint);
            const std::optional<QByteArray> expected = reference.encode(character);
            const std::optional<QByteArray> actual = encodeGbk(QStringView(&character, 1));
            // The first difference ends the test, naming the code point and both results in hex,
            // or "failure" where no value came back.
            if (expected != actual) {
                QFAIL(qPrintable(QStringLiteral("U+%1: expected %2, got %3")
                                     .arg(uint(codePoint), 4, 16, QLatin1Char('0'))
                                     .arg(expected ? QString::fromLatin1(expected->toHex())
                                                   : QStringLiteral("failure"),
                                          actual ? QString::fromLatin1(actual->toHex())
                                                 : QStringLiteral("failure"))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(GbkEncoderTest)
#include "tst_gbk_encoder.moc"
