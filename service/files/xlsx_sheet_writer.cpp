/*
 * Builds a one-sheet .xlsx workbook in memory. The constructor writes the header row, callers then
 * alternate beginRow with the add calls, and finish zips the gathered row XML together with fixed
 * package parts. Rows and cells are appended as XML text to rowsXml_, and row_ and column_ give
 * each cell its A1-style reference. A row stays open until the next beginRow or finish closes it.
 * Cell styles are indexes into the cellXfs list of kStyles, so Style values and that list have to
 * stay in the same order. Zip failures surface as std::runtime_error.
 */
#include "service/files/xlsx_sheet_writer.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Values are written as the cell's s attribute, an index into cellXfs in kStyles.
enum Style { kPlain = 0, kBold = 1, kMoney = 2 };

// XML 1.0 has no place for most control characters; a cell keeps the rest of its text.
QString escaped(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        // Characters below 0x20 other than tab, LF and CR are dropped; toHtmlEscaped then escapes
        // &, <, > and quotes for element text and attribute values.
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') {
            clean.append(c);
        }
    }
    return clean.toHtmlEscaped();
}

QString columnName(int index) {
    QString name;
    // Bijective base 26 from a zero-based index: 0 gives "A", 25 gives "Z", and 26 gives n=27,
    // whose last letter is 'A', and then n=1 adds another 'A', giving "AA".
    for (int n = index + 1; n > 0; n = (n - 1) / 26) {
        name.prepend(QChar(u'A' + (n - 1) % 26));
    }
    return name;
}

// Declares the content types of the parts that finish writes, by extension for .rels and .xml and
// by override for workbook, sheet and styles.
const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)";

const char kRootRelations[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

const char kWorkbookRelations[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";

// Styles in the order of Style: plain, bold, money.
const char kStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts><fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font><font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

// Any failed open, short write or error reported after closing the entry throws, so finish never
// returns a partial package.
void addEntry(QuaZip& zip, const QString& name, const QByteArray& bytes) {
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) ||
        entry.write(bytes) != bytes.size()) {
        throw std::runtime_error("xlsx export failed: cannot write " + name.toStdString());
    }
    entry.close();
    if (entry.getZipError() != 0) {
        throw std::runtime_error("xlsx export failed: cannot finish " + name.toStdString());
    }
}

}  // namespace

// The header is row 1, written and closed here, bold through kBold; row_ starts at 1 so that the
// first beginRow moves to row 2.
XlsxSheetWriter::XlsxSheetWriter(const QString& sheetName, const QList<Column>& columns)
    : sheetName_(sheetName), columns_(columns) {
    rowsXml_ += u"<row r=\"1\">"_s;
    for (int c = 0; c < columns_.size(); ++c) {
        rowsXml_ += u"<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t>%3</t></is></c>"_s.arg(
            columnName(c) + u'1', QString::number(kBold), escaped(columns_[c].title));
    }
    rowsXml_ += u"</row>"_s;
}

void XlsxSheetWriter::beginRow() {
    // The header row is already closed, so the first call (row_ 1, column_ 0) opens without
    // closing; every later call closes the previous data row first.
    if (row_ > 1 || column_ > 0) {
        rowsXml_ += u"</row>"_s;
    }
    ++row_;
    column_ = 0;
    rowsXml_ += u"<row r=\"%1\">"_s.arg(row_);
}

void XlsxSheetWriter::addCell(const QString& xml) {
    // An empty cell writes nothing but still takes up a column, so the next cell's reference moves
    // one letter on.
    if (!xml.isEmpty()) {
        rowsXml_ += xml;
    }
    ++column_;
}

void XlsxSheetWriter::addText(const QString& text) {
    if (text.isEmpty()) {
        addCell({});
        return;
    }
    // Always an inline string, never a formula or number; xml:space keeps leading and trailing
    // spaces.
    addCell(u"<c r=\"%1%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>"_s.arg(
        columnName(column_), QString::number(row_), escaped(text)));
}

void XlsxSheetWriter::addNumber(double value) {
    // Seventeen significant digits let any double be read back exactly.
    addCell(u"<c r=\"%1%2\"><v>%3</v></c>"_s.arg(columnName(column_), QString::number(row_),
                                                 QString::number(value, 'g', 17)));
}

void XlsxSheetWriter::addMoney(double yuan) {
    // Stored with two decimals, for example 1234.5 as "1234.50", and shown as "1,234.50" through
    // the money style.
    addCell(u"<c r=\"%1%2\" s=\"%3\"><v>%4</v></c>"_s.arg(
        columnName(column_), QString::number(row_), QString::number(kMoney),
        QString::number(yuan, 'f', 2)));
}

// Const and rebuilt on every call, so it can be called more than once; widths go into <col>
// elements one column at a time.
QByteArray XlsxSheetWriter::finish() const {
    QString cols;
    for (int c = 0; c < columns_.size(); ++c) {
        cols += u"<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>"_s.arg(c + 1).arg(
            columns_[c].width);
    }
    // The frozen pane keeps the header row in view; the trailing </row> closes the last data row
    // only if beginRow was called at least once.
    const QString sheet =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
        "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
        "<cols>%1</cols><sheetData>%2%3</sheetData></worksheet>"_s.arg(
            cols, rowsXml_, row_ > 1 ? u"</row>"_s : QString());
    const QString workbook =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"%1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"_s.arg(
            escaped(sheetName_));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        // QuaZip lives in its own scope so that it is closed and destroyed before the buffer's
        // bytes are taken.
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate)) {
            throw std::runtime_error("xlsx export failed: cannot start the workbook");
        }
        addEntry(zip, u"[Content_Types].xml"_s, QByteArray(kContentTypes));
        addEntry(zip, u"_rels/.rels"_s, QByteArray(kRootRelations));
        addEntry(zip, u"xl/workbook.xml"_s, workbook.toUtf8());
        addEntry(zip, u"xl/_rels/workbook.xml.rels"_s, QByteArray(kWorkbookRelations));
        addEntry(zip, u"xl/styles.xml"_s, QByteArray(kStyles));
        addEntry(zip, u"xl/worksheets/sheet1.xml"_s, sheet.toUtf8());
        // Closing writes the zip's central directory; an error there is thrown instead of
        // returning a broken file.
        zip.close();
        if (zip.getZipError() != 0) {
            throw std::runtime_error("xlsx export failed: cannot finish the workbook");
        }
    }
    return buffer.data();
}

}  // namespace xianyue::service
