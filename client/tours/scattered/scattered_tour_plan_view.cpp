/*
 * The scattered-plan list page: filters, a paged table, reset and export, all built on a
 * ListPageFrame. The paged controller asks for a page with a ticket. load sends the current
 * filters to the store with force set, and finishLoad with the store's total decides whether the
 * rows are redrawn. showRows builds the table from the store's items and is also called on the
 * store's itemsChanged. Row actions open the plan through openScatteredPlan, and confirm and
 * reject depend on permission, pending status and fully confirmed finance. Export reads every plan
 * that passes the filters and saves them as CSV.
 */
#include "client/tours/scattered/scattered_tour_plan_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "client/tours/scattered/scattered_plan_window.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::scattered {
namespace {

// These keys serve both as row action keys and as the mode given to openScatteredPlan.
const QString kView = u"view"_s;
const QString kConfirm = u"confirm"_s;
const QString kReject = u"reject"_s;

QString orDash(const QString& text) {
    return text.isEmpty() ? u"-"_s : text;
}

// Fen amounts go into the CSV in yuan, through core::yuanFromFen.
QJsonValue amount(core::Fen fen) {
    return core::yuanFromFen(fen);
}

}  // namespace

ScatteredTourPlanView::ScatteredTourPlanView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<ScatteredTourStore>()),
      m_frame(new ui::ListPageFrame(
          u"散客计划"_s, u"旅游业务 · 审核线下补录客户信息、游客名单和财务确认状态"_s, this)) {
    setObjectName(u"scatteredTourPlan"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // Registers this page with the main window's controller, so decisions from plan windows are
    // answered while the page exists. In other windows the controller ignores it.
    ScatteredPlanController::of(context).attachPage(this);

    QPushButton* reset = m_frame->header()->addAction(u"重置"_s);
    QPushButton* exporting = m_frame->header()->addAction(u"导出"_s, u"primary"_s);
    for (QPushButton* button : {reset, exporting}) {
        button->setAccessibleName(button->text());
        // Buttons are kept by their label text.
        m_buttons.insert(button->text(), button);
    }
    // Reset clears every filter back to its default and reloads from page 1.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_frame->filterBar()->clearValues();
        m_frame->controller()->restart();
    });
    connect(exporting, &QPushButton::clicked, this, [this] { exportFiltered(); });
    buildFilters();

    m_frame->setListHeading(u"线下补录客户名单"_s, QString());
    m_frame->setEmptyText(u"暂无符合条件的散客计划"_s);
    m_frame->model()->setColumns(
        {{u"customer"_s, u"客户姓名"_s, Qt::AlignLeft, 140},
         {u"order_no"_s, u"订单号"_s, Qt::AlignLeft, 170},
         {u"store"_s, u"门店"_s, Qt::AlignLeft, 120},
         {u"product"_s, u"线路名称"_s, Qt::AlignLeft, 170},
         {u"destination"_s, u"目的地"_s, Qt::AlignLeft, 100},
         {u"date"_s, u"出行日期"_s, Qt::AlignLeft, 100},
         {u"travellers"_s, u"出行人数"_s, Qt::AlignRight, 80},
         {u"amount"_s, u"订单金额"_s, Qt::AlignRight, 110},
         {u"finance"_s, u"财务确认"_s, Qt::AlignLeft, 190},
         {u"status"_s, u"确认状态"_s, Qt::AlignLeft, 90},
         {u"decision"_s, u"确认留痕"_s, Qt::AlignLeft, 190},
         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 170}});
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setStateKey(u"tour-scattered-plans"_s);
    m_frame->table()->setRowActions(
        {{kView, u"订单信息"_s}, {kConfirm, u"确认"_s}, {kReject, u"驳回"_s, true}});
    // Row indices refer to m_rows, the snapshot taken by the last showRows, so out-of-range rows
    // are dropped.
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                if (row >= 0 && row < m_rows.size())
                    runRowAction(key, m_rows[row]);
            });
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < m_rows.size())
            runRowAction(kView, m_rows[row]);
    });

    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({10, 20, 50});
    list->setInitialPageSize(10);
    // Every request goes out at once; the store applies only the newest answer.
    connect(list, &ui::PagedListController::loadRequested, this,
            [this](int, int, quint64 ticket) { load(ticket); });
    // A filter change goes back to page 1.
    connect(m_frame->filterBar(), &ui::FilterBar::valueChanged, list,
            [list](const QString&, const QString&) { list->restart(); });
    connect(&m_store, &ScatteredTourStore::itemsChanged, this, &ScatteredTourPlanView::showRows);
    // The first restart asks for page 1. The store names for the filter load alongside it.
    list->restart();
    loadStores();
}

bool ScatteredTourPlanView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

void ScatteredTourPlanView::buildFilters() {
    // The store and status selects default to "all", which PlanQuery treats as no filter.
    // clearValues at the end puts those defaults in place.
    m_frame->filterBar()->setFilters(
        {{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword, u"订单号、客户、线路、目的地"_s},
         {u"customer_name"_s, u"客户姓名"_s, ui::FilterKind::Keyword, u"请输入客户姓名"_s},
         {u"store_name"_s,
          u"门店"_s,
          ui::FilterKind::Select,
          u"全部门店"_s,
          {{u"全部门店"_s, u"all"_s}},
          true,
          u"all"_s},
         {u"departure_date"_s, u"出行日期"_s, ui::FilterKind::Date, u"请选择出行日期"_s},
         {u"plan_status"_s,
          u"确认状态"_s,
          ui::FilterKind::Select,
          u"全部状态"_s,
          {{u"全部状态"_s, u"all"_s},
           {u"待确认"_s, u"pending"_s},
           {u"已确认"_s, u"confirmed"_s},
           {u"已驳回"_s, u"rejected"_s}},
          true,
          u"all"_s}});
    m_frame->filterBar()->clearValues();
}

// If the store names fail to load, the error is swallowed and only the "全部门店" choice stays.
QCoro::Task<void> ScatteredTourPlanView::loadStores() {
    QPointer<ScatteredTourPlanView> self(this);
    QStringList names;
    try {
        auto loaded = co_await m_store.loadStoreNames();
        names = std::move(loaded);
    } catch (const core::ApiRequestError&) {
        co_return;  // the filter keeps "全部门店" only
    }
    if (!self)
        co_return;
    QList<ui::SelectOption> options{{u"全部门店"_s, u"all"_s}};
    // Each store name serves as both the option's label and its value.
    for (const QString& name : names)
        options.append({name, name});
    m_frame->filterBar()->setChoices(u"store_name"_s, options, QString(), true);
}

// The keyword and customer name are trimmed; the select and date values are passed unchanged.
PlanQuery ScatteredTourPlanView::currentQuery() const {
    const ui::FilterBar* bar = m_frame->filterBar();
    PlanQuery query;
    query.page = m_frame->controller()->page();
    query.perPage = m_frame->controller()->pageSize();
    query.keyword = bar->value(u"keyword"_s).trimmed();
    query.customerName = bar->value(u"customer_name"_s).trimmed();
    query.storeName = bar->value(u"store_name"_s);
    query.departureDate = bar->value(u"departure_date"_s);
    query.planStatus = bar->value(u"plan_status"_s);
    return query;
}

// The load is forced, so paging back to the same query still fetches. The store returns false when
// a newer load overtook this one, and then nothing is applied.
QCoro::Task<void> ScatteredTourPlanView::load(quint64 ticket) {
    QPointer<ScatteredTourPlanView> self(this);
    ui::PagedListController* list = m_frame->controller();
    bool applied = false;
    try {
        auto done = co_await m_store.load(currentQuery(), true);
        applied = done;
    } catch (const core::ApiRequestError& error) {
        // The guard is checked before touching the list, since the page may have closed during the
        // request.
        if (!self)
            co_return;
        list->failLoad(ticket);
        // Every failure settles its ticket, but only the current ticket's failure shows a toast,
        // so stale errors stay silent.
        if (list->isCurrent(ticket))
            ui::toastError(this,
                           error.message().isEmpty() ? u"加载散客计划失败"_s : error.message());
        co_return;
    }
    if (!self || !applied)
        co_return;
    // The rows are redrawn only when the controller still takes this ticket's result.
    if (list->finishLoad(ticket, m_store.total()))
        showRows();
}

void ScatteredTourPlanView::showRows() {
    // Nothing is drawn before the store's first load, so the table is not emptied by an early
    // itemsChanged.
    if (!m_store.isLoaded())
        return;
    // The store's items are copied here, so row indices keep matching the table until the next
    // redraw.
    m_rows = m_store.items();
    const bool mayDecide = userMay(u"scattered_tour_plan.confirm"_s);
    m_frame->setListDescription(u"当前显示 %1 条计划"_s.arg(m_store.total()));
    QList<ui::TableRow> rows;
    for (const ScatteredPlan& plan : std::as_const(m_rows)) {
        ui::TableRow row;
        row.id = plan.orderId;
        const bool full = plan.fullyConfirmed();
        QString decision = u"-"_s;
        // The decision cell reads "name · time" when someone decided, else "-".
        if (!plan.decisionBy.isEmpty())
            decision = plan.decisionBy + u" · "_s + plan.decisionAt;
        row.cells = {
            {plan.customerName, plan.contactPhone, {}, true},
            {plan.orderNo},
            {orDash(plan.storeName)},
            {orDash(plan.productName)},
            {orDash(plan.destination)},
            {orDash(plan.departureDate)},
            {QString::number(plan.travellers()) + u"人"_s},
            {planMoney(plan.totalAmount)},
            {full ? u"已确认全款"_s : u"未确认全款"_s,
             planMoney(plan.confirmedPaymentAmount) + u" / "_s + planMoney(plan.totalAmount),
             full ? u"success"_s : u"warn"_s},
            {planStatusLabel(plan.planStatus), {}, planStatusTone(plan.planStatus)},
            {decision},
            {}};
        // Every row can be viewed. A pending plan adds confirm and reject for users who may
        // decide. For example, a pending plan whose confirmed payment falls short of its total
        // shows confirm disabled and reject enabled, while a confirmed plan shows only view.
        row.actionKeys = {kView};
        if (mayDecide && plan.planStatus == u"pending") {
            row.actionKeys.append({kConfirm, kReject});
            // Finance must have confirmed the whole amount, to the fen.
            if (!full)
                row.disabledActions = {kConfirm};
        }
        row.offersAllActions = false;
        row.selectable = false;
        rows.append(row);
    }
    m_frame->showRows(rows);
    Q_EMIT rowsShown();
}

// Viewing needs no permission. Deciding is rechecked here against the same rules as the row's
// buttons, and plans that fail them are ignored without a message.
void ScatteredTourPlanView::runRowAction(const QString& key, const ScatteredPlan& plan) {
    if (key == kView) {
        openScatteredPlan(this, m_context, plan, kView);
        return;
    }
    if (!userMay(u"scattered_tour_plan.confirm"_s)) {
        ui::toastWarning(this, u"当前账号暂无确认散客计划权限"_s);
        return;
    }
    if (plan.planStatus != u"pending")
        return;
    if (key == kConfirm && !plan.fullyConfirmed())
        return;
    openScatteredPlan(this, m_context, plan, key);
}

QCoro::Task<void> ScatteredTourPlanView::exportFiltered() {
    QPointer<ScatteredTourPlanView> self(this);
    QList<ScatteredPlan> plans;
    try {
        // The current filters are used for the export. An empty result warns instead of writing a
        // file.
        auto loaded = co_await m_store.loadAll(currentQuery());
        plans = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this,
                           error.message().isEmpty() ? u"导出散客计划失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    if (plans.isEmpty()) {
        ui::toastWarning(this, u"没有可导出的散客计划"_s);
        co_return;
    }
    // The header row; each plan row below lists its values in the same 21-column order.
    QList<modules::CsvRow> rows{
        {u"订单号"_s,       u"门店"_s,     u"客户姓名"_s,   u"联系电话"_s,     u"线路名称"_s,
         u"目的地"_s,       u"出行日期"_s, u"返程日期"_s,   u"成人"_s,         u"儿童"_s,
         u"婴儿"_s,         u"出行人数"_s, u"订单金额"_s,   u"财务确认收款"_s, u"财务确认状态"_s,
         u"计划确认状态"_s, u"行程天数"_s, u"订单结算价"_s, u"处理人"_s,       u"处理时间"_s,
         u"处理备注"_s}};
    for (const ScatteredPlan& plan : std::as_const(plans)) {
        rows.append({plan.orderNo,
                     plan.storeName,
                     plan.customerName,
                     plan.contactPhone,
                     plan.productName,
                     plan.destination,
                     plan.departureDate,
                     plan.returnDate,
                     plan.adultCount,
                     plan.childCount,
                     plan.babyCount,
                     plan.travellers(),
                     amount(plan.totalAmount),
                     amount(plan.confirmedPaymentAmount),
                     plan.fullyConfirmed() ? u"已确认全款"_s : u"未确认全款"_s,
                     planStatusLabel(plan.planStatus),
                     plan.travelDays > 0 ? QJsonValue(plan.travelDays) : QJsonValue(QString()),
                     amount(plan.costAmount),
                     plan.decisionBy,
                     plan.decisionAt,
                     plan.decisionRemark});
    }
    // Named by the agency's own calendar day.
    const QString fileName = u"散客计划-"_s + core::todayInShanghaiText() + u".csv"_s;
    try {
        // The success toast appears only when the save reports the file as written.
        const bool written = co_await modules::saveRowsAsCsv(m_context, fileName, rows);
        if (self && written)
            ui::toastSuccess(this, u"已导出 %1 条散客计划"_s.arg(plans.size()));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this,
                           error.message().isEmpty() ? u"导出散客计划失败"_s : error.message());
    }
}

}  // namespace xianyue::tours::scattered
