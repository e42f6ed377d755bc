/*
 * Runs one finance list page (records, payment plans, payables, invoices or reconciliation) inside
 * a list page frame: status tabs, filters and columns are chosen by the page, and on
 * reconciliation also by the receipts, refunds or payables tab. Loading goes from the frame's
 * paged controller to load, which asks FinanceStore for the page and then fills the table and
 * statistic cards from m_rows, m_total and m_statistics. Stale answers are dropped by three
 * checks: the view's load counter, the controller's ticket and the store's page request version,
 * which restartLoad bumps. Row actions either open a dialog or, through decide, confirm, reject or
 * void a ledger record. Export either asks the server for the ledger or writes the shown rows as
 * CSV.
 */
#include "client/finance/views/finance_center_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/finance/finance_gateway.h"
#include "client/finance/finance_store.h"
#include "client/finance/finance_voucher.h"
#include "client/finance/views/finance_business_action.h"
#include "client/finance/views/finance_dialog_window.h"
#include "client/modules/export/csv_builder.h"
#include "client/modules/export/export_saver.h"
#include "client/orders/order_store.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"
#include "client/ui/table_roles.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "host/event_hub.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

// Filter keys shared by buildFilters, currentFilters, applyWorkbenchContext and loadFilterOptions;
// a key that is missing from one of them would silently read or set nothing.
const QString kKeyword = u"keyword"_s;
const QString kDates = u"dates"_s;
const QString kStore = u"store"_s;
const QString kEmployee = u"employee"_s;
const QString kOperator = u"operator"_s;
const QString kCustomer = u"customer"_s;
const QString kOrderNo = u"order_no"_s;
const QString kResponsible = u"responsible"_s;

// Uses the server's message unless it is empty or only whitespace; for example a message of "  "
// gives the fallback, while " 余额不足" is returned as it stands, untrimmed.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// 8-4-4-4-12 hexadecimal digits of any case.
bool isUuid(const QString& text) {
    // Compiled once on first use. The ^ and $ anchors make the whole text match, so an id with a
    // prefix or suffix, or an order number, fails.
    static const QRegularExpression pattern(
        u"^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"_s);
    return pattern.match(text).hasMatch();
}

// Blank or whitespace-only text shows as "-". Any other text is returned untrimmed.
QString orDash(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

// The second value of each pair becomes m_status and is sent as the status filter. Salaries, and
// any page not listed, get an empty tab list.
QList<ui::SelectOption> statusTabsOf(FinancePage page) {
    switch (page) {
        case FinancePage::Records:
            return {{u"全部"_s, u"all"_s},
                    {u"待确认"_s, u"pending"_s},
                    {u"已确认"_s, u"confirmed"_s},
                    {u"已驳回"_s, u"rejected"_s}};
        case FinancePage::PaymentPlans:
            return {{u"全部"_s, u"all"_s},
                    {u"待回款"_s, u"pending"_s},
                    {u"逾期"_s, u"overdue"_s},
                    {u"已回款"_s, u"confirmed"_s}};
        case FinancePage::Payables:
            return {{u"全部"_s, u"all"_s},
                    {u"待付款"_s, u"pending"_s},
                    {u"待复核"_s, u"review"_s},
                    {u"已付款"_s, u"paid"_s}};
        case FinancePage::Invoices:
            return {{u"全部"_s, u"all"_s},
                    {u"待开票"_s, u"pending"_s},
                    {u"资料异常"_s, u"exception"_s},
                    {u"已开票"_s, u"issued"_s}};
        case FinancePage::Reconciliation:
            return {{u"待处理与异常"_s, u"action_required"_s},
                    {u"待财务处理"_s, u"pending_finance"_s},
                    {u"金额差异"_s, u"mismatch"_s},
                    {u"已驳回"_s, u"rejected"_s},
                    {u"已作废"_s, u"voided"_s},
                    {u"已匹配"_s, u"matched"_s},
                    {u"全部"_s, u"all"_s}};
        case FinancePage::Salaries:
            break;
    }
    return {};
}

// Column keys here must match the keys cellOf understands; the actions column has no text and is
// filled by tableRow. The tab only changes the reconciliation date heading.
QList<ui::TableColumn> columnsOf(FinancePage page, ReconciliationTab tab) {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    switch (page) {
        case FinancePage::Records:
            return {{u"date"_s, u"日期"_s, Qt::AlignLeft, 112},
                    {u"title"_s, u"项目 / 摘要"_s, Qt::AlignLeft, 250},
                    {u"departureName"_s, u"团期"_s, Qt::AlignLeft, 190},
                    {u"type"_s, u"类型"_s, Qt::AlignLeft, 92},
                    {u"category"_s, u"分类"_s, Qt::AlignLeft, 112},
                    {u"amount"_s, u"金额"_s, right, 126},
                    {u"ticketNo"_s, u"票号"_s, Qt::AlignLeft, 150},
                    {u"status"_s, u"状态"_s, Qt::AlignLeft, 106},
                    {u"actions"_s, u"操作"_s, Qt::AlignLeft, 168}};
        case FinancePage::PaymentPlans:
            return {{u"title"_s, u"回款节点"_s, Qt::AlignLeft, 232},
                    {u"customerName"_s, u"客户"_s, Qt::AlignLeft, 132},
                    {u"projectName"_s, u"线路"_s, Qt::AlignLeft, 190},
                    {u"dueDate"_s, u"计划日期"_s, Qt::AlignLeft, 122},
                    {u"amount"_s, u"计划金额"_s, right, 126},
                    {u"owner"_s, u"负责人"_s, Qt::AlignLeft, 112},
                    {u"status"_s, u"状态"_s, Qt::AlignLeft, 106},
                    {u"actions"_s, u"操作"_s, Qt::AlignLeft, 152}};
        case FinancePage::Payables:
            return {{u"title"_s, u"应付项目"_s, Qt::AlignLeft, 230},
                    {u"category"_s, u"费用类型"_s, Qt::AlignLeft, 118},
                    {u"counterpartyName"_s, u"供应商"_s, Qt::AlignLeft, 180},
                    {u"departureName"_s, u"关联团期"_s, Qt::AlignLeft, 188},
                    {u"submitterName"_s, u"提交人"_s, Qt::AlignLeft, 116},
                    {u"amount"_s, u"应付金额"_s, right, 126},
                    {u"status"_s, u"状态"_s, Qt::AlignLeft, 104},
                    {u"actions"_s, u"操作"_s, Qt::AlignLeft, 152}};
        case FinancePage::Invoices:
            return {{u"title"_s, u"开票申请"_s, Qt::AlignLeft, 230},
                    {u"invoiceType"_s, u"发票类型"_s, Qt::AlignLeft, 112},
                    {u"customerName"_s, u"购买方"_s, Qt::AlignLeft, 196},
                    {u"ticketNo"_s, u"税号 / 发票号"_s, Qt::AlignLeft, 168},
                    {u"amount"_s, u"开票金额"_s, right, 126},
                    {u"owner"_s, u"经办人"_s, Qt::AlignLeft, 108},
                    {u"status"_s, u"状态"_s, Qt::AlignLeft, 106},
                    {u"actions"_s, u"操作"_s, Qt::AlignLeft, 152}};
        case FinancePage::Reconciliation: {
            // Receipts gives 收款日期 and Refunds gives 退款日期; every other tab, which means Payables,
            // gives 付款日期.
            const QString dateLabel = tab == ReconciliationTab::Receipts  ? u"收款日期"_s
                                      : tab == ReconciliationTab::Refunds ? u"退款日期"_s
                                                                          : u"付款日期"_s;
            return {{u"orderNo"_s, u"关联单据"_s, Qt::AlignLeft, 148},
                    {u"customerName"_s, u"客户 / 对手方"_s, Qt::AlignLeft, 154},
                    {u"employeeName"_s, u"负责员工"_s, Qt::AlignLeft, 118},
                    {u"projectName"_s, u"线路 / 来源"_s, Qt::AlignLeft, 180},
                    {u"date"_s, dateLabel, Qt::AlignLeft, 118},
                    {u"paymentMethod"_s, u"支付方式"_s, Qt::AlignLeft, 112},
                    {u"businessAmount"_s, u"业务金额"_s, right, 126},
                    {u"businessStatus"_s, u"业务状态"_s, Qt::AlignLeft, 118},
                    {u"financeAmount"_s, u"财务金额"_s, right, 126},
                    {u"financeStatus"_s, u"财务状态"_s, Qt::AlignLeft, 118},
                    {u"diffAmount"_s, u"差异金额"_s, right, 120},
                    {u"reconciliationStatus"_s, u"对账结果"_s, Qt::AlignLeft, 120},
                    {u"remark"_s, u"说明"_s, Qt::AlignLeft, 220},
                    {u"actions"_s, u"操作"_s, Qt::AlignLeft, 270}};
        }
        case FinancePage::Salaries:
            break;
    }
    return {};
}

// Builds the text of one cell from its column key. Money keys go through tableMoney, and both
// status columns carry a tone. The title cell has a second line, for example id "F1" with subtitle
// "张三" gives "F1 · 张三". Any remaining key is looked up in the member table below.
ui::TableCell cellOf(const FinanceRow& row, const QString& key) {
    if (key == u"amount"_s)
        return {tableMoney(row.amount)};
    if (key == u"businessAmount"_s)
        return {tableMoney(row.businessAmount)};
    if (key == u"financeAmount"_s)
        return {tableMoney(row.financeAmount)};
    if (key == u"diffAmount"_s)
        return {tableMoney(row.diffAmount)};
    if (key == u"status"_s)
        return {statusLabel(row.status), {}, row.tone};
    if (key == u"reconciliationStatus"_s)
        return {reconciliationLabel(row.reconciliationStatus),
                {},
                reconciliationTone(row.reconciliationStatus)};
    if (key == u"type"_s)
        return {recordTypeLabel(row.type)};
    if (key == u"paymentMethod"_s)
        return {orDash(paymentMethodText(row.paymentMethod))};
    if (key == u"title"_s) {
        QStringList second = {row.id};
        if (!row.subtitle.isEmpty())
            second.append(row.subtitle);
        return {orDash(row.title), second.join(u" · "_s), {}, true};
    }
    if (key == u"departureName"_s)
        return {orDash(row.departureName), row.departureDate};
    // Static, so it is built once on the first call. It maps each plain-text column key to the
    // FinanceRow member that holds its text.
    static const QHash<QString, QString FinanceRow::*> texts = {
        {u"date"_s, &FinanceRow::date},
        {u"category"_s, &FinanceRow::category},
        {u"ticketNo"_s, &FinanceRow::ticketNo},
        {u"customerName"_s, &FinanceRow::customerName},
        {u"projectName"_s, &FinanceRow::projectName},
        {u"dueDate"_s, &FinanceRow::dueDate},
        {u"owner"_s, &FinanceRow::owner},
        {u"counterpartyName"_s, &FinanceRow::counterpartyName},
        {u"submitterName"_s, &FinanceRow::submitterName},
        {u"invoiceType"_s, &FinanceRow::invoiceType},
        {u"orderNo"_s, &FinanceRow::orderNo},
        {u"employeeName"_s, &FinanceRow::employeeName},
        {u"businessStatus"_s, &FinanceRow::businessStatus},
        {u"financeStatus"_s, &FinanceRow::financeStatus},
        {u"remark"_s, &FinanceRow::remark},
    };
    // value() gives a null member pointer for a key that is not in the table, such as "actions".
    // That cell is left empty instead of showing "-".
    const auto member = texts.value(key);
    return {member ? orDash(row.*member) : QString()};
}

}  // namespace

// Bumping the page request version makes pending loads and decide calls skip their reload once
// they resume.
FinanceCenterView::~FinanceCenterView() {
    // Answers still on their way belong to a page that is gone.
    m_store.invalidatePageRequests();
}

// Connects the three ways a finance reload can start from outside this view. These are finance
// dialog windows relayed through the main window, finance update events from the host, and the
// store's ledgerReloadRequested after an order correction.
void FinanceCenterView::listenToDialogWindows() {
    // Finance dialog windows ask the main window to do their calls while a centre is shown.
    auto* relays = new core::MainWindowRelays(m_context, this);
    relays->listen(financeActionRelayRoute(), this);
    // events() may be null. Only the main window subscribes, so a secondary window showing this
    // page does not reload on these events.
    if (host::EventHub* events = m_context.events(); events && m_context.isMainWindow()) {
        events->listen(m_context.label(), core::windowEventName(kFinanceUpdateTopic), this,
                       [this](const host::HostEvent& event) {
                           // Events whose payload has no id, or an id that is empty or not a
                           // string, are ignored.
                           const QJsonValue id = event.payload.toObject().value(u"id"_s);
                           if (!id.isString() || id.toString().isEmpty())
                               return;
                           // If this reload fails, load shows this text in place of the server's
                           // error. It is used once and then cleared.
                           m_reloadFailureText = u"财务记录刷新失败"_s;
                           restartLoad();
                       });
    }
    connect(&m_store, &FinanceStore::ledgerReloadRequested, this, [this] {
        m_reloadFailureText = u"订单已修正，请手动刷新对账列表"_s;
        restartLoad();
    });
}

// Swallows ApiRequestError, so callers may start it without awaiting it. decide and
// confirmSelectedReceipts both do so.
QCoro::Task<void> FinanceCenterView::reloadOrders() {
    // The order list shows the confirmed receipts too; its failure is the order list's own.
    orders::OrderStore& orders = m_context.store<orders::OrderStore>();
    try {
        co_await orders.loadOrders(true);
    } catch (const core::ApiRequestError&) {
    }
}

// The steps run in order. The frame and header actions come first, then the cards, tabs, filters
// and columns. Next the controller and table signals are wired, then the outside listeners, then
// the route query. restartLoad comes last, so the first load already sees the workbench context.
FinanceCenterView::FinanceCenterView(core::WindowContext& context, const QString& pageKey,
                                     const QHash<QString, QString>& routeQuery, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<FinanceStore>()),
      m_config(pageConfig(pageKey)) {
    setObjectName(u"FinanceCenterView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new ui::ListPageFrame(m_config.title, m_config.description, this);
    layout->addWidget(m_frame);
    // Reconciliation opens on its "待财务处理" tab rather than its first tab; other pages start on
    // "all".
    m_status = m_config.page == FinancePage::Reconciliation ? u"pending_finance"_s : u"all"_s;

    QPushButton* exportButton = m_frame->header()->addAction(u"导出"_s);
    exportButton->setAccessibleName(u"导出"_s);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportPage(); });

    // The permission for these create buttons is checked later, in openAction, through
    // actionPermission.
    if (m_config.page == FinancePage::Payables || m_config.page == FinancePage::Invoices) {
        QPushButton* primary = m_frame->header()->addAction(m_config.primaryAction, u"primary"_s);
        primary->setAccessibleName(m_config.primaryAction);
        const BusinessAction action = m_config.page == FinancePage::Payables
                                          ? BusinessAction::PayableCreate
                                          : BusinessAction::InvoiceCreate;
        connect(primary, &QPushButton::clicked, this,
                [this, action] { openAction(action, std::nullopt); });
    }
    if (m_config.page == FinancePage::Records) {
        QPushButton* create = m_frame->header()->addAction(m_config.primaryAction, u"primary"_s);
        create->setAccessibleName(m_config.primaryAction);
        // This button does not go through openAction, so it checks finance.create itself before
        // opening the form.
        connect(create, &QPushButton::clicked, this, [this] {
            if (!userMay(u"finance.create"_s)) {
                warnRefused(u"新增收支"_s);
                return;
            }
            // The completion callback may run after this view is destroyed; the QPointer turns
            // that case into a no-op.
            const QPointer<FinanceCenterView> self(this);
            openFinanceCreate(this, m_context, [self] {
                if (self)
                    self->restartLoad();
            });
        });
    }
    // Records shows seven cards and other pages four. showCards fills only as many as both the
    // widgets and the figures allow.
    m_frame->addStatisticCards(m_config.page == FinancePage::Records ? 7 : 4);
    if (m_config.page == FinancePage::Records) {
        auto* note = new QLabel(
            u"综合支出按“财务支出 + 订单结算成本 + 优惠券成本”计算，结算价与优惠券成本均按订单去重，净利润为确认收入减综合支出。"_s,
            m_frame);
        note->setWordWrap(true);
        note->setObjectName(u"financeCardNote"_s);
        m_frame->addSectionAboveList(note);
    }
    buildStatusTabs();
    buildFilters();
    buildColumns();
    m_frame->setEmptyText(u"暂无符合条件的财务记录"_s);
    m_frame->controller()->setPageSizes({10, 20, 50, 100});
    m_frame->controller()->setInitialPageSize(10);
    // The controller's ticket is handed back to finishLoad, which is how the controller rejects
    // answers to superseded requests.
    connect(m_frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            &FinanceCenterView::onRowAction);
    // The index is checked against m_rows because the table may emit for a row that a newer load
    // has replaced.
    connect(m_frame->table(), &ui::DataTable::rowActivated, this, [this](int index) {
        if (index >= 0 && index < m_rows.size())
            openFinanceDetail(this, m_context, m_rows.at(index));
    });
    listenToDialogWindows();
    // Runs after buildStatusTabs, because the refunds branch needs m_reconciliationTabs, which
    // exists only on the reconciliation page.
    applyWorkbenchContext(routeQuery);
    // Only the records filter bar has the store, employee and operator selects that these options
    // fill.
    if (m_config.page == FinancePage::Records)
        loadFilterOptions();
    restartLoad();
}

bool FinanceCenterView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

void FinanceCenterView::warnRefused(const QString& action) {
    // Builds the refusal toast, for example action "导出财务记录" gives "当前账号暂无导出财务记录权限".
    ui::toastWarning(this, u"当前账号暂无"_s + action + u"权限"_s);
}

void FinanceCenterView::buildStatusTabs() {
    ui::ValueTabs* tabs = m_frame->tabs();
    tabs->setTabs(statusTabsOf(m_config.page));
    // Set before the handler is connected, so the initial value cannot start a load through it.
    tabs->setCurrentValue(m_status);
    connect(tabs, &ui::ValueTabs::currentValueChanged, this, [this](const QString& value) {
        m_status = value;
        restartLoad();
    });
    // Everything below, including the type tabs, the note and the batch confirm button, exists
    // only on the reconciliation page.
    if (m_config.page != FinancePage::Reconciliation)
        return;
    m_reconciliationTabs = new ui::ValueTabs(m_frame);
    m_reconciliationTabs->setAccessibleName(u"对账类型"_s);
    m_reconciliationTabs->setTabs({{u"收款到账确认"_s, u"receipts"_s},
                                   {u"退款对账"_s, u"refunds"_s},
                                   {u"应付付款对账"_s, u"payables"_s}});
    m_frame->addSectionAboveList(m_reconciliationTabs);
    auto* note = new QLabel(
        u"财务只在此完成最终确认。确认收款、退款或付款后，系统会同步订单、回款节点及对应利润口径。"_s,
        m_frame);
    note->setWordWrap(true);
    m_frame->addSectionAboveList(note);
    connect(m_reconciliationTabs, &ui::ValueTabs::currentValueChanged, this,
            [this](const QString& value) {
                // Any value other than refunds or payables falls back to Receipts.
                m_tab = value == u"refunds"_s    ? ReconciliationTab::Refunds
                        : value == u"payables"_s ? ReconciliationTab::Payables
                                                 : ReconciliationTab::Receipts;
                // A new type always starts on pending_finance. The status tabs' signal is blocked
                // so their own handler does not start a second load. The single restartLoad below
                // runs only after the filters and columns match the new tab.
                m_status = u"pending_finance"_s;
                m_frame->tabs()->blockSignals(true);
                m_frame->tabs()->setCurrentValue(m_status);
                m_frame->tabs()->blockSignals(false);
                // Selected ids belong to the previous tab's rows; batch confirm works only on
                // receipts.
                m_frame->controller()->clearSelection();
                buildFilters();
                buildColumns();
                restartLoad();
            });
    m_batchConfirm = new QPushButton(u"批量确认收款"_s, m_frame);
    m_batchConfirm->setAccessibleName(u"批量确认收款"_s);
    m_batchConfirm->setEnabled(false);
    m_frame->addTabRowWidget(m_batchConfirm);
    connect(m_batchConfirm, &QPushButton::clicked, this, [this] { confirmSelectedReceipts(); });
    // The batch button is enabled only when no batch is running and at least one row is selected.
    connect(m_frame->controller(), &ui::PagedListController::selectionChanged, this, [this] {
        m_batchConfirm->setEnabled(!m_batchRunning &&
                                   !m_frame->controller()->selectedIds().isEmpty());
    });
}

// Also rerun on every reconciliation tab change. The payables tab drops the customer, order number
// and responsible employee fields.
void FinanceCenterView::buildFilters() {
    QList<ui::FilterField> fields;
    switch (m_config.page) {
        case FinancePage::Records:
            fields = {
                {kKeyword, u"关键词"_s, ui::FilterKind::Keyword, u"搜索账目、客户、线路或凭证号"_s},
                {kDates, u"日期"_s, ui::FilterKind::DateRange},
                {kStore,
                 u"门店"_s,
                 ui::FilterKind::Select,
                 u"全部门店"_s,
                 {{u"全部门店"_s, u"all"_s}},
                 true,
                 u"all"_s},
                {kEmployee,
                 u"员工"_s,
                 ui::FilterKind::Select,
                 u"全部员工"_s,
                 {{u"全部员工"_s, u"all"_s}},
                 true,
                 u"all"_s},
                {kOperator,
                 u"操作员"_s,
                 ui::FilterKind::Select,
                 u"全部操作员"_s,
                 {{u"全部操作员"_s, u"all"_s}},
                 true,
                 u"all"_s}};
            break;
        case FinancePage::Reconciliation:
            fields = {{kKeyword, u"关键词"_s, ui::FilterKind::Keyword, u"搜索流水、订单或项目"_s},
                      {kDates, u"日期"_s, ui::FilterKind::DateRange}};
            if (m_tab != ReconciliationTab::Payables) {
                fields.append({kCustomer, u"客户"_s, ui::FilterKind::Keyword, u"客户或对手方"_s});
                fields.append(
                    {kOrderNo, u"关联单据号"_s, ui::FilterKind::Keyword, u"关联单据号"_s});
                fields.append(
                    {kResponsible, u"负责员工"_s, ui::FilterKind::Keyword, u"负责员工"_s});
            }
            break;
        default:
            fields = {
                {kKeyword, u"关键词"_s, ui::FilterKind::Keyword, u"搜索单据、客户、线路或凭证号"_s},
                {kDates, u"日期"_s, ui::FilterKind::DateRange}};
            break;
    }
    ui::FilterBar* bar = m_frame->filterBar();
    // Drops this view's earlier connections to the bar, so a rebuild does not leave two handlers
    // and start every load twice.
    bar->disconnect(this);
    bar->setFilters(fields);
    // Reconciliation text filters apply only on "查询"; everything else at once.
    connect(bar, &ui::FilterBar::valueChanged, this, [this](const QString& key, const QString&) {
        if (m_config.page != FinancePage::Reconciliation || key == kDates)
            restartLoad();
    });
    // Date range changes reload at once on every page, reconciliation included.
    connect(bar, &ui::FilterBar::rangeChanged, this,
            [this](const QString&, const QString&, const QString&) { restartLoad(); });
}

// The model and the table layout take the same column list, so the two cannot disagree. All row
// actions are declared here. Each row's actionKeys, set by actionsOf, decides which of them it
// shows.
void FinanceCenterView::buildColumns() {
    const QList<ui::TableColumn> columns = columnsOf(m_config.page, m_tab);
    m_frame->model()->setColumns(columns);
    ui::applyColumnLayout(*m_frame->table(), columns);
    QList<ui::RowAction> actions = {{u"detail"_s, u"详情"_s},
                                    {u"order-correction"_s, u"修正订单"_s},
                                    {u"confirm-income"_s, u"确认收款"_s},
                                    {u"confirm-expense"_s, u"确认支出"_s},
                                    {u"receivable-payment"_s, u"登记回款"_s},
                                    {u"payable-payment"_s, u"确认付款"_s},
                                    {u"refund-confirm"_s, u"确认退款"_s},
                                    {u"invoice-issue"_s, u"完成开票"_s},
                                    {u"invoice-void"_s, u"作废"_s, true}};
    // Reject and void only make sense for ledger records, which only these two pages list.
    if (m_config.page == FinancePage::Records || m_config.page == FinancePage::Reconciliation) {
        actions.append({u"reject"_s, u"驳回"_s});
        actions.append({u"void"_s, u"作废"_s, true});
    }
    m_frame->table()->setRowActions(actions);
    // Rows can be selected only on the receipts tab of reconciliation, the one place batch confirm
    // works.
    m_frame->table()->setSelectable(m_config.page == FinancePage::Reconciliation &&
                                    m_tab == ReconciliationTab::Receipts);
    m_frame->table()->setStateKey(m_config.key);
}

// Each workbench context applies only to its own page; any other pairing of context and page
// changes nothing.
void FinanceCenterView::applyWorkbenchContext(const QHash<QString, QString>& query) {
    const QString context = query.value(u"workbench_context"_s);
    ui::FilterBar* bar = m_frame->filterBar();
    if (context == u"finance-records"_s && m_config.page == FinancePage::Records) {
        const QString start = query.value(u"start_date"_s);
        const QString end = query.value(u"end_date"_s);
        // The range is set only when both ends are given, as "start,end"; one end alone is
        // ignored.
        if (!start.isEmpty() && !end.isEmpty())
            bar->setValue(kDates, start + u',' + end);
        if (!query.value(u"store_name"_s).isEmpty())
            bar->setValue(kStore, query.value(u"store_name"_s));
        if (!query.value(u"status"_s).isEmpty()) {
            m_status = query.value(u"status"_s);
            m_frame->tabs()->setCurrentValue(m_status);
        }
        const QString type = query.value(u"record_type"_s);
        // Only income or expense is accepted; any other record_type leaves m_recordType as it was.
        if (type == u"income"_s || type == u"expense"_s)
            m_recordType = type;
    } else if (context == u"refunds"_s && m_config.page == FinancePage::Reconciliation) {
        // Switching to refunds runs the type-tab handler, which resets m_status to
        // pending_finance. The status must therefore be set after this line, or the handler would
        // overwrite it.
        m_reconciliationTabs->setCurrentValue(u"refunds"_s);
        // With no status in the query the refunds tab opens on action_required.
        m_status = query.value(u"status"_s, u"action_required"_s);
        m_frame->tabs()->setCurrentValue(m_status);
    } else if (context == u"receivables"_s && m_config.page == FinancePage::PaymentPlans) {
        const QString start = query.value(u"start_date"_s);
        const QString end = query.value(u"end_date"_s);
        if (!start.isEmpty() && !end.isEmpty())
            bar->setValue(kDates, start + u',' + end);
    }
}

// Collects every filter whatever the page. load replaces page and perPage with the values the
// controller asked for.
FinanceFilters FinanceCenterView::currentFilters() const {
    const ui::FilterBar* bar = m_frame->filterBar();
    FinanceFilters filters;
    filters.page = m_frame->controller()->page();
    filters.perPage = m_frame->controller()->pageSize();
    filters.keyword = bar->value(kKeyword);
    const auto [start, end] = bar->range(kDates);
    filters.startDate = start;
    filters.endDate = end;
    filters.status = m_status;
    filters.storeName = bar->value(kStore);
    filters.employeeName = bar->value(kEmployee);
    filters.operatorName = bar->value(kOperator);
    filters.recordType = m_recordType;
    filters.tab = m_tab;
    filters.customerName = bar->value(kCustomer);
    filters.orderNo = bar->value(kOrderNo);
    filters.responsibleEmployee = bar->value(kResponsible);
    return filters;
}

// The version bump comes first, so any decide call already in flight sees a change and skips its
// own reload.
void FinanceCenterView::restartLoad() {
    m_store.invalidatePageRequests();
    m_frame->controller()->restart();
}

// Every call takes a new counter value. If load A holds 5 and a tab switch starts load B with 6,
// then A sees 5 != 6 when it resumes and returns without touching state. The page, tab and filters
// are copied before the first await, so a tab change during the request cannot switch the branch
// or the post-processing.
QCoro::Task<void> FinanceCenterView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<FinanceCenterView> self(this);
    const quint64 counter = ++m_loadCounter;
    FinanceFilters filters = currentFilters();
    filters.page = page;
    filters.perPage = pageSize;
    const QueryList query = pageQuery(m_config.page, filters);
    // Local copies are used after each await, so the calls after resuming do not go back through
    // this.
    FinanceStore& store = m_store;
    const FinancePage financePage = m_config.page;
    const ReconciliationTab tab = m_tab;
    FinancePageResult result;
    LedgerStatistics statistics;
    try {
        if (financePage == FinancePage::Records ||
            (financePage == FinancePage::Reconciliation && tab != ReconciliationTab::Payables)) {
            auto rows = co_await store.loadFinancialRecords(query);
            // Checked between the two requests, so a superseded load does not go on to fetch
            // statistics.
            if (!self || counter != m_loadCounter)
                co_return;
            auto figures = co_await store.loadStatistics(query);
            result = std::move(rows);
            statistics = figures;
        } else if (financePage == FinancePage::PaymentPlans) {
            // Receivable plans are judged against today's date in Shanghai.
            auto rows = co_await store.loadReceivablePlan(query, core::todayInShanghai());
            result = std::move(rows);
        } else if (financePage == FinancePage::Payables ||
                   financePage == FinancePage::Reconciliation) {
            auto rows = co_await store.loadPayableBills(query);
            result = std::move(rows);
        } else if (financePage == FinancePage::Invoices) {
            auto rows = co_await store.loadInvoiceApplications(query);
            result = std::move(rows);
        }
    } catch (const core::ApiRequestError& error) {
        // A failed current load clears the table and the cards and finishes the controller with
        // zero rows, so the list does not keep stale data.
        if (!self || counter != m_loadCounter)
            co_return;
        m_rows.clear();
        m_total = 0;
        m_statistics = {};
        m_frame->controller()->finishLoad(ticket, 0);
        showRows();
        // The first failure reads "记录" and later ones "列表"; either text is used only when the
        // server gives no message.
        const QString fallback = m_firstLoadDone ? u"财务列表加载失败"_s : u"财务记录加载失败"_s;
        // A reload after an order correction says the correction itself went through.
        const QString afterCorrection = std::exchange(m_reloadFailureText, QString());
        ui::toastWarning(
            this, afterCorrection.isEmpty() ? failureText(error, fallback) : afterCorrection);
        m_firstLoadDone = true;
        co_return;
    }
    if (!self || counter != m_loadCounter)
        co_return;
    m_firstLoadDone = true;
    m_reloadFailureText.clear();
    // Reconciliation rows are reshaped by reconciliationRow. On the receipts and refunds tabs,
    // ledger rows without an order number are dropped. The payables tab has no ledger statistics.
    if (financePage == FinancePage::Reconciliation) {
        for (FinanceRow& row : result.rows)
            row = reconciliationRow(row);
        if (tab != ReconciliationTab::Payables) {
            result.rows.removeIf([](const FinanceRow& row) { return row.orderNo.isEmpty(); });
        } else {
            statistics = {};
        }
    }
    // A false result means the controller has moved on to a newer ticket, so these rows are not
    // shown.
    if (!m_frame->controller()->finishLoad(ticket, result.total))
        co_return;
    m_rows = std::move(result.rows);
    m_total = result.total;
    m_statistics = statistics;
    showRows();
}

// Fills the three select filters of the records page. Each list starts with an "all" entry, and
// each name is both label and value. For example, store names A and B give 全部门店/all, A/A and B/B.
QCoro::Task<void> FinanceCenterView::loadFilterOptions() {
    const QPointer<FinanceCenterView> self(this);
    FinanceStore& store = m_store;
    try {
        const LedgerFilterOptions options = co_await store.loadFilterOptions();
        if (!self)
            co_return;
        const auto choices = [](const QString& allLabel, const QStringList& names) {
            QList<ui::SelectOption> list = {{allLabel, u"all"_s}};
            for (const QString& name : names)
                list.append({name, name});
            return list;
        };
        ui::FilterBar* bar = m_frame->filterBar();
        bar->setChoices(kStore, choices(u"全部门店"_s, options.storeNames), u"全部门店"_s, true);
        bar->setChoices(kEmployee, choices(u"全部员工"_s, options.employeeNames), u"全部员工"_s,
                        true);
        bar->setChoices(kOperator, choices(u"全部操作员"_s, options.operatorNames), u"全部操作员"_s,
                        true);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, failureText(error, u"财务记录加载失败"_s));
    }
}

// Names the confirm action a row offers, or returns empty when it offers none. A pending expense
// record gives 确认支出 and any other pending record 确认收款; a pending_finance receipt in reconciliation
// gives 确认收款. The same text becomes decide's success message.
QString FinanceCenterView::primaryRowLabel(const FinanceRow& row) const {
    if (m_config.page == FinancePage::Records && row.status == u"pending"_s)
        return row.type == u"expense"_s ? u"确认支出"_s : u"确认收款"_s;
    if (m_config.page == FinancePage::Reconciliation && m_tab == ReconciliationTab::Receipts &&
        row.reconciliationStatus == u"pending_finance"_s)
        return u"确认收款"_s;
    return {};
}

// Lists the action keys a row shows, detail always first. Business action keys are added by page
// and row status. Ledger rows also get reject and void.
QStringList FinanceCenterView::actionsOf(const FinanceRow& row) const {
    QStringList keys{u"detail"_s};
    // Corrections reach only orders known by their id, and only for auditors.
    const QString orderId = row.businessID.isEmpty() ? row.orderID : row.businessID;
    if (m_config.page == FinancePage::Reconciliation && isUuid(orderId) &&
        userMay(u"finance.audit"_s))
        keys.append(u"order-correction"_s);
    const bool pendingFinance = row.reconciliationStatus == u"pending_finance"_s;
    switch (m_config.page) {
        case FinancePage::PaymentPlans:
            if (row.status != u"confirmed"_s)
                keys.append(u"receivable-payment"_s);
            break;
        case FinancePage::Payables:
            if (row.status != u"paid"_s)
                keys.append(u"payable-payment"_s);
            break;
        case FinancePage::Invoices:
            if (row.status != u"issued"_s && row.status != u"exception"_s)
                keys.append(u"invoice-issue"_s);
            if (row.status == u"issued"_s)
                keys.append(u"invoice-void"_s);
            break;
        case FinancePage::Reconciliation:
            if (pendingFinance && m_tab == ReconciliationTab::Refunds)
                keys.append(u"refund-confirm"_s);
            if (pendingFinance && m_tab == ReconciliationTab::Payables)
                keys.append(u"payable-payment"_s);
            break;
        default:
            break;
    }
    // 确认支出 maps to confirm-expense and any other non-empty label to confirm-income. onRowAction
    // later turns both into "confirm".
    if (const QString label = primaryRowLabel(row); !label.isEmpty())
        keys.append(label == u"确认支出"_s ? u"confirm-expense"_s : u"confirm-income"_s);
    const bool ledgerRow =
        m_config.page == FinancePage::Records ||
        (m_config.page == FinancePage::Reconciliation && m_tab != ReconciliationTab::Payables);
    if (ledgerRow) {
        keys.append(u"reject"_s);
        keys.append(u"void"_s);
    }
    return keys;
}

// Builds one table row. The actions column gets an empty cell. offersAllActions is false so only
// the keys from actionsOf show. Reject stays visible but disabled on rejected rows, and void on
// voided rows.
ui::TableRow FinanceCenterView::tableRow(const FinanceRow& row) const {
    ui::TableRow tableRow;
    tableRow.id = row.id;
    for (const ui::TableColumn& column : m_frame->model()->columns())
        tableRow.cells.append(column.key == u"actions"_s ? ui::TableCell{}
                                                         : cellOf(row, column.key));
    tableRow.actionKeys = actionsOf(row);
    tableRow.offersAllActions = false;
    if (row.status == u"rejected"_s)
        tableRow.disabledActions.append(u"reject"_s);
    if (row.status == u"voided"_s)
        tableRow.disabledActions.append(u"void"_s);
    return tableRow;
}

// Rows not awaiting finance are passed as unselectable, so batch confirm can only pick
// pending_finance rows.
void FinanceCenterView::showRows() {
    QList<ui::TableRow> tableRows;
    QStringList unselectable;
    for (const FinanceRow& row : m_rows) {
        tableRows.append(tableRow(row));
        if (row.reconciliationStatus != u"pending_finance"_s)
            unselectable.append(row.id);
    }
    m_frame->showRows(tableRows, unselectable);
    const int page = m_frame->controller()->page();
    const int size = m_frame->controller()->pageSize();
    QString range = u"0"_s;
    if (!m_rows.isEmpty()) {
        // The range is worked in qint64 so page times size cannot overflow. For example page 3 of
        // size 10 with 25 in total gives first 21 and last min(30, 25) = 25, which shows "21-25".
        const qint64 first = qint64(page - 1) * size + 1;
        range = QString::number(first) + u'-' +
                QString::number(std::min<qint64>(first + size - 1, m_total));
    }
    m_frame->setListHeading(m_config.page == FinancePage::Reconciliation
                                ? u"财务到账确认中心"_s
                                : m_config.title + u"列表"_s,
                            u" 共 %1 条记录 ，当前显示 %2 条 "_s.arg(m_total).arg(range));
    // Records and reconciliation cards come from the server's statistics. Plan cards use the
    // store's plan summary. Payable and invoice cards are worked out from the rows on screen.
    switch (m_config.page) {
        case FinancePage::Records:
            showCards(recordCards(m_statistics));
            break;
        case FinancePage::Reconciliation:
            showCards(reconciliationCards(m_statistics, m_total, int(m_rows.size())));
            break;
        case FinancePage::PaymentPlans:
            showCards(planCards(m_store.planSummary(), m_rows));
            break;
        case FinancePage::Payables:
            showCards(payableCards(m_rows));
            break;
        case FinancePage::Invoices:
            showCards(invoiceCards(m_rows));
            break;
        case FinancePage::Salaries:
            break;
    }
}

// Cards and widgets are paired by index; extra figures or extra widgets are ignored. An empty tone
// shows as Info.
void FinanceCenterView::showCards(const QList<CardFigure>& cards) {
    const QList<ui::StatCard*>& widgets = m_frame->statisticCards();
    for (int i = 0; i < widgets.size() && i < cards.size(); ++i) {
        widgets.at(i)->setContent(cards.at(i).label, cards.at(i).value, cards.at(i).note,
                                  QString());
        widgets.at(i)->setTone(cards.at(i).tone.isEmpty() ? ui::Tone::Info
                                                          : ui::toneFromName(cards.at(i).tone));
    }
}

// Each business action carries its own permission code from actionPermission, and the refusal
// names the action's title.
void FinanceCenterView::openAction(BusinessAction action, std::optional<FinanceRow> row) {
    if (!userMay(actionPermission(action))) {
        warnRefused(actionTitle(action));
        return;
    }
    const QPointer<FinanceCenterView> self(this);
    openFinanceAction(this, m_context, action, std::move(row), [self] {
        // Reloads from page 1 after a completed action.
        if (self)
            self->restartLoad();
    });
}

// The index is checked first because the rows may have been replaced by a newer load.
void FinanceCenterView::onRowAction(const QString& key, int index) {
    if (index < 0 || index >= m_rows.size())
        return;
    if (key == u"detail"_s) {
        openFinanceDetail(this, m_context, m_rows.at(index));
        return;
    }
    if (key == u"order-correction"_s) {
        if (!userMay(u"finance.audit"_s)) {
            warnRefused(u"修正订单"_s);
            return;
        }
        // The main window reloads the ledger after a correction (ledgerReloadRequested).
        openFinanceCorrection(this, m_context, m_rows.at(index), {});
        return;
    }
    // Keys that actionFromModeName recognises open the business action form for the row. What is
    // left (confirm-income, confirm-expense, reject and void) goes to decide, with both confirm
    // keys sent as "confirm".
    if (const auto action = actionFromModeName(key)) {
        openAction(*action, m_rows.at(index));
        return;
    }
    decide(key.startsWith(u"confirm"_s) ? u"confirm"_s : key, m_rows.at(index));
}

// The key and row are taken by value, so the coroutine keeps its own copies across the await. The
// page request version is read before the call. Any restartLoad in the meantime, from a tab,
// filter or page change or the view being destroyed, changes it and skips the reload at the end.
QCoro::Task<void> FinanceCenterView::decide(QString key, FinanceRow row) {
    const QPointer<FinanceCenterView> self(this);
    if (!userMay(u"finance.audit"_s)) {
        // Any key other than confirm or reject is worded as 作废.
        warnRefused(key == u"confirm"_s  ? u"确认收款"_s
                    : key == u"reject"_s ? u"驳回"_s
                                         : u"作废"_s);
        co_return;
    }
    const bool reconciliation = m_config.page == FinancePage::Reconciliation;
    const quint64 version = m_store.pageRequestVersion();
    FinanceStore& store = m_store;
    QString success;
    QString failure;
    try {
        if (key == u"confirm"_s) {
            const QString label = primaryRowLabel(row);
            // The failure text is set before each await, so the catch below reports the right
            // action.
            failure = reconciliation ? u"收款确认失败"_s : u"财务确认失败"_s;
            co_await store.confirmFinancialRecord(
                row.id, reconciliation ? u"桌面端确认订单收款到账"_s : u"桌面端财务确认"_s);
            success =
                reconciliation ? u"收款已确认，订单与财务记录已从后端刷新"_s : label + u"完成"_s;
        } else if (key == u"reject"_s) {
            failure = u"驳回失败"_s;
            co_await store.rejectFinancialRecord(row.id, u"桌面端驳回，请补充凭证或核对金额"_s);
            success = u"已驳回该记录"_s;
        } else {
            failure = u"作废失败"_s;
            co_await store.voidFinancialRecord(row.id, u"桌面端作废"_s);
            success = u"已作废该记录"_s;
        }
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, failureText(error, failure));
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, success);
    // A confirmed receipt also changes orders; that reload is started without being awaited, and
    // its errors are swallowed.
    if (reconciliation && key == u"confirm"_s)
        reloadOrders();
    // A page switched meanwhile is not reloaded.
    if (version == m_store.pageRequestVersion())
        restartLoad();
}

// Confirms the selected receipts one by one. A failure shows a toast naming the order and the
// batch goes on. For example, with three selected and one failing, one warning appears and then
// "已批量确认 2 笔收款". The success toast also shows when nothing was confirmed.
QCoro::Task<void> FinanceCenterView::confirmSelectedReceipts() {
    const QPointer<FinanceCenterView> self(this);
    // m_batchRunning is set before the first await, so a second click while a batch runs returns
    // here.
    if (m_batchRunning || m_config.page != FinancePage::Reconciliation ||
        m_tab != ReconciliationTab::Receipts)
        co_return;
    if (!userMay(u"finance.audit"_s)) {
        warnRefused(u"确认收款"_s);
        co_return;
    }
    const QStringList ids = m_frame->controller()->selectedIds();
    QHash<QString, QString> names;
    // Names come from the rows on screen, preferring the order number. An id not found there is
    // shown as itself in the warning.
    for (const FinanceRow& row : m_rows)
        names.insert(row.id, row.orderNo.isEmpty() ? row.id : row.orderNo);
    m_batchRunning = true;
    m_batchConfirm->setEnabled(false);
    FinanceStore& store = m_store;
    int confirmed = 0;
    for (const QString& id : ids) {
        try {
            co_await store.confirmFinancialRecord(id, u"桌面端批量确认订单收款到账"_s);
            if (!self)
                co_return;
            ++confirmed;
        } catch (const core::ApiRequestError& error) {
            if (!self)
                co_return;
            ui::toastWarning(this,
                             names.value(id, id) + u"："_s + failureText(error, u"确认失败"_s));
        }
    }
    m_batchRunning = false;
    m_frame->controller()->clearSelection();
    // Lists reload only when at least one confirmation went through.
    if (confirmed > 0) {
        restartLoad();
        reloadOrders();
    }
    ui::toastSuccess(this, u"已批量确认 %1 笔收款"_s.arg(confirmed));
}

// The records page exports through the server with the current filters. Other pages write only the
// rows of the current page as the table shows them. A successful save names the file after the
// page title and today's UTC date.
QCoro::Task<void> FinanceCenterView::exportPage() {
    const QPointer<FinanceCenterView> self(this);
    if (!userMay(u"finance.export"_s)) {
        warnRefused(u"导出财务记录"_s);
        co_return;
    }
    const QString today = core::todayInUtcText();
    core::WindowContext& context = m_context;
    if (m_config.page == FinancePage::Records) {
        FinanceStore& store = m_store;
        QueryList query = pageQuery(m_config.page, currentFilters());
        try {
            const QByteArray content = co_await store.exportLedger(query);
            if (!self)
                co_return;
            const bool saved =
                co_await modules::saveExport(context, content, u"财务账簿-"_s + today + u".csv"_s);
            if (self && saved)
                ui::toastSuccess(this, u"财务账簿已导出"_s);
        } catch (const core::ApiRequestError& error) {
            if (self)
                ui::toastError(this, failureText(error, u"导出财务记录失败"_s));
        }
        co_return;
    }
    // This check covers only the client-side export; the server export runs even for an empty
    // page.
    if (m_rows.isEmpty()) {
        ui::toastWarning(this, u"没有可导出的财务记录"_s);
        co_return;
    }
    // The cells as the table shows them, without the actions column; the builder quotes and
    // guards every cell against formulas.
    QList<modules::CsvRow> lines;
    modules::CsvRow header;
    QStringList keys;
    for (const ui::TableColumn& column : m_frame->model()->columns()) {
        if (column.key == u"actions"_s)
            continue;
        header.append(column.title);
        keys.append(column.key);
    }
    lines.append(header);
    for (const FinanceRow& row : m_rows) {
        modules::CsvRow line;
        for (const QString& key : keys)
            line.append(cellOf(row, key).text);
        lines.append(line);
    }
    const modules::CsvFile file = modules::buildCsv(modules::CsvVariant::List, lines);
    // Counted before the save is awaited, since a load during the save may replace m_rows.
    const int count = int(m_rows.size());
    try {
        const bool saved = co_await modules::saveExport(
            context, file.content, m_config.title + u"-"_s + today + u".csv"_s);
        if (self && saved)
            ui::toastSuccess(this, u"已导出 %1 条记录"_s.arg(count));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"导出失败"_s));
    }
}

}  // namespace xianyue::finance
