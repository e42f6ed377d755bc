/*
 * Builds and drives the generic module list page for one page key, filling a list page frame
 * (statistic cards, tabs, filters, table, pager) from the window's shared order store. The tab's
 * list configuration, or the module definition when no configuration exists, decides the toolbar,
 * batch and row actions, the filters and the columns; each action list is first cut down to what
 * the user may run. Tab, filter and paging changes restart the paged list controller. Its load
 * requests go through the store, and their rows are shown only when the store applied them and the
 * controller still accepts the request's ticket. Row and detail actions end in detail views,
 * exports, deletes, refunds or payments. Every coroutine keeps a QPointer to the view and checks
 * it after each await, because the page may close in the meantime.
 */
#include "client/modules/page/module_page_view.h"

#include "client/orders/views/order_batch_create_window.h"
#include "client/orders/views/order_create_window.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/ids.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/storage/storage_keys.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_actions.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/dialogs/record_lookup.h"
#include "client/modules/module_catalogue.h"
#include "client/modules/page/module_list_presentation.h"
#include "client/modules/page/order_action_forms.h"
#include "client/modules/page/order_export.h"
#include "client/modules/page/order_page_client.h"
#include "client/modules/record_fields.h"
#include "client/orders/order_store.h"
#include "client/orders/payment/order_online_payment_window.h"
#include "client/orders/refund/order_refund_submissions.h"
#include "client/orders/refund/order_refund_window.h"
#include "client/tours/departure_store.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/stat_card.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "host/event_hub.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {
namespace {

// Both name their tones alike.
ui::Tone uiTone(Tone tone) {
    return ui::toneFromName(toneName(tone));
}

// Rows are keyed by "id", falling back to "order_id" when "id" is missing or empty;
// {"order_id":"A1"} gives "A1". This id keys the selection, the remembered records and deletes.
QString recordId(const QJsonObject& record) {
    const QString id = record.value(u"id"_s).toString();
    return id.isEmpty() ? record.value(u"order_id"_s).toString() : id;
}

QList<ui::SelectOption> selectOptions(const QList<Option>& options) {
    QList<ui::SelectOption> converted;
    converted.reserve(options.size());
    for (const Option& option : options) {
        converted.append({option.label, option.value});
    }
    return converted;
}

// An already finished task that answers a payment submission whose page has gone, so the dialog
// still receives a failure result.
QCoro::Task<ActionResult> pageClosedResult() {
    co_return ActionResult{false, u"当前页面无法处理该操作"_s, {}};
}

// Select, and any value the switch does not list, falls through to the final return and becomes a
// Select field.
ui::FilterKind filterKind(FilterType type) {
    switch (type) {
        case FilterType::Keyword:
            return ui::FilterKind::Keyword;
        case FilterType::Date:
            return ui::FilterKind::Date;
        case FilterType::DateRange:
            return ui::FilterKind::DateRange;
        case FilterType::Select:
            break;
    }
    return ui::FilterKind::Select;
}

QList<ui::FilterField> filterFields(const QList<Filter>& filters) {
    QList<ui::FilterField> fields;
    for (const Filter& filter : filters) {
        ui::FilterField field;
        field.key = filter.key;
        field.label = filter.label;
        field.kind = filterKind(filter.type);
        field.placeholder = filter.placeholder;
        field.options = selectOptions(filter.options);
        field.enabled = !filter.disabled;
        // Select filters start at the "all" value, so a fresh or cleared bar filters nothing;
        // other kinds start empty.
        field.defaultValue =
            field.kind == ui::FilterKind::Select ? kAllValue.toString() : QString();
        fields.append(field);
    }
    return fields;
}

// Whether the user last showed the further filters of this page; kept across sessions.
bool filtersExpanded(core::LocalStorage& storage, const QString& pageKey) {
    // The stored value is one JSON object that maps page keys to booleans. A missing, unparsable
    // or non-boolean entry reads as collapsed.
    const QString stored =
        storage.getItem(core::storage_keys::kListFiltersExpanded.toString()).value_or(QString());
    return QJsonDocument::fromJson(stored.toUtf8()).object().value(pageKey).toBool(false);
}

void rememberFiltersExpanded(core::LocalStorage& storage, const QString& pageKey, bool expanded) {
    const QString key = core::storage_keys::kListFiltersExpanded.toString();
    // Read, modify and write keeps the flags of other pages. If the stored text is not a JSON
    // object, it parses to an empty object and is replaced by this page's flag alone.
    QJsonObject pages =
        QJsonDocument::fromJson(storage.getItem(key).value_or(QString()).toUtf8()).object();
    pages.insert(pageKey, expanded);
    storage.setItem(key, QString::fromUtf8(QJsonDocument(pages).toJson(QJsonDocument::Compact)));
}

}  // namespace

ModulePageView::ModulePageView(core::WindowContext& context, QString pageKey,
                               QHash<QString, QString> routeQuery, QWidget* parent)
    : QWidget(parent),
      context_(context),
      store_(context.store<orders::OrderStore>()),
      pageKey_(std::move(pageKey)),
      routeQuery_(std::move(routeQuery)),
      definition_(findModule(pageKey_)),
      baseConfiguration_(listConfiguration(pageKey_)) {
    setObjectName(u"modulePage"_s);
    // Without a module definition, the page key serves as the title and the subtitle line stays
    // empty.
    const QString title = definition_ ? definition_->title : pageKey_;
    setAccessibleName(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const QString line =
        definition_ ? definition_->section + u" · "_s + definition_->description : QString();
    frame_ = new ui::ListPageFrame(title, line, this);
    outer->addWidget(frame_);
    list_ = frame_->controller();

    // The first defined tab is the starting tab. With no definition or no tabs, the "all" value is
    // used, and applyTabConfiguration passes it to forTab.
    if (definition_ && !definition_->tabs.isEmpty()) {
        tab_ = definition_->tabs.first().value;
    } else {
        tab_ = kAllValue.toString();
    }
    // Four cards are made up front; showStatistics hides any card beyond the number of cards it
    // has content for.
    frame_->addStatisticCards(4);
    buildToolbarRow();
    // The saved state is restored before expandedToggled is connected, so restoring it never
    // writes it back.
    frame_->filterBar()->setExpanded(filtersExpanded(context_.storage(), pageKey_));
    connect(frame_->filterBar(), &ui::FilterBar::expandedToggled, this, [this](bool expanded) {
        rememberFiltersExpanded(context_.storage(), pageKey_, expanded);
    });
    connect(frame_->filterBar(), &ui::FilterBar::valueChanged, this,
            &ModulePageView::onFilterChanged);
    connect(frame_->filterBar(), &ui::FilterBar::rangeChanged, this,
            &ModulePageView::onRangeChanged);
    loadDepartureOptions(QString());  // disabled until a route is chosen
    buildTableSignals();
    // The page size the user last chose here; the route guard loaded the first page with it.
    applyTabConfiguration();
    list_->setInitialPageSize(store_.listPageSize());
    listenToOtherWindows();
    // After a refund succeeds, the statistics are reloaded and the current page is fetched again.
    refunds_ = new orders::refund::OrderRefundSubmissions(context_, this);
    connect(refunds_, &orders::refund::OrderRefundSubmissions::refunded, this, [this] {
        store_.loadStatistics();
        list_->reload();
    });

    // Connected first and then called once, so the cards show any statistics the store already
    // holds and follow later changes.
    connect(&store_, &orders::OrderStore::statisticsChanged, this, &ModulePageView::showStatistics);
    showStatistics();

    // Each request carries the controller's ticket, and load hands it back so the controller can
    // tell a stale answer from the current one. The returned task is not awaited.
    connect(list_, &ui::PagedListController::loadRequested, this,
            [this](int page, int pageSize, quint64 ticket) { load(page, pageSize, ticket); });
    connect(list_, &ui::PagedListController::selectionChanged, this,
            &ModulePageView::onSelectionChanged);

    // The route guard loaded the first page with the default query before the page opened;
    // anything else (a workbench link, a window that skipped the guard) loads now.
    if (store_.ordersLoaded() && store_.currentQuery() == currentQuery()) {
        // Reuses the rows the route guard loaded: the controller's current ticket is finished with
        // the store's total instead of fetching the page again.
        list_->finishLoad(list_->currentTicket(), store_.orderTotal());
        showRows();
    } else {
        // The table first shows whatever rows the store holds; restart then asks for the page that
        // matches this view's query.
        showRows();
        list_->restart();
    }
    // Both option loads run on their own without being awaited, so the list does not wait for its
    // filter choices.
    loadStoreOptions();
    loadNameOptions();
}

ModulePageView::~ModulePageView() = default;

// --- building ---------------------------------------------------------------------------------

void ModulePageView::buildToolbarRow() {
    // Tab choices come only from the module definition; without one the tab strip stays empty.
    tabs_ = frame_->tabs();
    tabs_->setAccessibleName(u"订单分类"_s);
    QList<ui::SelectOption> tabOptions;
    if (definition_) {
        for (const Tab& tab : definition_->tabs) {
            tabOptions.append({tab.label, tab.value});
        }
    }
    tabs_->setTabs(tabOptions);
    tabs_->setCurrentValue(tab_);
    connect(tabs_, &ui::ValueTabs::currentValueChanged, this, &ModulePageView::onTabChosen);

    auto* reset = new QPushButton(u"重置筛选"_s);
    reset->setAccessibleName(reset->text());
    connect(reset, &QPushButton::clicked, this, &ModulePageView::resetFilters);
    frame_->addTabRowWidget(reset);
    auto* exportAll = new QPushButton(u"导出数据"_s);
    exportAll->setAccessibleName(exportAll->text());
    // The export button is shown only when the user may run an action labelled "导出当前数据"; the
    // permission code comes from orderActionPermission.
    exportAll->setVisible(userMay(ModuleAction{.label = u"导出当前数据"_s}));
    connect(exportAll, &QPushButton::clicked, this, [this] {
        exportMatchingOrders(context_, this, currentQuery(), store_.orderTotal(),
                             u"导出当前数据"_s);
    });
    frame_->addTabRowWidget(exportAll);
    // Keyed by its text, so applyTabConfiguration, which removes the other toolbar buttons,
    // recognises and keeps this one.
    toolbarButtons_.insert(exportAll->text(), exportAll);
}

void ModulePageView::buildTableSignals() {
    ui::DataTable* table = frame_->table();
    table->setAccessibleName(definition_ ? definition_->title + u"列表"_s : pageKey_);
    table->setStateKey(u"module-page:"_s + pageKey_);
    // The row index points into the store's current items; indexes outside them are ignored. The
    // action is found by key but run by its label, and the first configured match wins.
    connect(table, &ui::DataTable::rowActionTriggered, this, [this](const QString& key, int row) {
        if (row < 0 || row >= store_.items().size()) {
            return;
        }
        for (const ModuleAction& action : std::as_const(configuration_.rowActions)) {
            if (action.key == key) {
                runRowAction(action.label, store_.items().at(row));
                return;
            }
        }
    });
    // Opening a row shows its detail under the label "详情", the same path as the row's detail
    // action.
    connect(frame_, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < store_.items().size()) {
            openDetail(store_.items().at(row), u"详情"_s);
        }
    });
}

// Rebuilds everything that depends on the tab; it is called from the constructor, from tab changes
// and from resetFilters. Without a base configuration, the configuration is empty apart from the
// definition's filters and columns, so no toolbar, batch or row actions appear.
void ModulePageView::applyTabConfiguration() {
    configuration_ = baseConfiguration_ ? baseConfiguration_->forTab(tab_) : ListConfiguration{};
    if (!baseConfiguration_ && definition_) {
        configuration_.filters = definition_->filters;
        configuration_.columns = definition_->columns;
    }

    // Toolbar: the configured actions the user may run, in the header.
    for (auto it = toolbarButtons_.begin(); it != toolbarButtons_.end();) {
        if (it.key() != u"导出数据") {
            it.value()->deleteLater();
            it = toolbarButtons_.erase(it);
        } else {
            ++it;
        }
    }
    // Only permitted actions get a button. On a click, the selection check comes first, then
    // export, order creation and batch creation; any other label shows the not-yet-available hint.
    for (const ModuleAction& action : permitted(configuration_.toolbarActions)) {
        QPushButton* button = frame_->header()->addAction(
            action.label, isPrimaryToolbarAction(action) ? u"primary"_s : QString());
        button->setAccessibleName(action.label);
        connect(button, &QPushButton::clicked, this, [this, action] {
            // Because the selection check runs first, an export action that needs a selection is
            // refused with a hint when nothing is ticked.
            if (action.requiresSelection && list_->selectedIds().isEmpty()) {
                ui::toastInfo(this, u"请先勾选要处理的记录"_s);
            } else if (isExportAction(action)) {
                exportMatchingOrders(context_, this, currentQuery(), store_.orderTotal(),
                                     action.label);
            } else if (action.label == u"新增订单") {
                orders::views::openOrderCreate(this, context_, {}, std::nullopt);
            } else if (action.label == u"批量下单") {
                orders::views::openOrderBatchCreate(this, context_);
            } else {
                showNotYetAvailable(action.label);
            }
        });
        toolbarButtons_.insert(action.label, button);
    }

    // List heading.
    const QString title = definition_ ? definition_->title : pageKey_;
    // With a base configuration, the tab's own heading and description are used. Otherwise the
    // heading is "<title>明细", and showRows later writes the record count as the description.
    frame_->setListHeading(baseConfiguration_ ? configuration_.listTitle : title + u"明细"_s,
                           baseConfiguration_ ? configuration_.listDescription : QString());

    // Batch actions.
    qDeleteAll(batchButtons_);
    batchButtons_.clear();
    for (const ModuleAction& action : permitted(configuration_.batchActions)) {
        auto* button = new QPushButton(action.label);
        button->setAccessibleName(action.label);
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (action.requiresSelection && list_->selectedIds().isEmpty()) {
                ui::toastInfo(this, u"请先勾选要处理的记录"_s);
            } else if (isExportAction(action)) {
                // Uses selectedRecords_, which keeps the records of selected ids seen on earlier
                // pages too. An id without a remembered record adds an empty object.
                QList<QJsonObject> rows;
                for (const QString& id : list_->selectedIds()) {
                    rows.append(selectedRecords_.value(id));
                }
                exportOrderRows(context_, this, rows, action.label);
            } else if (action.label == u"批量下单") {
                orders::views::openOrderBatchCreate(this, context_);
            } else {
                showNotYetAvailable(action.label);
            }
        });
        frame_->batchLayout()->addWidget(button);
        batchButtons_.insert(action.label, button);
    }

    // Filters: a tab may bring its own; values of filters it keeps stay.
    frame_->filterBar()->setFilters(filterFields(configuration_.filters));

    // Table columns.
    const QString mainKey = mainColumnKey(configuration_.columns);
    QList<ui::TableColumn> columns;
    for (const Column& column : configuration_.columns) {
        ui::TableColumn tableColumn;
        tableColumn.key = column.key;
        tableColumn.title = column.label;
        // Right and Center map to the matching Qt alignments; any other value is left-aligned.
        tableColumn.align = column.align == ColumnAlign::Right    ? Qt::AlignRight
                            : column.align == ColumnAlign::Center ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft;
        tableColumn.width = columnWidth(pageKey_, column.key, mainKey);
        columns.append(tableColumn);
    }
    const QList<ModuleAction> rowActions = permitted(configuration_.rowActions);
    // The action column is added only when the user may run at least one row action, and
    // actionColumnWidth widens it when there are more than three.
    if (!rowActions.isEmpty()) {
        columns.append(ui::TableColumn{.key = u"__actions"_s,
                                       .title = ui::DataTable::actionColumnTitle(),
                                       .align = Qt::AlignLeft,
                                       .width = actionColumnWidth(rowActions.size())});
    }
    QList<ui::RowAction> tableActions;
    for (const ModuleAction& action : rowActions) {
        // The third field tells the table which actions are deletes, as judged by isDeleteAction.
        tableActions.append({action.key, action.label, isDeleteAction(action)});
    }
    ui::DataTable* table = frame_->table();
    table->setRowActions(tableActions);
    table->setSelectable(configuration_.selectable);
    frame_->model()->setColumns(columns);
    ui::applyColumnLayout(*table, columns);

    // The pager's size choices are derived from the configuration's page size; with no
    // configuration this is the default ListConfiguration value.
    list_->setPageSizes(pageSizeChoices(configuration_.pageSize));
}

void ModulePageView::listenToOtherWindows() {
    host::EventHub* events = context_.events();
    // Only a main window that has an event hub listens; other windows handle their actions in
    // their own page.
    if (!events || !context_.isMainWindow()) {
        return;
    }
    // Submissions from action windows for this page key are sent to handleWindowSubmission, and
    // actions from detail windows to onDetailWindowAction.
    submissions_ = new ModuleActionSubmissions(
        context_, pageKey_,
        [this](ActionDialogPayload dialog, QJsonObject values) {
            return handleWindowSubmission(std::move(dialog), std::move(values));
        },
        this);
    detailActions_ = new ModuleDetailActions(
        context_, pageKey_,
        [this](const QString& id, const QString& label) { onDetailWindowAction(id, label); }, this);
    // A reload event addressed to this window resets the filters, which also restarts the list.
    events->listen(context_.label(), core::windowEventName(u"order-list:reload"), this,
                   [this](const host::HostEvent&) { resetFilters(); });
}

// --- what the user sees -----------------------------------------------------------------------

ui::DataTable* ModulePageView::table() const {
    return frame_->table();
}

ui::DesktopPagination* ModulePageView::pagination() const {
    return frame_->pager();
}

QWidget* ModulePageView::filterControl(const QString& key) const {
    return frame_->filterBar()->control(key);
}

QList<ui::StatCard*> ModulePageView::statisticCards() const {
    return frame_->statisticCards();
}

QLabel* ModulePageView::emptyResultLabel() const {
    return frame_->emptyLabel();
}

QLabel* ModulePageView::selectionLabel() const {
    return frame_->selectionLabel();
}

const QStringList& ModulePageView::selectedIds() const {
    return list_->selectedIds();
}

// Read from the bar on every call, so queries always use the current values and ranges.
OrderFilterValues ModulePageView::filterValues() const {
    const ui::FilterBar* bar = frame_->filterBar();
    return OrderFilterValues{bar->values(), bar->ranges()};
}

int ModulePageView::currentPage() const {
    return list_->page();
}

int ModulePageView::pageSize() const {
    return list_->pageSize();
}

// --- state changes ----------------------------------------------------------------------------

void ModulePageView::resetFilters() {
    // The order of steps: clear the values, forget the active ranges, disable the departure
    // choice, rebuild the configuration, and only then restart the list with the cleared values.
    frame_->filterBar()->clearValues();
    activeRanges_.clear();
    loadDepartureOptions(QString());  // no route chosen any more
    applyTabConfiguration();
    list_->restart();
}

void ModulePageView::onTabChosen(const QString& tab) {
    // Choosing the tab that is already current does nothing, so the selection and the rows stay.
    if (tab == tab_) {
        return;
    }
    tab_ = tab;
    // A tab change clears the selection; a filter change does not.
    list_->clearSelection();
    applyTabConfiguration();
    list_->restart();
}

void ModulePageView::onFilterChanged(const QString& key, const QString& value) {
    if (key == u"product_name") {
        // Another route: the chosen departure belonged to the old one.
        frame_->filterBar()->setValue(u"departure_id"_s, kAllValue.toString());
        // The departure answer for an earlier route is dropped through departureRequest_, so a
        // quick second change wins.
        loadDepartureOptions(value);
    }
    // Every single-value change restarts the list, including the route change above.
    list_->restart();
}

void ModulePageView::onRangeChanged(const QString& key, const QString& start, const QString& end) {
    // A range with one end set filters nothing, so it does not need a new page either.
    const bool wasActive = activeRanges_.contains(key);
    const bool isActive = !start.isEmpty() && !end.isEmpty();
    if (isActive) {
        activeRanges_.insert(key);
    } else {
        activeRanges_.remove(key);
    }
    // Setting only a start date leaves both flags false, so nothing reloads. Clearing one end of a
    // full range leaves wasActive true, so the list reloads without that range.
    if (wasActive || isActive) {
        list_->restart();
    }
}

void ModulePageView::onSelectionChanged() {
    const QStringList& selected = list_->selectedIds();
    // Drops the remembered records whose id is no longer selected. Records of ids that are still
    // selected but not on this page stay, so batch exports can span pages.
    for (auto it = selectedRecords_.begin(); it != selectedRecords_.end();) {
        // erase returns the next iterator, so both arms move forward and no element is skipped.
        it = selected.contains(it.key()) ? std::next(it) : selectedRecords_.erase(it);
    }
    for (const QJsonObject& record : store_.items()) {
        const QString id = recordId(record);
        // Only records not yet remembered are added; a remembered record is not replaced by the
        // newer copy on this page.
        if (selected.contains(id) && !selectedRecords_.contains(id)) {
            selectedRecords_.insert(id, record);
        }
    }
}

// --- loading and showing ----------------------------------------------------------------------

orders::OrderListQuery ModulePageView::currentQuery() const {
    // Uses the controller's page and size. The constructor compares it with the store's query, and
    // exports send it to the service.
    return orderListQuery(tab_, filterValues(), list_->page(), list_->pageSize(), routeQuery_);
}

QCoro::Task<void> ModulePageView::load(int page, int pageSize, quint64 ticket) {
    QPointer<ModulePageView> self(this);
    // The new size is saved in the store, which the constructor reads back as the initial page
    // size next time.
    if (pageSize != store_.listPageSize()) {
        store_.setListPageSize(pageSize);
    }
    // Built from the tab and filters at the moment the controller asks, not from the values at the
    // time of the change.
    const orders::OrderListQuery query =
        orderListQuery(tab_, filterValues(), page, pageSize, routeQuery_);
    try {
        const bool applied = co_await store_.loadPage(query);
        if (!self || !applied) {
            co_return;  // gone, or a newer load took over and will show its rows
        }
        // finishLoad returns false when the ticket is no longer current; only then are the rows
        // left unshown.
        if (list_->finishLoad(ticket, store_.orderTotal())) {
            showRows();
        }
    } catch (const core::ApiRequestError& error) {
        if (!self) {
            co_return;
        }
        // Only ApiRequestError is handled here: the controller is told this ticket failed and the
        // message is shown.
        list_->failLoad(ticket);
        ui::toastWarning(this, error.message());
    }
}

QCoro::Task<void> ModulePageView::loadStoreOptions() {
    // Pages whose filters have no store select skip the request entirely.
    if (!filterControl(u"store_id"_s)) {
        co_return;
    }
    QPointer<ModulePageView> self(this);
    // While loading, the select offers only "all" and is disabled. If the request fails, the
    // fallback keeps that single "all" option but enables it.
    setSelectOptions(u"store_id"_s, {{u"全部门店"_s, kAllValue.toString()}}, u"正在加载门店"_s,
                     false);
    QList<Option> options{{u"全部门店"_s, kAllValue.toString()}};
    try {
        const QJsonValue stores = co_await fetchCurrentStores(context_.api());
        options = storeFilterOptions(stores);
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载门店失败"_s << error.message();
    }
    // The options are applied through self, and only while the page still exists.
    if (self) {
        self->setSelectOptions(u"store_id"_s, options, u"请选择门店"_s, true);
    }
}

QCoro::Task<void> ModulePageView::loadNameOptions() {
    QPointer<ModulePageView> self(this);
    try {
        const orders::OrderFilterOptions options = co_await store_.loadFilterOptions();
        if (!self) {
            co_return;
        }
        QStringList productNames;
        // Maps each route name to a product id; with duplicate names the first id wins, while the
        // name list keeps every duplicate.
        productIdsByName_.clear();
        for (const auto& product : options.products) {
            productNames.append(product.productName);
            if (!productIdsByName_.contains(product.productName)) {
                productIdsByName_.insert(product.productName, product.productId);
            }
        }
        // If the request fails, both selects keep their earlier choices and state.
        setSelectOptions(u"product_name"_s, routeFilterOptions(productNames), u"请选择"_s, true);
        setSelectOptions(u"handler_name"_s, staffFilterOptions(options.handlers), u"请选择"_s,
                         true);
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载订单筛选项失败"_s << error.message();
    }
}

QCoro::Task<void> ModulePageView::loadDepartureOptions(QString productName) {
    // Each call raises the counter, and only the latest call's answer is applied. For example,
    // choosing route A starts request 1 and then route B starts request 2; if A answers last, 1 ≠
    // 2 and its options are dropped.
    const quint64 request = ++departureRequest_;
    // An empty value or the "all" value means no route is chosen: the select offers only "all" and
    // stays disabled.
    const bool routeChosen = !productName.isEmpty() && productName != kAllValue;
    if (!routeChosen) {
        setSelectOptions(u"departure_id"_s, {{u"全部团期"_s, kAllValue.toString()}},
                         u"请先选择旅游线路"_s, false);
        co_return;
    }
    setSelectOptions(u"departure_id"_s, {{u"全部团期"_s, kAllValue.toString()}},
                     u"正在加载团期计划"_s, false);
    QPointer<ModulePageView> self(this);
    // A name that is not in the map, for example before the name options have loaded, gives an
    // empty id; that case is handled below.
    const QString productId = productIdsByName_.value(productName);
    QList<Option> options;
    try {
        const QJsonValue departures =
            co_await context_.store<tours::DepartureStore>().loadChoices(productId);
        // Without a product id every departure was asked for; keep those of the chosen route.
        options = departureFilterOptions(departures, productId.isEmpty() ? productName : QString());
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载团期计划失败"_s << error.message();
    }
    // self is checked before departureRequest_ is read, since the view may have been destroyed
    // during the await.
    if (!self || request != self->departureRequest_) {
        co_return;
    }
    self->setSelectOptions(u"departure_id"_s, options, u"请选择团期计划"_s, true);
}

void ModulePageView::setSelectOptions(const QString& key, const QList<Option>& options,
                                      const QString& placeholder, bool enabled) {
    frame_->filterBar()->setChoices(key, selectOptions(options), placeholder, enabled);
}

QList<QJsonObject> ModulePageView::visibleRows() const {
    return store_.items();
}

void ModulePageView::showRows() {
    const QList<QJsonObject>& rows = store_.items();
    const QList<RecordField>& fields = recordFields(pageKey_);
    const QString mainKey = mainColumnKey(configuration_.columns);
    // Row numbers continue across pages: on page 3 with 20 rows per page, the first row is number
    // 41.
    const qsizetype firstRowNumber =
        static_cast<qsizetype>(list_->page() - 1) * list_->pageSize() + 1;

    QList<ui::TableRow> tableRows;
    tableRows.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject& record = rows.at(i);
        ui::TableRow row;
        row.id = recordId(record);
        // Status cells take the row's "tone" field, or "info" when it is missing or empty.
        const QString rowTone = record.value(u"tone"_s).toString();
        for (const Column& column : configuration_.columns) {
            ui::TableCell cell;
            cell.text = cellDisplayText(fields, record, column.key, firstRowNumber + i);
            if (isStatusColumn(column.key)) {
                cell.tone = rowTone.isEmpty() ? u"info"_s : rowTone;
            } else if (column.key == u"order_type") {
                // The code and the text are joined with a space so orderTypeTone can look at both;
                // code "X" and text "Y" give "X Y".
                const QString code = record.value(u"order_type_code"_s).toString() + u' ' +
                                     record.value(u"order_type"_s).toString();
                cell.tone = toneName(orderTypeTone(code));
            }
            cell.strong = isStrongColumn(column.key, mainKey);
            row.cells.append(cell);
        }
        // Every row gets an empty trailing cell for the action column, whether or not that column
        // was added.
        row.cells.append(ui::TableCell{});  // the action column
        tableRows.append(row);
    }
    frame_->showRows(std::move(tableRows));
    // Called after the new rows are shown, so records of selected ids on this page are remembered.
    onSelectionChanged();
    if (!baseConfiguration_) {
        // Without a base configuration, the description shows the service's total once orders are
        // loaded, and otherwise the number of rows held.
        const qint64 total = store_.ordersLoaded() ? store_.orderTotal() : rows.size();
        frame_->setListDescription(u"当前共 %1 条记录"_s.arg(total));
    }
    Q_EMIT rowsShown();
}

void ModulePageView::showStatistics() {
    QList<StatCard> cards;
    // Order statistics are used only on the "orders" page and only once the store has them;
    // otherwise the definition's fixed cards are shown. With neither, every card is hidden.
    if (const auto statistics = store_.orderStatistics(); statistics && pageKey_ == u"orders") {
        cards = orderStatisticCards(*statistics);
    } else if (definition_) {
        cards = definition_->stats;
    }
    const QList<ui::StatCard*>& statCards = frame_->statisticCards();
    for (int i = 0; i < statCards.size(); ++i) {
        ui::StatCard* card = statCards.at(i);
        card->setVisible(i < cards.size());
        if (i < cards.size()) {
            const StatCard& content = cards.at(i);
            card->setContent(content.label, content.value, content.footLabel, content.footValue);
            card->setTone(uiTone(content.tone));
        }
    }
}

// --- actions ----------------------------------------------------------------------------------

bool ModulePageView::userMay(const ModuleAction& action) const {
    const auto& session = context_.store<core::SessionStore>();
    // Each action's permission code comes from orderActionPermission, so labels and kinds decide
    // what is shown.
    return core::hasPermission(session.user(), orderActionPermission(action));
}

QList<ModuleAction> ModulePageView::permitted(const QList<ModuleAction>& actions) const {
    QList<ModuleAction> allowed;
    for (const ModuleAction& action : actions) {
        if (userMay(action)) {
            allowed.append(action);
        }
    }
    return allowed;
}

QPushButton* ModulePageView::toolbarButton(const QString& label) const {
    return toolbarButtons_.value(label);
}

QPushButton* ModulePageView::batchButton(const QString& label) const {
    return batchButtons_.value(label);
}

void ModulePageView::runRowAction(const QString& label, const QJsonObject& record) {
    // The label is looked up among the configured row actions, and the last match wins. An unknown
    // label runs as a bare action that carries only its label.
    ModuleAction action{.label = label};
    for (const ModuleAction& configured : std::as_const(configuration_.rowActions)) {
        if (configured.label == label) {
            action = configured;
        }
    }
    if (label == u"导出订单") {
        // The kind is set to Detail before the permission check and the dispatch below.
        action.kind = ActionKind::Detail;
    }
    // The online payment code has its own permission check, bypasses userMay and leaves
    // selectedRecord_ unchanged.
    if (label == u"线上收款码") {
        if (!core::hasPermission(context_.store<core::SessionStore>().user(),
                                 u"payment.order.create"_s)) {
            ui::toastWarning(this, u"当前账号暂无线上收款权限"_s);
            return;
        }
        orders::payment::OnlinePaymentOptions options;
        options.orderId = recordId(record);
        orders::payment::openOnlinePayment(this, context_, options);
        return;
    }
    if (!userMay(action)) {
        ui::toastWarning(this, u"当前账号暂无%1权限"_s.arg(label));
        return;
    }
    // Set for every permitted action before dispatch, so dialogs opened below can refer to it.
    selectedRecord_ = record;
    if (isDeleteAction(action)) {
        confirmAndDelete(record);
    } else if (label == u"导出订单") {
        exportOrderRows(context_, this, {record}, label);
    } else if (isDetailAction(action) && (label == u"详情" || label == u"最终结算")) {
        openDetail(record, label);
    } else if (label == u"新增收款") {
        openPaymentForm(record);
    } else if (label == u"新增退款") {
        orders::refund::openOrderRefund(this, context_, record, refunds_);
    } else if (label == u"编辑") {
        orders::views::openOrderCreate(this, context_, {}, record);
    } else {
        showNotYetAvailable(label);
    }
}

void ModulePageView::showNotYetAvailable(const QString& label) {
    ui::toastInfo(this, u"「%1」将在后续版本开放"_s.arg(label));
}

void ModulePageView::openDetail(const QJsonObject& record, const QString& actionLabel) {
    selectedRecord_ = record;
    const DetailPayload payload = orderDetailPayload(record, actionLabel);
    // In the main window, a separate detail window is tried first. If it does not open, or this is
    // another window, the detail opens in the page.
    if (context_.isMainWindow() && openModuleDetailWindow(context_, payload)) {
        return;
    }
    QPointer<ModulePageView> self(this);
    // A copy made when the detail opens; actions chosen in that detail run on this copy, even
    // after the list has changed.
    const QJsonObject shown = record;
    openModuleDetailInPage(context_, this, payload, [self, shown](const QString& label) {
        if (self) {
            self->runRowAction(label, shown);
        }
    });
}

QCoro::Task<void> ModulePageView::onDetailWindowAction(QString recordId, QString label) {
    QPointer<ModulePageView> self(this);
    try {
        // The lookup tries the store's current page first, then the service. If the record is not
        // found, nothing happens.
        const std::optional<QJsonObject> record = co_await findRecord(recordLookup(), recordId);
        if (self && record) {
            runRowAction(label, *record);
        }
    } catch (const core::ApiRequestError& error) {
        if (self) {
            ui::toastWarning(this, error.message());
        }
    }
}

// onPage guards the store with a QPointer. fetch binds store_ directly; it is a reference member
// the view holds for its whole life.
RecordLookup ModulePageView::recordLookup() {
    QPointer<orders::OrderStore> store(&store_);
    return RecordLookup{
        .onPage = [store](const QString& id) -> std::optional<QJsonObject> {
            return store ? store->getByID(id) : std::nullopt;
        },
        .fetch = std::bind_front(&orders::OrderStore::fetchOrder, &store_),
    };
}

void ModulePageView::openPaymentForm(const QJsonObject& record) {
    const ActionDialogPayload payload = orderPaymentForm(record, pageKey_, u"新增收款"_s);
    // Registering waits for the service to write the payment and reload the order: 30 s, not
    // the 5 s of a plain action, so a slow answer is not taken for a failure and retried.
    if (context_.isMainWindow() &&
        openModuleActionWindow(context_, payload, std::chrono::milliseconds(30'000))) {
        return;
    }
    QPointer<ModulePageView> self(this);
    // In-page fallback: a submission goes to registerPayment, or gets a failure result from
    // pageClosedResult once the view has gone.
    openModuleActionDialogInPage(
        this, payload,
        [self](ActionDialogPayload dialog, QJsonObject values) -> QCoro::Task<ActionResult> {
            return self ? self->registerPayment(std::move(dialog), std::move(values))
                        : pageClosedResult();
        });
}

QCoro::Task<ActionResult> ModulePageView::handleWindowSubmission(ActionDialogPayload dialog,
                                                                 QJsonObject values) {
    // Only this page's submissions that carry an action label are accepted, and only "新增收款" with a
    // record id is processed; anything else gets a failure message.
    if (dialog.pageKey != pageKey_ || dialog.actionLabel.isEmpty()) {
        co_return ActionResult{false, u"当前页面无法处理该操作"_s, {}};
    }
    if (dialog.actionLabel == u"新增收款" && dialog.recordId) {
        co_return co_await registerPayment(std::move(dialog), copyActionValues(values));
    }
    co_return ActionResult{false, u"该操作尚未产生可保存的数据变更，请在主窗口核对操作条件"_s, {}};
}

QCoro::Task<ActionResult> ModulePageView::registerPayment(ActionDialogPayload dialog,
                                                          QJsonObject values) {
    QPointer<ModulePageView> self(this);
    // The permission is checked again at submission, because the form may come from another window
    // opened earlier.
    if (!userMay(ModuleAction{.label = u"新增收款"_s, .kind = ActionKind::Finance})) {
        co_return ActionResult{false, u"当前账号暂无新增收款权限"_s, {}};
    }
    // The form's own key: its retries are one payment, another form is another payment.
    const QString idempotencyKey =
        dialog.idempotencyKey.isEmpty()
            ? core::makeIdempotencyKey(u"desktop-order-payment:"_s +
                                       dialog.recordId.value_or(QString()) + u':')
            : dialog.idempotencyKey;
    // A missing or non-numeric amount becomes 0; the ticket number is trimmed.
    const double amount = values.value(u"amount"_s).toDouble(0);
    const QString method = values.value(u"payment_method"_s).toString();
    const QString ticket = values.value(u"ticket_no"_s).toString().trimmed();
    try {
        // The order may be on no page on screen any more (the list was paged or filtered).
        const std::optional<QJsonObject> order =
            co_await findRecord(recordLookup(), dialog.recordId.value_or(QString()));
        if (!self) {
            co_return ActionResult{false, u"当前页面无法处理该操作"_s, {}};
        }
        if (!order) {
            co_return ActionResult{false, recordGoneText(), {}};
        }
        const QJsonObject refreshed =
            co_await store_.registerPayment(*order, amount, method, ticket, idempotencyKey);
        // The payment was written, so success is still reported when the page has closed in the
        // meantime.
        if (!self) {
            co_return ActionResult{true, dialog.title + u"已提交，订单状态已从后端刷新"_s, {}};
        }
        selectedRecord_ = refreshed;
        // The table is redrawn from the store's items and the statistics are reloaded.
        showRows();
        store_.loadStatistics();
        co_return ActionResult{true, dialog.title + u"已提交，订单状态已从后端刷新"_s, {}};
    } catch (const core::ApiRequestError& error) {
        // An empty service message is replaced by a generic failure text.
        co_return ActionResult{
            false, error.message().isEmpty() ? u"订单操作失败"_s : error.message(), {}};
    }
}

QCoro::Task<void> ModulePageView::confirmAndDelete(QJsonObject record) {
    QPointer<ModulePageView> self(this);
    ui::ConfirmOptions options;
    options.title = u"确认删除"_s;
    // The message names the record's "title" field, which is empty when the record has none.
    options.message = u"确定删除「%1」吗？"_s.arg(record.value(u"title"_s).toString());
    options.confirmText = u"删除"_s;
    options.cancelText = u"取消"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed) {
        co_return;
    }
    const QString id = recordId(record);
    try {
        co_await store_.deleteRemote(id);
        if (!self) {
            co_return;
        }
        // The id is unselected so the deleted record does not remain in the selection or in
        // selectedRecords_; the current page is then fetched again.
        list_->setSelected(id, false);
        ui::toastSuccess(this, u"删除成功"_s);
        store_.loadStatistics();
        list_->reload();
    } catch (const core::ApiRequestError& error) {
        if (self) {
            ui::toastWarning(this, error.message().isEmpty()
                                       ? u"记录删除未完成，请确认该记录未被其它业务引用"_s
                                       : error.message());
        }
    }
}

}  // namespace xianyue::modules
