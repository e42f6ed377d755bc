/*
 * Runs the marketing page that lists coupon batches, gifts, packages and their issue and usage
 * records in one paged table, with tabs, sub-tabs, filters and four summary cards. The constructor
 * builds these parts, then restarts the PagedListController, whose loadRequested drives load: load
 * fetches the page and the summary together, stores the raw records in m_rows and calls showRows.
 * showRows turns the records into table rows, offers each row only the actions the user's
 * permissions allow, and may start a batched customer lookup that calls showRows again with
 * labels. Row actions open forms, drawers, confirmations or separate module windows, and each
 * change ends in reloadWithReset. The counters m_loads and m_labelLookups discard results of
 * superseded work, and QPointer guards stop work once the view is destroyed.
 */
#include "client/marketing/views/coupon_management_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_lookup.h"
#include "client/marketing/coupon_detail.h"
#include "client/marketing/coupon_forms.h"
#include "client/marketing/coupon_operations.h"
#include "client/marketing/coupon_rows.h"
#include "client/marketing/marketing_store.h"
#include "client/marketing/views/coupon_detail_drawer.h"
#include "client/marketing/views/coupon_form_dialogs.h"
#include "client/marketing/views/marketing_distribution_dialog.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/export/csv_builder.h"
#include "client/modules/export/export_saver.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/loading_overlay.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::marketing {
namespace {

namespace json = core::json;

// Action keys shared by setRowActions, the per-row action lists and runRowAction; all three places
// must use the same strings.
const QString kDetail = u"detail"_s;
const QString kEdit = u"edit"_s;
const QString kDistribute = u"distribute"_s;
const QString kDisable = u"disable"_s;
const QString kEnable = u"enable"_s;
const QString kRevoke = u"revoke"_s;
const QString kRedeem = u"redeem"_s;
const QString kDelete = u"delete"_s;

// Customer ids are looked up in groups of this size: 45 ids take three requests, of 20, 20 and 5
// ids.
constexpr int kLabelGroup = 20;

// Percent-encodes one path segment, so an id containing a slash or a space cannot change the shape
// of the request path.
QString escaped(const QString& segment) {
    return QString::fromUtf8(QUrl::toPercentEncoding(segment));
}

// A server message that is empty or only whitespace is replaced by the fallback.
QString orText(const QString& message, const QString& fallback) {
    return message.trimmed().isEmpty() ? fallback : message;
}

// Names the export file; any tab not listed here, the coupon tab included, gives 优惠券.
QString tabName(const QString& tab) {
    if (tab == tabs::kGifts)
        return u"礼品"_s;
    if (tab == tabs::kPackages)
        return u"券包"_s;
    if (tab == tabs::kIssueRecords)
        return u"发放记录"_s;
    if (tab == tabs::kUsageRecords)
        return u"使用记录"_s;
    return u"优惠券"_s;
}

// The kind of row for permissions: coupon, gift or coupon_package; empty for records.
QString permissionArea(const QJsonObject& row) {
    // The returned prefix is joined with suffixes such as .update and .delete to form permission
    // codes, for example gift.update.
    const QString list = row.value(u"list").toString();
    if (list == lists::kBatches)
        return u"coupon"_s;
    if (list == lists::kGifts)
        return u"gift"_s;
    if (list == lists::kPackages)
        return u"coupon_package"_s;
    return {};
}

// Base path for deletion; rows from any list other than gifts and packages map to coupon-batches,
// and deleteRow checks permissionArea before using it.
QString collectionPath(const QJsonObject& row) {
    const QString list = row.value(u"list").toString();
    if (list == lists::kGifts)
        return u"coupon-gifts"_s;
    if (list == lists::kPackages)
        return u"coupon-packages"_s;
    return u"coupon-batches"_s;
}

// A name that is empty or only whitespace becomes 未命名客户, and the phone is added in full-width
// brackets only when one is present.
QString customerLabel(const customers::CustomerRecord& customer) {
    const QString name =
        customer.customerName.trimmed().isEmpty() ? u"未命名客户"_s : customer.customerName;
    return customer.phone.isEmpty() ? name : name + u"（"_s + customer.phone + u"）"_s;
}

}  // namespace

CouponManagementView::CouponManagementView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<MarketingStore>()),
      m_frame(new ui::ListPageFrame(u"礼品优惠券"_s, u"维护优惠券、礼品、券包、发放和核销记录。"_s,
                                    this)) {
    setObjectName(u"couponManagement"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // The overlay covers only the table, so tabs and filters stay usable while a page loads.
    m_mask = new ui::LoadingOverlay(m_frame->table());

    buildHeader();
    // Four cards, which showRows addresses by index 0 to 3.
    m_frame->addStatisticCards(4);
    m_frame->tabs()->setTabs({{u"优惠券"_s, tabs::kCoupons.toString()},
                              {u"礼品"_s, tabs::kGifts.toString()},
                              {u"券包"_s, tabs::kPackages.toString()},
                              {u"发放记录"_s, tabs::kIssueRecords.toString()},
                              {u"使用记录"_s, tabs::kUsageRecords.toString()}});
    connect(m_frame->tabs(), &ui::ValueTabs::currentValueChanged, this,
            &CouponManagementView::chooseTab);
    buildSubTabs();
    buildFilters();
    buildTable();

    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({10, 20, 50});
    list->setInitialPageSize(20);
    connect(list, &ui::PagedListController::loadRequested, this,
            &CouponManagementView::onLoadRequested);
    // showState reads the sub-tab buttons and the create buttons looked up by label, so the build
    // steps above must run before it.
    showState();

    // Inside the host, the main window's page answers its own windows while it is shown.
    if (m_context.isMainWindow() && m_context.events()) {
        const QPointer<CouponManagementView> self(this);
        // m_submissions is created only in the main window that has an event channel; everywhere
        // else it stays null, and isAnsweringWindows then reports false.
        m_submissions = new modules::ModuleActionSubmissions(
            m_context, kCouponPageKey.toString(),
            [self](modules::ActionDialogPayload payload, QJsonObject values) {
                return self->answerWindow(std::move(payload), std::move(values));
            },
            this);
    }
    // The first load starts only after every part exists and the loadRequested connection is in
    // place.
    list->restart();
}

CouponManagementView::~CouponManagementView() = default;

// Reads the current session user on every call, so a change of permissions applies at the next
// showRows or the next action.
bool CouponManagementView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

bool CouponManagementView::isAnsweringWindows() const {
    return m_submissions && m_submissions->isListening();
}

QPushButton* CouponManagementView::subTabButton(const QString& value) const {
    return m_subTabButtons.value(value);
}

QPushButton* CouponManagementView::headerButton(const QString& label) const {
    return m_headerButtons.value(label);
}

// Buttons are stored by their visible label, which showState and headerButton use as the lookup
// key.
void CouponManagementView::buildHeader() {
    const auto add = [this](const QString& label, const QString& variant) {
        QPushButton* button = m_frame->header()->addAction(label, variant);
        button->setAccessibleName(label);
        m_headerButtons.insert(label, button);
        return button;
    };
    connect(add(u"导出"_s, QString()), &QPushButton::clicked, this, [this] { exportPage(); });
    // All three create buttons call openCreate, which chooses the kind from the current tab rather
    // than from the button that was clicked.
    for (const QString& label : {u"新增优惠券"_s, u"新增礼品"_s, u"新增券包"_s})
        connect(add(label, u"primary"_s), &QPushButton::clicked, this, [this] { openCreate(); });
}

void CouponManagementView::buildSubTabs() {
    m_subTabs = new QWidget(this);
    auto* row = new QHBoxLayout(m_subTabs);
    row->setContentsMargins(0, 0, 0, 0);
    // The value decides which tab a button belongs to: a value that starts with batch or ends with
    // coupon is a coupon sub-tab and any other is a gift sub-tab, the same test used by
    // chooseSubTab and showState.
    const QList<std::pair<QString, QStringView>> buttons = {
        {u"优惠券批次"_s, subtabs::kBatch},   {u"待使用"_s, subtabs::kPendingCoupon},
        {u"已使用"_s, subtabs::kUsedCoupon},  {u"礼品列表"_s, subtabs::kCatalog},
        {u"待领取"_s, subtabs::kPendingGift}, {u"已领取"_s, subtabs::kRedeemedGift}};
    for (const auto& [label, value] : buttons) {
        auto* button = new QPushButton(label, m_subTabs);
        button->setCheckable(true);
        button->setAccessibleName(label);
        button->setProperty("variant", u"segment"_s);
        row->addWidget(button);
        const QString key = value.toString();
        m_subTabButtons.insert(key, button);
        connect(button, &QPushButton::clicked, this, [this, key] { chooseSubTab(key); });
    }
    row->addStretch();
    m_frame->addSectionAboveList(m_subTabs);
}

void CouponManagementView::buildFilters() {
    // Type and status options use the visible label itself as their value; only the first entry
    // uses the code all.
    QList<ui::SelectOption> types{{u"全部类型"_s, u"all"_s}};
    for (const QString& label : {u"满减券"_s, u"折扣券"_s, u"兑换券"_s, u"直减券"_s, u"固定券"_s,
                                 u"实物礼品"_s, u"文创礼品"_s, u"权益礼品"_s})
        types.append({label, label});
    QList<ui::SelectOption> statuses{{u"全部状态"_s, u"all"_s}};
    for (const QString& label :
         {u"可发放"_s, u"待审核"_s, u"可领取"_s, u"待领取"_s, u"已使用"_s, u"已核销"_s})
        statuses.append({label, label});
    ui::FilterField keyword{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword,
                            u"搜索名称、客户、订单或使用场景"_s};
    ui::FilterField type{u"type"_s, u"类型"_s, ui::FilterKind::Select, u"全部类型"_s, types,
                         true,      u"all"_s};
    ui::FilterField status{u"status"_s, u"状态"_s, ui::FilterKind::Select, u"全部状态"_s, statuses,
                           true,        u"all"_s};
    ui::FilterField date{u"date"_s, u"日期"_s, ui::FilterKind::Date, u"选择日期"_s};
    ui::FilterBar* bar = m_frame->filterBar();
    bar->setCompactSlots(4);
    bar->setFilters({keyword, type, status, date});
    bar->clearValues();
    auto* reset = new QPushButton(u"重置"_s, this);
    reset->setAccessibleName(u"重置"_s);
    m_frame->addTabRowWidget(reset);
    // Reset clears the bar and then reads it at once, and readFilters restarts the list.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_frame->filterBar()->clearValues();
        readFilters();
    });
    connect(bar, &ui::FilterBar::valueChanged, this, [this] { readFilters(); });
}

void CouponManagementView::buildTable() {
    m_frame->setEmptyText(u"暂无数据"_s);
    m_frame->model()->setColumns(
        {{u"name"_s, u"名称"_s, Qt::AlignLeft, 190},
         {u"type"_s, u"类型"_s, Qt::AlignLeft, 120},
         {u"customer"_s, u"客户/适用范围"_s, Qt::AlignLeft, 150},
         {u"quantity"_s, u"库存/数量"_s, Qt::AlignRight, 112},
         {u"time"_s, u"有效期/时间"_s, Qt::AlignLeft, 178},
         {u"status"_s, u"状态"_s, Qt::AlignLeft, 102},
         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 250}});
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setStateKey(u"customer-coupons"_s);
    m_frame->table()->setRowActions({{kDetail, u"详情"_s},
                                     {kEdit, u"编辑"_s},
                                     {kDistribute, u"发放"_s},
                                     {kDisable, u"停用"_s},
                                     {kEnable, u"启用"_s},
                                     {kRevoke, u"撤销"_s},
                                     {kRedeem, u"领取核销"_s},
                                     {kDelete, u"删除"_s, true}});
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) { runRowAction(key, row); });
    // Opening a row, however the frame signals it, runs the detail action for that index.
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this,
            [this](int row) { runRowAction(kDetail, row); });
}

// Choosing the tab that is already current does nothing, so no reload starts.
void CouponManagementView::chooseTab(const QString& tab) {
    if (tab == m_state.tab)
        return;
    m_state.tab = tab;
    // A new tab starts unfiltered; its sub-tab stays what it was.
    m_frame->filterBar()->clearValues();
    readFilters();
    showState();
}

void CouponManagementView::chooseSubTab(const QString& value) {
    // A value that starts with batch or ends with coupon sets the coupon sub-tab, and any other
    // sets the gift sub-tab, so each tab remembers its own choice.
    if (value.startsWith(u"batch") || value.endsWith(u"coupon"))
        m_state.couponSubTab = value;
    else
        m_state.giftSubTab = value;
    showState();
    // Unlike chooseTab, the current filters are kept.
    m_frame->controller()->restart();
}

void CouponManagementView::readFilters() {
    const ui::FilterBar* bar = m_frame->filterBar();
    // Filters are applied to a copy and assigned in one step, keeping the tab, sub-tabs and paging
    // of the current state; an empty select value becomes all.
    CouponListState next = m_state;
    next.keyword = bar->value(u"keyword"_s).trimmed();
    next.type = bar->value(u"type"_s).isEmpty() ? u"all"_s : bar->value(u"type"_s);
    next.status = bar->value(u"status"_s).isEmpty() ? u"all"_s : bar->value(u"status"_s);
    next.date = bar->value(u"date"_s);
    m_state = next;
    m_frame->controller()->restart();
}

void CouponManagementView::showState() {
    // Sub-tabs show only on the coupon and gift tabs, and each button shows only on the tab it
    // belongs to.
    const bool coupons = m_state.tab == tabs::kCoupons;
    const bool gifts = m_state.tab == tabs::kGifts;
    m_subTabs->setVisible(coupons || gifts);
    for (auto it = m_subTabButtons.cbegin(); it != m_subTabButtons.cend(); ++it) {
        const bool couponButton = it.key().startsWith(u"batch") || it.key().endsWith(u"coupon");
        it.value()->setVisible(couponButton ? coupons : gifts);
        // A button is checked when its value equals either of the remembered sub-tabs.
        it.value()->setChecked(it.key() == m_state.couponSubTab || it.key() == m_state.giftSubTab);
    }
    // The package tab has no filter bar; filters are cleared on every tab change in any case.
    m_frame->filterBar()->setVisible(m_state.tab != tabs::kPackages);
    m_frame->setListHeading(listHeading(m_state),
                            u"所有变更会实时保存至营销服务，并联动库存、发放和核销记录。"_s);
    // Each create button shows only on its own tab, and only when the user holds the matching
    // create permission.
    m_headerButtons.value(u"新增优惠券"_s)->setVisible(coupons && userMay(u"coupon.create"_s));
    m_headerButtons.value(u"新增礼品"_s)->setVisible(gifts && userMay(u"gift.create"_s));
    m_headerButtons.value(u"新增券包"_s)
        ->setVisible(m_state.tab == tabs::kPackages && userMay(u"coupon_package.create"_s));
}

void CouponManagementView::reloadWithReset() {
    m_frame->controller()->restart();
}

// The controller supplies the page, the page size and a ticket; load passes the ticket back
// through finishLoad.
void CouponManagementView::onLoadRequested(int page, int pageSize, quint64 ticket) {
    m_state.page = page;
    m_state.pageSize = pageSize;
    load(ticket);
}

QCoro::Task<void> CouponManagementView::load(quint64 ticket) {
    const QPointer<CouponManagementView> self(this);
    // sequence identifies this load. A later load increments m_loads, and this one then drops its
    // results.
    const quint64 sequence = ++m_loads;
    ++m_labelLookups;  // labels of the rows leaving the screen are no longer wanted
    ui::PagedListController* list = m_frame->controller();
    m_mask->setActive(true);
    // Rows and labels are cleared before fetching, so a failure or a forbidden tab shows an empty
    // table rather than old rows.
    m_rows.clear();
    m_customerLabels.clear();
    // A tab the user may not load finishes with zero rows and sends no request.
    if (!mayLoadTab(m_context.store<core::SessionStore>().user(), m_state.tab)) {
        list->finishLoad(ticket, 0);
        m_mask->setActive(false);
        showRows();
        co_return;
    }
    const CouponListCall call = couponListCall(m_state);
    ServicePage page;
    QJsonObject summary;
    QString failure;
    try {
        // Both QCoro tasks start when created, so the list and summary requests run together
        // before either is awaited.
        auto listTask = m_store.loadPage(call.path, call.query);
        auto summaryTask = m_store.loadSummary();
        std::exception_ptr error;
        // Each await has its own catch, so the summary is still awaited when the list fails. The
        // list's error wins over the summary's, and the kept error is rethrown only after both
        // requests have finished.
        try {
            auto awaited = co_await std::move(listTask);
            page = std::move(awaited);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            auto awaited = co_await std::move(summaryTask);
            summary = std::move(awaited);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        if (error)
            std::rethrow_exception(error);
    } catch (const core::ApiRequestError& error) {
        failure = orText(error.message(), loadFailedText());
    }
    // A destroyed view or a newer load makes this result stale; the newer load then owns the mask,
    // so it is left alone here.
    if (!self || sequence != m_loads)
        co_return;
    m_mask->setActive(false);
    if (!failure.isEmpty()) {
        list->finishLoad(ticket, 0);
        showRows();
        ui::toastWarning(this, failure);
        co_return;
    }
    // The summary is stored only after a successful load; after a failure the cards keep showing
    // the previous summary.
    m_summary = summary;
    // A page the new total no longer reaches goes back to the first page.
    if (m_state.page > 1 && qint64(m_state.page - 1) * m_state.pageSize >= page.total) {
        list->restart();
        co_return;
    }
    // When finishLoad returns false, the fetched records are neither kept nor shown.
    if (!list->finishLoad(ticket, page.total))
        co_return;
    for (const QJsonObject& record : page.data)
        m_rows.append(couponRow(record, call.list));
    showRows();
}

void CouponManagementView::showRows() {
    const QList<ui::StatCard*>& cards = m_frame->statisticCards();
    // A summary value that is missing or not numeric counts as 0.
    const auto count = [this](const char16_t* key) {
        return countText(json::toNumber(m_summary.value(QStringView(key))).value_or(0));
    };
    cards[0]->setContent(u"优惠券批次"_s, count(u"coupons"), u"可按客户定向发放"_s, QString());
    cards[1]->setContent(u"礼品可用库存"_s, count(u"gifts"), u"库存不足会阻断发放"_s, QString());
    cards[1]->setTone(ui::Tone::Warn);
    cards[2]->setContent(u"启用券包"_s, count(u"packages"), u"支持组合发放"_s, QString());
    cards[2]->setTone(ui::Tone::Vip);
    cards[3]->setContent(u"有效发放记录"_s, count(u"issued"), u"可撤销未核销记录"_s, QString());
    cards[3]->setTone(ui::Tone::Success);

    QList<ui::TableRow> rows;
    QStringList customerIds;
    for (const QJsonObject& row : std::as_const(m_rows)) {
        const QString area = permissionArea(row);
        const QString list = row.value(u"list").toString();
        QStringList actions{kDetail};
        // Edit and delete are offered only for the three kinds that have a permission area, so
        // issue and usage records never get them.
        if (!area.isEmpty() && userMay(area + u".update"_s))
            actions.append(kEdit);
        if ((list == lists::kBatches || list == lists::kGifts) && userMay(u"coupon.distribute"_s))
            actions.append(kDistribute);
        if (list == lists::kPackages && userMay(u"coupon_package.issue"_s))
            actions.append(kDistribute);
        // A package shows either 停用 or 启用, depending on whether it is currently on.
        if (list == lists::kPackages && userMay(u"coupon_package.status"_s))
            actions.append(packageIsOn(row) ? kDisable : kEnable);
        // Revoke needs a row that can be revoked and either the distribute or the package-issue
        // permission.
        if (canRevoke(row) &&
            (userMay(u"coupon.distribute"_s) || userMay(u"coupon_package.issue"_s)))
            actions.append(kRevoke);
        if (canRedeem(row) && userMay(u"coupon.redeem"_s))
            actions.append(kRedeem);
        if (!area.isEmpty() && userMay(area + u".delete"_s))
            actions.append(kDelete);

        QString customer;
        // Batches show their scope. Other rows show a looked-up customer label when one exists,
        // otherwise the first of target_scope, claim_scene and scope, otherwise "-".
        if (list == lists::kBatches) {
            customer = scopeLabel(row);
        } else {
            const QString id = json::firstText(row, {u"customer_id"});
            // Each customer id is collected once, for the lookup that follows the table update.
            if (!id.isEmpty() && !customerIds.contains(id))
                customerIds.append(id);
            customer = m_customerLabels.value(
                id, json::firstText(row, {u"target_scope", u"claim_scene", u"scope"}, u"-"_s));
        }
        const QString status = statusLabel(row);
        ui::TableRow tableRow;
        tableRow.id = json::firstText(row, {u"id"});
        tableRow.cells = {{rowName(row), rowDescription(row), {}, true},
                          {rowTypeLabel(row)},
                          {customer},
                          {quantityText(row)},
                          {rowTimeText(row)},
                          {status, {}, statusTone(status)},
                          {}};
        tableRow.actionKeys = actions;
        tableRow.offersAllActions = false;
        tableRow.selectable = false;
        rows.append(tableRow);
    }
    m_frame->showRows(rows);
    Q_EMIT rowsShown();
    // A lookup starts only while no labels are held, so a showRows run after labels have been
    // stored reuses them; incrementing m_labelLookups gives each lookup its own sequence.
    if (!customerIds.isEmpty() && m_customerLabels.isEmpty())
        lookUpCustomers(++m_labelLookups, customerIds);
}

// Looks up labels in groups and applies all of them at once at the end. The sequence is checked
// after every request and again before applying, and a newer load or lookup makes this one stop.
QCoro::Task<void> CouponManagementView::lookUpCustomers(quint64 sequence, QStringList ids) {
    const QPointer<CouponManagementView> self(this);
    QHash<QString, QString> labels;
    try {
        for (qsizetype first = 0; first < ids.size(); first += kLabelGroup) {
            customers::CustomerLookupQuery query;
            // mid takes at most kLabelGroup ids, so the last group may be shorter.
            query.customerIds = ids.mid(first, kLabelGroup);
            const customers::CustomerPage page =
                co_await customers::lookupCustomers(m_context, std::move(query));
            if (!self || sequence != m_labelLookups)
                co_return;
            for (const customers::CustomerRecord& customer : page.rows)
                labels.insert(customer.customerId, customerLabel(customer));
        }
    } catch (const core::ApiRequestError&) {
        // Without labels the column keeps the records' own texts.
        co_return;
    }
    if (!self || sequence != m_labelLookups)
        co_return;
    m_customerLabels = labels;
    showRows();
    Q_EMIT labelsShown();
}

// --- row actions

void CouponManagementView::runRowAction(const QString& key, int index) {
    // An index outside the current rows, for example from a table that is still showing an earlier
    // page, is ignored.
    if (index < 0 || index >= m_rows.size())
        return;
    // The row is copied because the awaiting actions take it by value, and a reload may clear
    // m_rows while they wait.
    const QJsonObject row = m_rows.at(index);
    if (key == kDetail)
        openDetail(row);
    else if (key == kEdit)
        openEdit(row);
    else if (key == kDistribute)
        row.value(u"list").toString() == lists::kPackages ? openPackageIssue(row)
                                                          : openDistribution(row);
    else if (key == kDisable || key == kEnable)
        togglePackage(row);
    else if (key == kRevoke)
        revoke(row);
    else if (key == kRedeem)
        redeem(row);
    else if (key == kDelete)
        deleteRow(row);
}

void CouponManagementView::openCreate() {
    // Any tab other than gifts or packages, the record tabs included, creates a coupon batch.
    const QString area = m_state.tab == tabs::kGifts      ? u"gift"_s
                         : m_state.tab == tabs::kPackages ? u"coupon_package"_s
                                                          : u"coupon"_s;
    if (!userMay(area + u".create"_s)) {
        ui::toastWarning(this, u"当前账号暂无新增权限"_s);
        return;
    }
    const QPointer<CouponManagementView> self(this);
    // The callback holds a QPointer, so a save that finishes after the view is destroyed triggers
    // no reload.
    const auto saved = [self] {
        if (self)
            self->reloadWithReset();
    };
    if (area == u"gift")
        openGiftFormDialog(this, m_context, {}, saved);
    else if (area == u"coupon_package")
        openPackageFormDialog(this, m_context, {}, saved);
    else
        openBatchForm({});
}

void CouponManagementView::openEdit(const QJsonObject& row) {
    // Records without a permission area, such as issue and usage records, cannot be edited and
    // return silently.
    const QString area = permissionArea(row);
    if (area.isEmpty())
        return;
    if (!userMay(area + u".update"_s)) {
        ui::toastWarning(this, u"当前账号暂无编辑权限"_s);
        return;
    }
    const QPointer<CouponManagementView> self(this);
    const auto saved = [self] {
        if (self)
            self->reloadWithReset();
    };
    if (area == u"gift")
        openGiftFormDialog(this, m_context, row, saved);
    else if (area == u"coupon_package")
        openPackageFormDialog(this, m_context, row, saved);
    else
        openBatchForm(row);
}

void CouponManagementView::openBatchForm(const QJsonObject& row) {
    const QString id = json::firstText(row, {u"id"});
    // In the main window with an event channel, the batch form opens as a separate module window,
    // whose save comes back through answerWindow. When openModuleActionWindow returns false, the
    // in-window dialog below is used instead.
    if (m_context.isMainWindow() && m_context.events()) {
        const BatchForm form = row.isEmpty() ? BatchForm{} : batchFormFromRow(row);
        modules::ActionWindowSize size{{860, 800}, {760, 620}};
        if (modules::openModuleActionWindow(m_context, batchWindowPayload(form, id),
                                            kFormWindowWait, size))
            return;
    }
    const QPointer<CouponManagementView> self(this);
    openBatchFormDialog(this, m_context, row, [self] {
        if (self)
            self->reloadWithReset();
    });
}

void CouponManagementView::openDistribution(const QJsonObject& row) {
    if (!userMay(u"coupon.distribute"_s)) {
        ui::toastWarning(this, u"当前账号暂无发放权限"_s);
        return;
    }
    const bool gift = row.value(u"list").toString() == lists::kGifts;
    const QString kind = gift ? u"gift"_s : u"coupon"_s;
    const QString id = json::firstText(row, {u"id"});
    const QString key = distributionKey(kind, id);
    // Whether the dialog may offer distribution to all customers is decided once, from the current
    // user, when it opens.
    const bool allowAll = mayDistributeToAll(m_context.store<core::SessionStore>().user());
    if (m_context.isMainWindow() && m_context.events()) {
        modules::ActionWindowSize size{{700, 620}, {620, 540}};
        if (modules::openModuleActionWindow(m_context,
                                            distributionWindowPayload(row, kind, allowAll, key),
                                            kDistributionWindowWait, size))
            return;
    }
    auto* dialog = new MarketingDistributionDialog(m_context, row, kind, allowAll);
    auto* shell = ui::InWindowDialog::openWith(
        this, gift ? u"发放礼品给客户"_s : u"发放优惠券给客户"_s, dialog, 560);
    // Cancelling in the dialog rejects the shell that hosts it.
    connect(dialog, &MarketingDistributionDialog::cancelled, shell, &ui::ModalOverlay::reject);
    const QPointer<CouponManagementView> self(this);
    const QPointer<ui::InWindowDialog> owner(shell);
    connect(
        dialog, &MarketingDistributionDialog::submitted, this,
        [self, owner, kind, id, key](const QString& scope, const QStringList& ids, int quantity) {
            if (!self)
                return;
            // A specified scope needs at least one customer; without one a warning is shown and
            // the dialog stays open.
            if (scope == u"specified" && ids.isEmpty()) {
                ui::toastWarning(self, u"请至少选择一位客户"_s);
                return;
            }
            self->submitDistribution({kind, id, scope, ids, quantity, key}, owner);
        });
}

QCoro::Task<void> CouponManagementView::submitDistribution(Distribution distribution,
                                                           QPointer<ui::InWindowDialog> shell) {
    const QPointer<CouponManagementView> self(this);
    QString failure;
    try {
        co_await distribute(m_store, std::move(distribution));
    } catch (const core::ApiRequestError& error) {
        // The fallback message covers both coupons and gifts, since this coroutine sends either
        // kind.
        failure = orText(error.message(), u"优惠券或礼品发放未完成，请检查客户、数量和剩余库存"_s);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        // The warning is shown over the dialog while it still exists, and over the view otherwise.
        ui::toastWarning(shell ? static_cast<QWidget*>(shell) : this, failure);
        co_return;
    }
    // The shell is accepted only if it still exists, and the list reloads in either case.
    if (shell)
        shell->accept();
    reloadWithReset();
    ui::toastSuccess(this, u"发放成功"_s);
}

void CouponManagementView::openPackageIssue(const QJsonObject& row) {
    if (!userMay(u"coupon_package.issue"_s)) {
        ui::toastWarning(this, u"当前账号暂无发放券包权限"_s);
        return;
    }
    const QString id = json::firstText(row, {u"id"});
    const QString key = distributionKey(u"package"_s, id);
    if (m_context.isMainWindow() && m_context.events()) {
        modules::ActionWindowSize size{{620, 560}, {560, 480}};
        if (modules::openModuleActionWindow(m_context, packageIssueWindowPayload(row, key),
                                            kDistributionWindowWait, size))
            return;
    }
    // Without a separate window, the package issue dialog opens in-window and submits through
    // submitPackageIssue.
    auto* dialog = new PackageIssueDialog(m_context, row);
    auto* shell = ui::InWindowDialog::openWith(this, u"发放券包"_s, dialog, 560);
    connect(dialog, &PackageIssueDialog::cancelled, shell, &ui::ModalOverlay::reject);
    const QPointer<CouponManagementView> self(this);
    const QPointer<ui::InWindowDialog> owner(shell);
    connect(dialog, &PackageIssueDialog::submitted, this,
            [self, owner, id, key](const QStringList& ids, const QString& remark) {
                if (self)
                    self->submitPackageIssue(id, ids, remark, key, owner);
            });
}

QCoro::Task<void> CouponManagementView::submitPackageIssue(QString id, QStringList customerIds,
                                                           QString remark, QString key,
                                                           QPointer<ui::InWindowDialog> shell) {
    const QPointer<CouponManagementView> self(this);
    QString failure;
    try {
        // id, customerIds, remark and key are coroutine parameters taken by value, so they remain
        // valid across this await.
        co_await issuePackage(m_store, id, customerIds, remark, key);
    } catch (const core::ApiRequestError& error) {
        failure = orText(error.message(), u"券包发放未完成，请检查所选客户和券包有效期"_s);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        ui::toastWarning(shell ? static_cast<QWidget*>(shell) : this, failure);
        co_return;
    }
    if (shell)
        shell->accept();
    reloadWithReset();
    ui::toastSuccess(this, u"券包发放成功"_s);
}

QCoro::Task<void> CouponManagementView::togglePackage(QJsonObject row) {
    const QPointer<CouponManagementView> self(this);
    if (!userMay(u"coupon_package.status"_s)) {
        ui::toastWarning(this, u"当前账号暂无启停券包权限"_s);
        co_return;
    }
    // The new status is the opposite of the current one, so a package that is on is posted as
    // inactive.
    const bool on = packageIsOn(row);
    QString path = u"coupon-packages/"_s + escaped(json::firstText(row, {u"id"})) + u"/status"_s;
    QJsonObject body{{u"status"_s, on ? u"inactive"_s : u"active"_s}};
    try {
        co_await m_store.post(std::move(path), std::move(body));
    } catch (const core::ApiRequestError& error) {
        // Both the check on self and the use of this in the toast happen only after the failed
        // await.
        if (self)
            ui::toastWarning(this, orText(error.message(), u"更新券包状态失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    reloadWithReset();
    ui::toastSuccess(this, on ? u"券包已停用"_s : u"券包已启用"_s);
}

QCoro::Task<void> CouponManagementView::deleteRow(QJsonObject row) {
    const QPointer<CouponManagementView> self(this);
    const QString area = permissionArea(row);
    if (area.isEmpty())
        co_return;
    if (!userMay(area + u".delete"_s)) {
        ui::toastWarning(this, u"当前账号暂无删除权限"_s);
        co_return;
    }
    // In the main window, coupon deletions open a separate confirmation window; gifts and packages
    // are always confirmed in the box below.
    if (area == u"coupon" && m_context.isMainWindow() && m_context.events()) {
        modules::ActionWindowSize size{{560, 360}, {480, 320}};
        if (modules::openModuleActionWindow(m_context, deleteBatchWindowPayload(row),
                                            kFormWindowWait, size))
            co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"确认删除"_s;
    options.message = u"确认删除“%1”吗？删除后不可恢复。"_s.arg(rowName(row));
    options.confirmText = u"删除"_s;
    options.cancelText = u"取消"_s;
    options.danger = true;
    // Nothing is removed unless the user confirms and the view still exists afterwards.
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    QString path = collectionPath(row) + u"/"_s + escaped(json::firstText(row, {u"id"}));
    try {
        co_await m_store.remove(std::move(path));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, orText(error.message(),
                                          u"优惠券或券包删除未完成，请确认记录未被使用后重试"_s));
        co_return;
    }
    if (!self)
        co_return;
    reloadWithReset();
    ui::toastSuccess(this, u"已删除"_s);
}

QCoro::Task<void> CouponManagementView::revoke(QJsonObject row) {
    const QPointer<CouponManagementView> self(this);
    if (!userMay(u"coupon.distribute"_s) && !userMay(u"coupon_package.issue"_s)) {
        ui::toastWarning(this, u"当前账号暂无撤销权限"_s);
        co_return;
    }
    // An empty path from revokePath means the record cannot be revoked.
    QString path = revokePath(row);
    if (path.isEmpty()) {
        ui::toastWarning(this, u"当前记录不支持撤销"_s);
        co_return;
    }
    // Revoking cannot be undone: ask first.
    ui::ConfirmOptions options;
    options.title = u"确认撤销"_s;
    options.message = u"确认撤销“%1”的发放记录吗？撤销后不可恢复。"_s.arg(rowName(row));
    options.confirmText = u"撤销"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    try {
        QJsonObject nothing;
        co_await m_store.post(std::move(path), std::move(nothing));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, orText(error.message(), u"撤销失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    reloadWithReset();
    ui::toastSuccess(this, u"发放记录已撤销"_s);
}

QCoro::Task<void> CouponManagementView::redeem(QJsonObject row) {
    const QPointer<CouponManagementView> self(this);
    if (!userMay(u"coupon.redeem"_s)) {
        ui::toastWarning(this, u"当前账号暂无核销权限"_s);
        co_return;
    }
    // canRedeem is checked again here because the action may have been offered from an earlier
    // state of the row.
    if (!canRedeem(row)) {
        ui::toastWarning(this, u"该礼品已领取，不能重复兑换"_s);
        co_return;
    }
    // Redemption cannot be undone: ask first.
    ui::ConfirmOptions options;
    options.title = u"确认核销"_s;
    options.message = u"确认核销“%1”吗？核销后不可恢复。"_s.arg(rowName(row));
    options.confirmText = u"领取核销"_s;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    QString path =
        u"coupon-records/"_s + escaped(json::firstText(row, {u"record_id", u"id"})) + u"/redeem"_s;
    try {
        QJsonObject nothing;
        co_await m_store.post(std::move(path), std::move(nothing));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, orText(error.message(), u"礼品核销失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    reloadWithReset();
    ui::toastSuccess(this, u"礼品已核销"_s);
}

// Repeats the customer rule of showRows, so the drawer shows the same customer text as the table
// cell.
QString CouponManagementView::customerText(const QJsonObject& row) const {
    if (row.value(u"list").toString() == lists::kBatches)
        return scopeLabel(row);
    return m_customerLabels.value(
        json::firstText(row, {u"customer_id"}),
        json::firstText(row, {u"target_scope", u"claim_scene", u"scope"}, u"-"_s));
}

QCoro::Task<void> CouponManagementView::openDetail(QJsonObject row) {
    const QPointer<CouponManagementView> self(this);
    const QString list = row.value(u"list").toString();
    const QString id = json::firstText(row, {u"id"});
    QString path;
    QString readAs = list;
    // Catalog rows reload the full item by id. A package issue record, one with record_type 券包 and
    // a package_id, is shown as it stands. Other rows with a record_id load that record's detail,
    // and issued coupons are then read as issue records. A row matching none of these keeps an
    // empty path and is shown as it is.
    if (list == lists::kBatches) {
        path = u"coupon-batches/"_s + escaped(id);
    } else if (list == lists::kGifts) {
        path = u"coupon-gifts/"_s + escaped(id);
    } else if (list == lists::kPackages) {
        path = u"coupon-packages/"_s + escaped(id);
    } else if (row.value(u"record_type").toString() == u"券包" &&
               !json::firstText(row, {u"package_id"}).isEmpty()) {
        path.clear();  // the record itself
    } else if (const QString recordId = json::firstText(row, {u"record_id"}); !recordId.isEmpty()) {
        path = u"coupon-records/detail/"_s + escaped(recordId);
        if (list == lists::kIssuedCoupons)
            readAs = lists::kIssueRecords.toString();
    }
    QJsonObject record = row;
    if (!path.isEmpty()) {
        try {
            auto awaited = co_await m_store.loadRecord(path);
            // The loaded object goes through couponRow with readAs, so the drawer receives the
            // same row shape the list uses.
            record = couponRow(awaited, readAs);
        } catch (const core::ApiRequestError& error) {
            if (self)
                ui::toastWarning(this, orText(error.message(), u"加载详情失败"_s));
            co_return;
        }
        if (!self)
            co_return;
    }
    // Batch details open in a separate module window when one can be opened; otherwise, and for
    // every other kind, the drawer is used.
    if (list == lists::kBatches && m_context.isMainWindow() && m_context.events() &&
        modules::openModuleDetailWindow(m_context, batchDetailPayload(record)))
        co_return;
    // The customer text is taken from the listed row, so it matches what the table shows.
    openCouponDetailDrawer(this, record, customerText(row));
}

QCoro::Task<void> CouponManagementView::exportPage() {
    const QPointer<CouponManagementView> self(this);
    // Only the rows on the current page are exported, so an empty page means there is nothing to
    // export.
    if (m_rows.isEmpty()) {
        ui::toastWarning(this, u"当前没有可导出数据"_s);
        co_return;
    }
    QList<modules::CsvRow> rows{
        {u"名称"_s, u"类型"_s, u"客户"_s, u"数量"_s, u"状态"_s, u"有效期/时间"_s, u"负责人"_s}};
    for (const QJsonObject& row : std::as_const(m_rows)) {
        const std::optional<QJsonValue> amount =
            json::firstPresent(row, {u"quantity", u"available_quantity", u"stock"});
        // The customer column exports the raw customer_id rather than the looked-up label, and an
        // amount that is missing becomes an empty cell.
        rows.append({rowName(row), rowTypeLabel(row), json::firstText(row, {u"customer_id"}),
                     amount ? QJsonValue(countText(json::toNumber(*amount).value_or(0)))
                            : QJsonValue(QString()),
                     statusLabel(row), rowTimeText(row),
                     json::firstText(row, {u"operator_name", u"owner"})});
    }
    // The file is named by the agency's day, not the machine's.
    const QString fileName =
        tabName(m_state.tab) + u"_"_s + core::todayInShanghaiText() + u".csv"_s;
    // Every field is quoted in the CSV.
    const modules::CsvFile file = modules::buildCsv(modules::CsvVariant::AllQuoted, rows);
    try {
        QByteArray content = file.content;
        QString name = fileName;
        const bool written =
            co_await modules::saveExport(m_context, std::move(content), std::move(name));
        // No toast is shown when saveExport reports that nothing was written.
        if (self && written)
            ui::toastSuccess(this, u"已导出当前页筛选结果"_s);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, orText(error.message(), u"导出失败"_s));
    }
}

// Answers a submission from a separate module window: it runs the action through
// answerCouponWindowAction and turns an API error into a failed result carrying its message. After
// any success it reloads the list, and the result always goes back to the window.
QCoro::Task<modules::ActionResult> CouponManagementView::answerWindow(
    modules::ActionDialogPayload payload, QJsonObject values) {
    const QPointer<CouponManagementView> self(this);
    modules::ActionResult result;
    try {
        auto awaited = co_await answerCouponWindowAction(m_context, payload, values);
        result = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        result = {false, orText(error.message(), windowActionFallbackText()), {}};
    }
    if (self && result.success)
        reloadWithReset();
    co_return result;
}

// Registers a factory that builds this view for the CouponManagement page, using the context and
// parent given in the request.
void registerCouponManagementView() {
    core::PageViewRegistry::shared().add(
        core::PageView::CouponManagement, [](const core::PageViewRequest& request) -> QWidget* {
            return new CouponManagementView(*request.context, request.parent);
        });
}

}  // namespace xianyue::marketing
