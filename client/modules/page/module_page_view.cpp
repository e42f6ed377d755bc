#include "client/modules/page/module_page_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/ids.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_actions.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/module_catalogue.h"
#include "client/modules/page/module_list_presentation.h"
#include "client/modules/page/order_action_forms.h"
#include "client/modules/page/order_export.h"
#include "client/modules/page/order_page_client.h"
#include "client/modules/record_fields.h"
#include "client/orders/order_store.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/inputs.h"
#include "client/ui/page_header.h"
#include "client/ui/pagination.h"
#include "client/ui/search_box.h"
#include "client/ui/select_inputs.h"
#include "client/ui/stat_card.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "host/event_hub.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {
namespace {

constexpr int kFilterColumns = 4;
constexpr int kFilterMinimumWidth = 200;
// Room for the table head, about six rows and the pager.
constexpr int kMinimumListHeight = 380;

// Both name their tones alike.
ui::Tone uiTone(Tone tone) {
    return ui::toneFromName(toneName(tone));
}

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

// A borderless row of widgets inside `row`.
QHBoxLayout* rowLayout(QWidget* row, int spacing) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QCoro::Task<ActionResult> pageClosedResult() {
    co_return ActionResult{false, u"当前页面无法处理该操作"_s, {}};
}

QLabel* sectionLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAccessibleName(text);
    return label;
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
    setAccessibleName(definition_ ? definition_->title : pageKey_);
    // The page scrolls as a whole when the window is too low for the filters and a useful
    // number of rows; otherwise the table takes the height that is left.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"modulePageScroll"_s);
    scroll->setAccessibleName(definition_ ? definition_->title : pageKey_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(scroll);
    content_->setObjectName(u"modulePageContent"_s);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(16);
    scroll->setWidget(content_);
    outer->addWidget(scroll);

    if (definition_ && !definition_->tabs.isEmpty()) {
        tab_ = definition_->tabs.first().value;
    } else {
        tab_ = kAllValue.toString();
    }
    // The page size the user last chose here; the route guard loaded the first page with it.
    pageSize_ = store_.listPageSize();
    loadDepartureOptions(QString());  // disabled until a route is chosen
    buildHeader();
    buildStatistics();
    buildTabs();
    buildFilterBar();
    buildListHeading();
    buildTable();
    applyTabConfiguration();
    listenToOtherWindows();

    connect(&store_, &orders::OrderStore::statisticsChanged, this, &ModulePageView::showStatistics);
    showStatistics();

    // The route guard loaded the first page with the default query before the page opened;
    // anything else (a workbench link, a window that skipped the guard) loads now.
    showRows();
    if (!store_.ordersLoaded() || !(store_.currentQuery() == currentQuery())) {
        reload();
    }
    loadStoreOptions();
    loadNameOptions();
}

ModulePageView::~ModulePageView() = default;

// --- building ---------------------------------------------------------------------------------

void ModulePageView::buildHeader() {
    const QString title = definition_ ? definition_->title : pageKey_;
    const QString line =
        definition_ ? definition_->section + u" · "_s + definition_->description : QString();
    header_ = new ui::DesktopPageHeader(title, line, content_);
    contentLayout_->addWidget(header_);
}

void ModulePageView::buildStatistics() {
    auto* row = new QWidget(content_);
    row->setObjectName(u"statisticCards"_s);
    QHBoxLayout* cards = rowLayout(row, 16);
    for (int i = 0; i < 4; ++i) {
        auto* card = new ui::StatCard(row);
        statCards_.append(card);
        cards->addWidget(card, 1);
    }
    contentLayout_->addWidget(row);
}

void ModulePageView::buildTabs() {
    auto* bar = new QWidget(content_);
    bar->setObjectName(u"tabBarRow"_s);
    QHBoxLayout* barLayout = rowLayout(bar, 8);
    tabs_ = new ui::ValueTabs(bar);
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
    barLayout->addWidget(tabs_, 1);

    auto* reset = new QPushButton(u"重置筛选"_s, bar);
    reset->setAccessibleName(reset->text());
    connect(reset, &QPushButton::clicked, this, &ModulePageView::resetFilters);
    barLayout->addWidget(reset);
    auto* exportAll = new QPushButton(u"导出数据"_s, bar);
    exportAll->setAccessibleName(exportAll->text());
    exportAll->setVisible(userMay(ModuleAction{.label = u"导出当前数据"_s}));
    connect(exportAll, &QPushButton::clicked, this, [this] {
        exportMatchingOrders(context_, this, currentQuery(), store_.orderTotal(),
                             u"导出当前数据"_s);
    });
    barLayout->addWidget(exportAll);
    toolbarButtons_.insert(exportAll->text(), exportAll);
    contentLayout_->addWidget(bar);
}

void ModulePageView::buildFilterBar() {
    filterBar_ = new QFrame(content_);
    filterBar_->setObjectName(u"filterBar"_s);
    filterLayout_ = new QGridLayout(filterBar_);
    filterLayout_->setContentsMargins(16, 12, 16, 12);
    filterLayout_->setHorizontalSpacing(16);
    filterLayout_->setVerticalSpacing(8);
    contentLayout_->addWidget(filterBar_);
}

void ModulePageView::buildListHeading() {
    auto* heading = new QWidget(content_);
    QHBoxLayout* headingLayout = rowLayout(heading, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    listTitle_ = sectionLabel(QString(), u"listTitle"_s, heading);
    listDescription_ = sectionLabel(QString(), u"listDescription"_s, heading);
    texts->addWidget(listTitle_);
    texts->addWidget(listDescription_);
    headingLayout->addLayout(texts, 1);

    selectionBar_ = new QWidget(heading);
    QHBoxLayout* selectionLayout = rowLayout(selectionBar_, 8);
    selectionLabel_ = sectionLabel(QString(), u"selectionCount"_s, selectionBar_);
    selectionLayout->addWidget(selectionLabel_);
    batchLayout_ = new QHBoxLayout;
    batchLayout_->setSpacing(8);
    selectionLayout->addLayout(batchLayout_);
    selectionBar_->hide();
    headingLayout->addWidget(selectionBar_);
    contentLayout_->addWidget(heading);
}

void ModulePageView::buildTable() {
    auto* card = new QFrame(content_);
    card->setObjectName(u"listCard"_s);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 12);
    cardLayout->setSpacing(12);

    listStack_ = new QStackedWidget(card);
    table_ = new ui::DataTable(listStack_);
    table_->setAccessibleName(definition_ ? definition_->title + u"列表"_s : pageKey_);
    table_->setStateKey(u"module-page:"_s + pageKey_);
    model_ = new ui::TableRowsModel(table_);
    table_->setModel(model_);
    connect(table_, &ui::DataTable::selectedRowsChanged, this,
            &ModulePageView::onTableSelectionChanged);
    connect(table_, &ui::DataTable::rowActionTriggered, this,
            &ModulePageView::onRowActionTriggered);
    connect(table_, &ui::DataTable::rowActivated, this, [this](int row) {
        if (row >= 0 && row < store_.items().size()) {
            openDetail(store_.items().at(row), u"详情"_s);
        }
    });
    // A click on a data cell opens the row's detail; the check box and the action buttons
    // keep their own meaning.
    connect(table_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || index.row() >= store_.items().size()) {
            return;
        }
        const QString header = model_->headerData(index.column(), Qt::Horizontal).toString();
        if (header == ui::DataTable::actionColumnTitle()) {
            return;
        }
        openDetail(store_.items().at(index.row()), u"详情"_s);
    });
    listStack_->addWidget(table_);

    emptyResult_ = new QLabel(u"没有符合条件的记录"_s, listStack_);
    emptyResult_->setObjectName(u"emptyResult"_s);
    emptyResult_->setAlignment(Qt::AlignCenter);
    emptyResult_->setAccessibleName(emptyResult_->text());
    listStack_->addWidget(emptyResult_);
    cardLayout->addWidget(listStack_, 1);

    pager_ = new ui::DesktopPagination(card);
    pager_->setAccessibleName(u"分页"_s);
    connect(pager_, &ui::DesktopPagination::pageRequested, this, &ModulePageView::onPageRequested);
    cardLayout->addWidget(pager_);
    contentLayout_->addWidget(card);
    contentLayout_->setStretchFactor(card, 1);
    card->setMinimumHeight(kMinimumListHeight);
}

void ModulePageView::applyTabConfiguration() {
    configuration_ = baseConfiguration_ ? baseConfiguration_->forTab(tab_) : ListConfiguration{};
    if (!baseConfiguration_ && definition_) {
        configuration_.filters = definition_->filters;
        configuration_.columns = definition_->columns;
    }

    // Toolbar: the configured actions the user may run, in the header.
    for (QPushButton* button : std::as_const(toolbarButtons_)) {
        if (button->text() != u"导出数据") {
            button->deleteLater();
        }
    }
    QPushButton* exportAll = toolbarButtons_.value(u"导出数据"_s);
    toolbarButtons_.clear();
    if (exportAll) {
        toolbarButtons_.insert(exportAll->text(), exportAll);
    }
    for (const ModuleAction& action : permitted(configuration_.toolbarActions)) {
        QPushButton* button = header_->addAction(
            action.label, isPrimaryToolbarAction(action) ? u"primary"_s : QString());
        button->setAccessibleName(action.label);
        connect(button, &QPushButton::clicked, this, [this, action] { onToolbarAction(action); });
        toolbarButtons_.insert(action.label, button);
    }

    // List heading.
    const QString title = definition_ ? definition_->title : pageKey_;
    listTitle_->setText(baseConfiguration_ ? configuration_.listTitle : title + u"明细"_s);
    listTitle_->setAccessibleName(listTitle_->text());
    listDescription_->setText(baseConfiguration_ ? configuration_.listDescription : QString());

    // Batch actions.
    qDeleteAll(batchButtons_);
    batchButtons_.clear();
    for (const ModuleAction& action : permitted(configuration_.batchActions)) {
        auto* button = new QPushButton(action.label, selectionBar_);
        button->setAccessibleName(action.label);
        connect(button, &QPushButton::clicked, this, [this, action] { onBatchAction(action); });
        batchLayout_->addWidget(button);
        batchButtons_.insert(action.label, button);
    }

    // Filters.
    refreshingFilters_ = true;
    qDeleteAll(filterControls_);
    filterControls_.clear();
    while (QLayoutItem* item = filterLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    int column = 0;
    for (const Filter& filter : configuration_.filters) {
        // A date range needs two columns of the grid.
        const int span = filter.type == FilterType::DateRange ? 2 : 1;
        if (column + span > kFilterColumns) {
            ++row;
            column = 0;
        }
        auto* cell = new QWidget(filterBar_);
        // Equal columns, whatever each control would like: the bar reads as a grid.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cell->setMinimumWidth(kFilterMinimumWidth);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(4);
        auto* label = new QLabel(filter.label, cell);
        label->setObjectName(u"filterLabel"_s);
        cellLayout->addWidget(label);
        QWidget* control = makeFilterControl(filter);
        control->setParent(cell);
        control->setAccessibleName(filter.label);
        cellLayout->addWidget(control);
        filterControls_.insert(filter.key, control);
        filterLayout_->addWidget(cell, row, column, 1, span);
        column += span;
    }
    for (int stretchColumn = 0; stretchColumn < kFilterColumns; ++stretchColumn) {
        filterLayout_->setColumnStretch(stretchColumn, 1);
    }
    filterBar_->setVisible(!configuration_.filters.isEmpty());
    refreshingFilters_ = false;

    // Table columns.
    const QString mainKey = mainColumnKey(configuration_.columns);
    QList<ui::TableColumn> columns;
    for (const Column& column : configuration_.columns) {
        ui::TableColumn tableColumn;
        tableColumn.key = column.key;
        tableColumn.title = column.label;
        tableColumn.align = column.align == ColumnAlign::Right    ? Qt::AlignRight
                            : column.align == ColumnAlign::Center ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft;
        tableColumn.width = columnWidth(pageKey_, column.key, mainKey);
        columns.append(tableColumn);
    }
    const QList<ModuleAction> rowActions = permitted(configuration_.rowActions);
    if (!rowActions.isEmpty()) {
        columns.append(ui::TableColumn{.key = u"__actions"_s,
                                       .title = ui::DataTable::actionColumnTitle(),
                                       .align = Qt::AlignLeft,
                                       .width = actionColumnWidth(rowActions.size())});
    }
    QList<ui::RowAction> tableActions;
    for (const ModuleAction& action : rowActions) {
        tableActions.append({action.key, action.label, isDeleteAction(action)});
    }
    table_->setRowActions(tableActions);
    table_->setSelectable(configuration_.selectable);
    model_->setColumns(columns);
    ui::applyColumnLayout(*table_, columns);

    const QList<int> sizes = pageSizeChoices(configuration_.pageSize);
    pager_->setPageSizes(sizes);
    if (!sizes.contains(pageSize_)) {
        pageSize_ =
            sizes.contains(store_.listPageSize()) ? store_.listPageSize() : configuration_.pageSize;
    }
    pager_->setPageSize(pageSize_);
}

QWidget* ModulePageView::makeFilterControl(const Filter& filter) {
    const QString key = filter.key;
    switch (filter.type) {
        case FilterType::Keyword: {
            auto* box = new ui::SearchBox;
            box->setPlaceholderText(filter.placeholder);
            box->setKeywordSilently(filters_.value(key));
            connect(box, &ui::SearchBox::keywordChanged, this,
                    [this, key](const QString& keyword) { onFilterChanged(key, keyword); });
            return box;
        }
        case FilterType::DateRange: {
            auto* range = new ui::DateRangeInput;
            const auto current = filters_.ranges.value(key);
            range->setRange(current.first, current.second);
            connect(range, &ui::DateRangeInput::rangeChanged, this,
                    [this, key](const QString& start, const QString& end) {
                        onRangeChanged(key, start, end);
                    });
            return range;
        }
        case FilterType::Date: {
            auto* date = new ui::DateInput;
            date->setPlaceholderText(filter.placeholder.isEmpty() ? u"选择日期"_s
                                                                  : filter.placeholder);
            date->setValue(filters_.value(key));
            connect(date, &ui::DateInput::valueChanged, this,
                    [this, key](const QString& day) { onFilterChanged(key, day); });
            return date;
        }
        case FilterType::Select:
            break;
    }
    auto* select = new ui::SelectInput;
    // Choices loaded at run time outlive the controls, which a tab change or a reset rebuilds.
    const SelectChoices choices = runtimeChoices_.value(
        key, SelectChoices{filter.options,
                           filter.placeholder.isEmpty() ? u"请选择"_s : filter.placeholder,
                           !filter.disabled});
    select->setOptions(selectOptions(choices.options));
    select->setPlaceholder(choices.placeholder);
    select->setValue(filters_.values.value(key, kAllValue.toString()));
    select->setEnabled(choices.enabled);
    connect(select, &ui::SelectInput::valueChanged, this, [this, key](const QString& value) {
        if (key == u"product_name") {
            onRouteChosen(value);
        } else {
            onFilterChanged(key, value);
        }
    });
    return select;
}

void ModulePageView::listenToOtherWindows() {
    host::EventHub* events = context_.events();
    if (!events || !context_.isMainWindow()) {
        return;
    }
    submissions_ = new ModuleActionSubmissions(
        context_, pageKey_,
        [this](ActionDialogPayload dialog, QJsonObject values) {
            return handleWindowSubmission(std::move(dialog), std::move(values));
        },
        this);
    detailActions_ = new ModuleDetailActions(
        context_, pageKey_,
        [this](const QString& id, const QString& label) { onDetailWindowAction(id, label); }, this);
    events->listen(context_.label(), core::windowEventName(u"order-list:reload"), this,
                   [this](const host::HostEvent&) { resetFilters(); });
}

// --- state changes ----------------------------------------------------------------------------

void ModulePageView::resetFilters() {
    filters_ = {};
    page_ = 1;
    loadDepartureOptions(QString());  // no route chosen any more
    applyTabConfiguration();
    reload();
}

void ModulePageView::onTabChosen(const QString& tab) {
    if (tab == tab_) {
        return;
    }
    tab_ = tab;
    page_ = 1;
    clearSelection();
    // A tab may bring its own filters and columns; values of filters it keeps stay.
    applyTabConfiguration();
    reload();
}

void ModulePageView::onFilterChanged(const QString& key, const QString& value) {
    if (refreshingFilters_ || filters_.values.value(key) == value) {
        return;
    }
    filters_.values.insert(key, value);
    page_ = 1;
    reload();
}

void ModulePageView::onRangeChanged(const QString& key, const QString& start, const QString& end) {
    if (refreshingFilters_) {
        return;
    }
    const auto previous = filters_.ranges.value(key);
    filters_.ranges.insert(key, {start, end});
    // A range with one end set filters nothing, so it does not need a new page either.
    const bool wasActive = !previous.first.isEmpty() && !previous.second.isEmpty();
    const bool isActive = !start.isEmpty() && !end.isEmpty();
    if (wasActive || isActive) {
        page_ = 1;
        reload();
    }
}

void ModulePageView::onRouteChosen(const QString& productName) {
    if (refreshingFilters_ || filters_.values.value(u"product_name"_s) == productName) {
        return;
    }
    filters_.values.insert(u"product_name"_s, productName);
    filters_.values.insert(u"departure_id"_s, kAllValue.toString());
    page_ = 1;
    reload();
    loadDepartureOptions(productName);
}

void ModulePageView::onPageRequested(int page, int pageSize) {
    if (pageSize != pageSize_) {
        pageSize_ = pageSize;
        store_.setListPageSize(pageSize);
        page_ = 1;
    } else {
        page_ = page;
    }
    reload();
}

void ModulePageView::clearSelection() {
    selectedIds_.clear();
    selectedRecords_.clear();
    syncingSelection_ = true;
    table_->clearRowSelection();
    syncingSelection_ = false;
    updateSelectionBar();
}

void ModulePageView::onTableSelectionChanged() {
    if (syncingSelection_) {
        return;
    }
    const QList<int> selectedRows = table_->selectedRows();
    const QList<QJsonObject>& rows = store_.items();
    for (int row = 0; row < rows.size(); ++row) {
        const QString id = recordId(rows.at(row));
        const bool selected = selectedRows.contains(row);
        if (selected && !selectedIds_.contains(id)) {
            selectedIds_.append(id);
            selectedRecords_.insert(id, rows.at(row));
        } else if (!selected && selectedIds_.contains(id)) {
            selectedIds_.removeAll(id);
            selectedRecords_.remove(id);
        }
    }
    updateSelectionBar();
}

void ModulePageView::updateSelectionBar() {
    selectionLabel_->setText(u"已选择 %1 条"_s.arg(selectedIds_.size()));
    selectionLabel_->setAccessibleName(selectionLabel_->text());
    selectionBar_->setVisible(!selectedIds_.isEmpty());
}

// --- loading and showing ----------------------------------------------------------------------

orders::OrderListQuery ModulePageView::currentQuery() const {
    return orderListQuery(tab_, filters_, page_, pageSize_, routeQuery_);
}

QCoro::Task<void> ModulePageView::reload() {
    QPointer<ModulePageView> self(this);
    const orders::OrderListQuery query = currentQuery();
    table_->setLoading(true);
    try {
        const bool applied = co_await store_.loadPage(query);
        if (!self) {
            co_return;
        }
        if (!applied) {
            co_return;  // a newer load took over and will show its rows
        }
        table_->setLoading(false);
        // A page beyond the new total falls back to the last page.
        const int pageCount =
            std::max<int>(1, static_cast<int>((store_.orderTotal() + pageSize_ - 1) / pageSize_));
        if (page_ > pageCount) {
            page_ = pageCount;
            reload();
            co_return;
        }
        showRows();
    } catch (const core::ApiRequestError& error) {
        if (!self) {
            co_return;
        }
        table_->setLoading(false);
        ui::toastWarning(this, error.message());
    }
}

QCoro::Task<void> ModulePageView::loadStoreOptions() {
    if (!filterControls_.contains(u"store_id"_s)) {
        co_return;
    }
    QPointer<ModulePageView> self(this);
    setSelectOptions(u"store_id"_s, {{u"全部门店"_s, kAllValue.toString()}}, u"正在加载门店"_s,
                     false);
    QList<Option> options{{u"全部门店"_s, kAllValue.toString()}};
    try {
        const QJsonValue stores = co_await fetchCurrentStores(context_.api());
        options = storeFilterOptions(stores);
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载门店失败"_s << error.message();
    }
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
        productIdsByName_.clear();
        for (const auto& product : options.products) {
            productNames.append(product.productName);
            if (!productIdsByName_.contains(product.productName)) {
                productIdsByName_.insert(product.productName, product.productId);
            }
        }
        setSelectOptions(u"product_name"_s, routeFilterOptions(productNames), u"请选择"_s, true);
        setSelectOptions(u"handler_name"_s, staffFilterOptions(options.handlers), u"请选择"_s,
                         true);
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载订单筛选项失败"_s << error.message();
    }
}

QCoro::Task<void> ModulePageView::loadDepartureOptions(QString productName) {
    const quint64 request = ++departureRequest_;
    const bool routeChosen = !productName.isEmpty() && productName != kAllValue;
    if (!routeChosen) {
        setSelectOptions(u"departure_id"_s, {{u"全部团期"_s, kAllValue.toString()}},
                         u"请先选择旅游线路"_s, false);
        co_return;
    }
    setSelectOptions(u"departure_id"_s, {{u"全部团期"_s, kAllValue.toString()}},
                     u"正在加载团期计划"_s, false);
    QPointer<ModulePageView> self(this);
    const QString productId = productIdsByName_.value(productName);
    QList<Option> options;
    try {
        const QJsonValue departures = co_await fetchDepartures(context_.api(), productId);
        // Without a product id every departure was asked for; keep those of the chosen route.
        options = departureFilterOptions(departures, productId.isEmpty() ? productName : QString());
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载团期计划失败"_s << error.message();
    }
    if (!self || request != self->departureRequest_) {
        co_return;
    }
    self->setSelectOptions(u"departure_id"_s, options, u"请选择团期计划"_s, true);
}

void ModulePageView::setSelectOptions(const QString& key, const QList<Option>& options,
                                      const QString& placeholder, bool enabled) {
    runtimeChoices_.insert(key, SelectChoices{options, placeholder, enabled});
    auto* select = qobject_cast<ui::SelectInput*>(filterControls_.value(key));
    if (!select) {
        return;
    }
    refreshingFilters_ = true;
    select->setOptions(selectOptions(options));
    select->setPlaceholder(placeholder);
    const QString current = filters_.values.value(key, kAllValue.toString());
    const bool known =
        std::any_of(options.begin(), options.end(),
                    [&current](const Option& option) { return option.value == current; });
    select->setValue(known ? current : QString());
    select->setEnabled(enabled);
    refreshingFilters_ = false;
}

QList<QJsonObject> ModulePageView::visibleRows() const {
    return store_.items();
}

void ModulePageView::showRows() {
    const QList<QJsonObject>& rows = store_.items();
    const QList<RecordField>& fields = recordFields(pageKey_);
    const QString mainKey = mainColumnKey(configuration_.columns);
    const qsizetype firstRowNumber = static_cast<qsizetype>(page_ - 1) * pageSize_ + 1;

    QList<ui::TableRow> tableRows;
    tableRows.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject& record = rows.at(i);
        ui::TableRow row;
        row.id = recordId(record);
        const QString rowTone = record.value(u"tone"_s).toString();
        for (const Column& column : configuration_.columns) {
            ui::TableCell cell;
            cell.text = cellDisplayText(fields, record, column.key, firstRowNumber + i);
            if (isStatusColumn(column.key)) {
                cell.tone = rowTone.isEmpty() ? u"info"_s : rowTone;
            } else if (column.key == u"order_type") {
                const QString code = record.value(u"order_type_code"_s).toString() + u' ' +
                                     record.value(u"order_type"_s).toString();
                cell.tone = toneName(orderTypeTone(code));
            }
            cell.strong = isStrongColumn(column.key, mainKey);
            row.cells.append(cell);
        }
        row.cells.append(ui::TableCell{});  // the action column
        tableRows.append(row);
    }
    syncingSelection_ = true;
    model_->setRows(tableRows);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (selectedIds_.contains(recordId(rows.at(i)))) {
            table_->setRowSelected(static_cast<int>(i), true);
        }
    }
    syncingSelection_ = false;

    const qint64 total = store_.ordersLoaded() ? store_.orderTotal() : rows.size();
    pager_->setTotal(static_cast<int>(total));
    pager_->setPageSize(pageSize_);
    pager_->setCurrentPage(page_);
    const bool empty = rows.isEmpty();
    listStack_->setCurrentWidget(empty ? static_cast<QWidget*>(emptyResult_) : table_);
    pager_->setVisible(!empty);
    if (!baseConfiguration_) {
        listDescription_->setText(u"当前共 %1 条记录"_s.arg(total));
    }
    updateSelectionBar();
    Q_EMIT rowsShown();
}

void ModulePageView::showStatistics() {
    QList<StatCard> cards;
    if (const auto statistics = store_.orderStatistics(); statistics && pageKey_ == u"orders") {
        cards = orderStatisticCards(*statistics);
    } else if (definition_) {
        cards = definition_->stats;
    }
    for (int i = 0; i < statCards_.size(); ++i) {
        ui::StatCard* card = statCards_.at(i);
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

void ModulePageView::onToolbarAction(const ModuleAction& action) {
    if (action.requiresSelection && selectedIds_.isEmpty()) {
        ui::toastInfo(this, u"请先勾选要处理的记录"_s);
        return;
    }
    if (isExportAction(action)) {
        exportMatchingOrders(context_, this, currentQuery(), store_.orderTotal(), action.label);
        return;
    }
    showNotYetAvailable(action.label);
}

void ModulePageView::onBatchAction(const ModuleAction& action) {
    if (action.requiresSelection && selectedIds_.isEmpty()) {
        ui::toastInfo(this, u"请先勾选要处理的记录"_s);
        return;
    }
    if (isExportAction(action)) {
        QList<QJsonObject> rows;
        for (const QString& id : std::as_const(selectedIds_)) {
            rows.append(selectedRecords_.value(id));
        }
        exportOrderRows(context_, this, rows, action.label);
        return;
    }
    showNotYetAvailable(action.label);
}

void ModulePageView::onRowActionTriggered(const QString& key, int row) {
    if (row < 0 || row >= store_.items().size()) {
        return;
    }
    for (const ModuleAction& action : std::as_const(configuration_.rowActions)) {
        if (action.key == key) {
            runRowAction(action.label, store_.items().at(row));
            return;
        }
    }
}

void ModulePageView::runRowAction(const QString& label, const QJsonObject& record) {
    ModuleAction action{.label = label};
    for (const ModuleAction& configured : std::as_const(configuration_.rowActions)) {
        if (configured.label == label) {
            action = configured;
        }
    }
    if (label == u"导出订单") {
        action.kind = ActionKind::Detail;
    }
    if (!userMay(action)) {
        ui::toastWarning(this, u"当前账号暂无%1权限"_s.arg(label));
        return;
    }
    selectedRecord_ = record;
    if (isDeleteAction(action)) {
        confirmAndDelete(record);
    } else if (label == u"导出订单") {
        exportOrderRows(context_, this, {record}, label);
    } else if (isDetailAction(action) && (label == u"详情" || label == u"最终结算")) {
        openDetail(record, label);
    } else if (label == u"新增收款") {
        openPaymentForm(record);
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
    if (context_.isMainWindow() && openModuleDetailWindow(context_, payload)) {
        return;
    }
    QPointer<ModulePageView> self(this);
    const QJsonObject shown = record;
    openModuleDetailInPage(context_, this, payload, [self, shown](const QString& label) {
        if (self) {
            self->runRowAction(label, shown);
        }
    });
}

void ModulePageView::onDetailWindowAction(const QString& id, const QString& label) {
    if (const auto record = store_.getByID(id)) {
        runRowAction(label, *record);
    }
}

void ModulePageView::openPaymentForm(const QJsonObject& record) {
    const ActionDialogPayload payload = orderPaymentForm(record, pageKey_, u"新增收款"_s);
    if (context_.isMainWindow() && openModuleActionWindow(context_, payload)) {
        return;
    }
    QPointer<ModulePageView> self(this);
    openModuleActionDialogInPage(
        this, payload,
        [self](ActionDialogPayload dialog, QJsonObject values) -> QCoro::Task<ActionResult> {
            return self ? self->registerPayment(std::move(dialog), std::move(values))
                        : pageClosedResult();
        });
}

QCoro::Task<ActionResult> ModulePageView::handleWindowSubmission(ActionDialogPayload dialog,
                                                                 QJsonObject values) {
    if (dialog.pageKey != pageKey_ || dialog.actionLabel.isEmpty()) {
        co_return ActionResult{false, u"当前页面无法处理该操作"_s, {}};
    }
    const QString id = dialog.recordId.value_or(QString());
    if (!id.isEmpty() && !store_.getByID(id)) {
        co_return ActionResult{false, u"原始记录已不存在，请关闭后重新打开页面"_s, {}};
    }
    if (dialog.actionLabel == u"新增收款" && !id.isEmpty()) {
        co_return co_await registerPayment(std::move(dialog), copyActionValues(values));
    }
    co_return ActionResult{false, u"该操作尚未产生可保存的数据变更，请在主窗口核对操作条件"_s, {}};
}

QCoro::Task<ActionResult> ModulePageView::registerPayment(ActionDialogPayload dialog,
                                                          QJsonObject values) {
    QPointer<ModulePageView> self(this);
    const QString orderId = dialog.recordId.value_or(QString());
    if (!userMay(ModuleAction{.label = u"新增收款"_s, .kind = ActionKind::Finance})) {
        co_return ActionResult{false, u"当前账号暂无新增收款权限"_s, {}};
    }
    QString& key = paymentKeys_[orderId];
    if (key.isEmpty()) {
        key = core::makeIdempotencyKey(u"desktop-order-payment:"_s + orderId + u':');
    }
    const QString idempotencyKey = key;
    const double amount = values.value(u"amount"_s).toDouble(0);
    const QString method = values.value(u"payment_method"_s).toString();
    const QString ticket = values.value(u"ticket_no"_s).toString().trimmed();
    try {
        const QJsonObject refreshed =
            co_await store_.registerPayment(orderId, amount, method, ticket, idempotencyKey);
        if (!self) {
            co_return ActionResult{true, dialog.title + u"已提交，订单状态已从后端刷新"_s, {}};
        }
        paymentKeys_.remove(orderId);
        selectedRecord_ = refreshed;
        showRows();
        store_.loadStatistics();
        co_return ActionResult{true, dialog.title + u"已提交，订单状态已从后端刷新"_s, {}};
    } catch (const core::ApiRequestError& error) {
        co_return ActionResult{
            false, error.message().isEmpty() ? u"订单操作失败"_s : error.message(), {}};
    }
}

QCoro::Task<void> ModulePageView::confirmAndDelete(QJsonObject record) {
    QPointer<ModulePageView> self(this);
    ui::ConfirmOptions options;
    options.title = u"确认删除"_s;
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
        selectedIds_.removeAll(id);
        selectedRecords_.remove(id);
        ui::toastSuccess(this, u"删除成功"_s);
        store_.loadStatistics();
        reload();
    } catch (const core::ApiRequestError& error) {
        if (self) {
            ui::toastWarning(this, error.message().isEmpty()
                                       ? u"记录删除未完成，请确认该记录未被其它业务引用"_s
                                       : error.message());
        }
    }
}

}  // namespace xianyue::modules
