/*
 * A page widget that shows the operating report in a ListPageFrame, with its own filter section, a
 * paged table and a CSV export of the current page. The frame's PagedListController asks for pages
 * through loadRequested with a ticket. load reads the filters at that moment and awaits the
 * statistics request. It applies the answer only if the widget still exists and the ticket is
 * still current, then showLines fills the table and labels from m_lines. Search, reset and route
 * changes each restart from page 1, the store id comes only from a workbench route context, and
 * installOperatingReport registers the factory that creates the page.
 */
#include "client/orders/report/order_operating_report_view.h"

#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/routing/router.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/inputs.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/select_inputs.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::report {

namespace json = core::json;

namespace {

constexpr int kTableHeight = 500;
// The value of the "all" option, matching ReportFilters' default choices so that a reset selects
// it.
const QString kAll = u"all"_s;

// Plain text format, so the label never reads its text as markup.
QLabel* plain(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* legendTag(const QString& text, const QString& tone, QWidget* parent) {
    QLabel* tag = plain(text, u"statusTag"_s, parent);
    tag->setProperty("tone", tone);
    return tag;
}

ui::TextInput* textFilter(const QString& placeholder, QWidget* parent) {
    auto* input = new ui::TextInput(parent);
    input->setPlaceholderText(placeholder);
    input->setAccessibleName(placeholder);
    return input;
}

// Each option's value is its own label, so the query sends the chosen Chinese label or "all".
ui::SelectInput* choiceFilter(const QString& allLabel, const QStringList& labels, QWidget* parent) {
    auto* select = new ui::SelectInput(parent);
    QList<ui::SelectOption> options{{allLabel, kAll}};
    for (const QString& label : labels)
        options.append({label, label});
    select->setOptions(options);
    select->setValue(kAll);
    select->setAccessibleName(allLabel);
    return select;
}

// An empty selection counts as "all".
QString choiceOf(const ui::SelectInput* select) {
    const QString value = select->value();
    return value.isEmpty() ? kAll : value;
}

}  // namespace

OrderOperatingReportView::OrderOperatingReportView(core::WindowContext& context,
                                                   core::Router* router,
                                                   const QMap<QString, QString>& routeQuery,
                                                   QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"orderOperatingReport"_s);
    setAccessibleName(u"订单经营统计"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_frame = new ui::ListPageFrame(
        u"订单经营统计"_s,
        u"优先展示财务最终结算口径；未最终结算的已完成历史订单仅作只读兼容展示，不改写旧利润。"_s,
        this);
    layout->addWidget(m_frame);
    m_list = m_frame->controller();
    m_export = m_frame->header()->addAction(u"导出"_s);
    m_export->setAccessibleName(u"导出"_s);
    connect(m_export, &QPushButton::clicked, this, [this] { exportPage(); });
    m_frame->addSectionAboveList(buildFilters());
    // The frame's own filter bar is hidden because the filters built by buildFilters are placed in
    // a section above the list.
    m_frame->filterBar()->hide();

    m_frame->setListHeading(u"订单经营明细"_s, QString());
    m_frame->addTabRowWidget(legendTag(u"最终结算优先"_s, u"success"_s, m_frame));
    m_frame->addTabRowWidget(legendTag(u"历史订单只读兼容"_s, u"warn"_s, m_frame));
    m_frame->setEmptyText(u"暂无符合条件的经营统计"_s);

    ui::DataTable* table = m_frame->table();
    table->setAccessibleName(u"订单经营明细"_s);
    table->setSelectable(false);
    // "操作" here is the order's operator, not a column of actions.
    table->setActionColumnsPinned(false);
    // Keeps the settlement status column pinned on the right.
    table->setDeclaredRightPins({u"结算状态"_s});
    table->setFixedHeight(kTableHeight);
    QList<ui::TableColumn> columns;
    // The table columns are built from reportColumns, so the table, cellText and the export agree
    // on order, alignment and width.
    for (const ReportColumn& column : reportColumns()) {
        columns.append(ui::TableColumn{column.key, column.label,
                                       column.alignRight ? Qt::AlignRight : Qt::AlignLeft,
                                       column.minWidth});
    }
    m_frame->model()->setColumns(columns);
    ui::applyColumnLayout(*table, columns);
    m_list->setPageSizes({10, 20, 50});
    m_list->setInitialPageSize(10);

    m_footer = plain(QString(), u"reportFooter"_s, this);
    m_footer->setAlignment(Qt::AlignRight);
    layout->addWidget(m_footer);

    // Connected before applyRouteQuery at the end, which restarts the list, so the first page
    // request reaches load.
    connect(m_list, &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    if (router) {
        connect(router, &core::Router::routeChanged, this, [this](const core::RouteState& route) {
            // Only changes to this page's own route names reapply the query; other routes leave
            // the filters and store alone.
            if (route.name == kRouteName || route.name == kFrameRouteName)
                applyRouteQuery(route.query);
        });
    }
    // The opening route is applied last, once every widget exists, and it starts the first load.
    applyRouteQuery(routeQuery);
}

// Builds the filter widgets into a box placed above the list; the search button, the reset button
// and Enter in the keyword field each start again from page 1.
QWidget* OrderOperatingReportView::buildFilters() {
    auto* box = new QWidget(m_frame);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel* note =
        plain(u"优惠券单列为订单直接成本，提成、薪资及公司承担的社保公积金均不参与订单净利。"_s,
              u"infoBanner"_s, box);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    m_range = new ui::DateRangeInput(box);
    m_range->startInput()->setPlaceholderText(u"开始日期"_s);
    m_range->startInput()->setAccessibleName(u"开始日期"_s);
    m_range->endInput()->setPlaceholderText(u"结束日期"_s);
    m_range->endInput()->setAccessibleName(u"结束日期"_s);
    m_keyword = textFilter(u"订单号或线路"_s, box);
    m_sales = textFilter(u"销售"_s, box);
    m_operator = textFilter(u"操作人"_s, box);
    m_supplier = textFilter(u"系统供应商"_s, box);
    m_enterprise = textFilter(u"公司"_s, box);
    m_receipt = choiceFilter(u"全部收款情况"_s, {u"财务已确认"_s, u"未最终核对"_s}, box);
    m_expense = choiceFilter(u"全部支出情况"_s, {u"已最终结算"_s, u"历史兼容口径"_s}, box);
    m_settlement = choiceFilter(u"全部结算状态"_s, {u"已最终结算"_s, u"未最终结算"_s}, box);
    m_history = new QCheckBox(u"包含未最终结算历史订单"_s, box);
    m_history->setAccessibleName(m_history->text());
    // Unsettled history orders are included by default, matching ReportFilters.
    m_history->setChecked(true);
    grid->addWidget(m_range, 0, 0, 1, 2);
    grid->addWidget(m_keyword, 0, 2);
    grid->addWidget(m_sales, 0, 3);
    grid->addWidget(m_operator, 0, 4);
    grid->addWidget(m_supplier, 1, 0);
    grid->addWidget(m_enterprise, 1, 1);
    grid->addWidget(m_receipt, 1, 2);
    grid->addWidget(m_expense, 1, 3);
    grid->addWidget(m_settlement, 1, 4);
    layout->addLayout(grid);

    auto* actions = new QHBoxLayout;
    actions->addWidget(m_history);
    actions->addStretch(1);
    m_reset = new QPushButton(u"重置"_s, box);
    m_search = new QPushButton(u"查询"_s, box);
    m_search->setProperty("variant", u"primary"_s);
    for (QPushButton* button : {m_reset, m_search}) {
        button->setAccessibleName(button->text());
        actions->addWidget(button);
    }
    connect(m_search, &QPushButton::clicked, this, &OrderOperatingReportView::search);
    connect(m_reset, &QPushButton::clicked, this, &OrderOperatingReportView::reset);
    connect(m_keyword, &QLineEdit::returnPressed, this, &OrderOperatingReportView::search);
    layout->addLayout(actions);
    return box;
}

// Reads the controls at call time, so every page load uses the filters on screen at that moment,
// even if the user has not pressed search.
ReportFilters OrderOperatingReportView::filters() const {
    ReportFilters filters;
    filters.startDate = m_range->start();
    filters.endDate = m_range->end();
    filters.keyword = m_keyword->text();
    filters.sales = m_sales->text();
    filters.operatorName = m_operator->text();
    filters.supplier = m_supplier->text();
    filters.enterprise = m_enterprise->text();
    filters.receiptStatus = choiceOf(m_receipt);
    filters.expenseStatus = choiceOf(m_expense);
    filters.settlementStatus = choiceOf(m_settlement);
    filters.includeUnsettled = m_history->isChecked();
    return filters;
}

// The inverse of filters(); with a default ReportFilters it clears the texts and range, selects
// "all" in each choice and ticks the history box.
void OrderOperatingReportView::setFilters(const ReportFilters& filters) {
    m_range->setRange(filters.startDate, filters.endDate);
    m_keyword->setText(filters.keyword);
    m_sales->setText(filters.sales);
    m_operator->setText(filters.operatorName);
    m_supplier->setText(filters.supplier);
    m_enterprise->setText(filters.enterprise);
    m_receipt->setValue(filters.receiptStatus);
    m_expense->setValue(filters.expenseStatus);
    m_settlement->setValue(filters.settlementStatus);
    m_history->setChecked(filters.includeUnsettled);
}

// On page 1 the list reloads, and on any other page it goes to page 1; either way the next load
// starts from the first page.
void OrderOperatingReportView::restartFromFirstPage() {
    if (m_list->page() == 1)
        m_list->reload();
    else
        m_list->goToPage(1);
}

void OrderOperatingReportView::search() {
    restartFromFirstPage();
}

void OrderOperatingReportView::reset() {
    // The store id from a workbench link is kept, so a reset still limits the report to that
    // store.
    setFilters(ReportFilters());
    restartFromFirstPage();
}

void OrderOperatingReportView::applyRouteQuery(const QMap<QString, QString>& routeQuery) {
    const WorkbenchContext workbench = workbenchContext(routeQuery);
    // Without a workbench context the store is cleared and the date range is left as it is; with
    // one, the range is set to the link's dates, or cleared when the link lacks either end.
    m_storeId = workbench.present ? workbench.storeId : QString();
    if (workbench.present)
        m_range->setRange(workbench.startDate, workbench.endDate);
    restartFromFirstPage();
}

QCoro::Task<void> OrderOperatingReportView::load(int page, int pageSize, quint64 ticket) {
    // The guard lets load notice that the widget was destroyed during the await.
    QPointer<OrderOperatingReportView> self(this);
    core::RequestOptions options;
    options.query = reportQuery(filters(), page, pageSize, m_storeId);
    QJsonObject answer;
    QString failure;
    try {
        const QJsonValue data = co_await m_context.api().json(
            u"statistics/order-operating-report"_s, std::move(options));
        answer = json::toObject(data);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().isEmpty() ? u"经营分类统计加载失败"_s : error.message();
    }
    // A ticket that is no longer current means a newer request has started, so this answer is
    // dropped silently.
    if (!self || !m_list->isCurrent(ticket))
        co_return;
    if (!failure.isEmpty()) {
        // The lines on screen stay.
        m_list->failLoad(ticket);
        ui::toastWarning(this, failure);
        Q_EMIT loaded(false);
        co_return;
    }
    m_lines.clear();
    for (const QJsonValue entry : json::toArray(answer.value(u"data"_s)))
        m_lines.append(entry.toObject());
    // Without a total, the number of lines on this page is used as the total.
    m_total = json::toInteger(answer.value(u"total"_s)).value_or(m_lines.size());
    m_list->finishLoad(ticket, m_total);
    showLines();
    Q_EMIT loaded(true);
}

void OrderOperatingReportView::showLines() {
    QList<ui::TableRow> rows;
    rows.reserve(m_lines.size());
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QJsonObject& line = m_lines.at(i);
        ui::TableRow row;
        // Rows use order_id as their id, or the row index as text when it is missing.
        row.id = json::firstText(line, {u"order_id"}, QString::number(i));
        for (const ReportColumn& column : reportColumns()) {
            ui::TableCell cell{cellText(line, column)};
            // The settlement cell is toned from is_final_settlement rather than from its text:
            // success when it is set, warn otherwise.
            if (column.key == u"settlement_status")
                cell.tone =
                    json::isSet(line.value(u"is_final_settlement"_s)) ? u"success"_s : u"warn"_s;
            row.cells.append(cell);
        }
        rows.append(row);
    }
    m_frame->showRows(std::move(rows));
    // Example: page 2 holding 10 of 50 records gives "当前第 2 页显示 10 条，共 50 条记录".
    m_frame->setListDescription(u"当前第 %1 页显示 %2 条，共 %3 条记录"_s.arg(m_list->page())
                                    .arg(m_lines.size())
                                    .arg(m_total));
    m_footer->setText(u"第 %1 页，每页 %2 条"_s.arg(m_list->page()).arg(m_list->pageSize()));
}

// Exports only the lines of the current page held in m_lines, not the whole result.
QCoro::Task<void> OrderOperatingReportView::exportPage() {
    if (m_lines.isEmpty()) {
        ui::toastWarning(this, u"没有可导出的经营统计数据"_s);
        co_return;
    }
    QPointer<OrderOperatingReportView> self(this);
    const modules::CsvFile file = reportCsv(m_lines);
    // The count and the file are taken before the await, so the message reports what was exported
    // even if a load replaces m_lines in the meantime.
    const qsizetype count = m_lines.size();
    // The file is named after the agency's day, as every date the report shows.
    QString fileName = reportFileName(core::todayInShanghaiText());
    bool saved = false;
    QString failure;
    try {
        const bool written =
            co_await modules::saveExport(m_context, file.content, std::move(fileName));
        saved = written;
    } catch (const core::ApiRequestError& error) {
        failure = error.message().isEmpty() ? u"导出经营统计失败"_s : error.message();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        Q_EMIT exported(false, failure);
    } else if (saved) {
        const QString message = u"已导出当前页 %1 条记录"_s.arg(count);
        ui::toastSuccess(this, message);
        Q_EMIT exported(true, message);
    }
}

// Exposes the frame's table; pagination and summaryLabel below expose its pager and description
// label the same way.
ui::DataTable* OrderOperatingReportView::table() const {
    return m_frame->table();
}

ui::DesktopPagination* OrderOperatingReportView::pagination() const {
    return m_frame->pager();
}

QLabel* OrderOperatingReportView::summaryLabel() const {
    return m_frame->listDescription();
}

namespace {

// The page registry's factory; it passes the route's query, so a workbench link applies when the
// page is built.
QWidget* createOperatingReport(const core::PageViewRequest& request) {
    return new OrderOperatingReportView(*request.context, request.router, request.route.query,
                                        request.parent);
}

}  // namespace

// Registers the factory under PageView::OrderOperatingReport in the shared registry.
void installOperatingReport() {
    core::PageViewRegistry::shared().add(core::PageView::OrderOperatingReport,
                                         &createOperatingReport);
}

}  // namespace xianyue::orders::report
