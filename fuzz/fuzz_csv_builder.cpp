// The CSV builders: whatever the cells hold, the file reads back to the same cells, a cell that
// a spreadsheet would run as a formula is shown as text, and the file starts with the byte-order
// mark. Cells are separated by 0x1F in the input and rows by 0x1E.

#include "client/core/spreadsheet/sheet_rows.h"
#include "client/modules/export/csv_builder.h"
#include "fuzz/fuzz_support.h"

using namespace xianyue;

namespace {

bool startsFormula(const QString& cell) {
    if (cell.isEmpty())
        return false;
    const QChar first = cell.front();
    if (first.unicode() < 0x20 || first.unicode() == 0x7f)
        return true;
    qsizetype at = 0;
    while (at < cell.size() && (cell.at(at) == u' ' || cell.at(at) == QChar(0x00a0)))
        ++at;
    return at < cell.size() && QStringView(u"=+-@").contains(cell.at(at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    QList<modules::CsvRow> rows;
    QList<QStringList> written;
    for (const QString& line : text.split(QChar(0x1e))) {
        modules::CsvRow row;
        QStringList cells;
        for (const QString& cell : line.split(QChar(0x1f))) {
            row.append(cell);
            cells.append(cell);
        }
        rows.append(row);
        written.append(cells);
        if (rows.size() > 64)
            break;
    }

    // The forms whose quoting covers every line break; the reader trims cells and leaves out
    // blank rows, so the expectation does the same.
    for (const modules::CsvVariant variant :
         {modules::CsvVariant::Shared, modules::CsvVariant::List, modules::CsvVariant::AllQuoted}) {
        const modules::CsvFile file = modules::buildCsv(variant, rows);
        fuzz::require(file.content.startsWith("\xEF\xBB\xBF"), "the file starts with the BOM");
        const QList<core::spreadsheet::SheetRow> read =
            core::spreadsheet::readCsvRows(QString::fromUtf8(file.content));
        QList<QStringList> expected;
        for (const QStringList& cells : written) {
            QStringList shown;
            bool blank = true;
            for (const QString& cell : cells) {
                const QString guarded = startsFormula(cell) ? u'\'' + cell : cell;
                shown.append(guarded.trimmed());
                blank = blank && shown.last().isEmpty();
            }
            if (!blank)
                expected.append(shown);
        }
        fuzz::require(read.size() == expected.size(), "as many rows read as written");
        for (qsizetype i = 0; i < read.size(); ++i)
            fuzz::require(read.at(i).cells == expected.at(i), "each row reads back to its cells");
    }
    // The legacy approval form leaves a lone CR unquoted; it must still never crash.
    modules::buildCsv(modules::CsvVariant::Approval, rows);
    return 0;
}
