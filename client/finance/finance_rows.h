#pragma once

// The finance centre's display rows and the normalisations that read the service's records into
// them: finance records, receivable plan nodes, payable bills, invoice applications, and the
// reconciliation view of records and bills. Every missing or invalid member gets its default.

#include <QDate>
#include <QJsonObject>
#include <QString>

namespace xianyue::finance {

enum class RowKind { FinancialRecord, PayableBill, Invoice };

struct FinanceRow {
    RowKind kind = RowKind::FinancialRecord;
    QString id;
    QString businessID;  // the order a finance record belongs to
    QString orderID;     // the order of a payable bill
    QString orderNo;
    QString date;
    QString dueDate;
    QString title;
    QString subtitle;
    QString projectName;
    double amount = 0;
    QString status;     // the display status
    QString rawStatus;  // the service's own status
    QString tone;       // success, danger, warn, info
    QString type;       // income, expense (finance records)
    QString category;
    QString source;
    QString sourceType;
    QString sourceID;
    QString counterpartyType;
    QString departureID;
    QString departureName;
    QString departureDate;
    QString customerName;
    QString counterpartyName;
    QString storeName;
    QString employeeName;
    QString operatorName;
    QString submitterName;
    QString owner;
    QString ticketNo;
    QString paymentMethod;
    QString invoiceType;
    QString remark;
    double settlementAmount = 0;
    double optionalPackageSettlementAmount = 0;
    double couponDiscount = 0;
    // Reconciliation view.
    double businessAmount = 0;
    double financeAmount = 0;
    double diffAmount = 0;
    QString reconciliationStatus;
    QString businessStatus;
    QString financeStatus;
};

FinanceRow financeRecordRow(const QJsonObject& record);
// `today` is the date overdue compares with (Asia/Shanghai).
FinanceRow receivablePlanRow(const QJsonObject& record, const QDate& today);
FinanceRow payableBillRow(const QJsonObject& bill);
FinanceRow invoiceRow(const QJsonObject& application);
// The row as it travels to a dialog window, and back.
QJsonObject rowToJson(const FinanceRow& row);
FinanceRow rowFromJson(const QJsonObject& object);

// Adds the reconciliation fields to a finance record or payable bill row.
FinanceRow reconciliationRow(FinanceRow row);

// "待确认", "已逾期", ...; an unknown value as it is, an empty one as "-".
QString statusLabel(const QString& status);
QString recordTypeLabel(const QString& type);
QString reconciliationLabel(const QString& status);
QString reconciliationTone(const QString& status);
QString payableCategoryLabel(const QString& category);
QString payableTitle(const QString& sourceType);

}  // namespace xianyue::finance
