/*
 * Builds the customer list page on a ListPageFrame and drives it. The frame's PagedListController
 * asks for pages through loadRequested, load fetches each page from CustomerStore, and showRows
 * turns rows_ into table rows and refreshes the cards. Filter changes, status tabs and reset each
 * clear the selection and restart the controller, which starts a new load. Store signals restart
 * the list, update one row in place or refresh the filter choices. Statistics load separately,
 * with a sequence counter so that only the newest answer is shown. Each coroutine holds a QPointer
 * and stops after a wait if the view is gone. registerCustomerListView adds the view's factory to
 * the page registry.
 */
#include "client/customers/customer_list_view.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/window/window_context.h"
#include "client/customers/current_user.h"
#include "client/customers/customer_batch_dialog.h"
#include "client/customers/customer_create.h"
#include "client/customers/customer_list_presentation.h"
#include "client/customers/customer_permissions.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// When the route query's workbench_context equals this value, the view opens on pending customers.
const QString kWorkbenchFollowUps = u"customer-follow-ups"_s;

// A blank error message falls back to the caller's text, so the toast is never empty.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Prepends the "all" choice that matches the select default and that the query leaves out.
QList<ui::SelectOption> withAll(const QString& allLabel, const QList<ReferenceOption>& options) {
    QList<ui::SelectOption> choices{{allLabel, u"all"_s}};
    for (const ReferenceOption& option : options)
        choices.append({option.label, option.value});
    return choices;
}

}  // namespace

// Order matters here. The filter fields exist before applyFilterChoices fills them, the workbench
// context sets the status and the store filter before the first restart, and every connection is
// made before list_->restart() so the first loadRequested reaches load.
CustomerListView::CustomerListView(core::WindowContext& context, bool premiumOnly,
                                   QHash<QString, QString> routeQuery, QWidget* parent)
    : QWidget(parent),
      context_(context),
      store_(context.store<CustomerStore>()),
      premiumOnly_(premiumOnly),
      routeQuery_(std::move(routeQuery)) {
    setObjectName(u"customerListView"_s);
    const QString title = premiumOnly_ ? u"优品客户"_s : u"客户列表"_s;
    setAccessibleName(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ =
        new ui::ListPageFrame(title,
                              premiumOnly_ ? u"客户中心 · 优品客户使用与普通客户相同的管理流程"_s
                                           : u"客户中心 · 统一管理线索、会员、跟进与转化状态"_s,
                              this);
    outer->addWidget(frame_);
    list_ = frame_->controller();

    buildHeader();
    frame_->addStatisticCards(4);
    buildStatusRow();
    frame_->setListHeading(u"客户明细"_s, QString());
    frame_->setEmptyText(u"没有符合条件的客户"_s);
    frame_->pager()->setRangeFormat(u"当前显示 {first}-{last} 位，共 {total} 位客户"_s,
                                    u"当前显示 0 位客户"_s);
    list_->setPageSizes({10, 20, 50});
    // The fields are created with empty choices; applyFilterChoices then fills the selects from
    // the store.
    frame_->filterBar()->setFilters(customerFilterFields({}));
    applyFilterChoices();
    // Any filter change drops the selection and restarts paging with the new values.
    connect(frame_->filterBar(), &ui::FilterBar::valueChanged, this, [this] {
        list_->clearSelection();
        list_->restart();
    });
    buildTable();
    applyWorkbenchContext();
    // Shows the cards once with the default statistics before any answer arrives.
    showStatistics();

    // The ticket marks this request, so load can tell whether its answer is still wanted.
    connect(list_, &ui::PagedListController::loadRequested, this,
            [this](int page, int pageSize, quint64 ticket) { load(page, pageSize, ticket); });
    // After the frame's own handler, which writes its generic count.
    connect(list_, &ui::PagedListController::selectionChanged, this,
            &CustomerListView::updateSelectionText);
    // A list revision reloads both the page and the statistics; a single record change only
    // redraws the matching row.
    connect(&store_, &CustomerStore::listRevisionChanged, this, &CustomerListView::refreshAll);
    connect(&store_, &CustomerStore::recordChanged, this, &CustomerListView::onRecordChanged);
    connect(&store_, &CustomerStore::referencesChanged, this,
            &CustomerListView::applyFilterChoices);
    connect(&store_, &CustomerStore::ownersChanged, this, &CustomerListView::applyFilterChoices);
    listenToOtherWindows();

    list_->restart();
    loadStatistics();
    loadReferences();
}

CustomerListView::~CustomerListView() = default;

// --- building ---------------------------------------------------------------------------------

bool CustomerListView::userMay(const QString& code) const {
    return modules::sessionPermissionCheck(context_)(code);
}

// A button is added only when its permission is granted. buttons_ is keyed by the button's visible
// text, so button() has to be looked up with that same text.
void CustomerListView::buildHeader() {
    ui::DesktopPageHeader* header = frame_->header();
    if (userMay(permission::kImport)) {
        QPushButton* import = header->addAction(u"导入客户"_s);
        import->setAccessibleName(import->text());
        connect(import, &QPushButton::clicked, this, &CustomerListView::openImport);
        buttons_.insert(import->text(), import);
    }
    if (userMay(permission::kCreate)) {
        QPushButton* create = header->addAction(u"新增客户"_s, u"primary"_s);
        create->setAccessibleName(create->text());
        connect(create, &QPushButton::clicked, this, &CustomerListView::openCreateForm);
        buttons_.insert(create->text(), create);
    }
}

void CustomerListView::buildStatusRow() {
    ui::ValueTabs* tabs = frame_->tabs();
    tabs->setAccessibleName(u"客户状态"_s);
    tabs->setTabs(customerStatusTabs());
    // Selecting the tab that is already active does nothing; any other status clears the selection
    // and restarts the list.
    connect(tabs, &ui::ValueTabs::currentValueChanged, this, [this](const QString& value) {
        const CustomerStatusFilter status = statusFilterFromCode(value);
        if (status == status_)
            return;
        status_ = status;
        list_->clearSelection();
        list_->restart();
    });
    auto* reset = new QPushButton(u"重置筛选"_s);
    reset->setAccessibleName(reset->text());
    connect(reset, &QPushButton::clicked, this, &CustomerListView::resetFilters);
    frame_->addTabRowWidget(reset);
    buttons_.insert(reset->text(), reset);
    if (userMay(permission::kExport)) {
        auto* exportButton = new QPushButton(u"导出客户"_s);
        exportButton->setAccessibleName(exportButton->text());
        connect(exportButton, &QPushButton::clicked, this, &CustomerListView::exportCustomers);
        frame_->addTabRowWidget(exportButton);
        buttons_.insert(exportButton->text(), exportButton);
    }
    // The batch button appears when any one of the batch permission codes is granted.
    bool mayBatch = false;
    for (const QString& code : permission::batchCodes())
        mayBatch = mayBatch || userMay(code);
    if (mayBatch) {
        auto* batch = new QPushButton(u"批量操作"_s);
        batch->setAccessibleName(batch->text());
        connect(batch, &QPushButton::clicked, this, &CustomerListView::openBatchOperations);
        frame_->batchLayout()->addWidget(batch);
        buttons_.insert(batch->text(), batch);
    }
}

void CustomerListView::buildTable() {
    ui::DataTable* table = frame_->table();
    table->setAccessibleName(u"客户明细"_s);
    table->setStateKey(premiumOnly_ ? u"customer-list:premium"_s : u"customer-list"_s);
    table->setSelectable(true);
    // Follow-up and delete depend on permissions, while order is always offered. Only delete
    // passes true in the third field.
    QList<ui::RowAction> actions;
    if (userMay(permission::kFollowUp))
        actions.append({kFollowUpAction.toString(), u"跟进"_s, false});
    actions.append({kOrderAction.toString(), u"下单"_s, false});
    if (userMay(permission::kDelete))
        actions.append({kDeleteAction.toString(), u"删除"_s, true});
    table->setRowActions(actions);
    const QList<ui::TableColumn> columns = customerTableColumns();
    frame_->model()->setColumns(columns);
    ui::applyColumnLayout(*table, columns);
    // The row index is checked against rows_ before use, so a signal for a row outside the current
    // data runs nothing.
    connect(table, &ui::DataTable::rowActionTriggered, this, [this](const QString& key, int row) {
        if (row >= 0 && row < rows_.size())
            runRowAction(key, rows_.at(row));
    });
    connect(frame_, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < rows_.size())
            openDetail(rows_.at(row));
    });
}

// Called at construction and whenever the store reports new references or owners. The owner list
// goes through ownerChoices together with the current user's id and name.
void CustomerListView::applyFilterChoices() {
    const core::CurrentUser user = currentUserOf(context_);
    ui::FilterBar* bar = frame_->filterBar();
    bar->setChoices(u"tag_id"_s, withAll(u"全部标签"_s, store_.tags()), u"请选择"_s, true);
    QList<ui::SelectOption> owners{{u"全部员工"_s, u"all"_s}};
    for (const OwnerCandidate& owner : ownerChoices(store_.owners(), {user.user_id, user.name}))
        owners.append({owner.name, owner.id});
    bar->setChoices(u"owner_id"_s, owners, u"请选择"_s, true);
    bar->setChoices(u"store_id"_s, withAll(u"全部门店"_s, store_.stores()), u"请选择"_s, true);
    bar->setChoices(u"customer_type"_s, withAll(u"全部类型"_s, store_.customerTypes()), u"请选择"_s,
                    true);
    bar->setChoices(u"category_id"_s, withAll(u"全部级别"_s, store_.categories()), u"请选择"_s,
                    true);
}

// The tab's signals are blocked while it is set, so its handler does not restart the list a second
// time; status_ is assigned directly instead. A missing or blank store_id selects "all".
void CustomerListView::applyWorkbenchContext() {
    if (routeQuery_.value(u"workbench_context"_s) != kWorkbenchFollowUps)
        return;
    status_ = CustomerStatusFilter::Pending;
    frame_->tabs()->blockSignals(true);
    frame_->tabs()->setCurrentValue(statusFilterCode(status_));
    frame_->tabs()->blockSignals(false);
    const QString storeId = routeQuery_.value(u"store_id"_s).trimmed();
    frame_->filterBar()->setValue(u"store_id"_s, storeId.isEmpty() ? u"all"_s : storeId);
}

// Only the main window with an event channel receives form submissions from other windows.
void CustomerListView::listenToOtherWindows() {
    if (!context_.isMainWindow() || !context_.events())
        return;
    // The "新增客户" form's window sends its values here; both modes use the premium key.
    submissions_ = new modules::ModuleActionSubmissions(
        context_, kCustomerFormPageKey.toString(),
        [this](modules::ActionDialogPayload dialog, QJsonObject values) {
            return handleWindowSubmission(std::move(dialog), std::move(values));
        },
        this);
}

// --- loading and showing ----------------------------------------------------------------------

CustomerListQuery CustomerListView::currentQuery() const {
    CustomerListQuery query;
    query.page = list_->page();
    query.perPage = list_->pageSize();
    query.premiumOnly = premiumOnly_;
    query.status = status_;
    query.filters = customerFiltersFrom(frame_->filterBar()->values());
    return query;
}

// Starts from currentQuery and replaces the page and size with the ones the controller asked for.
QCoro::Task<void> CustomerListView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<CustomerListView> self(this);
    CustomerListQuery query = currentQuery();
    query.page = page;
    query.perPage = pageSize;
    const QDate today = core::todayInShanghai();
    CustomerStore& store = store_;
    CustomerPage answer;
    try {
        auto awaited = co_await store.queryPage(std::move(query), today);
        answer = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        // A failure for a destroyed view or an outdated ticket is ignored. Otherwise the rows are
        // cleared and the load finishes with a total of zero.
        if (!self || !list_->isCurrent(ticket))
            co_return;
        // No stale rows after a failed load.
        rows_.clear();
        list_->finishLoad(ticket, 0);
        showRows();
        ui::toastError(this, failureText(error, u"加载客户列表失败"_s));
        co_return;
    }
    // On success, finishLoad's result decides whether the rows are used, so an answer for an
    // outdated ticket never replaces newer rows.
    if (!self)
        co_return;
    if (list_->finishLoad(ticket, answer.total)) {
        rows_ = std::move(answer.rows);
        showRows();
    }
}

// Every call takes a new sequence number. A result or error is used only while it is still the
// newest, so an earlier, slower response cannot overwrite a later one.
QCoro::Task<void> CustomerListView::loadStatistics() {
    const QPointer<CustomerListView> self(this);
    const quint64 sequence = ++statisticsSequence_;
    const QDate today = core::todayInShanghai();
    CustomerStore& store = store_;
    const bool premium = premiumOnly_;
    try {
        const CustomerStatistics statistics = co_await store.loadStatistics(premium, today);
        if (!self || sequence != statisticsSequence_)
            co_return;
        statistics_ = statistics;
        showStatistics();
    } catch (const core::ApiRequestError& error) {
        if (self && sequence == statisticsSequence_)
            ui::toastError(this, failureText(error, u"加载客户统计失败"_s));
    }
}

// References load first; owners are fetched only if one of the owner-choice permissions is
// granted. An owner failure is only logged. The new choices reach the filters through the store
// signals connected in the constructor.
QCoro::Task<void> CustomerListView::loadReferences() {
    const QPointer<CustomerListView> self(this);
    CustomerStore& store = store_;
    co_await store.loadReferences();
    if (!self)
        co_return;
    bool mayChooseOwners = false;
    for (const QString& code : permission::ownerChoiceCodes())
        mayChooseOwners = mayChooseOwners || userMay(code);
    if (!mayChooseOwners)
        co_return;
    try {
        co_await store.loadOwners();
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载负责人失败"_s << error.message();
    }
}

// Rebuilds every table row from rows_ using the store's current tag list, so tag names follow
// reference updates on the next redraw.
void CustomerListView::showRows() {
    QList<ui::TableRow> tableRows;
    tableRows.reserve(rows_.size());
    for (const CustomerRecord& customer : std::as_const(rows_))
        tableRows.append(customerTableRow(customer, store_.tags()));
    frame_->showRows(std::move(tableRows));
    frame_->setListDescription(customerRangeText(list_->page(), list_->pageSize(), list_->total()) +
                               u"，按最近跟进时间排序"_s);
    updateSelectionText();
    showStatistics();  // the first card counts the rows on the page
    Q_EMIT rowsShown();
}

// Tones are matched to cards by position, and the loop stops at the shorter of the card and text
// lists.
void CustomerListView::showStatistics() {
    const QList<StatisticCardText> texts = customerStatisticCards(statistics_, int(rows_.size()));
    const QList<ui::Tone> tones = {ui::Tone::Info, ui::Tone::Vip, ui::Tone::Warn,
                                   ui::Tone::Success};
    const QList<ui::StatCard*>& cards = frame_->statisticCards();
    for (int i = 0; i < cards.size() && i < texts.size(); ++i) {
        cards.at(i)->setContent(texts.at(i).label, texts.at(i).value, texts.at(i).footLabel,
                                texts.at(i).footValue);
        cards.at(i)->setTone(tones.value(i));
    }
    Q_EMIT statisticsShown();
}

void CustomerListView::refreshAll() {
    list_->restart();
    loadStatistics();
}

// Only a customer on the current page is redrawn, and the loop stops at the first match. If the
// store no longer finds the record, the old row stays but the table is still redrawn.
void CustomerListView::onRecordChanged(const QString& customerId) {
    for (CustomerRecord& row : rows_) {
        if (row.customerId == customerId) {
            if (const std::optional<CustomerRecord> updated = store_.find(customerId))
                row = *updated;
            showRows();
            return;
        }
    }
}

// The count comes from the controller's selected ids, which are not limited to the rows on this
// page.
void CustomerListView::updateSelectionText() {
    frame_->selectionLabel()->setText(u"已选择 %1 位客户"_s.arg(list_->selectedIds().size()));
}

// Tab signals are blocked so that only the single restart at the end reloads the list.
void CustomerListView::resetFilters() {
    frame_->filterBar()->clearValues();
    status_ = CustomerStatusFilter::All;
    frame_->tabs()->blockSignals(true);
    frame_->tabs()->setCurrentValue(statusFilterCode(status_));
    frame_->tabs()->blockSignals(false);
    list_->clearSelection();
    list_->restart();
}

// --- registration -----------------------------------------------------------------------------

namespace {

// Copies the route's query into a QHash. The premium mode comes from the request's selection, so
// one factory serves both routes.
QWidget* createCustomerList(const core::PageViewRequest& request) {
    QHash<QString, QString> query;
    for (auto it = request.route.query.cbegin(); it != request.route.query.cend(); ++it)
        query.insert(it.key(), it.value());
    return new CustomerListView(*request.context, request.selection.premiumOnly, query,
                                request.parent);
}

}  // namespace

void registerCustomerListView() {
    core::PageViewRegistry::shared().add(core::PageView::CustomerList, &createCustomerList);
}

}  // namespace xianyue::customers
