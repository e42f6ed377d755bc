#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

// CSV files built by the client from the rows a view shows. Every form starts with the UTF-8
// byte-order mark (so spreadsheet programs read the Chinese text right), separates cells with ","
// and ends without a line break after the last row.
namespace xianyue::modules {

// The forms in use. `Shared` is what the shared builder writes; the others are what some views
// have always exported and what their users' files look like:
//  - Shared:    rows end in CR LF; quoted when a cell holds a double quote, comma, CR or LF.
//  - List:      rows end in LF; quoted as Shared.
//  - Approval:  rows end in LF; quoted when a cell holds a double quote, comma or LF (a lone CR
//               does not quote).
//  - AllQuoted: rows end in LF; every cell quoted.
// Quoting doubles every double quote inside. Every form guards against formula injection: a cell
// beginning with "=", "+", "-", "@", a control character (U+0000-U+001F, U+007F), or with blanks
// or no-break spaces followed by one of "=+-@", gets an apostrophe in front, so a spreadsheet
// shows the text instead of running it. Names and remarks come from users and the service.
enum class CsvVariant { Shared, List, Approval, AllQuoted };

// One row of cells. Null or undefined is the empty text; a number is written in its plain form
// without grouping (3, 1234567.89, -12.5), a non-finite one as the empty text; a boolean as "true"
// or "false"; an array or object as its compact JSON text.
using CsvRow = QList<QJsonValue>;

struct CsvFile {
    QByteArray content;  // UTF-8 with the byte-order mark
    QString mediaType;
};

// The rows (the first one is the header row of column titles) in the given form.
CsvFile buildCsv(CsvVariant variant, const QList<CsvRow>& rows);

// The shared form: buildCsv(CsvVariant::Shared, rows).
CsvFile buildSharedCsv(const QList<CsvRow>& rows);

// "text/csv;charset=utf-8;" for every form but AllQuoted, which has no trailing ";".
QString csvMediaType(CsvVariant variant);

}  // namespace xianyue::modules
