#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Spreadsheet imports: the rows of a CSV text or of the first sheet of an .xlsx workbook, each a
// list of cell texts with the row number the user sees in the spreadsheet program. Dates become
// "YYYY-MM-DD". Imported files are bounded: a workbook whose parts unpack beyond the limit, or a
// sheet with too many rows, is refused with a message instead of being read.
namespace xianyue::core::spreadsheet {

struct SheetRow {
    int number = 0;  // 1 for the first row of the sheet or file
    QStringList cells;
};

struct SheetLimits {
    qint64 maxFileBytes = 10 * 1024 * 1024;
    // For each part of the workbook, and for all parts together.
    qint64 maxUnpackedBytes = 64 * 1024 * 1024;
    int maxRows = 10'000;
};

struct SheetReadResult {
    QList<SheetRow> rows;
    QString error;  // the message to show; empty when read
};

// The first sheet (the first <sheet> of workbook.xml through its relation, whatever the order
// of the parts in the file). Shared and inline strings, numbers (whole numbers without
// decimals), booleans ("TRUE"/"FALSE"), sparse cells (missing cells are empty texts), dates by
// the number formats of styles.xml in the 1900 and 1904 systems. Rows without any cell are left
// out; the others keep their spreadsheet number.
SheetReadResult readXlsxFirstSheet(const QByteArray& bytes, const SheetLimits& limits = {});

// Comma-separated rows of a decoded text: a leading byte-order mark is dropped, double quotes
// enclose fields and a doubled quote inside stands for one, CR, LF or CR LF end a row outside
// quotes. Cells are trimmed; rows whose cells are all blank are left out, the others keep the
// line number they start on.
QList<SheetRow> readCsvRows(const QString& text);

// The serial day number of a date cell as "YYYY-MM-DD"; empty for serials before the system's
// first day. In the 1900 system serial 60 is the nonexistent 1900-02-29 that the format counts.
QString serialDayText(double serial, bool date1904);

// Whether a number format shows a date: the built-in date formats, or a format code with a day,
// month-with-year or year part outside quoted text, escapes and bracketed sections.
bool isDateFormat(int numFmtId, const QString& formatCode);

}  // namespace xianyue::core::spreadsheet
