#pragma once

#include "client/finance/finance_query.h"
#include "client/finance/finance_rows.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

class QPushButton;
namespace xianyue::ui {
struct TableRow;
}

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class ListPageFrame;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::finance {

class FinanceStore;
enum class BusinessAction;

// The finance centre: one view serving the finance pages chosen by their page key, each with its
// summary cards, status tabs, filters, paged table, row actions and export.
class FinanceCenterView : public QWidget {
    Q_OBJECT

public:
    FinanceCenterView(core::WindowContext& context, const QString& pageKey,
                      const QHash<QString, QString>& routeQuery, QWidget* parent = nullptr);
    ~FinanceCenterView() override;

    const PageConfig& config() const { return m_config; }
    ui::ListPageFrame* frame() const { return m_frame; }
    ui::ValueTabs* reconciliationTabs() const { return m_reconciliationTabs; }
    const QList<FinanceRow>& rows() const { return m_rows; }
    FinanceFilters currentFilters() const;

    // Confirms the selected receipts one after another (reconciliation, receipts tab).
    QCoro::Task<void> confirmSelectedReceipts();

private:
    void buildStatusTabs();
    void buildFilters();
    void buildColumns();
    void applyWorkbenchContext(const QHash<QString, QString>& query);
    void restartLoad();
    void listenToDialogWindows();
    QCoro::Task<void> reloadOrders();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> loadFilterOptions();
    void showRows();
    void showCards(const QList<CardFigure>& cards);
    ui::TableRow tableRow(const FinanceRow& row) const;
    QStringList actionsOf(const FinanceRow& row) const;
    void onRowAction(const QString& key, int row);
    void openAction(BusinessAction action, std::optional<FinanceRow> row);
    QCoro::Task<void> decide(QString key, FinanceRow row);
    QCoro::Task<void> exportPage();
    bool userMay(const QString& code) const;
    void warnRefused(const QString& action);
    QString primaryRowLabel(const FinanceRow& row) const;

    core::WindowContext& m_context;
    FinanceStore& m_store;
    PageConfig m_config;
    ui::ListPageFrame* m_frame = nullptr;
    ui::ValueTabs* m_reconciliationTabs = nullptr;
    QPushButton* m_batchConfirm = nullptr;
    QString m_status;
    ReconciliationTab m_tab = ReconciliationTab::Receipts;
    QString m_recordType;
    QHash<QString, QString> m_reconciliationApplied;
    LedgerStatistics m_statistics;
    QList<FinanceRow> m_rows;
    qint64 m_total = 0;
    quint64 m_loadCounter = 0;
    bool m_firstLoadDone = false;
    bool m_batchRunning = false;
    // Shown instead of the usual warning when the next load fails.
    QString m_reloadFailureText;
};

}  // namespace xianyue::finance
