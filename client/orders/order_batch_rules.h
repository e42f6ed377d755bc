#pragma once

#include "client/core/common/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::core::spreadsheet {
struct SheetRow;
}

// The rules of batch order creation that do not depend on widgets: the rows and their amounts,
// the checks before sending, the batch request and its answer, and the spreadsheet import (which
// row is the header, which rows are customers, and which existing customer a row is).
namespace xianyue::orders::batch {

// --- rows

struct BatchPackage {
    QString id;
    QString label;  // also the name sent
    core::Fen price = 0;
};
const QList<BatchPackage>& batchPackages();

struct BatchTourist {
    QString key;
    QString name;
    QString phone;
    QString idCard;
    QString type = QStringLiteral("adult");  // adult, child, baby
};

enum class RowState { Pending, Ready, Conflict, Success };

// What the service answered for one row.
struct RowResult {
    int rowNo = 0;
    bool success = false;
    QString orderNo;
    QString orderId;
    QString error;

    bool operator==(const RowResult&) const = default;
};

struct BatchRow {
    QString key;  // "row-{ms}-{hex}": the row's idempotency key is made from it
    QString customerMode = QStringLiteral("existing");  // existing, new
    QString customerId;
    QString customerName;
    QString contactPhone;
    QString identityNo;
    bool needsConfirmation = false;
    QString remark;
    core::Fen customAmount = 0;
    core::Fen customSettlement = 0;
    core::Fen deposit = 0;
    QString depositTicketNo;
    QString groupFeeTicketNo;
    QString couponCode;
    core::Fen couponDiscount = 0;
    QStringList packageIds;
    QList<BatchTourist> tourists;  // never empty
    QString statusText = QStringLiteral("待填写");
    RowState state = RowState::Pending;
    std::optional<RowResult> lastResult;

    bool isNew() const { return customerMode == u"new"; }
};

QString newRowKey();
BatchTourist newTourist();
BatchRow emptyRow();
// Adds tourists at the end or removes them from the end until there are `count` (at least 1).
void setTouristCount(BatchRow& row, int count);

// --- common data

struct BatchCommon {
    QString orderType = QStringLiteral("confirmed");
    QString productId;
    QString departureId;
    QString productName;  // custom: typed; else the departure's product name, else the title
    QString destination;
    QString departureDate;
    QString returnDate;
    QString orderDate;
    QString collection = QStringLiteral("unpaid");  // unpaid, deposit, full
    QString paymentMethod;
    QString handlerId;
    core::Fen unitPrice = 0;  // the product's price (non-custom)

    bool isCustom() const { return orderType == u"offline_adjustment"; }
};

struct RowAmounts {
    core::Fen packages = 0;
    core::Fen total = 0;
    core::Fen settlement = 0;
    core::Fen paid = 0;
};
// total = max(0, base + packages − coupon); settlement the typed one (custom) or 78 % of the
// total; paid the total (full), the deposit capped at the total (deposit), else 0.
RowAmounts rowAmounts(const BatchCommon& common, const BatchRow& row);

// The first failure of the common data, or nothing.
std::optional<QString> checkCommon(const BatchCommon& common);
// Whether the row may be sent (no conflict, name, phone, identity for new customers, tourist
// names, amounts of custom orders).
bool rowComplete(const BatchRow& row, bool customOrder);
// The row check's message for the order type.
QString incompleteRowsMessage(bool customOrder);
// A balance payment needs a customer whose balance exists: new-customer rows cannot pay so.
std::optional<QString> checkBalanceRows(const BatchCommon& common, const QList<BatchRow>& rows,
                                        const QList<int>& positions);

// The rows a submission sends (indexes into `rows`): with `onlyFailed`, those whose last result
// failed; otherwise every row that has not already succeeded.
QList<int> rowsToSend(const QList<BatchRow>& rows, bool onlyFailed);

// The `POST orders/batch-create` body for the rows at `positions`; each row keeps its position
// in the whole list (from 1) and its key.
QJsonObject batchRequest(const BatchCommon& common, const QList<BatchRow>& rows,
                         const QList<int>& positions);

QList<RowResult> readBatchAnswer(const QJsonValue& answer);
// Applies the answers to the rows they name: status text and state, last result.
void applyResults(QList<BatchRow>& rows, const QList<RowResult>& results);
// "第 n 行 成功，订单号：…" / "第 n 行 失败：…".
QString resultLine(const RowResult& result);

// --- import

// Refuses Office lock files, old .xls workbooks and other kinds; empty when the name is fine.
QString importFileRefusal(const QString& fileName);

// A header cell reduced for the alias lookup (marks, bracketed notes, blanks removed).
QString normalizeHeader(const QString& cell);

struct HeaderMatch {
    int rowIndex = -1;  // index into the rows; -1 when no row qualifies
    int name = -1;
    int identity = -1;
    int phone = -1;
    int remark = -1;
    int score = 0;
};
// Among the first ten rows, the one that scores highest (recognised fields, +10 name, +5
// identity); the earliest wins a tie.
HeaderMatch findHeader(const QList<core::spreadsheet::SheetRow>& rows);

struct ImportItem {
    QString name;
    QString identity;
    QString phone;
    QString remark;
    int sourceRow = 0;  // the spreadsheet's row number
};
struct ImportParse {
    QList<ImportItem> items;
    QString error;
};
ImportParse importItems(const QList<core::spreadsheet::SheetRow>& rows);

QString normalizeIdentity(const QString& identity);  // blanks and dashes removed, upper case
QString normalizePhone(const QString& phone);        // "+86", blanks and dashes removed

struct Candidate {
    QString id;
    QString name;
    QString phone;
    QString idCard;
    QString passport;
};

enum class MatchKind { Matched, Conflict, New };
struct MatchDecision {
    MatchKind kind = MatchKind::New;
    std::optional<Candidate> customer;
    QString reason;
};
// Identity first, then phone, then name, over the pooled candidates of the three lookups.
MatchDecision matchCustomer(const ImportItem& item, const QList<Candidate>& pool);

// The row an imported item becomes.
BatchRow rowFromImport(const ImportItem& item, const MatchDecision& decision);

}  // namespace xianyue::orders::batch
