#pragma once

// The `finance` store of one window: the finance centre's lists with their totals, and one named
// method per finance endpoint. A view does not talk HTTP; it asks this store.

#include "client/finance/finance_query.h"
#include "client/finance/finance_rows.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::finance {

struct FinancePageResult {
    QList<FinanceRow> rows;
    qint64 total = 0;
};

struct LedgerFilterOptions {
    QStringList storeNames;
    QStringList employeeNames;
    QStringList operatorNames;
};

// A voucher file chosen in a form, before it is uploaded.
struct VoucherFile {
    QString fileName;
    QString contentType;
    QByteArray content;
};

class FinanceStore : public QObject {
    Q_OBJECT

public:
    explicit FinanceStore(core::WindowContext& context);

    // --- lists; each replaces the store's rows of that list
    QCoro::Task<FinancePageResult> loadFinancialRecords(QueryList query);
    QCoro::Task<LedgerStatistics> loadStatistics(QueryList query);
    QCoro::Task<LedgerFilterOptions> loadFilterOptions();
    QCoro::Task<FinancePageResult> loadReceivablePlan(QueryList query, QDate today);
    QCoro::Task<FinancePageResult> loadPayableBills(QueryList query);
    QCoro::Task<FinancePageResult> loadInvoiceApplications(QueryList query);
    const PlanSummary& planSummary() const { return m_planSummary; }
    const QList<FinanceRow>& ledgerRows() const { return m_ledger.rows; }

    // Marks every list answer still on its way as stale.
    void invalidatePageRequests() { ++m_pageVersion; }
    quint64 pageRequestVersion() const { return m_pageVersion; }

    // --- records
    QCoro::Task<QJsonObject> financialRecord(QString id);
    QCoro::Task<void> confirmFinancialRecord(QString id, QString remark);
    QCoro::Task<void> rejectFinancialRecord(QString id, QString remark);
    QCoro::Task<void> voidFinancialRecord(QString id, QString remark);
    // Stores of the signed-in user, as (id, name).
    QCoro::Task<QList<QPair<QString, QString>>> currentStores();
    QCoro::Task<QJsonObject> createFinancialRecord(QJsonObject record);
    QCoro::Task<QByteArray> exportLedger(QueryList query);

    // --- business actions
    QCoro::Task<QJsonArray> list(QString path, QueryList query);
    QCoro::Task<QJsonArray> groundAgentBankAccounts(QString agentId);
    QCoro::Task<QJsonArray> goodsSupplierBankAccounts(QString supplierId);
    QCoro::Task<QJsonObject> goodsPurchase(QString purchaseId);
    QCoro::Task<QJsonObject> uploadControlledFile(VoucherFile file, QString scene);
    QCoro::Task<QString> scanStatus(QString fileId);
    QCoro::Task<void> createOrderPayment(QString orderId, QJsonObject payment);
    QCoro::Task<void> createPayableBill(QJsonObject payable);
    QCoro::Task<void> createPayableBillPayment(QString billId, QJsonObject payment);
    QCoro::Task<void> confirmFinancialRefund(QString recordId, QJsonObject confirmation);
    QCoro::Task<void> createInvoiceApplication(QJsonObject invoice);
    QCoro::Task<void> approveInvoiceApplication(QString id, QJsonObject approval);
    QCoro::Task<void> issueInvoiceApplication(QString id, QJsonObject issue);
    QCoro::Task<void> voidInvoiceApplication(QString id, QJsonObject voidRequest);

    // --- order corrections from the reconciliation page
    QCoro::Task<QJsonObject> reconciliationOrder(QString orderId);
    QCoro::Task<void> correctOrder(QString orderId, QJsonObject update);

    // --- payroll
    QCoro::Task<QJsonObject> salaryScopeOptions();
    QCoro::Task<std::pair<QJsonArray, qint64>> salaries(QueryList query);
    QCoro::Task<void> createSalary(QJsonObject salary);
    QCoro::Task<void> updateSalary(QString id, QJsonObject salary);
    QCoro::Task<void> paySalary(QString id);
    QCoro::Task<void> deleteSalary(QString id);
    QCoro::Task<QByteArray> exportSalaries(QueryList query);

Q_SIGNALS:
    // Data behind the ledger changed outside the finance centre's own actions (a dialog window's
    // correction); a mounted centre reloads.
    void ledgerReloadRequested();

private:
    QCoro::Task<void> send(QByteArray method, QString path, QJsonObject body);

    core::WindowContext& m_context;
    FinancePageResult m_ledger;
    FinancePageResult m_plans;
    FinancePageResult m_payables;
    FinancePageResult m_invoices;
    PlanSummary m_planSummary;
    quint64 m_pageVersion = 0;
};

}  // namespace xianyue::finance
