// The .xlsx reader: any bytes (a zip or not, any XML inside) give rows or a message; nothing
// reads out of bounds and a workbook that unpacks beyond the limit is refused.

#include "client/core/spreadsheet/sheet_rows.h"
#include "fuzz/fuzz_support.h"

using namespace xianyue::core::spreadsheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SheetLimits limits;
    limits.maxUnpackedBytes = 4 * 1024 * 1024;
    limits.maxRows = 2000;
    const SheetReadResult result = readXlsxFirstSheet(fuzz::bytesOf(data, size), limits);
    fuzz::require(result.rows.isEmpty() || result.error.isEmpty(), "rows or a message");
    fuzz::require(result.rows.size() <= limits.maxRows, "rows within the limit");
    for (const SheetRow& row : result.rows)
        fuzz::require(row.number >= 1, "row numbers start at 1");
    return 0;
}
