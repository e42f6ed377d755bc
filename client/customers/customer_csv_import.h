#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading a customer CSV for "导入客户": the bytes as text, the rows, the columns by their
// headers, and the rows the service gets. Pure work on the file's content; the dialog chooses
// the file and sends the result.
namespace xianyue::customers {

// Files above this size or with more data rows are refused before anything is sent.
inline constexpr qint64 kMaxImportFileBytes = 10 * 1024 * 1024;
inline constexpr int kMaxImportRows = 10'000;

// The file's text: UTF-8 (a leading byte-order mark dropped), else GB18030 when the bytes are
// not valid UTF-8 (what Chinese spreadsheet programs write), else a refusal with the message to
// show. Files with NUL bytes are no text and are refused too.
struct DecodedText {
    QString text;
    QString refusal;  // empty when decoded
};
DecodedText decodeCsvBytes(const QByteArray& bytes);

// Comma-separated fields; double quotes enclose fields and a doubled quote inside is a quote;
// CR, LF or CR LF end a row outside quotes; fields trimmed; rows whose fields are all empty
// skipped.
QList<QStringList> parseCsvRows(const QString& text);

// Where the import's rows go.
struct ImportTarget {
    QString storeId;
    QString storeName;
};

struct ImportBatch {
    QJsonArray customers;  // the rows sent as `customers`
    int skipped = 0;       // rows refused here (no name, bad phone, bad identity number)
    QString refusal;       // why nothing can be sent; empty when `customers` has rows
};

// Reads the header row and the data rows. A row is skipped (and counted) without a name, with a
// phone that is not an optional "+" and 7 to 20 digits, or with an identity number of the wrong
// shape. Refusals: no name column, no row kept, too many rows.
ImportBatch readCustomerImport(const QList<QStringList>& rows, const ImportTarget& target);

// Bytes to batch: decode, bound, parse, read.
ImportBatch readCustomerImportFile(const QByteArray& bytes, const ImportTarget& target);

// The result message after the service answered, and whether it counts as success (at least
// one imported).
struct ImportOutcome {
    QString message;
    bool success = false;
};
ImportOutcome importOutcome(qint64 imported, qint64 serviceSkipped, qint64 errors,
                            int locallySkipped);

}  // namespace xianyue::customers
