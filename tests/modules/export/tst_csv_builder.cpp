/*
 * Checks buildCsv and csvMediaType in all four CsvVariant forms. It covers how a single cell is
 * written, how rows and line breaks are laid out behind a UTF-8 byte-order mark, and whether the
 * written file reads back through Python's csv module. The table-driven tests pass each cell or
 * layout to every form through kVariants, whose order matches the shared, list, approval and
 * all-quoted columns of cellText_data. oneCell strips the mark, so the expected texts hold only
 * the cell, and a missing mark turns into a placeholder that matches no expectation. The read-back
 * test runs only where python3 is on the path.
 */
#include "client/modules/export/csv_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace xianyue::modules;

// Registers CsvVariant with the meta-type system so fileLayout_data can use it as a column type
// through QTest::addColumn.
Q_DECLARE_METATYPE(xianyue::modules::CsvVariant)

namespace {

// Every built file is expected to begin with this UTF-8 byte-order mark, even one built from no
// rows at all.
const QByteArray kBom("\xEF\xBB\xBF");

// The order matters: cellText indexes this array by the same position as its expected[] list, so
// index 0 is the shared form and index 3 is the all-quoted form.
constexpr CsvVariant kVariants[] = {CsvVariant::Shared, CsvVariant::List, CsvVariant::Approval,
                                    CsvVariant::AllQuoted};

// Gives failure messages a readable form name; the fallback "?" shows only for a value outside the
// four enumerators.
const char* variantName(CsvVariant variant) {
    switch (variant) {
        case CsvVariant::Shared:
            return "shared";
        case CsvVariant::List:
            return "list";
        case CsvVariant::Approval:
            return "approval";
        case CsvVariant::AllQuoted:
            return "all-quoted";
    }
    return "?";
}

// The file of one row holding one cell, without the byte-order mark, as text.
QString oneCell(CsvVariant variant, const QJsonValue& cell) {
    // Wraps the value in one row of one cell; only the content is compared here, not the media
    // type.
    const QByteArray content = buildCsv(variant, {CsvRow{cell}}).content;
    // A file that does not start with the mark becomes a fixed placeholder, so a missing mark
    // fails every comparison instead of passing with the mark simply absent from the text.
    return content.startsWith(kBom) ? QString::fromUtf8(content.mid(kBom.size()))
                                    : u"<no byte-order mark>"_s;
}

}  // namespace

class CsvBuilderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One cell as each form writes it; the guard applies in every form.
    void cellText_data() {
        // Five columns: the input cell and then the exact text each form writes for it, in the
        // order kVariants lists the forms.
        QTest::addColumn<QJsonValue>("cell");
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("approval");
        QTest::addColumn<QString>("allQuoted");

        // Most rows expect the same text in the shared, list and approval forms, and this helper
        // derives the all-quoted column from that text. For example, '=1+2 becomes "'=1+2" in the
        // all-quoted column, while "a\nb" already starts with a quote and is kept as it is.
        const auto same = [](const char* name, const QJsonValue& cell, const QString& text) {
            // The all-quoted form encloses what the others leave bare.
            const bool enclosed = text.startsWith(u'"');
            QTest::newRow(name) << cell << text << text << text
                                << (enclosed ? text : u'"' + text + u'"');
        };
        same("plain Chinese text", u"张三"_s, u"张三"_s);
        same("empty text", u""_s, u""_s);
        // Null, undefined and, further down, an infinite double all write an empty cell.
        same("null", QJsonValue(QJsonValue::Null), u""_s);
        same("undefined", QJsonValue(QJsonValue::Undefined), u""_s);
        same("boolean", true, u"true"_s);
        same("whole number without grouping", 1234567, u"1234567"_s);
        same("fraction", 1234567.89, u"1234567.89"_s);
        same("not a finite number", std::numeric_limits<double>::infinity(), u""_s);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so this row checks
        // that the 64-bit integer is written digit for digit.
        same("large integer kept exact", QJsonValue(qint64(9007199254740993)),
             u"9007199254740993"_s);
        // A sign after the first character, or blanks before plain text, needs no guard.
        same("sign inside the text", u"a=b-c"_s, u"a=b-c"_s);
        same("blanks before plain text", u"  备注"_s, u"  备注"_s);

        // Guard rows: a leading =, +, -, @, tab, control character or U+007F gets an apostrophe in
        // front. This also holds when the cell is a JSON number, as with -12.5 and -3.
        same("equals", u"=1+2"_s, u"'=1+2"_s);
        same("plus", u"+86 13800000000"_s, u"'+86 13800000000"_s);
        same("minus", u"-cmd"_s, u"'-cmd"_s);
        same("at", u"@SUM(A1)"_s, u"'@SUM(A1)"_s);
        same("negative number as text", u"-12.5"_s, u"'-12.5"_s);
        same("negative number", -12.5, u"'-12.5"_s);
        same("negative whole number", -3, u"'-3"_s);
        same("tab first", u"\tx"_s, u"'\tx"_s);
        same("control character first", u"\u0001x"_s, u"'\u0001x"_s);
        same("U+007F first", u"\u007Fx"_s, u"'\u007Fx"_s);
        // Leading blanks, including a no-break space, are looked past when checking for a sign.
        // The apostrophe goes before the blanks, and the blanks are kept.
        same("blanks before a sign", u"  =1"_s, u"'  =1"_s);
        same("no-break space before a sign", u"\u00A0-5"_s, u"'\u00A0-5"_s);
        same("mixed blanks before a sign", u" \u00A0 @x"_s, u"' \u00A0 @x"_s);

        // A comma, a quote or a line feed forces quoting, with the inner quotes doubled.
        same("comma and quote", u"a,\"b\""_s, u"\"a,\"\"b\"\"\""_s);
        same("quote only", u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s);
        same("line feed inside", u"a\nb"_s, u"\"a\nb\""_s);
        // A lone line feed is both guarded, as a control character in first place, and quoted, so
        // the apostrophe ends up inside the quotes.
        same("lone line feed", u"\n"_s, u"\"'\n\""_s);
        // The guard is added before quoting, so the apostrophe sits inside the enclosing quotes
        // and the quotes of the formula are doubled.
        same("guarded and quoted", u"=HYPERLINK(\"x\")"_s, u"\"'=HYPERLINK(\"\"x\"\")\""_s);
        // An array is written as its compact JSON text; that text holds a comma and quotes, so it
        // is quoted.
        same("array as JSON", QJsonArray{1, u"a"_s}, u"\"[1,\"\"a\"\"]\""_s);

        // The forms differ on a carriage return: approval leaves a\rb bare while the others quote
        // it. These rows therefore give each column by hand instead of going through same.
        QTest::newRow("carriage return inside") << QJsonValue(u"a\rb"_s) << u"\"a\rb\""_s
                                                << u"\"a\rb\""_s << u"a\rb"_s << u"\"a\rb\""_s;
        // A lone carriage return is guarded in every form and quoted in every form except
        // approval.
        QTest::newRow("lone carriage return")
            << QJsonValue(u"\r"_s) << u"\"'\r\""_s << u"\"'\r\""_s << u"'\r"_s << u"\"'\r\""_s;
    }
    // Runs the cell through the four forms in kVariants order and compares each result with the
    // column at the same index. The first mismatch ends the row with the form's name, the text it
    // wrote and the text wanted.
    void cellText() {
        QFETCH(QJsonValue, cell);
        QFETCH(QString, shared);
        QFETCH(QString, list);
        QFETCH(QString, approval);
        QFETCH(QString, allQuoted);
        const QString expected[] = {shared, list, approval, allQuoted};
        for (int i = 0; i < 4; ++i) {
            const QString written = oneCell(kVariants[i], cell);
            QVERIFY2(written == expected[i],
                     qPrintable(u"%1: got [%2], want [%3]"_s.arg(
                         QLatin1String(variantName(kVariants[i])), written, expected[i])));
        }
    }

    // Rows, separators, the byte-order mark, no break after the last row, the media type.
    void fileLayout_data() {
        QTest::addColumn<CsvVariant>("variant");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("mediaType");
        // The shared form ends rows with CR LF and the other forms with LF alone. No form puts a
        // break after the last row. The empty third row shows as an empty line, and a null cell is
        // written empty, or as "" in the all-quoted form. Only the all-quoted media type lacks the
        // trailing semicolon.
        QTest::newRow("shared") << CsvVariant::Shared
                                << QByteArray("姓名,金额\r\n张三,100\r\n\r\n李四,")
                                << u"text/csv;charset=utf-8;"_s;
        QTest::newRow("list") << CsvVariant::List << QByteArray("姓名,金额\n张三,100\n\n李四,")
                              << u"text/csv;charset=utf-8;"_s;
        QTest::newRow("approval") << CsvVariant::Approval
                                  << QByteArray("姓名,金额\n张三,100\n\n李四,")
                                  << u"text/csv;charset=utf-8;"_s;
        QTest::newRow("all-quoted")
            << CsvVariant::AllQuoted
            << QByteArray("\"姓名\",\"金额\"\n\"张三\",\"100\"\n\n\"李四\",\"\"")
            << u"text/csv;charset=utf-8"_s;
    }
    void fileLayout() {
        QFETCH(CsvVariant, variant);
        QFETCH(QByteArray, body);
        QFETCH(QString, mediaType);
        // A row without cells stays an empty line.
        const QList<CsvRow> rows = {
            {u"姓名"_s, u"金额"_s}, {u"张三"_s, 100}, {}, {u"李四"_s, QJsonValue()}};
        // Rows may hold different kinds of values: text, a number and a default (null) QJsonValue.
        const CsvFile file = buildCsv(variant, rows);
        QCOMPARE(file.content, kBom + body);
        QCOMPARE(file.mediaType, mediaType);
        // The media type from csvMediaType must match the one buildCsv puts on the file.
        QCOMPARE(csvMediaType(variant), mediaType);
    }

    // With no rows, every form writes the byte-order mark and nothing else, so the content is
    // exactly those three bytes.
    void noRowsIsOnlyTheByteOrderMark() {
        for (const CsvVariant variant : kVariants) {
            QCOMPARE(buildCsv(variant, {}).content, kBom);
        }
    }

    // A spreadsheet program is not at hand; Python's csv module reads CSV the way they do. Every
    // form that quotes line breaks reads back to the cells written, with the guard in front of
    // formulas.
    void readsBackInAnotherCsvReader() {
        // The test is skipped, not failed, where python3 cannot be found on the path.
        const QString python = QStandardPaths::findExecutable(u"python3"_s);
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        // Twelve cells, read as four rows of three. Each entry of expected is what the reader
        // should return for the cell in the same place. Guarded cells keep their apostrophe; the
        // others come back unchanged, including the CR LF inside a cell and the empty cell.
        const QStringList cells = {u"订单号"_s,   u"a,b"_s,    u"say \"hi\""_s, u"line\nbreak"_s,
                                   u"cr\r\nlf"_s, u"=1+2"_s,   u" -5"_s,        u"\u00a0@x"_s,
                                   QString(),     u"\t tab"_s, u"😀 emoji"_s,    u"\"\""_s};
        const QStringList expected = {u"订单号"_s,      u"a,b"_s,       u"say \"hi\""_s,
                                      u"line\nbreak"_s, u"cr\r\nlf"_s,  u"'=1+2"_s,
                                      u"' -5"_s,        u"'\u00a0@x"_s, QString(),
                                      u"'\t tab"_s,     u"😀 emoji"_s,   u"\"\""_s};
        QList<CsvRow> rows;
        // Steps by three, which needs the number of cells to be a multiple of 3, as the 12 here
        // are.
        for (qsizetype i = 0; i < cells.size(); i += 3)
            rows.append({cells.at(i), cells.at(i + 1), cells.at(i + 2)});
        // Approval is left out: in cellText_data it is the form that writes a carriage return
        // without quoting it.
        for (const CsvVariant variant :
             {CsvVariant::Shared, CsvVariant::List, CsvVariant::AllQuoted}) {
            QTemporaryFile file;
            QVERIFY(file.open());
            // The file is closed before Python opens it so all bytes are flushed. The
            // QTemporaryFile object still removes the file when it goes out of scope.
            file.write(buildCsv(variant, rows).content);
            file.close();
            QProcess reader;
            // newline='' lets the csv module handle line breaks inside quoted cells itself, and
            // utf-8-sig drops the byte-order mark. The rows are printed as JSON for QJsonDocument
            // to parse.
            reader.start(python, {u"-c"_s,
                                  u"import csv, json, sys\n"
                                  "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                  "    print(json.dumps(list(csv.reader(f))))"_s,
                                  file.fileName()});
            // Waits up to 30 seconds. A nonzero exit code means the Python script failed, for
            // example on bytes it could not decode.
            QVERIFY(reader.waitForFinished(30000));
            QCOMPARE(reader.exitCode(), 0);
            const QJsonArray read = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
            QStringList readCells;
            for (const QJsonValue& row : read) {
                // Each row must read back as exactly three cells, which catches a comma or a line
                // break that escaped its quotes.
                QCOMPARE(row.toArray().size(), 3);
                for (const QJsonValue& cell : row.toArray())
                    readCells.append(cell.toString());
            }
            // Comparing the flat list checks every cell and their order in one step.
            QCOMPARE(readCells, expected);
        }
    }
};

QTEST_APPLESS_MAIN(CsvBuilderTest)
#include "tst_csv_builder.moc"
