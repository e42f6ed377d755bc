/*
 * Runs the tour departure plan list. It loads departures from the shared DepartureStore, filters
 * them in memory by tab, status, date, range and keyword, sorts them by departure date and feeds
 * the frame's paged list controller. Each filter change calls applyFilters, which rebuilds
 * m_filtered, refreshes the statistic cards and asks the controller for a page. The controller
 * answers through showPage, which cuts m_page out of m_filtered, and row actions index into
 * m_page. Asynchronous actions guard the view with QPointer across each await.
 */
#include "client/tours/views/tour_departure_plan_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "client/tours/departure_ledger.h"
#include "client/tours/departure_store.h"
#include "client/tours/views/form_parts.h"
#include "client/tours/views/tour_departure_windows.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// These action keys must match in three places: the table's action set, the per-row lists built in
// showPage and the dispatch in runRowAction.
const QString kDetail = u"detail"_s;
const QString kTourists = u"tourists"_s;
const QString kFinance = u"finance"_s;
const QString kCapacity = u"capacity"_s;
const QString kAccount = u"account"_s;
const QString kEdit = u"edit"_s;
const QString kDelete = u"delete"_s;

}  // namespace

// A record passes only if it meets every condition that is set. Tab and status each reject a
// different status unless the value is empty or "all", so tab "recruiting" with status "full" lets
// nothing through. Dates compare only the first ten characters of departureDate. The range applies
// only when both ends are set, compares text, and rejects records with no date.
bool passesPlanFilter(const DepartureRecord& d, const DeparturePlanFilter& f) {
    if (f.tab != u"all" && !f.tab.isEmpty() && d.status != f.tab)
        return false;
    if (f.status != u"all" && !f.status.isEmpty() && d.status != f.status)
        return false;
    const QString day = d.departureDate.left(10);
    if (!f.date.isEmpty() && day != f.date)
        return false;
    if (!f.rangeStart.isEmpty() && !f.rangeEnd.isEmpty() &&
        (day.isEmpty() || day < f.rangeStart || day > f.rangeEnd))
        return false;
    // The keyword is matched case-insensitively against id, product name, tour code, city, leader
    // and operator joined by spaces, so a keyword with a space can match across two adjacent
    // fields.
    const QString keyword = f.keyword.trimmed();
    if (keyword.isEmpty())
        return true;
    const QString text = QStringList{d.id, d.productName, d.tourCode, d.departureCity,
                                     d.leaderName, d.operatorName}
                             .join(u' ');
    return text.contains(keyword, Qt::CaseInsensitive);
}

// Counts recruiting departures, the recruiting ones with fewer than five remaining seats, and
// those whose date equals today. A departure's profit is its settled profit when present;
// otherwise it is confirmed count times adult price minus each agency's total cost. For example,
// 10 confirmed at 1000 with agency costs of 3000 and 2000 gives 5000.
DeparturePlanStatistics planStatistics(const QList<DepartureRecord>& departures,
                                       const QString& today) {
    DeparturePlanStatistics s;
    core::Fen profit = 0;
    for (const DepartureRecord& d : departures) {
        if (d.status == u"recruiting") {
            ++s.recruiting;
            if (remainingSeats(d) < 5)
                ++s.lowOnSeats;
        }
        if (d.departureDate.left(10) == today)
            ++s.departingToday;
        double departureProfit = 0;
        if (d.settledProfit) {
            departureProfit = *d.settledProfit;
        } else {
            departureProfit = d.confirmedCount * d.adultPrice;
            for (const GroundArrangement& a : d.agencies)
                departureProfit -= a.totalCost;
        }
        // Profits are summed in fen. A value fenFromYuan cannot convert adds 0 instead of breaking
        // the total.
        profit += core::fenFromYuan(departureProfit).value_or(0);
    }
    s.expectedProfit = core::yuanFromFen(profit);
    return s;
}

TourDeparturePlanView::TourDeparturePlanView(core::WindowContext& context,
                                             QHash<QString, QString> routeQuery, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<DepartureStore>()),
      m_frame(new ui::ListPageFrame(u"团期计划"_s,
                                    u"团期搜索、游客名单、团期安排、容量确认和经营账"_s, this)) {
    setObjectName(u"tourDeparturePlan"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // Each header button is stored in m_buttons under its label. Without the permission the button
    // is hidden, not removed; the calendar and export buttons are always visible.
    const auto headerButton = [this](const QString& label, const QString& variant, bool allowed) {
        QPushButton* button = m_frame->header()->addAction(label, variant);
        button->setAccessibleName(label);
        button->setVisible(allowed);
        m_buttons.insert(label, button);
        return button;
    };
    QPushButton* calendar = headerButton(u"日历视图"_s, QString(), true);
    QPushButton* exportAll = headerButton(u"导出团期"_s, QString(), true);
    QPushButton* create = headerButton(u"新增团期"_s, u"primary"_s, userMay(u"tour_departure.create"_s));
    // The calendar gets every store item, not the filtered list.
    connect(calendar, &QPushButton::clicked, this,
            [this] { openDepartureCalendar(this, m_context, m_store.items()); });
    // Both the header export and the tab-row export write all filtered departures, not just the
    // current page.
    connect(exportAll, &QPushButton::clicked, this, [this] { exportDepartures(false); });
    connect(create, &QPushButton::clicked, this,
            [this] { openDepartureRecord(this, m_context, u"create"_s, QString(), u"basic"_s); });

    m_frame->addStatisticCards(4);
    ui::ValueTabs* tabs = m_frame->tabs();
    tabs->setTabs({{u"全部"_s, u"all"_s},
                   {u"招募中"_s, u"recruiting"_s},
                   {u"已满员"_s, u"full"_s},
                   {u"出团中"_s, u"in_progress"_s}});
    tabs->setAccessibleName(u"团期分类"_s);
    auto* reset = makeButton(this, u"重置筛选"_s);
    auto* clear = makeButton(this, u"清空筛选"_s);
    auto* exportData = makeButton(this, u"导出数据"_s);
    m_frame->addTabRowWidget(reset);
    m_frame->addTabRowWidget(clear);
    m_frame->addTabRowWidget(exportData);
    // Of the tab-row buttons, only the clear button is stored, because showPage toggles its
    // visibility. It starts hidden.
    m_buttons.insert(u"清空筛选"_s, clear);
    clear->hide();
    connect(reset, &QPushButton::clicked, this, &TourDeparturePlanView::clearFilters);
    connect(clear, &QPushButton::clicked, this, &TourDeparturePlanView::clearFilters);
    connect(exportData, &QPushButton::clicked, this, [this] { exportDepartures(false); });
    // m_applying silences this handler while clearFilters resets the tabs, so the reset does not
    // trigger an extra filter pass before the filter is replaced.
    connect(tabs, &ui::ValueTabs::currentValueChanged, this, [this](const QString& tab) {
        if (m_applying)
            return;
        m_filter.tab = tab;
        m_frame->controller()->clearSelection();
        applyFilters(true);
    });
    buildFilters();

    // A workbench reminder narrows the plan to its period.
    if (routeQuery.value(u"workbench_context"_s) == u"departures") {
        // The workbench period goes straight into m_filter while the bar's range widget is
        // cleared, so the picker does not show it. A later filter-bar change rereads the bar
        // through readFilters and replaces the range; tab changes keep it.
        m_filter.rangeStart = routeQuery.value(u"start_date"_s).left(10);
        m_filter.rangeEnd = routeQuery.value(u"end_date"_s).left(10);
        m_frame->filterBar()->setValue(u"range"_s, QString());
        m_frame->header()->setDescription(
            u"工作台提醒：%1 至 %2"_s.arg(m_filter.rangeStart, m_filter.rangeEnd));
    }

    auto* exportSelected = makeButton(this, u"导出选中"_s);
    auto* cancelSelection = makeButton(this, u"取消选择"_s, u"text"_s);
    m_frame->batchLayout()->addWidget(exportSelected);
    m_frame->batchLayout()->addWidget(cancelSelection);
    connect(exportSelected, &QPushButton::clicked, this, [this] { exportDepartures(true); });
    // Cancel selection clears the selection directly on the controller and does not re-run the
    // filters.
    connect(cancelSelection, &QPushButton::clicked, m_frame->controller(),
            &ui::PagedListController::clearSelection);

    m_frame->setListHeading(u"团期列表"_s, u"按出发日期排列的全部团期"_s);
    m_frame->setEmptyText(u"没有符合条件的团期"_s);
    m_frame->model()->setColumns({{u"product"_s, u"线路"_s, Qt::AlignLeft, 220},
                                  {u"dates"_s, u"日期"_s, Qt::AlignLeft, 280},
                                  {u"seats"_s, u"名额"_s, Qt::AlignLeft, 110},
                                  {u"status"_s, u"状态"_s, Qt::AlignLeft, 96},
                                  {u"price"_s, u"价格"_s, Qt::AlignRight, 110},
                                  {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 184}});
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setSelectable(true);
    m_frame->table()->setStateKey(u"tour-departures"_s);
    // The table holds the full action set, and showPage narrows it for each row by permission.
    m_frame->table()->setRowActions({{kDetail, u"团期详情"_s},
                                     {kTourists, u"游客名单"_s},
                                     {kFinance, u"经营账"_s},
                                     {kCapacity, u"容量确认"_s},
                                     {kAccount, u"报账"_s},
                                     {kEdit, u"编辑团期"_s},
                                     {kDelete, u"删除团期"_s, true}});
    // Row indices refer to the shown page, so they are checked against m_page; an out-of-range
    // index is ignored.
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                if (row >= 0 && row < m_page.size())
                    runRowAction(key, m_page[row]);
            });
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < m_page.size())
            runRowAction(kDetail, m_page[row]);
    });

    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({5, 10, 20});
    list->setInitialPageSize(5);
    connect(list, &ui::PagedListController::loadRequested, this, &TourDeparturePlanView::showPage);
    // Store changes call applyFilters(false), which reloads the current page instead of
    // restarting, so outside edits refresh the list in place.
    connect(&m_store, &DepartureStore::itemsChanged, this, [this] { applyFilters(false); });
    connect(&m_store, &DepartureStore::departureChanged, this, [this] { applyFilters(false); });
    // reload is a coroutine started without awaiting, so the constructor returns while the store
    // is still loading.
    reload();
}

TourDeparturePlanView::~TourDeparturePlanView() = default;

// Reads the session user on every call, so each check uses the permissions held at that moment.
bool TourDeparturePlanView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

void TourDeparturePlanView::buildFilters() {
    // The status options are "all" followed by every code from departureStatusCodes, each labelled
    // by departureStatusLabel.
    QList<ui::SelectOption> statuses{{u"全部状态"_s, u"all"_s}};
    for (const QString& code : departureStatusCodes())
        statuses.append({departureStatusLabel(code), code});
    ui::FilterBar* bar = m_frame->filterBar();
    bar->setFilters({{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword,
                      u"请输入线路名称、团号或负责人"_s},
                     {u"date"_s, u"出发日期"_s, ui::FilterKind::Date, u"选择日期"_s},
                     {u"status"_s, u"团期状态"_s, ui::FilterKind::Select, u"请选择"_s, statuses,
                      true, u"all"_s},
                     {u"range"_s, u"日期范围"_s, ui::FilterKind::DateRange}});
    bar->clearValues();
    // Any value change rereads every filter from the bar, not just the changed key.
    connect(bar, &ui::FilterBar::valueChanged, this, [this](const QString& key, const QString&) {
        readFilters();
        // Status and dates clear the selection; the keyword keeps it.
        if (key != u"keyword")
            m_frame->controller()->clearSelection();
        applyFilters(true);
    });
    // A range change always clears the selection before the list restarts.
    connect(bar, &ui::FilterBar::rangeChanged, this, [this](const QString&, const QString&, const QString&) {
        readFilters();
        m_frame->controller()->clearSelection();
        applyFilters(true);
    });
}

// The tab is not read here because it comes from the tabs widget, and an empty status is stored as
// "all".
void TourDeparturePlanView::readFilters() {
    const ui::FilterBar* bar = m_frame->filterBar();
    m_filter.keyword = bar->value(u"keyword"_s);
    m_filter.date = bar->value(u"date"_s);
    m_filter.status = bar->value(u"status"_s).isEmpty() ? u"all"_s : bar->value(u"status"_s);
    const auto [start, end] = bar->range(u"range"_s);
    m_filter.rangeStart = start;
    m_filter.rangeEnd = end;
}

// The widgets are reset with m_applying set, then the whole filter is replaced, including a
// workbench range held only in m_filter. The default description is restored and the list restarts
// after a single filter pass.
void TourDeparturePlanView::clearFilters() {
    m_applying = true;
    m_frame->filterBar()->clearValues();
    m_frame->tabs()->setCurrentValue(u"all"_s);
    m_applying = false;
    m_filter = DeparturePlanFilter();
    m_frame->header()->setDescription(u"团期搜索、游客名单、团期安排、容量确认和经营账"_s);
    m_frame->controller()->clearSelection();
    applyFilters(true);
}

// The table shows loading until the store load finishes or fails. After a failure, with a fallback
// message if the service gave none, the code still falls through to applyFilters, which shows
// whatever the store holds.
QCoro::Task<void> TourDeparturePlanView::reload() {
    QPointer<TourDeparturePlanView> self(this);
    m_frame->table()->setLoading(true);
    try {
        co_await m_store.load();
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message().isEmpty() ? u"加载团期列表失败"_s : error.message());
    }
    // If the view was destroyed during the load, the coroutine stops before touching any widgets.
    if (!self)
        co_return;
    m_frame->table()->setLoading(false);
    applyFilters(false);
}

// Rebuilds m_filtered from every store item. The stable sort compares departure date text and
// keeps store order among equal dates. restart is true for filter changes and false for store
// updates and reloads.
void TourDeparturePlanView::applyFilters(bool restart) {
    m_filtered.clear();
    for (const DepartureRecord& d : m_store.items()) {
        if (passesPlanFilter(d, m_filter))
            m_filtered.append(d);
    }
    std::stable_sort(m_filtered.begin(), m_filtered.end(),
                     [](const DepartureRecord& a, const DepartureRecord& b) {
                         return a.departureDate < b.departureDate;
                     });
    showStatistics();
    if (restart)
        m_frame->controller()->restart();
    else
        m_frame->controller()->reload();
}

void TourDeparturePlanView::showPage(int page, int pageSize, quint64 ticket) {
    ui::PagedListController* list = m_frame->controller();
    if (!list->finishLoad(ticket, m_filtered.size()))
        return;  // the page fell back to the last one and asked again
    // The page is reread because finishLoad may have moved it. For example, page 3 of size 5 takes
    // items 10 to 14 of m_filtered, and mid returns fewer items on the last page.
    page = list->page();
    m_page = m_filtered.mid(qsizetype(page - 1) * pageSize, pageSize);
    // Permissions are read once per page. Edit is offered with either the update or the create
    // permission.
    const bool mayCapacity = userMay(u"tour_departure.capacity_confirm"_s);
    const bool mayEdit = userMay(u"tour_departure.update"_s) || userMay(u"tour_departure.create"_s);
    const bool mayDelete = userMay(u"tour_departure.delete"_s);
    QList<ui::TableRow> rows;
    for (const DepartureRecord& d : std::as_const(m_page)) {
        ui::TableRow row;
        row.id = d.id;
        QStringList when{orDash(d.departureDate) + u" 至 "_s + orDash(d.returnDate),
                         orDash(d.departureCity), tripLengthText(d.departureDate, d.returnDate)};
        row.cells = {{orDash(d.productName), orDash(d.tourCode), {}, true},
                     {when.join(u" · "_s)},
                     {QString::number(d.confirmedCount) + u"/"_s + QString::number(d.maxCapacity),
                      u"待确认 %1 人"_s.arg(d.pendingCount)},
                     {departureStatusLabel(d.status), {}, departureStatusTone(d.status)},
                     {formatDepartureMoney(d.adultPrice), accountingStatusLabel(d.accountingStatus)},
                     {}};
        // Detail, tourists, finance and account are offered on every row; capacity, edit and
        // delete depend on the permissions read above.
        row.actionKeys = {kDetail, kTourists, kFinance};
        if (mayCapacity)
            row.actionKeys.append(kCapacity);
        row.actionKeys.append(kAccount);
        if (mayEdit)
            row.actionKeys.append(kEdit);
        if (mayDelete)
            row.actionKeys.append(kDelete);
        row.offersAllActions = false;
        rows.append(row);
    }
    m_frame->showRows(rows);
    // The clear button shows only when the store has departures but none pass the filters, so the
    // empty list comes from the filters.
    m_buttons.value(u"清空筛选"_s)->setVisible(m_filtered.isEmpty() && !m_store.items().isEmpty());
    Q_EMIT rowsShown();
}

void TourDeparturePlanView::showStatistics() {
    // The cards count the whole store against today's date in Shanghai, so they do not follow the
    // filters. They are addressed by index and rely on the four cards added in the constructor.
    const DeparturePlanStatistics s = planStatistics(m_store.items(), core::todayInShanghaiText());
    const QList<ui::StatCard*>& cards = m_frame->statisticCards();
    cards[0]->setContent(u"开放团期"_s, QString::number(s.recruiting), u"招募中"_s,
                         QString::number(s.recruiting) + u" 个"_s);
    cards[0]->setTone(ui::Tone::Warn);
    cards[1]->setContent(u"今日出团"_s, QString::number(s.departingToday), u"出发日期为今天"_s,
                         QString::number(s.departingToday) + u" 个"_s);
    cards[1]->setTone(ui::Tone::Info);
    cards[2]->setContent(u"余位不足"_s, QString::number(s.lowOnSeats), u"低于 5 位"_s, u"需关注"_s);
    cards[2]->setTone(ui::Tone::Danger);
    cards[3]->setContent(u"预计毛利"_s, formatDepartureMoney(s.expectedProfit), u"当前团期"_s,
                         u"动态计算"_s);
    cards[3]->setTone(ui::Tone::Success);
}

// Detail and tourists open the same record window on different tabs, and edit opens it in edit
// mode. Account and delete start coroutines without awaiting them, and unknown keys do nothing.
void TourDeparturePlanView::runRowAction(const QString& key, const DepartureRecord& d) {
    if (key == kDetail)
        openDepartureRecord(this, m_context, u"detail"_s, d.id, u"basic"_s);
    else if (key == kTourists)
        openDepartureRecord(this, m_context, u"detail"_s, d.id, u"tourists"_s);
    else if (key == kFinance)
        openDepartureFinance(this, m_context, d.id);
    else if (key == kCapacity)
        openDepartureCapacity(this, m_context, d.id);
    else if (key == kAccount)
        markAccounted(d);
    else if (key == kEdit)
        openDepartureRecord(this, m_context, u"edit"_s, d.id, u"basic"_s);
    else if (key == kDelete)
        removeDeparture(d);
}

// The record is taken by value, so the copy stays usable across the awaits whatever happens to the
// store's items.
QCoro::Task<void> TourDeparturePlanView::markAccounted(DepartureRecord d) {
    // Departures already accounted or settled are refused with a note before any confirmation is
    // asked.
    if (d.accountingStatus == u"accounted" || d.accountingStatus == u"settled") {
        ui::toastInfo(this, u"该团期已完成报账"_s);
        co_return;
    }
    QPointer<TourDeparturePlanView> self(this);
    ui::ConfirmOptions options;
    options.title = u"确认报账"_s;
    options.message = u"确认将“%1”标记为已报账吗？"_s.arg(d.productName);
    options.confirmText = u"确认报账"_s;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    try {
        co_await m_store.markAccounted(d.id);
    } catch (const core::ApiRequestError& error) {
        // The service's reason is shown; a silent failure would read as success.
        if (self)
            ui::toastError(this, error.message().isEmpty() ? u"团期报账失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    // Finance is reloaded after a successful mark. A failure there is swallowed and the success
    // toast still shows, since the mark itself went through.
    try {
        co_await m_store.loadFinance(d.id);
    } catch (const core::ApiRequestError&) {
    }
    if (self)
        ui::toastSuccess(this, u"团期已报账"_s);
}

QCoro::Task<void> TourDeparturePlanView::removeDeparture(DepartureRecord d) {
    QPointer<TourDeparturePlanView> self(this);
    ui::ConfirmOptions options;
    options.title = u"删除团期"_s;
    options.message = u"确定删除团期“%1（%2）”吗？"_s.arg(d.productName, d.tourCode);
    options.confirmText = u"确定删除"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    try {
        co_await m_store.remove(d.id);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message().isEmpty() ? u"删除团期失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    // The deleted id is dropped from the selection so it no longer counts as selected.
    m_frame->controller()->setSelected(d.id, false);
    ui::toastSuccess(this, u"团期已删除"_s);
}

QCoro::Task<void> TourDeparturePlanView::exportDepartures(bool selectedOnly) {
    QList<DepartureRecord> chosen;
    // A selected export walks the store items, so selected ids outside the current filter are
    // still exported, in store order. A full export uses m_filtered in date order.
    if (selectedOnly) {
        const QStringList ids = m_frame->controller()->selectedIds();
        for (const DepartureRecord& d : m_store.items()) {
            if (ids.contains(d.id))
                chosen.append(d);
        }
        if (chosen.isEmpty()) {
            ui::toastWarning(this, u"请先选择团期"_s);
            co_return;
        }
    } else {
        chosen = m_filtered;
        if (chosen.isEmpty()) {
            ui::toastWarning(this, u"暂无可导出的团期"_s);
            co_return;
        }
    }
    // The first row holds the CSV column headings, and the row for each departure below follows
    // their order.
    QList<modules::CsvRow> rows{{u"团期 ID"_s, u"团号"_s, u"线路名称"_s, u"出发日期"_s,
                                 u"返程日期"_s, u"行程天数"_s, u"出发城市"_s, u"价格"_s,
                                 u"计划名额"_s, u"已确认"_s, u"待确认"_s, u"状态"_s,
                                 u"核算状态"_s, u"旅游管家"_s, u"计调负责人"_s}};
    for (const DepartureRecord& d : chosen) {
        rows.append({d.id, d.tourCode, d.productName, d.departureDate, d.returnDate,
                     tripLengthText(d.departureDate, d.returnDate), d.departureCity, d.adultPrice,
                     d.maxCapacity, d.confirmedCount, d.pendingCount, d.status, d.accountingStatus,
                     d.leaderName, d.operatorName.isEmpty() ? d.leaderName : d.operatorName});
    }
    QPointer<TourDeparturePlanView> self(this);
    const QString fileName =
        u"团期计划_"_s + core::todayInUtc().toString(u"yyyyMMdd"_s) + u".csv"_s;
    try {
        // A false result from saveRowsAsCsv shows no toast; a request error shows the service's
        // message or a fallback.
        const bool written = co_await modules::saveRowsAsCsv(m_context, fileName, rows);
        if (self && written)
            ui::toastSuccess(this, u"已导出 %1 个团期"_s.arg(chosen.size()));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message().isEmpty() ? u"导出团期失败"_s : error.message());
    }
}

}  // namespace xianyue::tours::views
