#pragma once

#include "client/core/common/money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The finance ledger ("经营账") of a departure: the summary, the income rows and the cost rows
// the service reports, and the figures the ledger shows from them. Amounts are whole fen.
namespace xianyue::tours {

struct LedgerIncomeRow {
    QString orderId;
    QString orderNo;
    QString customerName;
    QString orderDate;
    QString status;  // the service's code; see incomeStatusLabel
    QString priceDescription;
    core::Fen originalAmount = 0;
    core::Fen couponDiscount = 0;
    core::Fen totalAmount = 0;
    core::Fen paidAmount = 0;
    core::Fen confirmedIncome = 0;
    core::Fen pendingIncome = 0;
    core::Fen unpaidAmount = 0;
};

struct LedgerCostRow {
    QString costId;
    QString costType;  // the service's code; see costTypeLabel
    QString counterparty;
    core::Fen payableAmount = 0;
    core::Fen confirmedExpense = 0;
    QString remark;
};

struct LedgerSummary {
    QString departureId;
    QString productName;
    QString departureDate;
    QString returnDate;
    QString status;
    QString accountingStatus;
    int bookedSeats = 0;
    int totalSeats = 0;
    core::Fen totalCouponDiscount = 0;
    core::Fen totalOrderAmount = 0;
    core::Fen totalOriginalOrderAmount = 0;
    core::Fen totalPaidAmount = 0;
    core::Fen estimatedSettlementCost = 0;
    core::Fen estimatedExtraCost = 0;
    core::Fen estimatedCost = 0;
    core::Fen actualCost = 0;
    core::Fen outstandingPayableAmount = 0;
    core::Fen settledGrossProfit = 0;
    QString settledAt;
    QString settledBy;
};

struct DepartureLedger {
    LedgerSummary summary;
    QList<LedgerIncomeRow> income;
    QList<LedgerCostRow> costs;
};

// The three reads as the store attaches them to a departure: `summary`, `income_details`,
// `cost_details`. Numbers given as text count; anything else is 0.
DepartureLedger readLedger(const QJsonObject& finance);
QJsonObject ledgerJson(const QJsonValue& summary, const QJsonValue& income,
                       const QJsonValue& costs);

// What the cards show.
struct LedgerFigures {
    core::Fen receivable = 0;          // 订单应收
    core::Fen couponDiscount = 0;      // 已扣除优惠
    core::Fen paid = 0;                // 已收款
    core::Fen unpaid = 0;              // 未收款: max(0, receivable − paid)
    core::Fen settlementCost = 0;      // 订单结算成本
    core::Fen extraCost = 0;           // 额外成本
    core::Fen estimatedCost = 0;       // 预计总成本
    core::Fen actualCost = 0;          // 已支出成本
    core::Fen pendingSpend = 0;        // 预计待支出: max(0, estimated − actual)
    core::Fen outstandingPayable = 0;  // 待付成本
    core::Fen expectedProfit = 0;      // 预计利润: receivable − estimated (may be negative)
    core::Fen currentBalance = 0;      // 当前收支结余: paid − actual
    std::optional<core::Fen> settledProfit;  // 审结利润, for settled ledgers only
    // No rows and all of receivable, paid, estimated and actual are 0: the ledger is shown with
    // the "按零值展示" banner.
    bool showsZeroBanner = false;
};
LedgerFigures ledgerFigures(const DepartureLedger& ledger);

bool isSettled(const LedgerSummary& summary);
QString incomeStatusLabel(const QString& code);
QString costTypeLabel(const QString& code);
QString ledgerStatusLabel(const QString& code);
// "已审结", "已报账" or "未报账".
QString ledgerAccountingLabel(const QString& code);
// success for settled, info for accounted, warn otherwise.
QString ledgerAccountingTone(const QString& code);

// "¥" with Chinese grouping and at most two decimals.
QString formatLedgerMoney(core::Fen fen);
QString formatDepartureMoney(double yuan);

}  // namespace xianyue::tours
