// The receipt text as the printer receives it: widths with wide characters, alignment, long
// values, dividers, emphasis, service text kept as text, and the bytes a device gets.

#include "client/enterprise/receipt_composer.h"
#include "client/enterprise/receipt_settings.h"
#include "client/orders/detail/order_receipt.h"
#include "host/receipt_printer/receipt_printer.h"
#include "host/receipt_printer/receipt_stream.h"
#include "host/receipt_printer/usb_printer_sysfs.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::enterprise;

namespace {

// Only the given fields visible, no dividers unless given.
ReceiptSettings onlyFields(const QStringList& ids, int lineWidth = 32) {
    // Starts from the defaults so that the title, footer, emphasis and alignment keep their
    // default values; only the visibility of fields and dividers and the width change here.
    ReceiptSettings settings = defaultReceiptSettings();
    settings.lineWidth = lineWidth;
    for (ReceiptField& field : settings.fields) {
        // Visibility is set on every field, so any field not named in ids is hidden; an empty list
        // hides all fields and leaves only the title and footer.
        field.visible = ids.contains(field.id);
    }
    for (ReceiptDivider& divider : settings.dividers) {
        // Every divider is hidden; a test that wants dividers assigns settings.dividers itself
        // after this call.
        divider.visible = false;
    }
    return settings;
}

// Returns the text of the first Field line with this id in the receiptLines output. A hidden or
// absent field yields the "<missing>" marker, so a comparison fails with readable text instead of
// an empty string.
QString fieldLine(const ReceiptSettings& settings, const QHash<QString, QString>& values,
                  const QString& id) {
    for (const ReceiptLine& line : receiptLines(settings, values)) {
        if (line.kind == ReceiptLine::Kind::Field && line.fieldId == id) {
            return line.text;
        }
    }
    return u"<missing>"_s;
}

// Wraps text in the same emphasis markers the composer emits, so a test can search the composed
// receipt for one emphasised line.
QString bold(const QString& text) {
    return boldOn() + text + boldOff();
}

}  // namespace

class TestReceiptComposer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // CJK and full-width characters count as two columns and ASCII as one. The emoji outside the
    // BMP counts as one column even though it is a surrogate pair, so "😀a" is 3.
    void displayWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("ascii") << u"abc 12"_s << 6;
        QTest::newRow("chinese") << u"订单金额"_s << 8;
        QTest::newRow("full-width yen") << u"￥1,234.50"_s << 10;
        QTest::newRow("outside the BMP") << u"😀a"_s << 3;
        QTest::newRow("empty") << QString() << 0;
    }

    void displayWidth() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(xianyue::enterprise::displayWidth(text), width);
    }

    // With the default width of 32, the label "订单金额" takes 8 columns and "￥1,234.50" takes 10, so
    // 32 - 8 - 10 = 14 blanks fill the gap. The second check shows that the total amount is
    // emphasised by default, because the composed text holds the line wrapped in the bold markers.
    void amountLineFillsTheWidth() {
        const ReceiptSettings settings = onlyFields({u"total_amount"_s});
        const QString line =
            fieldLine(settings, {{u"total_amount"_s, u"￥1,234.50"_s}}, u"total_amount"_s);
        QCOMPARE(line, u"订单金额"_s + QString(14, u' ') + u"￥1,234.50"_s);
        QVERIFY(
            composeReceipt(settings, {{u"total_amount"_s, u"￥1,234.50"_s}}).contains(bold(line)));
    }

    void fieldLines_data() {
        QTest::addColumn<QString>("align");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // The label takes 8 columns and "TO2026" takes 6, which leaves 32 - 14 = 18 blanks.
        QTest::newRow("right") << u"right"_s << QString() << u"TO2026"_s
                               << u"订单编号"_s + QString(18, u' ') + u"TO2026"_s;
        // Leading, trailing and repeated blanks collapse, leaving "A B" of 3 columns, so 32 - 8 -
        // 3 = 21 blanks.
        QTest::newRow("right collapses blanks") << u"right"_s << QString() << u"  A   B  "_s
                                                << u"订单编号"_s + QString(21, u' ') + u"A B"_s;
        // Left alignment puts one blank after the label and the prefix directly before the value,
        // with no padding out to the width.
        QTest::newRow("left with prefix")
            << u"left"_s << u"No."_s << u"TO2026"_s << u"订单编号 No.TO2026"_s;
        // An empty value prints as "-", which is one column, so 23 blanks fill the line.
        QTest::newRow("missing value")
            << u"right"_s << QString() << QString() << u"订单编号"_s + QString(23, u' ') + u"-"_s;
        const QString wide = QString(12, u'长');  // 24 columns: 8 + 24 leaves no gap
        // When the label and value leave no gap, the value moves to its own line under the label,
        // inside the same ReceiptLine text.
        QTest::newRow("too wide moves below")
            << u"right"_s << QString() << wide << u"订单编号\n"_s + wide;
        // The escape, the control character and the newline each become a blank, and the blanks
        // then collapse, so they reach the printer as plain text rather than as commands.
        QTest::newRow("control characters stay text") << u"left"_s << QString()
                                                      << u"A\x1b"
                                                         u"E\x01"
                                                         u"B\nC"_s
                                                      << u"订单编号 A E B C"_s;
    }

    // Every field gets the row's alignment and prefix, but only order_no is visible, so only its
    // line is checked.
    void fieldLines() {
        QFETCH(QString, align);
        QFETCH(QString, prefix);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        ReceiptSettings settings = onlyFields({u"order_no"_s});
        for (ReceiptField& field : settings.fields) {
            field.align = align;
            field.prefix = prefix;
        }
        QCOMPARE(fieldLine(settings, {{u"order_no"_s, value}}, u"order_no"_s), expected);
    }

    // The title "订单收款小票" is 6 characters, or 12 columns. Centred in 32 columns it gets (32 - 12) /
    // 2 = 10 leading blanks; right alignment gives 20 and left gives none.
    void titleAlignment_data() {
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("blanks");
        QTest::newRow("center") << u"center"_s << 10;
        QTest::newRow("right") << u"right"_s << 20;
        QTest::newRow("left") << u"left"_s << 0;
    }

    void titleAlignment() {
        QFETCH(QString, align);
        QFETCH(int, blanks);
        // No field is visible, so the title is the first composed line.
        ReceiptSettings settings = onlyFields({});
        settings.titleAlign = align;
        settings.title = u"订单收款小票"_s;
        const QList<ReceiptLine> lines = receiptLines(settings, {});
        QCOMPARE(lines.first().text, QString(blanks, u' ') + u"订单收款小票"_s);
        QVERIFY(lines.first().bold);
    }

    void wholeReceipt() {
        // The width here is 24, and every padding count in the expected text is computed from it.
        ReceiptSettings settings = onlyFields({u"order_no"_s, u"paid_amount"_s}, 24);
        settings.title = u"  收款   凭证 "_s;
        settings.footer = u"谢谢"_s;
        // As the expected text shows, a dashed divider is one line of '-', a double divider is two
        // lines of '=', and a solid divider is one line of '='. Divider c names no field, so it
        // prints just before the footer. Divider d is hidden and does not print.
        settings.dividers = {
            {u"a"_s, u"__header__"_s, u"dashed"_s, true},
            {u"b"_s, u"order_no"_s, u"double"_s, true},
            {u"c"_s, u"nowhere-known"_s, u"solid"_s, true},
            {u"d"_s, u"paid_amount"_s, u"solid"_s, false},
        };
        // The stored record goes through the normaliser, as on every read.
        settings = normalizeReceiptSettings(receiptSettingsToJson(settings));
        const QString text =
            composeReceipt(settings, {{u"order_no"_s, u"TO1"_s}, {u"paid_amount"_s, u"￥8.00"_s}});
        // The title becomes "收款 凭证" at 9 columns, centred with (24 - 9) / 2 = 7 blanks. The order
        // number line is 8 + 13 + 3 = 24 columns and the paid line is 8 + 10 + 6 = 24. The footer
        // "谢谢" is 4 columns, so it gets (24 - 4) / 2 = 10 blanks.
        const QString expected =
            QStringList{
                bold(QString(7, u' ') + u"收款 凭证"_s),
                QString(24, u'-'),
                u"订单编号"_s + QString(13, u' ') + u"TO1"_s,
                QString(24, u'=') + u'\n' + QString(24, u'='),
                bold(u"已收金额"_s + QString(10, u' ') + u"￥8.00"_s),
                QString(24, u'='),
                QString(10, u' ') + u"谢谢"_s,
            }
                .join(u'\n');
        QCOMPARE(text, expected);
        // The lines are joined with no trailing newline.
        QVERIFY(!text.endsWith(u'\n'));
    }

    // orderReceiptValues turns status and collection codes into Chinese text and cuts the
    // date-time to its date. It formats amounts with the yen sign, a thousands separator and two
    // decimals.
    void orderValues() {
        const QJsonObject order{{u"order_no"_s, u"TO9"_s},
                                {u"status"_s, u"CONFIRMED"_s},
                                {u"contact_person"_s, u"王五"_s},
                                {u"route_name"_s, u"黄山三日游"_s},
                                {u"departure_date"_s, u"2026-07-01T08:00:00"_s},
                                {u"quantity"_s, 3},
                                {u"tourists"_s, u"not a list"_s},
                                {u"creator_name"_s, u"李四"_s},
                                {u"collection_status"_s, u"partial"_s},
                                {u"total_amount"_s, 1000},
                                {u"paid_amount"_s, 1200.5},
                                {u"store_name_snapshot"_s, u"西湖门店"_s}};
        // No enterprise object is given here, so the name comes from store_name_snapshot and the
        // phone falls back to "-". Because tourists is not an array, the count comes from
        // quantity. Paid exceeds total, and the outstanding amount stays at "￥0.00" rather than
        // going negative.
        const auto values =
            xianyue::orders::detail::orderReceiptValues(order, {}, u"2026-05-18 10:00:00"_s);
        QCOMPARE(values.value(u"enterprise_name"_s), u"西湖门店"_s);
        QCOMPARE(values.value(u"enterprise_phone"_s), u"-"_s);
        QCOMPARE(values.value(u"order_status"_s), u"已确认"_s);
        QCOMPARE(values.value(u"customer_name"_s), u"王五"_s);
        QCOMPARE(values.value(u"product_name"_s), u"黄山三日游"_s);
        QCOMPARE(values.value(u"departure_date"_s), u"2026-07-01"_s);
        QCOMPARE(values.value(u"tourist_count"_s), u"3 位"_s);
        QCOMPARE(values.value(u"sales_name"_s), u"李四"_s);
        QCOMPARE(values.value(u"collection_status"_s), u"部分收款"_s);
        QCOMPARE(values.value(u"paid_amount"_s), u"￥1,200.50"_s);
        QCOMPARE(values.value(u"outstanding_amount"_s), u"￥0.00"_s);

        // Here the enterprise object supplies short_name and phone. The tourists array is counted
        // by its length, and the text "35.5" in remaining_amount becomes "￥35.50".
        const auto named = xianyue::orders::detail::orderReceiptValues(
            QJsonObject{{u"tourists"_s, QJsonArray{QJsonObject{}, QJsonObject{}}},
                        {u"remaining_amount"_s, u"35.5"_s}},
            QJsonObject{{u"short_name"_s, u"弦岳"_s}, {u"phone"_s, u"0571-1"_s}}, {});
        QCOMPARE(named.value(u"enterprise_name"_s), u"弦岳"_s);
        QCOMPARE(named.value(u"enterprise_phone"_s), u"0571-1"_s);
        QCOMPARE(named.value(u"tourist_count"_s), u"2 位"_s);
        QCOMPARE(named.value(u"outstanding_amount"_s), u"￥35.50"_s);
        // With an empty order and an empty enterprise, the name falls back to a fixed system name.
        QCOMPARE(
            xianyue::orders::detail::orderReceiptValues({}, {}, {}).value(u"enterprise_name"_s),
            u"弦岳智能管理系统"_s);
    }

    // The composed receipt through the host's command path into a device node stand-in.
    void bytesReachingTheDevice() {
        // These stored printer members reach the device bytes only through receiptPrinterConfig.
        ReceiptSettings settings =
            normalizeReceiptSettings(QJsonObject{{u"copies"_s, 2},
                                                 {u"cut_paper"_s, true},
                                                 {u"feed_lines"_s, 3},
                                                 {u"left_margin"_s, 2},
                                                 {u"font_mode"_s, u"compact"_s}});
        const QJsonObject order{{u"order_no"_s, u"TO1"_s},
                                {u"total_amount"_s, 1234.5},
                                {u"paid_amount"_s, 234.5},
                                {u"customer_name"_s, u"张三"_s}};
        const QString text = composeReceipt(
            settings, xianyue::orders::detail::orderReceiptValues(
                          order, {{u"name"_s, u"弦岳旅行"_s}}, u"2026-05-18 10:00:00"_s));

        // The job holds the byte stream for one copy and the number of copies.
        const host::ReceiptJob job =
            host::prepareYidaYd583Receipt(text, receiptPrinterConfig(settings));
        QTemporaryDir dir;
        // The file lp0 in a temporary directory receives what a printer device node would receive,
        // and it is removed with the directory.
        const QString device = dir.filePath(u"lp0"_s);
        {
            // Creates the empty node before writing, just as a device node exists before printing
            // starts.
            QFile node(device);
            QVERIFY(node.open(QIODevice::WriteOnly));
        }
        host::writeReceiptCopies(device, job.copyStream, job.copies);
        QFile node(device);
        QVERIFY(node.open(QIODevice::ReadOnly));
        const QByteArray written = node.readAll();

        const QByteArray gbk = host::encodeReceiptText(text);
        // Each copy is the job's fixed leading commands, then the encoded text, then its fixed
        // trailing commands. The written bytes must be exactly two such copies with nothing in
        // between.
        const QByteArray copy = QByteArray::fromHex("1b401b4d011d4c10001b331e") + gbk +
                                QByteArray::fromHex("1b320a0a0a1d5600");
        QCOMPARE(written, copy + copy);
        // Title and the three amounts are emphasised; the yen sign is GBK A3 A4.
        QCOMPARE(gbk.count(QByteArray::fromHex("1b4501")), 4);
        // Each emphasis start is matched by an end.
        QCOMPARE(gbk.count(QByteArray::fromHex("1b4500")), 4);
        QVERIFY(gbk.contains(QByteArray::fromHex("a3a4") + "1,234.50"));
        // ASCII passes through the encoding unchanged.
        QVERIFY(gbk.contains("TO1"));
    }
};

QTEST_GUILESS_MAIN(TestReceiptComposer)
#include "tst_receipt_composer.moc"
