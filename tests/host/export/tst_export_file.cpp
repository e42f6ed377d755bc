/*
 * Tests the checks an export goes through around the save dialog. These are cleaning a proposed
 * file name and choosing its dialog filter, strictly decoding base64 content, forcing a chosen
 * path onto the export's extension, and turning a dialog URL into a local path. Each function is
 * called directly with table rows. Refusals surface as CommandError, whose message failureOf
 * returns, or which is empty when nothing was thrown. Rows compare whole messages, except invalid
 * content, which must start with a fixed prefix and add detail.
 */
#include "host/command_error.h"
#include "host/export/export_file.h"

#include <QTest>

using host::CommandError;
using namespace Qt::StringLiterals;

namespace {

// Returns the thrown CommandError's message, or an empty string if the call succeeded.
template <typename Call>
QString failureOf(Call call) {
    try {
        call();
    } catch (const CommandError& error) {
        return error.message;
    }
    return {};
}

}  // namespace

class ExportFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksFileName_data() {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("filter");
        // Per these rows, the name is cut to its last path part and reserved characters become
        // underscores. Blanks and dots are trimmed from both ends and the extension is lowercased;
        // the filter then follows that extension.
        QTest::newRow("upper-case extension")
            << u"订单.CSV"_s << u"订单.csv"_s << u"CSV 文件 (*.csv)"_s;
        // Only the last part 订单:2024?.Xlsx is kept; its colon and question mark become
        // underscores, giving 订单_2024_.xlsx.
        QTest::newRow("windows folder path, colon and question mark")
            << u"C:\\导出\\订单:2024?.Xlsx"_s << u"订单_2024_.xlsx"_s << u"Excel 工作簿 (*.xlsx)"_s;
        QTest::newRow("posix folder path")
            << u"/tmp/x/凭证.pdf"_s << u"凭证.pdf"_s << u"PDF 文件 (*.pdf)"_s;
        QTest::newRow("every reserved character")
            << u"a\"*<>|b.csv"_s << u"a_____b.csv"_s << u"CSV 文件 (*.csv)"_s;
        QTest::newRow("leading dot, trailing blanks")
            << u" .报表.csv  "_s << u"报表.csv"_s << u"CSV 文件 (*.csv)"_s;
        // U+3000 and U+00A0 count as blanks, so they are trimmed together with the dots next to
        // them.
        QTest::newRow("unicode blanks and dots around")
            << u"\u3000..报表.pdf..\u00A0"_s << u"报表.pdf"_s << u"PDF 文件 (*.pdf)"_s;
        // Only dots at the ends are removed; inner dots stay and only the last part is taken as
        // the extension.
        QTest::newRow("dots inside kept")
            << u"2024.05.报表.csv"_s << u"2024.05.报表.csv"_s << u"CSV 文件 (*.csv)"_s;
    }
    void checksFileName() {
        QFETCH(QString, proposed);
        QFETCH(QString, checked);
        QFETCH(QString, filter);
        QCOMPARE(host::checkExportFileName(proposed), checked);
        QCOMPARE(host::exportFileFilter(checked), filter);
    }

    void refusesFileName_data() {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("message");
        const QString invalid = u"导出文件名无效"_s;
        // Messages differ by cause: no usable last part, a name that trims to nothing, no
        // extension, or an extension other than csv, xlsx or pdf.
        QTest::newRow("empty") << QString() << invalid;
        QTest::newRow("ends in a folder separator") << u"exports/"_s << invalid;
        QTest::newRow("parent folder") << u"exports/.."_s << invalid;
        QTest::newRow("lone surrogate") << u"a"_s + QChar(0xD800) + u".csv"_s << invalid;
        QTest::newRow("blanks and dots only") << u"  ...  "_s << u"导出文件名不能为空"_s;
        // A name that is only a dot and csv is refused as having no extension, not taken as a csv
        // file.
        QTest::newRow("only a dot and an extension") << u".csv"_s << u"导出文件缺少格式后缀"_s;
        QTest::newRow("no extension") << u"订单"_s << u"导出文件缺少格式后缀"_s;
        QTest::newRow("word-processor extension")
            << u"订单.docx"_s << u"仅支持导出 CSV、Excel 或 PDF 文件"_s;
        // Trimming the final dot leaves a blank after csv, so the extension no longer matches any
        // of the three.
        QTest::newRow("blank left inside after trimming dots")
            << u"订单.csv ."_s << u"仅支持导出 CSV、Excel 或 PDF 文件"_s;
    }
    void refusesFileName() {
        QFETCH(QString, proposed);
        QFETCH(QString, message);
        QCOMPARE(failureOf([&] { host::checkExportFileName(proposed); }), message);
    }

    void decodesContent_data() {
        QTest::addColumn<QString>("base64");
        QTest::addColumn<QByteArray>("content");
        // Standard padded base64: YWJj decodes to three bytes, YWI= to two and YQ== to one; + and
        // / give the bytes 0xFB 0xFF.
        QTest::newRow("no padding") << u"YWJj"_s << QByteArray("abc");
        QTest::newRow("one pad") << u"YWI="_s << QByteArray("ab");
        QTest::newRow("two pads") << u"YQ=="_s << QByteArray("a");
        QTest::newRow("plus and slash") << u"+/8="_s << QByteArray("\xFB\xFF");
    }
    void decodesContent() {
        QFETCH(QString, base64);
        QFETCH(QByteArray, content);
        QCOMPARE(host::decodeExportContent(base64), content);
    }

    void refusesContent_data() {
        QTest::addColumn<QString>("base64");
        // Decoding is strict. Padding must be present, whitespace and line breaks are refused, and
        // only the standard alphabet is allowed. Padding may only come at the end, and at most two
        // pad characters.
        QTest::newRow("padding missing") << u"YQ"_s;
        QTest::newRow("blank inside") << u"YW Jj"_s;
        QTest::newRow("line break") << u"YWJj\nYWJj"_s;
        QTest::newRow("url-safe alphabet") << u"-_8="_s;
        QTest::newRow("pad in the middle") << u"YQ==YWJj"_s;
        QTest::newRow("three pads") << u"Y==="_s;
        QTest::newRow("padding only") << u"===="_s;
        // R is 17, binary 010001, and with two pads only its top bits 01 belong to the single
        // byte, so the leftover 0001 is not zero and the text is refused.
        QTest::newRow("bits beyond the data") << u"YR=="_s;
        QTest::newRow("non-ascii") << u"YWJ中"_s;
    }
    void refusesContent() {
        QFETCH(QString, base64);
        const QString message = failureOf([&] { host::decodeExportContent(base64); });
        const QString prefix = u"导出文件内容无效："_s;
        QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
    }

    void refusesEmptyContent() {
        // Empty content has its own message, without the invalid-content prefix.
        QCOMPARE(failureOf([] { host::decodeExportContent(QString()); }), u"导出文件为空"_s);
    }

    void correctsExtension_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("saved");
        // Per these rows, the file name's last extension is replaced unless it matches
        // case-insensitively, and one is added when the name has none.
        QTest::newRow("text-file extension replaced")
            << u"/d/报表.txt"_s << u"csv"_s << u"/d/报表.csv"_s;
        QTest::newRow("none added") << u"/d/报表"_s << u"xlsx"_s << u"/d/报表.xlsx"_s;
        QTest::newRow("same in capitals kept") << u"/d/报表.CSV"_s << u"csv"_s << u"/d/报表.CSV"_s;
        // A name starting with a dot counts as having no extension, so .pdf is appended rather
        // than replacing 报表.
        QTest::newRow("hidden-file name gets one")
            << u"/d/.报表"_s << u"pdf"_s << u"/d/.报表.pdf"_s;
        // Only the file name is searched for a dot, so v1.2 in a folder name is ignored.
        QTest::newRow("dot in a folder name only")
            << u"/d/v1.2/报表"_s << u"csv"_s << u"/d/v1.2/报表.csv"_s;
        QTest::newRow("trailing dot") << u"/d/报表."_s << u"csv"_s << u"/d/报表.csv"_s;
        // Only the last extension, txt, is replaced, giving a.csv.csv.
        QTest::newRow("last extension only") << u"/d/a.csv.txt"_s << u"csv"_s << u"/d/a.csv.csv"_s;
    }
    void correctsExtension() {
        QFETCH(QString, chosen);
        QFETCH(QString, extension);
        QFETCH(QString, saved);
        QCOMPARE(host::withExportExtension(chosen, extension), saved);
    }

    void acceptsOnlyLocalLocations_data() {
        QTest::addColumn<QUrl>("location");
        QTest::addColumn<QString>("path");
        // Only file URLs with no host or localhost and an absolute path give a path; an empty path
        // column marks rows that must be refused.
        QTest::newRow("file address") << QUrl(u"file:///tmp/a.csv"_s) << u"/tmp/a.csv"_s;
        QTest::newRow("localhost") << QUrl(u"file://localhost/tmp/a.csv"_s) << u"/tmp/a.csv"_s;
        QTest::newRow("other host") << QUrl(u"file://server/share/a.csv"_s) << QString();
        QTest::newRow("web address") << QUrl(u"https://example.com/a.csv"_s) << QString();
        QTest::newRow("relative") << QUrl(u"file:a.csv"_s) << QString();
        QTest::newRow("empty") << QUrl() << QString();
    }
    void acceptsOnlyLocalLocations() {
        QFETCH(QUrl, location);
        QFETCH(QString, path);
        // Every refusal carries the same invalid-location message.
        if (path.isEmpty()) {
            QCOMPARE(failureOf([&] { host::localSavePath(location); }), u"选择的保存位置无效"_s);
        } else {
            QCOMPARE(host::localSavePath(location), path);
        }
    }
};

QTEST_GUILESS_MAIN(ExportFileTest)
#include "tst_export_file.moc"
