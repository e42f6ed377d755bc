/*
 * Tests the YiDa YD583 receipt path without a printer. decodeReceiptPrintSettings turns the
 * optional JSON config into settings. prepareYidaYd583Receipt checks the text and converts it into
 * one copy's byte stream plus a copy count. printYidaYd583Receipt is called only to show that a
 * bad text fails first. Expected streams are built from hex: a head of setting bytes, the GBK text
 * with line breaks as LF, and a tail of feed lines with an optional cut. Failures are compared by
 * the message of the CommandError thrown.
 */
#include "host/command_args.h"
#include "host/command_error.h"
#include "host/receipt_printer/receipt_printer.h"
#include "host/receipt_printer/receipt_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using host::CommandError;
using host::ReceiptPrintSettings;

namespace {

// "null" or a JSON object text, as the bridge hands the command its `config`.
std::optional<QJsonObject> configFrom(const QByteArray& json) {
    // A null document, as from text that fails to parse, becomes std::nullopt, the absent config;
    // anything else is taken as an object.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isNull()) {
        return std::nullopt;
    }
    return document.object();
}

// Returns the message of the CommandError thrown, or an empty string when preparation succeeds, so
// comparing with an expected message also fails when nothing was thrown.
QString failureOf(const QString& receipt, const std::optional<QJsonObject>& config) {
    try {
        host::prepareYidaYd583Receipt(receipt, config);
    } catch (const CommandError& error) {
        return error.message;
    }
    return {};
}

// QByteArray::fromHex skips characters that are not hex digits, so the spaces only group the bytes
// for reading.
QByteArray hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced));
}

// Stream head and tail for default settings. Comparing them with the every-setting row shows where
// each setting lands: the byte after 1B4D is the font mode, the two after 1D4C the left margin,
// and the byte after 1B33 the line spacing (0x1E, 30, by default). The tail holds one 0A per feed
// line, four by default.
const QByteArray kDefaultHead = hex("1B40 1B4D00 1D4C0000 1B331E");
const QByteArray kDefaultTail = hex("1B32 0A0A0A0A");

}  // namespace

// Lets ReceiptPrintSettings be a data column and be read back through QFETCH.
Q_DECLARE_METATYPE(ReceiptPrintSettings)

class ReceiptJobTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void effectiveSettings_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<ReceiptPrintSettings>("expected");
        // Default-constructed settings are the fallback the rows expect whenever a member is
        // absent, null or out of range.
        const ReceiptPrintSettings defaults;
        // Builds an expected value that differs from the defaults only where change sets it.
        auto with = [&](auto change) {
            ReceiptPrintSettings settings = defaults;
            change(settings);
            return settings;
        };
        QTest::newRow("null config") << QByteArray("null") << defaults;
        QTest::newRow("empty object") << QByteArray("{}") << defaults;
        // Null members count as absent, and unknown members are ignored.
        QTest::newRow("null members and unknown ones")
            << QByteArray(R"({"line_spacing":null,"copies":null,"paper":"80mm","extra":[1]})")
            << defaults;
        QTest::newRow("everything set within range")
            << QByteArray(R"({"font_mode":"compact","line_spacing":60,"left_margin":24,)"
                          R"("feed_lines":10,"copies":5,"cut_paper":true})")
            << ReceiptPrintSettings{true, 60, 24, 10, 5, true};
        // Only lineSpacing and feedLines are changed, so a left margin of 0 and one copy are
        // already the defaults.
        QTest::newRow("lowest usable values")
            << QByteArray(R"({"line_spacing":20,"left_margin":0,"feed_lines":1,"copies":1})")
            << with([](auto& s) {
                   s.lineSpacing = 20;
                   s.feedLines = 1;
               });
        // The font mode is compared case-sensitively; any text but "compact" gives the normal
        // font.
        QTest::newRow("other font mode is normal")
            << QByteArray(R"({"font_mode":"Compact"})") << defaults;
        QTest::newRow("line spacing below 20") << QByteArray(R"({"line_spacing":19})") << defaults;
        QTest::newRow("line spacing above 60") << QByteArray(R"({"line_spacing":61})") << defaults;
        // The left margin alone is capped: 200 becomes 24.
        QTest::newRow("left margin capped at 24")
            << QByteArray(R"({"left_margin":200})") << with([](auto& s) { s.leftMargin = 24; });
        QTest::newRow("no feed lines") << QByteArray(R"({"feed_lines":0})") << defaults;
        QTest::newRow("too many feed lines") << QByteArray(R"({"feed_lines":11})") << defaults;
        // Five copies are accepted above; nine falls back to the default of one.
        QTest::newRow("too many copies") << QByteArray(R"({"copies":9})") << defaults;
        QTest::newRow("no copies") << QByteArray(R"({"copies":0})") << defaults;
    }
    void effectiveSettings() {
        QFETCH(QByteArray, config);
        QFETCH(ReceiptPrintSettings, expected);
        const ReceiptPrintSettings actual = host::decodeReceiptPrintSettings(configFrom(config));
        QCOMPARE(actual.compactFont, expected.compactFont);
        QCOMPARE(actual.lineSpacing, expected.lineSpacing);
        QCOMPARE(actual.leftMargin, expected.leftMargin);
        QCOMPARE(actual.feedLines, expected.feedLines);
        QCOMPARE(actual.copies, expected.copies);
        QCOMPARE(actual.cutPaper, expected.cutPaper);
    }

    void undecodableSettings_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("member");
        // A value of the wrong JSON type, or a number that is not whole or lies outside 0 to 255,
        // fails decoding outright instead of falling back. So 300 fails here while 61 above only
        // falls back.
        QTest::newRow("number above 255")
            << QByteArray(R"({"line_spacing":300})") << QStringLiteral("line_spacing");
        QTest::newRow("negative number")
            << QByteArray(R"({"left_margin":-1})") << QStringLiteral("left_margin");
        QTest::newRow("fraction") << QByteArray(R"({"feed_lines":2.5})")
                                  << QStringLiteral("feed_lines");
        QTest::newRow("number as text")
            << QByteArray(R"({"copies":"2"})") << QStringLiteral("copies");
        QTest::newRow("font mode as number")
            << QByteArray(R"({"font_mode":1})") << QStringLiteral("font_mode");
        QTest::newRow("cut as text")
            << QByteArray(R"({"cut_paper":"yes"})") << QStringLiteral("cut_paper");
    }
    void undecodableSettings() {
        QFETCH(QByteArray, config);
        QFETCH(QString, member);
        // The receipt text is valid, so only the config can cause the failure.
        const QString message = failureOf(QStringLiteral("ok"), configFrom(config));
        // The message for config.<member> with an empty detail is the expected prefix; requiring a
        // longer message checks that a reason follows it.
        const QString expectedStart = host::args::decodingMessage(
            QStringLiteral("print_yida_yd583_receipt"), QStringLiteral("config.") + member, {});
        QVERIFY2(message.startsWith(expectedStart) && message.size() > expectedStart.size(),
                 qPrintable(message));
    }

    void copyStream_data() {
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("expectedStream");
        QTest::addColumn<int>("expectedCopies");
        QTest::newRow("defaults") << QStringLiteral("A") << QByteArray("null")
                                  << kDefaultHead + "A" + kDefaultTail << 1;
        // left_margin 200 appears as C000, the capped 24, and line spacing 60 as 3C. One feed line
        // leaves a single 0A before the cut bytes 1D5600. The stream holds one copy, and the count
        // of three comes back beside it.
        QTest::newRow("every setting")
            << QStringLiteral("A")
            << QByteArray(R"({"font_mode":"compact","line_spacing":60,"left_margin":200,)"
                          R"("feed_lines":1,"copies":3,"cut_paper":true})")
            << hex("1B40 1B4D01 1D4CC000 1B333C 41 1B32 0A 1D5600") << 3;
        // CR LF and a lone CR both become LF, and "\n\r" becomes two LFs because its CR stands
        // alone.
        QTest::newRow("line breaks normalised")
            << QStringLiteral("a\r\nb\rc\n\r") << QByteArray("null")
            << kDefaultHead + "a\nb\nc\n\n" + kDefaultTail << 1;
        // Spaces and empty lines are not trimmed; only a text that is blank as a whole is refused.
        QTest::newRow("blanks and empty lines kept")
            << QStringLiteral("  a  \n\n") << QByteArray("null")
            << kDefaultHead + "  a  \n\n" + kDefaultTail << 1;
        // 合 is BACF, 计 is BCC6, the full-width colon is A3BA, the euro sign is the single byte 80,
        // and '1' is 31.
        QTest::newRow("chinese and euro in GBK")
            << QStringLiteral("合计：€1") << QByteArray("null")
            << kDefaultHead + hex("BACF BCC6 A3BA 80 31") + kDefaultTail << 1;
    }
    void copyStream() {
        QFETCH(QString, receipt);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, expectedStream);
        QFETCH(int, expectedCopies);
        const host::ReceiptJob job = host::prepareYidaYd583Receipt(receipt, configFrom(config));
        QCOMPARE(job.copyStream.toHex(' '), expectedStream.toHex(' '));
        QCOMPARE(job.copies, expectedCopies);
    }

    void refusedText_data() {
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("message");
        const QString blank = QStringLiteral("小票内容不能为空");
        const QString tooLong = QStringLiteral("小票内容过长，无法发送到 YiDa YD583");
        QTest::newRow("empty") << QString() << blank;
        // A text of line breaks only is blank, as is one made of Unicode spaces such as U+3000,
        // not only ASCII ones.
        QTest::newRow("line break only") << QStringLiteral("\r\n") << blank;
        QTest::newRow("unicode blanks only") << QStringLiteral(" \t\u3000\n") << blank;
        QTest::newRow("emoji") << QStringLiteral("谢谢惠顾🙂")
                               << QStringLiteral("小票包含 YiDa YD583 不支持的字符");
        // 8192 two-byte characters fill the 16384-byte limit exactly, so one more ASCII byte makes
        // 16385 and is refused.
        QTest::newRow("one byte over the limit")
            << QString(8192, QChar(u'中')) + QLatin1Char('a') << tooLong;
    }
    void refusedText() {
        QFETCH(QString, receipt);
        QFETCH(QString, message);
        // No config is given, so only the text can cause the failure.
        QCOMPARE(failureOf(receipt, std::nullopt), message);
    }

    void acceptsExactlyTheLimit_data() {
        QTest::addColumn<QString>("receipt");
        // 8192 × 2 = 16384 bytes, the most that is accepted.
        QTest::newRow("two-byte characters") << QString(8192, QChar(u'中'));
        // Measured after CR LF became LF: 16384 bytes printed, though twice that was sent.
        QTest::newRow("line breaks counted once")
            << QLatin1Char('a') + QStringLiteral("\r\n").repeated(16383);
    }
    void acceptsExactlyTheLimit() {
        QFETCH(QString, receipt);
        const host::ReceiptJob job = host::prepareYidaYd583Receipt(receipt, std::nullopt);
        // The stream is the head, exactly 16384 text bytes and the tail, so the limit counts only
        // the encoded text, not the setting bytes around it.
        QCOMPARE(job.copyStream.size(), kDefaultHead.size() + 16384 + kDefaultTail.size());
    }

    // The text is checked before any device is looked for.
    void blankReceiptFailsBeforeDeviceSearch() {
        try {
            // A device search on a machine without the printer would end in a different message,
            // so getting the blank-text message shows the text check ran first.
            host::printYidaYd583Receipt(QStringLiteral("\r\n"), std::nullopt);
            // Reached only if the call returned without throwing.
            QFAIL("a blank receipt was accepted");
        } catch (const CommandError& error) {
            QCOMPARE(error.message, QStringLiteral("小票内容不能为空"));
        }
    }
};

QTEST_GUILESS_MAIN(ReceiptJobTest)
#include "tst_receipt_job.moc"
