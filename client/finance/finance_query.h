#pragma once

// What each finance page asks the service for, and the figures of its summary cards.

#include "client/finance/finance_rows.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace xianyue::finance {

enum class FinancePage { Records, PaymentPlans, Payables, Reconciliation, Invoices, Salaries };
enum class ReconciliationTab { Receipts, Refunds, Payables };

struct PageConfig {
    FinancePage page = FinancePage::Records;
    QString key;
    QString title;
    QString description;
    QString primaryAction;  // empty: none
    QString permission;
};

// The configuration of a page key; an unknown key gives the records page.
const PageConfig& pageConfig(const QString& pageKey);

// The filters a page's query is built from.
struct FinanceFilters {
    int page = 1;
    int perPage = 10;
    QString keyword;
    QString startDate;
    QString endDate;
    QString status = QStringLiteral("all");  // the status tab
    // Records page.
    QString storeName;
    QString employeeName;
    QString operatorName;
    QString recordType;  // income / expense, only from a workbench link
    // Reconciliation page (applied filters).
    ReconciliationTab tab = ReconciliationTab::Receipts;
    QString customerName;
    QString orderNo;
    QString responsibleEmployee;
};

using QueryList = QList<QPair<QString, QString>>;

// The query of one page; empty values and "all" where the page does not send it are left out.
QueryList pageQuery(FinancePage page, const FinanceFilters& filters);

// "￥1,234.50"; 10,000 or more in absolute value "￥1.23万".
QString cardMoney(double yuan);
// "￥1,234.50" (table cells, details).
QString tableMoney(double yuan);

struct CardFigure {
    QString label;
    QString value;
    QString note;
    QString tone;  // empty: the card's default
};

struct LedgerStatistics {
    double income = 0, expense = 0, settlementCost = 0, couponExpense = 0, combinedExpense = 0,
           pendingIncome = 0, pendingExpense = 0, grossProfit = 0;
    static LedgerStatistics fromJson(const QJsonObject& object);
};

struct PlanSummary {
    std::optional<double> selectedAmount;
    double pendingAmount = 0;
    double confirmedAmount = 0;
};

QList<CardFigure> recordCards(const LedgerStatistics& statistics);
QList<CardFigure> reconciliationCards(const LedgerStatistics& statistics, qint64 total,
                                      int rowsOnPage);
QList<CardFigure> planCards(const PlanSummary& summary, const QList<FinanceRow>& rows);
QList<CardFigure> payableCards(const QList<FinanceRow>& rows);
QList<CardFigure> invoiceCards(const QList<FinanceRow>& rows);

}  // namespace xianyue::finance
