// The spreadsheet reader on small workbooks written here: what a spreadsheet program puts in the
// parts that matter, and the files an import must refuse.

#include "client/core/spreadsheet/sheet_rows.h"

#include <QBuffer>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

using namespace Qt::StringLiterals;
using namespace xianyue::core::spreadsheet;

namespace {

using Parts = QList<std::pair<QString, QByteArray>>;

// Builds an in-memory ZIP whose entries are written in list order, so tests control where each
// part sits in the archive.
QByteArray zipOf(const Parts& parts) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        zip.open(QuaZip::mdCreate);
        for (const auto& [name, content] : parts) {
            QuaZipFile file(&zip);
            file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
            file.write(content);
            file.close();
        }
        // Closing the archive writes its central directory; the inner scope ends before the buffer
        // is read so the bytes form a complete ZIP.
        zip.close();
    }
    return buffer.data();
}

// The workbook lists its first sheet with rId2, which kRelations maps to sheet2.xml, so the reader
// must follow the relationship rather than take sheet1.xml.
const QByteArray kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="名单" sheetId="1" r:id="rId2"/><sheet name="说明" sheetId="2" r:id="rId1"/></sheets></workbook>)";
const QByteArray kRelations =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="worksheet" Target="worksheets/sheet2.xml"/></Relationships>)";
// Style 1 is a built-in date, style 2 a custom date format, style 3 a custom number format.
const QByteArray kStyles =
    R"(<styleSheet><numFmts count="2"><numFmt numFmtId="176" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="177" formatCode="0.00_ "/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="176"/><xf numFmtId="177"/></cellXfs></styleSheet>)";
// Shared string 0 is plain, 1 is split over two rich-text runs that the tests expect joined, and 2
// has a phonetic rPh run that the tests expect left out.
const QByteArray kStrings =
    R"(<sst><si><t>客户姓名</t></si><si><r><t>证件</t></r><r><t>号码</t></r></si><si><t>张三</t><rPh><t>ちょう</t></rPh></si></sst>)";

// Wraps row XML in the smallest worksheet part the reader is given.
QByteArray sheetXml(const QByteArray& rows) {
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

// The sheet the workbook names first (sheet2.xml) is stored after another sheet.
QByteArray workbook(const QByteArray& firstRows, const QByteArray& workbookXml = kWorkbook) {
    // The sheet the workbook names first is stored last, so reading sheets in archive order would
    // pick the wrong one.
    return zipOf(
        {{u"[Content_Types].xml"_s, "<Types/>"},
         {u"xl/worksheets/sheet1.xml"_s,
          sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>说明页</t></is></c></row>)")},
         {u"xl/workbook.xml"_s, workbookXml},
         {u"xl/_rels/workbook.xml.rels"_s, kRelations},
         {u"xl/styles.xml"_s, kStyles},
         {u"xl/sharedStrings.xml"_s, kStrings},
         {u"xl/worksheets/sheet2.xml"_s, sheetXml(firstRows)}});
}

}  // namespace

class TestSheetRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheFirstSheetWithItsCellKinds() {
        // Row 4 and some columns are absent; the result keeps the real row numbers (2, 3, 5) and
        // fills gaps before the last present cell with empty strings.
        const QByteArray rows =
            R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="C2" t="s"><v>1</v></c></row>)"
            R"(<row r="3"><c r="A3" t="s"><v>2</v></c><c r="B3"><v>13800138000</v></c><c r="C3" t="str"><v>11010519491231002X</v></c><c r="E3" t="b"><v>1</v></c></row>)"
            R"(<row r="5"><c r="B5" s="1"><v>45658</v></c><c r="C5" s="2"><v>45659.75</v></c><c r="D5" s="3"><v>12.5</v></c><c r="E5"><v>3</v></c></row>)";
        // Cell kinds: t="s" indexes the shared strings, t="str" stays text, t="b" gives TRUE,
        // styles 1 and 2 turn serials into dates without the time of day, and style 3 keeps the
        // number as written.
        const SheetReadResult result = readXlsxFirstSheet(workbook(rows));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.rows.size(), 3);
        QCOMPARE(result.rows.at(0).number, 2);
        QCOMPARE(result.rows.at(0).cells, QStringList({u"客户姓名"_s, QString(), u"证件号码"_s}));
        QCOMPARE(result.rows.at(1).number, 3);
        QCOMPARE(result.rows.at(1).cells,
                 QStringList(
                     {u"张三"_s, u"13800138000"_s, u"11010519491231002X"_s, QString(), u"TRUE"_s}));
        QCOMPARE(result.rows.at(2).number, 5);
        QCOMPARE(result.rows.at(2).cells,
                 QStringList({QString(), u"2025-01-01"_s, u"2025-01-02"_s, u"12.5"_s, u"3"_s}));
    }

    // With date1904 set, serial 0 is 1904-01-01 and 44196 is 2025-01-01, 1462 days fewer than the
    // 45658 that gives the same day in the 1900 system.
    void readsDatesOfThe1904System() {
        QByteArray book = kWorkbook;
        book.replace("<sheets>", R"(<workbookPr date1904="1"/><sheets>)");
        const SheetReadResult result = readXlsxFirstSheet(workbook(
            R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="1"><v>44196</v></c></row>)",
            book));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.rows.at(0).cells, QStringList({u"1904-01-01"_s, u"2025-01-01"_s}));
    }

    void serialDays_data() {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("day");
        QTest::newRow("first day") << 1.0 << false << u"1900-01-01"_s;
        // Serial 60 is expected to be 1900-02-29, so the 1900 system counts that day and 61
        // becomes 1900-03-01.
        QTest::newRow("before the counted leap day") << 59.0 << false << u"1900-02-28"_s;
        QTest::newRow("the counted leap day") << 60.0 << false << u"1900-02-29"_s;
        QTest::newRow("after it") << 61.0 << false << u"1900-03-01"_s;
        QTest::newRow("time of day dropped") << 45658.99 << false << u"2025-01-01"_s;
        // In the 1900 system serial 0 gives no day at all, while 0 is the first day in the 1904
        // system.
        QTest::newRow("no day zero") << 0.0 << false << QString();
        QTest::newRow("1904 first day") << 0.0 << true << u"1904-01-01"_s;
    }
    void serialDays() {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QString, day);
        QCOMPARE(serialDayText(serial, date1904), day);
    }

    void dateFormats_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        // Ids 14 and 31 are dates by id alone and 0 is not; for custom ids the format code
        // decides, and letters inside quotes, inside a bracketed section or after a backslash do
        // not make it a date.
        QTest::newRow("built-in date") << 14 << QString() << true;
        QTest::newRow("built-in CJK date") << 31 << QString() << true;
        QTest::newRow("general") << 0 << QString() << false;
        QTest::newRow("custom date") << 180 << u"yyyy/mm/dd"_s << true;
        QTest::newRow("quoted letters") << 181 << u"0\"days\""_s << false;
        QTest::newRow("colour section") << 182 << u"[Red]0.00"_s << false;
        QTest::newRow("escaped d") << 183 << u"0\\d"_s << false;
    }
    void dateFormats() {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(bool, date);
        QCOMPARE(isDateFormat(id, code), date);
    }

    void refusesWhatItCannotOrMustNotRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // A sheet that unpacks to far more than its packed size.
        const QByteArray bomb =
            zipOf({{u"xl/workbook.xml"_s, kWorkbook},
                   {u"xl/worksheets/sheet1.xml"_s, QByteArray(3 * 1024 * 1024, ' ')}});
        QTest::newRow("bomb") << bomb << u"电子表格解压后内容过大，已拒绝导入"_s;
        QTest::newRow("not a zip")
            << QByteArray("name,phone\n") << u"无法读取电子表格，请确认文件是有效的 .xlsx 文件"_s;
        // A valid ZIP without a workbook gets the same message as bytes that are not a ZIP.
        QTest::newRow("no workbook")
            << zipOf({{u"a.txt"_s, "x"}}) << u"无法读取电子表格，请确认文件是有效的 .xlsx 文件"_s;
    }
    void refusesWhatItCannotOrMustNotRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        SheetLimits limits;
        limits.maxUnpackedBytes = 1024 * 1024;
        const SheetReadResult result = readXlsxFirstSheet(bytes, limits);
        QCOMPARE(result.error, error);
        QVERIFY(result.rows.isEmpty());
    }

    // Four rows against a limit of 3 must be refused, and the message names the limit.
    void refusesTooManyRows() {
        QByteArray rows;
        for (int i = 1; i <= 4; ++i)
            rows += "<row r=\"" + QByteArray::number(i) + "\"><c><v>1</v></c></row>";
        SheetLimits limits;
        limits.maxRows = 3;
        const SheetReadResult result = readXlsxFirstSheet(workbook(rows), limits);
        QCOMPARE(result.error, u"电子表格超过 3 行，请拆分后导入"_s);
    }

    void readsCsvRowsWithTheirLineNumbers() {
        const QString text = u"\uFEFF序号,姓名\r\n\r\n1,\"张\"\"三\"\"\"\n2,\"李\n四\"\n3,王五"_s;
        const QList<SheetRow> rows = readCsvRows(text);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).cells, QStringList({u"序号"_s, u"姓名"_s}));
        QCOMPARE(rows.at(1).number, 3);
        QCOMPARE(rows.at(1).cells, QStringList({u"1"_s, u"张\"三\""_s}));
        QCOMPARE(rows.at(2).cells, QStringList({u"2"_s, u"李\n四"_s}));
        QCOMPARE(rows.at(3).number, 6);
    }
};

QTEST_GUILESS_MAIN(TestSheetRows)
#include "tst_sheet_rows.moc"
