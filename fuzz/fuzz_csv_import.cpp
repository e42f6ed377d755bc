// The customer import's reading of a CSV file (UTF-8 with or without the byte-order mark, else
// GB18030) and the spreadsheet CSV reader: any bytes give rows or a refusal, never more rows
// than the limit.

#include "client/core/spreadsheet/sheet_rows.h"
#include "client/customers/customer_csv_import.h"
#include "fuzz/fuzz_support.h"

#include <QJsonObject>

using namespace xianyue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const customers::ImportBatch batch = customers::readCustomerImportFile(
        bytes, {QStringLiteral("store-1"), QStringLiteral("总店")});
    fuzz::require(batch.customers.size() <= customers::kMaxImportRows, "rows within the limit");
    fuzz::require(batch.customers.isEmpty() != batch.refusal.isEmpty() || batch.customers.isEmpty(),
                  "rows and a refusal never come together");
    for (const QJsonValue& customer : batch.customers)
        fuzz::require(!customer.toObject().value(u"name").toString().trimmed().isEmpty(),
                      "every row sent has a name");

    const customers::DecodedText decoded = customers::decodeCsvBytes(bytes);
    if (decoded.refusal.isEmpty()) {
        for (const core::spreadsheet::SheetRow& row : core::spreadsheet::readCsvRows(decoded.text))
            fuzz::require(row.number >= 1, "row numbers start at 1");
    }
    return 0;
}
