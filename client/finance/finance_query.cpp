/*
 * Builds the query each finance page sends to the service and the figures shown on its summary
 * cards. pageConfig looks up a page's fixed title, description, primary action and permission.
 * pageQuery turns the shared FinanceFilters into a key/value list: most pages start from
 * commonQuery, and some rename or remap the status filter into the words their service list
 * expects. The card builders read either the ledger statistics from the service or the rows on the
 * current page. They format money through cardMoney, which shortens large amounts, or tableMoney,
 * which always shows the full amount.
 */
#include "client/finance/finance_query.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

// Values are trimmed before they are stored. A value that is blank after trimming adds no pair at
// all, so callers can pass unset filters without checking them first.
void add(QueryList& query, const QString& key, const QString& value) {
    if (!value.trimmed().isEmpty())
        query.append({key, value.trimmed()});
}

// "all" is the tab that selects everything; turning it into an empty string makes add() drop the
// key entirely.
QString unlessAll(const QString& value) {
    return value == u"all"_s ? QString() : value;
}

// Shared base for most pages: paging, two display flags that are always true, free text, dates,
// and status unless it is "all". Page numbers are never blank, so page and per_page are always
// present.
QueryList commonQuery(const FinanceFilters& filters) {
    QueryList query;
    add(query, u"page"_s, QString::number(filters.page));
    add(query, u"per_page"_s, QString::number(filters.perPage));
    add(query, u"display_dates"_s, u"true"_s);
    add(query, u"display_search"_s, u"true"_s);
    add(query, u"keyword"_s, filters.keyword);
    add(query, u"start_date"_s, filters.startDate);
    add(query, u"end_date"_s, filters.endDate);
    add(query, u"status"_s, unlessAll(filters.status));
    return query;
}

// Removes every pair with that key, so a page can replace a value that commonQuery has already
// added.
void removeKey(QueryList& query, const QString& key) {
    query.removeIf([&key](const auto& item) { return item.first == key; });
}

// Shorthand for card notes, which show amounts in full rather than shortened.
QString money(double yuan) {
    return tableMoney(yuan);
}

}  // namespace

// The table is built once, on the first call, and lives for the rest of the program, so the
// returned reference stays valid.
const PageConfig& pageConfig(const QString& pageKey) {
    static const QList<PageConfig> pages = {
        {FinancePage::Records, u"finance-records"_s, u"收支明细"_s,
         u"统一核对收入、支出、订单结算成本与优惠券成本，保持账本和经营账口径一致。"_s,
         u"新增收支"_s, u"finance.view"_s},
        {FinancePage::PaymentPlans, u"finance-payment-plans"_s, u"回款计划"_s,
         u"按定金、尾款和到期节点跟进订单回款，已确认到账后再计入正式收入。"_s, QString(),
         u"receivable_plan.view"_s},
        {FinancePage::Payables, u"finance-payables"_s, u"应付管理"_s,
         u"集中管理地接、车辆、酒店等应付项目，并与团期成本及付款状态联动。"_s, u"新增应付"_s,
         u"finance.payable.view"_s},
        {FinancePage::Reconciliation, u"finance-reconciliation"_s, u"对账中心"_s,
         u"在此完成收款、退款和应付的最终财务确认，系统再同步业务状态与利润口径。"_s, QString(),
         u"finance.payable.view"_s},
        {FinancePage::Invoices, u"finance-invoices"_s, u"发票管理"_s,
         u"管理开票申请、抬头税号、开票状态和发送记录，避免业务回款后遗漏开票。"_s, u"新建开票"_s,
         u"invoice.view"_s},
        {FinancePage::Salaries, u"finance-salaries"_s, u"薪资管理"_s,
         u"按员工和月份维护薪资明细、实发工资与发放状态。"_s, QString(), u"salary.view"_s},
    };
    for (const PageConfig& config : pages) {
        if (config.key == pageKey)
            return config;
    }
    // An unknown key falls back to the first entry, which is the records page.
    return pages.first();
}

QueryList pageQuery(FinancePage page, const FinanceFilters& filters) {
    switch (page) {
        // Records builds its own list without the display flags but with store, employee and
        // operator filters; any "all" choice among these is dropped.
        case FinancePage::Records: {
            QueryList query;
            add(query, u"page"_s, QString::number(filters.page));
            add(query, u"per_page"_s, QString::number(filters.perPage));
            add(query, u"keyword"_s, filters.keyword);
            add(query, u"start_date"_s, filters.startDate);
            add(query, u"end_date"_s, filters.endDate);
            add(query, u"store_name"_s, unlessAll(filters.storeName));
            add(query, u"employee_name"_s, unlessAll(filters.employeeName));
            add(query, u"operator_name"_s, unlessAll(filters.operatorName));
            add(query, u"status"_s, unlessAll(filters.status));
            // Any other record type, empty included, sends no type, so the service returns both
            // kinds.
            if (filters.recordType == u"income"_s || filters.recordType == u"expense"_s)
                add(query, u"type"_s, filters.recordType);
            return query;
        }
        case FinancePage::PaymentPlans: {
            // The common status is replaced by plan_status, and "all" is kept here: status
            // "overdue" sends plan_status=overdue, while an empty status sends plan_status=all.
            QueryList query = commonQuery(filters);
            removeKey(query, u"status"_s);
            // Here "all" is sent as it is.
            add(query, u"plan_status"_s, filters.status.isEmpty() ? u"all"_s : filters.status);
            return query;
        }
        case FinancePage::Payables:
        case FinancePage::Invoices:
        case FinancePage::Salaries:
            return commonQuery(filters);
        // The status filter holds a reconciliation tab name; each tab kind translates it into the
        // status words its backing list understands.
        case FinancePage::Reconciliation: {
            QueryList query = commonQuery(filters);
            removeKey(query, u"status"_s);
            const QString& tab = filters.status;
            // Bill states: "matched" becomes "paid", "pending_finance" becomes "action_required",
            // "all" is omitted, and any other tab passes through unchanged.
            if (filters.tab == ReconciliationTab::Payables) {
                const QString status = tab == u"matched"_s           ? u"paid"_s
                                       : tab == u"pending_finance"_s ? u"action_required"_s
                                                                     : unlessAll(tab);
                add(query, u"status"_s, status);
                return query;
            }
            // Receipts and refunds are both order-linked financial records, told apart by type:
            // income for receipts, expense for refunds.
            add(query, u"order_only"_s, u"true"_s);
            add(query, u"type"_s,
                filters.tab == ReconciliationTab::Receipts ? u"income"_s : u"expense"_s);
            add(query, u"customer_name"_s, filters.customerName);
            add(query, u"order_no"_s, filters.orderNo);
            add(query, u"employee_name"_s, filters.responsibleEmployee);
            // Record statuses: pending_finance becomes pending and matched becomes confirmed;
            // rejected and voided pass unchanged, and every other tab sends no status.
            const QString status = tab == u"pending_finance"_s                    ? u"pending"_s
                                   : tab == u"matched"_s                          ? u"confirmed"_s
                                   : (tab == u"rejected"_s || tab == u"voided"_s) ? tab
                                                                                  : QString();
            add(query, u"status"_s, status);
            // These two tabs have no record status. Tab "mismatch" therefore sends
            // reconciliation_status=mismatch and no status at all.
            if (tab == u"action_required"_s || tab == u"mismatch"_s)
                add(query, u"reconciliation_status"_s, tab);
            return query;
        }
    }
    // Reached only for a value outside the enum's listed pages.
    return {};
}

// The amount is converted to fen first; when the conversion gives no value, the cell shows zero.
QString tableMoney(double yuan) {
    return core::formatFullWidthYuan(core::fenFromYuan(yuan).value_or(0));
}

QString cardMoney(double yuan) {
    const core::Fen fen = core::fenFromYuan(yuan).value_or(0);
    const qint64 magnitude = std::llabs(fen);
    // Below 1,000,000 fen, that is 10,000 yuan, in absolute value, the full amount is shown.
    if (magnitude < 1'000'000)
        return core::formatFullWidthYuan(fen);
    // Units of 10,000 with at most two decimals.
    const qint64 hundredths = (magnitude + 5'000) / 10'000;
    QString digits = QString::number(hundredths / 100);
    if (const qint64 fraction = hundredths % 100; fraction != 0) {
        // The fraction is padded to two digits and then one trailing zero is dropped: 5 gives .05
        // and 50 gives .5. A zero fraction adds no point, so 10,000 yuan shows as 1万.
        QString decimals = QString::number(fraction).rightJustified(2, u'0');
        if (decimals.endsWith(u'0'))
            decimals.chop(1);
        digits += u'.' + decimals;
    }
    const QString shown = u"￥"_s + digits + u"万"_s;
    if (fen >= 0)
        return shown;
    // The sign goes where the money helper puts it.
    return core::formatFullWidthYuan(-1).startsWith(u'-') ? u'-' + shown
                                                          : u"￥-"_s + digits + u"万"_s;
}

// A missing or non-numeric key reads as zero. The braced list fills LedgerStatistics in field
// declaration order, so the reads must keep that order.
LedgerStatistics LedgerStatistics::fromJson(const QJsonObject& object) {
    const auto read = [&object](QStringView key) {
        return core::json::firstNumber(object, {key}).value_or(0.0);
    };
    return {read(u"income"),          read(u"expense"),          read(u"settlement_cost"),
            read(u"coupon_expense"),  read(u"combined_expense"), read(u"pending_income"),
            read(u"pending_expense"), read(u"gross_profit")};
}

// Only the gross profit card sets a tone: success for zero or more, danger below zero.
QList<CardFigure> recordCards(const LedgerStatistics& s) {
    return {
        {u"已确认收入"_s, cardMoney(s.income), u"仅计已到账订单收入"_s, {}},
        {u"财务支出"_s, cardMoney(s.expense), u"地接、车辆等已确认支出"_s, {}},
        {u"订单结算成本"_s, cardMoney(s.settlementCost), u"按订单去重汇总"_s, {}},
        {u"优惠券成本"_s, cardMoney(s.couponExpense), u"按订单去重单列"_s, {}},
        {u"综合支出"_s, cardMoney(s.combinedExpense), u"财务支出 + 结算 + 优惠券"_s, {}},
        {u"毛利润"_s, cardMoney(s.grossProfit), u"收入 - 订单结算成本 - 优惠券成本"_s,
         s.grossProfit >= 0 ? u"success"_s : u"danger"_s},
        {u"待确认收款"_s, cardMoney(s.pendingIncome), u"需在对账中心最终确认"_s, {}},
    };
}

// total and rowsOnPage are shown as plain counts; the pending and confirmed cards each add the
// income and expense figures of the current filter.
QList<CardFigure> reconciliationCards(const LedgerStatistics& s, qint64 total, int rowsOnPage) {
    return {
        {u"筛选记录总数"_s, QString::number(total), u"按后端筛选条件统计"_s, {}},
        {u"待确认金额"_s,
         cardMoney(s.pendingIncome + s.pendingExpense),
         u"当前收退款筛选的待确认金额"_s,
         {}},
        {u"已确认金额"_s, cardMoney(s.income + s.expense), u"当前收退款筛选的已确认金额"_s, {}},
        {u"当前页记录"_s, QString::number(rowsOnPage), u"供应商应付金额见当前页明细"_s, {}},
    };
}

// The two count cards cover only the rows on this page, while the two amount cards come from the
// service's summary.
QList<CardFigure> planCards(const PlanSummary& summary, const QList<FinanceRow>& rows) {
    int overdue = 0, following = 0;
    double overdueAmount = 0;
    for (const FinanceRow& row : rows) {
        if (row.status == u"overdue"_s) {
            ++overdue;
            overdueAmount += row.amount;
        }
        // An overdue row is counted both as overdue and as still to follow.
        static const QStringList open = {u"pending"_s, u"review"_s, u"overdue"_s, u"exception"_s};
        if (open.contains(row.status))
            ++following;
    }
    return {
        {u"计划回款"_s,
         cardMoney(summary.selectedAmount.value_or(summary.pendingAmount)),
         u"后端筛选计划总额"_s,
         {}},
        {u"已回款"_s, cardMoney(summary.confirmedAmount), u"后端筛选已确认到账"_s, {}},
        {u"本页逾期计划"_s, QString::number(overdue), u"金额 "_s + money(overdueAmount), {}},
        {u"本页待跟进"_s, QString::number(following), u"催款提醒已进入待办"_s, {}},
    };
}

// Every figure comes from this page's rows; rows in statuses other than pending, paid and review
// only add to the total.
QList<CardFigure> payableCards(const QList<FinanceRow>& rows) {
    double total = 0, pending = 0, paid = 0;
    int review = 0;
    for (const FinanceRow& row : rows) {
        total += row.amount;
        if (row.status == u"pending"_s)
            pending += row.amount;
        if (row.status == u"paid"_s)
            paid += row.amount;
        if (row.status == u"review"_s)
            ++review;
    }
    return {
        {u"本页应付总额"_s, cardMoney(total), u"本期应付项目"_s, {}},
        {u"本页待付款"_s, cardMoney(pending), u"已确认待付款"_s, {}},
        {u"本页待复核"_s, QString::number(review), u"存在预算或资料差异"_s, {}},
        {u"本页已付款"_s, cardMoney(paid), u"付款回单已归档"_s, {}},
    };
}

// Every figure comes from this page's rows: issued and pending are summed, pending and exception
// are counted, and every row adds to the total.
QList<CardFigure> invoiceCards(const QList<FinanceRow>& rows) {
    double issued = 0, pendingAmount = 0, total = 0;
    int pending = 0, exception = 0;
    for (const FinanceRow& row : rows) {
        total += row.amount;
        if (row.status == u"issued"_s)
            issued += row.amount;
        if (row.status == u"pending"_s) {
            ++pending;
            pendingAmount += row.amount;
        }
        if (row.status == u"exception"_s)
            ++exception;
    }
    return {
        {u"本页已开票"_s, cardMoney(issued), u"已发送电子或纸质发票"_s, {}},
        {u"本页待开票"_s, QString::number(pending), u"金额 "_s + money(pendingAmount), {}},
        {u"本页资料异常"_s, QString::number(exception), u"税号或抬头待补齐"_s, {}},
        {u"本页申请总额"_s, cardMoney(total), u"当前列表汇总"_s, {}},
    };
}

}  // namespace xianyue::finance
