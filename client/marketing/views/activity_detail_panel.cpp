/*
 * Builds the detail view of one marketing event: tabs over a stack of pages for its invitations,
 * its checked-in customers and its products, plus statistics for users with the stats permission.
 * load() fetches the event, products, stats and routes together, then the checked-in invitations,
 * the event's order customers and the active employees one after another. It then fills the cards
 * and sections and finally reloads the invitation page through the paged controller, whose
 * loadRequested drives loadInvitations. Invitation writes come from in-page dialogs or from
 * separate dialog windows that send requests over the event hub, and each success goes through
 * afterChange. Sequence counters let a newer load discard the results of an older one.
 */
#include "client/marketing/views/activity_detail_panel.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_store.h"
#include "client/marketing/activity_saving.h"
#include "client/marketing/marketing_store.h"
#include "client/marketing/views/activity_product_list_section.h"
#include "client/marketing/views/activity_widgets.h"
#include "client/marketing/views/checked_in_list_section.h"
#include "client/marketing/views/invitation_customer_picker.h"
#include "client/marketing/views/invitation_windows.h"
#include "client/modules/export/csv_builder.h"
#include "client/modules/export/export_saver.h"
#include "client/orders/order_form_opener.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/inputs.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/select_inputs.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include "host/event_hub.h"

#include <QCollator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace xianyue::marketing {

namespace {

namespace json = core::json;

// The tab bar's values and the keys of m_pagesByTab. The statistics page is built and stacked even
// when its tab is not offered.
const QString kInvitationsTab = u"invitations"_s;
const QString kCheckInsTab = u"checked-in"_s;
const QString kProductsTab = u"products"_s;
const QString kStatsTab = u"statistics"_s;

// Row action keys. showInvitations decides which ones each row carries, and runRowAction sends
// them to checkIn, openEditInvitation and deleteInvitation.
const QString kCheckIn = u"checkin"_s;
const QString kEdit = u"edit"_s;
const QString kDelete = u"delete"_s;

// Topics the dialog windows send. listenToWindows subscribes to all three under this window's
// label. runWindowRequest picks the handler by topic and treats any topic other than the first two
// as an edit.
const QString kSelectionTopic = u"activity:invitation-selection"_s;
const QString kWalkInTopic = u"activity:temporary-invitation-submit"_s;
const QString kEditTopic = u"activity:invitation-edit-submit"_s;

// Falls back when the message is empty or only whitespace. A message with text is returned
// untrimmed.
QString orText(const QString& message, const QString& fallback) {
    return message.trimmed().isEmpty() ? fallback : message;
}

// Cuts the fraction toward zero, then groups digits the Chinese way. For example, 12345.9 shows as
// "12,345".
QString grouped(double value) {
    return QLocale(QLocale::Chinese, QLocale::China).toString(qint64(value));
}

QList<modules::CsvRow> csvRows(const QList<QList<QString>>& table) {
    QList<modules::CsvRow> rows;
    for (const QList<QString>& line : table) {
        modules::CsvRow row;
        for (const QString& cell : line)
            row.append(cell);
        rows.append(row);
    }
    return rows;
}

// A page dialog's submission: it closes on success and keeps its input on a failure.
QCoro::Task<void> finishInPage(QCoro::Task<PanelOutcome> task, QPointer<ui::InWindowDialog> shell,
                               QPointer<QWidget> anchor, std::function<void(bool)> setBusy) {
    const PanelOutcome outcome = co_await std::move(task);
    if (setBusy)
        setBusy(false);
    if (!outcome.success) {
        QWidget* where = shell ? static_cast<QWidget*>(shell) : anchor.data();
        if (where)
            ui::toastError(where, outcome.message);
        co_return;
    }
    if (shell)
        shell->accept();
    if (anchor)
        ui::toastSuccess(anchor, outcome.message);
}

// The first option carries the filter's name with an empty value, and setValue(QString()) selects
// it at start. The empty value is what invitationFilters leaves out, so it means no filter.
ui::SelectInput* filterSelect(QWidget* parent, const QString& name,
                              const QList<ui::SelectOption>& options) {
    auto* select = new ui::SelectInput(parent);
    QList<ui::SelectOption> all{{name, QString()}};
    all.append(options);
    select->setOptions(all);
    select->setPlaceholder(name);
    select->setValue(QString());
    select->setAccessibleName(name);
    return select;
}

}  // namespace

MarketingActivityDetailPanel::MarketingActivityDetailPanel(core::WindowContext& context,
                                                           QString activityId, QString title,
                                                           const QString& openingAction,
                                                           QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<MarketingStore>()),
      m_activityId(std::move(activityId)),
      m_title(std::move(title)) {
    setObjectName(u"marketingActivityDetailPanel"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_tabs = new ui::ValueTabs(this);
    QList<ui::SelectOption> tabs{{u"邀约客户列表"_s, kInvitationsTab},
                                 {u"已签到客户"_s, kCheckInsTab},
                                 {u"活动线路"_s, kProductsTab}};
    // The statistics tab is offered only with huixiao.stats. Its page is still built and added to
    // the stack below.
    if (userMay(u"huixiao.stats"_s))
        tabs.append({u"活动统计"_s, kStatsTab});
    m_tabs->setTabs(tabs);
    layout->addWidget(m_tabs);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    m_pagesByTab.insert(kInvitationsTab, buildInvitationTab());
    m_checkIns = new CheckedInListSection(this);
    m_pagesByTab.insert(kCheckInsTab, m_checkIns);
    m_productSection = new ActivityProductListSection(m_context, this);
    m_pagesByTab.insert(kProductsTab, m_productSection);
    m_pagesByTab.insert(kStatsTab, buildStatisticsTab());
    // Pages are stacked in one fixed order whatever tabs are offered. chooseTab switches by
    // widget, not by index.
    for (const QString& key : {kInvitationsTab, kCheckInsTab, kProductsTab, kStatsTab})
        m_stack->addWidget(m_pagesByTab.value(key));
    connect(m_tabs, &ui::ValueTabs::currentValueChanged, this,
            &MarketingActivityDetailPanel::chooseTab);
    connect(m_checkIns, &CheckedInListSection::exportRequested, this,
            [this](int group) { exportCheckInGroup(group); });
    connect(m_checkIns, &CheckedInListSection::orderRequested, this,
            &MarketingActivityDetailPanel::placeOrder);

    // An opening action containing the statistics word opens that tab, but only for users allowed
    // to see it. Every other case opens on the invitations.
    chooseTab(openingAction.contains(u"统计") && userMay(u"huixiao.stats"_s) ? kStatsTab
                                                                             : kInvitationsTab);
    listenToWindows();
    // Starts the load coroutine without awaiting it. Its service errors are shown as toasts inside
    // it.
    load();
}

MarketingActivityDetailPanel::~MarketingActivityDetailPanel() = default;

bool MarketingActivityDetailPanel::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

// Compared case-insensitively. An event with no status does not count as upcoming, so its
// check-ins are not held back.
bool MarketingActivityDetailPanel::isUpcoming() const {
    return m_activity.value(u"status"_s).toString().toLower() == u"upcoming";
}

// Both dates keep only their first 10 characters, so an ISO timestamp is cut down to its
// YYYY-MM-DD part. These facts go to every invitation form and window.
activity::ActivityWindowFacts MarketingActivityDetailPanel::facts() const {
    return {m_activityId, json::firstText(m_activity, {u"start_date"}).left(10),
            json::firstText(m_activity, {u"end_date"}).left(10), isUpcoming()};
}

QString MarketingActivityDetailPanel::currentTab() const {
    return m_tabs->currentValue();
}

// Unknown keys are ignored. The tab is set only when it differs, so a call coming from the tab's
// own change signal does not set it again.
void MarketingActivityDetailPanel::chooseTab(const QString& key) {
    QWidget* page = m_pagesByTab.value(key);
    if (!page)
        return;
    if (m_tabs->currentValue() != key)
        m_tabs->setCurrentValue(key);
    m_stack->setCurrentWidget(page);
}

QWidget* MarketingActivityDetailPanel::buildInvitationTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* cardRow = new QHBoxLayout;
    // Four summary cards above the filters. showFigures fills them by index.
    for (int i = 0; i < 4; ++i) {
        auto* card = new ui::StatCard(page);
        m_cards.append(card);
        cardRow->addWidget(card);
    }
    layout->addLayout(cardRow);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    m_dateFilter = new ui::DateInput(page);
    m_dateFilter->setPlaceholderText(u"计划参加日期"_s);
    m_dateFilter->setAccessibleName(u"计划参加日期"_s);
    // The period filter sends morning or afternoon. The inviter filter starts with only its empty
    // choice and is filled later by showStaff.
    m_periodFilter =
        filterSelect(page, u"参加时段"_s, {{u"上午"_s, u"morning"_s}, {u"下午"_s, u"afternoon"_s}});
    m_staffFilter = filterSelect(page, u"邀请人"_s, {});
    m_searchFilter = new QLineEdit(page);
    m_searchFilter->setPlaceholderText(u"搜索客户姓名..."_s);
    m_searchFilter->setAccessibleName(u"搜索客户姓名"_s);
    m_statusFilter = filterSelect(page, u"签到状态"_s,
                                  {{u"已签到"_s, u"checked_in"_s}, {u"未签到"_s, u"pending"_s}});
    filters->addWidget(m_dateFilter);
    filters->addWidget(m_periodFilter);
    filters->addWidget(m_staffFilter);
    filters->addWidget(m_searchFilter, 1);
    filters->addWidget(m_statusFilter);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // Buttons are kept in m_buttons under their label text. A styling variant is set as a dynamic
    // property only when one is given.
    const auto addButton = [this, page, actions](const QString& label, const QString& variant) {
        auto* button = new QPushButton(label, page);
        button->setAccessibleName(label);
        if (!variant.isEmpty())
            button->setProperty("variant", variant);
        m_buttons.insert(label, button);
        actions->addWidget(button);
        return button;
    };
    connect(addButton(u"导出"_s, QString()), &QPushButton::clicked, this,
            [this] { exportInvitations(); });
    QPushButton* walkIn = addButton(u"临时邀约"_s, QString());
    QPushButton* invite = addButton(u"添加邀约"_s, u"primary"_s);
    // Both invitation buttons are hidden without huixiao.invite. The export button shows for
    // everyone.
    walkIn->setVisible(userMay(u"huixiao.invite"_s));
    invite->setVisible(userMay(u"huixiao.invite"_s));
    connect(walkIn, &QPushButton::clicked, this, &MarketingActivityDetailPanel::openWalkIn);
    connect(invite, &QPushButton::clicked, this, &MarketingActivityDetailPanel::openInvite);
    layout->addLayout(filters);
    layout->addLayout(actions);
    // Every filter goes through setFilter, which restarts paging only when the value really
    // changes. The search box applies on Enter, and clearing it applies at once without Enter.
    connect(m_dateFilter, &ui::DateInput::valueChanged, this,
            [this](const QString& day) { setFilter(u"attendance_date"_s, day); });
    connect(m_periodFilter, &ui::SelectInput::valueChanged, this,
            [this](const QString& value) { setFilter(u"attendance_period"_s, value); });
    connect(m_staffFilter, &ui::SelectInput::valueChanged, this,
            [this](const QString& value) { setFilter(u"staff_id"_s, value); });
    connect(m_statusFilter, &ui::SelectInput::valueChanged, this,
            [this](const QString& value) { setFilter(u"status"_s, value); });
    connect(m_searchFilter, &QLineEdit::returnPressed, this,
            [this] { setFilter(u"search"_s, m_searchFilter->text().trimmed()); });
    connect(m_searchFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            setFilter(u"search"_s, QString());
    });

    // Hidden at first. load() shows it when the event is upcoming and the user may check guests
    // in.
    m_upcomingHint = new QLabel(u"活动开始后可签到"_s, page);
    m_upcomingHint->setProperty("role", u"hint"_s);
    m_upcomingHint->hide();
    layout->addWidget(m_upcomingHint);

    m_table = new ui::DataTable(page);
    m_table->setAccessibleName(u"邀约客户列表"_s);
    m_model = new ui::TableRowsModel(m_table);
    m_model->setColumns({{u"staff"_s, u"邀约人"_s, Qt::AlignLeft, 100},
                         {u"customer"_s, u"被邀约客户"_s, Qt::AlignLeft, 140},
                         {u"phone"_s, u"联系电话"_s, Qt::AlignLeft, 120},
                         {u"time"_s, u"邀约时间"_s, Qt::AlignLeft, 140},
                         {u"date"_s, u"参加日期"_s, Qt::AlignLeft, 100},
                         {u"period"_s, u"参加时段"_s, Qt::AlignLeft, 90},
                         {u"state"_s, u"签到状态"_s, Qt::AlignLeft, 90},
                         {u"remark"_s, u"备注"_s, Qt::AlignLeft, 140},
                         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 150}});
    m_table->setModel(m_model);
    ui::applyColumnLayout(*m_table, m_model->columns());
    m_table->setStateKey(u"marketing-activity-invitations"_s);
    // Declares all three actions. showInvitations chooses per row which ones appear and which are
    // disabled.
    m_table->setRowActions({{kCheckIn, u"签到"_s}, {kEdit, u"修改"_s}, {kDelete, u"删除"_s, true}});
    m_table->setEmptyText(u"暂无邀约记录"_s);
    m_table->setMinimumHeight(300);
    connect(m_table, &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) { runRowAction(key, row); });
    layout->addWidget(m_table, 1);
    // Page sizes of 10, 20 or 50, starting at 20. Each loadRequested carries a ticket, which
    // loadInvitations hands back to finishLoad, and the result decides whether the page is shown.
    m_pages = new ui::PagedListController(this);
    m_pages->setPageSizes({10, 20, 50});
    m_pages->setInitialPageSize(20);
    m_pager = new ui::DesktopPagination(page);
    m_pager->bind(m_pages);
    layout->addWidget(m_pager);
    connect(
        m_pages, &ui::PagedListController::loadRequested, this,
        [this](int number, int size, quint64 ticket) { loadInvitations(number, size, ticket); });
    return page;
}

QWidget* MarketingActivityDetailPanel::buildStatisticsTab() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // Three cards for the statistics tab, also filled by index in showFigures.
    for (int i = 0; i < 3; ++i) {
        auto* card = new ui::StatCard(page);
        m_statCards.append(card);
        layout->addWidget(card, 0, Qt::AlignTop);
    }
    return page;
}

// An unchanged value does nothing, including clearing an empty filter again. Otherwise the
// controller restarts and requests a new page.
void MarketingActivityDetailPanel::setFilter(const QString& key, const QString& value) {
    if (m_filters.value(key) == value)
        return;
    m_filters.insert(key, value);
    m_pages->restart();
}

// Values are trimmed and skipped when empty or "all", and keys are added in a fixed order. For
// example, search " abc " with no status chosen gives only search=abc.
core::QueryItems MarketingActivityDetailPanel::invitationFilters() const {
    core::QueryItems query;
    for (const QString& key :
         {u"search"_s, u"status"_s, u"attendance_date"_s, u"attendance_period"_s, u"staff_id"_s}) {
        const QString value = m_filters.value(key).trimmed();
        if (!value.isEmpty() && value != u"all")
            query.append({key, value});
    }
    return query;
}

void MarketingActivityDetailPanel::reload() {
    load();
}

QCoro::Task<void> MarketingActivityDetailPanel::load() {
    const QPointer<MarketingActivityDetailPanel> self(this);
    // Each call takes a new sequence number. After every await a result is used only if no newer
    // load has begun and the panel still exists, so the last load started wins.
    const quint64 sequence = ++m_loads;
    QJsonObject event;
    QList<QJsonObject> products;
    QJsonObject stats;
    QList<QJsonObject> routes;
    try {
        // The four reads start together. Failures of the first three are collected and the first
        // one is rethrown after all four have ended. A routes failure is ignored, so products then
        // show their ids.
        auto eventTask = m_store.loadActivity(m_activityId);
        auto productsTask = m_store.loadActivityProducts(m_activityId);
        auto statsTask = m_store.loadActivityStats(m_activityId);
        auto routesTask = m_store.loadActivityRoutes();
        std::exception_ptr error;
        try {
            auto awaited = co_await std::move(eventTask);
            event = std::move(awaited);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            auto awaited = co_await std::move(productsTask);
            products = std::move(awaited);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        try {
            auto awaited = co_await std::move(statsTask);
            stats = std::move(awaited);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        try {
            auto awaited = co_await std::move(routesTask);
            routes = std::move(awaited);
        } catch (const core::ApiRequestError&) {
            // Without the product list the routes show their ids.
        }
        if (error)
            std::rethrow_exception(error);
    } catch (const core::ApiRequestError& error) {
        if (self && sequence == m_loads)
            ui::toastError(this, orText(error.message(), u"加载活动详情失败"_s));
        co_return;
    }
    if (!self || sequence != m_loads)
        co_return;
    // The event is kept in list-row form, stats and routes are kept raw, and products are parsed
    // into ActivityProduct entries.
    m_activity = activity::listRow(event);
    m_stats = stats;
    m_routes = routes;
    m_products = activity::readActivityProducts(products);
    m_upcomingHint->setVisible(isUpcoming() && userMay(u"huixiao.checkin"_s));

    // Every checked-in invitation, and the customers who signed an order at the event.
    QList<activity::Invitation> checkedIn;
    QSet<QString> signedIds;
    QList<QJsonObject> employees;
    // The checked-in section shows its loading state before the three follow-up reads, which run
    // one after another.
    m_checkIns->setLoading();
    try {
        // Asks the service for checked-in invitations only. Each record is still checked with
        // checkedIn() before it is kept.
        core::QueryItems checkedInFilter{{u"status"_s, u"checked_in"_s}};
        auto all = co_await m_store.loadAllInvitations(m_activityId, std::move(checkedInFilter));
        if (!self || sequence != m_loads)
            co_return;
        for (const QJsonObject& record : all) {
            const activity::Invitation invitation = activity::readInvitation(record);
            if (invitation.checkedIn())
                checkedIn.append(invitation);
        }
    } catch (const core::ApiRequestError& error) {
        // After a failure the list stays empty and the load carries on, so the checked-in section
        // then shows no rows.
        if (self && sequence == m_loads)
            ui::toastError(this, orText(error.message(), u"加载已签到客户失败"_s));
    }
    if (!self || sequence != m_loads)
        co_return;
    // Order customers decide which checked-in guests count as signed. A failure leaves the set
    // empty.
    try {
        auto customers = co_await m_store.loadActivityOrderCustomers(m_activityId);
        for (const QString& id : customers)
            signedIds.insert(id);
    } catch (const core::ApiRequestError&) {
        // No orders known: nobody counts as signed.
    }
    if (!self || sequence != m_loads)
        co_return;
    // Employees feed only the inviter filter. A failure leaves just the inviters seen in the
    // invitations.
    try {
        auto awaited = co_await m_store.loadActiveEmployees();
        employees = std::move(awaited);
    } catch (const core::ApiRequestError&) {
    }
    if (!self || sequence != m_loads)
        co_return;
    // All follow-up results are committed together, only after the last staleness check.
    m_checkedIn = checkedIn;
    m_signed = signedIds;
    m_employees = employees;
    showFigures();
    m_checkIns->setRows(m_checkedIn, m_signed, userMay(u"order.create"_s));
    QList<QJsonObject> shownProducts;
    // Each product is named by its matching route, and the last match wins. A product with no
    // matching route shows its id. Every shown product gets the same status text.
    for (const activity::ActivityProduct& product : std::as_const(m_products)) {
        QString name = product.productId;
        for (const QJsonObject& route : std::as_const(m_routes))
            if (activity::productId(route) == product.productId)
                name = activity::productName(route);
        shownProducts.append({{u"product_id"_s, product.productId},
                              {u"product_name"_s, name},
                              {u"price"_s, product.price},
                              {u"sort"_s, product.sort},
                              {u"status"_s, u"活动中"_s}});
    }
    m_productSection->setProducts(shownProducts, userMay(u"tour_departure.view"_s));
    // The invitation page last: it completes the staff list with its inviters.
    m_pages->reload();
    // Emitted once the invitation page has only been requested. The page itself arrives later and
    // is announced by invitationsShown.
    Q_EMIT loaded();
}

QCoro::Task<void> MarketingActivityDetailPanel::loadInvitations(int page, int pageSize,
                                                                quint64 ticket) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    // A counter kept apart from m_loads, so an invitation page is dropped only when a newer page
    // request has started.
    const quint64 sequence = ++m_pageLoads;
    // Filters first, then page, per_page and page_size, the last two with the same size. For
    // example, page 2 of 20 adds page=2&per_page=20&page_size=20.
    core::QueryItems query = invitationFilters();
    query.append({u"page"_s, page});
    query.append({u"per_page"_s, pageSize});
    query.append({u"page_size"_s, pageSize});
    ServicePage result;
    QString failure;
    try {
        auto awaited = co_await m_store.loadInvitationPage(m_activityId, std::move(query));
        result = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = orText(error.message(), u"加载邀约列表失败"_s);
    }
    if (!self || sequence != m_pageLoads)
        co_return;
    // On failure the ticket is still finished, with a total of 0, and the table is emptied and its
    // pager hidden.
    if (!failure.isEmpty()) {
        m_pages->finishLoad(ticket, 0);
        m_rows.clear();
        m_rowsTotal = 0;
        showInvitations();
        ui::toastError(this, failure);
        co_return;
    }
    // A false result means the controller no longer takes this ticket, so the rows are not shown.
    if (!m_pages->finishLoad(ticket, result.total))
        co_return;
    QList<activity::Invitation> rows;
    for (const QJsonObject& record : std::as_const(result.data))
        rows.append(activity::readInvitation(record));
    // pendingFirst reorders the rows of this page only. runRowAction indexes this reordered list,
    // which matches what the table shows.
    m_rows = activity::pendingFirst(rows);
    m_rowsTotal = result.total;
    showInvitations();
    // Run after each page, so inviters on the page join the staff filter.
    showStaff();
}

void MarketingActivityDetailPanel::showInvitations() {
    QList<ui::TableRow> rows;
    const bool mayCheckIn = userMay(u"huixiao.checkin"_s);
    const bool mayInvite = userMay(u"huixiao.invite"_s);
    const bool mayDelete = userMay(u"huixiao.invitation.delete"_s);
    for (const activity::Invitation& invitation : std::as_const(m_rows)) {
        ui::TableRow row;
        row.id = invitation.invitationId;
        row.cells = {
            {invitation.staffName},
            {invitation.customerName, invitation.temporary() ? u"临时"_s : QString()},
            {invitation.customerPhone.isEmpty() ? u"—"_s : invitation.customerPhone},
            {activity::exportTime(invitation.invitationTime)},
            {invitation.attendanceDate.isEmpty() ? u"未填写"_s : invitation.attendanceDate},
            {activity::periodCellText(invitation)},
            {invitation.checkedIn() ? u"已签到"_s : u"未签到"_s,
             {},
             invitation.checkedIn() ? u"success"_s : u"warn"_s},
            {invitation.remark.isEmpty() ? u"—"_s : invitation.remark},
            {}};
        // Each row lists only its own actions. Check-in appears for users who may check in, on
        // rows not yet checked in, and is disabled while the event is upcoming. Edit needs
        // huixiao.invite and delete needs the delete permission.
        row.offersAllActions = false;
        if (mayCheckIn && !invitation.checkedIn()) {
            row.actionKeys.append(kCheckIn);
            if (isUpcoming())
                row.disabledActions.append(kCheckIn);
        }
        if (mayInvite)
            row.actionKeys.append(kEdit);
        if (mayDelete)
            row.actionKeys.append(kDelete);
        row.selectable = false;
        rows.append(row);
    }
    m_model->setRows(rows);
    // The pager is hidden when the total is 0, which includes the state after a failed load.
    m_pager->setVisible(m_rowsTotal > 0);
    Q_EMIT invitationsShown();
}

void MarketingActivityDetailPanel::showFigures() {
    // Stats that are missing or not numbers count as 0.
    const auto number = [this](QStringView key) {
        return json::firstNumber(m_stats, {key}).value_or(0);
    };
    m_cards[0]->setContent(u"邀约客户"_s, grouped(number(u"invitation_count")), QString(),
                           QString());
    // The checked-in card counts the loaded checked-in invitations, not a stats field, so it
    // agrees with the checked-in tab.
    m_cards[1]->setContent(u"已签到"_s, grouped(double(m_checkedIn.size())), QString(), QString());
    m_cards[1]->setTone(ui::Tone::Success);
    m_cards[2]->setContent(
        u"计划参与人数"_s,
        grouped(json::firstNumber(m_activity, {u"expected_attendees"}).value_or(0)), QString(),
        QString());
    m_cards[2]->setTone(ui::Tone::Info);
    m_cards[3]->setContent(u"参与人数"_s, grouped(number(u"participation_count")), QString(),
                           QString());
    m_cards[3]->setTone(ui::Tone::Vip);
    m_statCards[0]->setContent(u"邀约客户"_s, grouped(number(u"invitation_count")),
                               u"活动邀约总量"_s, QString());
    m_statCards[1]->setContent(u"到场客户"_s, grouped(number(u"participation_count")),
                               u"已签到人数"_s, QString());
    m_statCards[1]->setTone(ui::Tone::Success);
    // The order amount is formatted as money by activity::moneyText, not with digit grouping.
    m_statCards[2]->setContent(u"活动订单金额"_s, activity::moneyText(number(u"order_amount")),
                               u"活动订单成交额"_s, QString());
    m_statCards[2]->setTone(ui::Tone::Vip);
}

void MarketingActivityDetailPanel::showStaff() {
    // Active employees and whoever invited on this page, once each, by name in Chinese order.
    QHash<QString, QString> names;
    // Employee ids come from user_id, else id. Names come from name, else real_name, with the id
    // as the last default.
    for (const QJsonObject& employee : std::as_const(m_employees)) {
        const QString id = json::firstText(employee, {u"user_id", u"id"});
        if (!id.isEmpty())
            names.insert(id, json::firstText(employee, {u"name", u"real_name"}, id));
    }
    // Employee names win over names on invitations. For an inviter who is not an employee, the
    // first invitation seen gives the name, page rows before checked-in rows.
    for (const activity::Invitation& invitation : std::as_const(m_rows))
        if (!invitation.staffId.isEmpty() && !names.contains(invitation.staffId))
            names.insert(invitation.staffId, invitation.staffName);
    for (const activity::Invitation& invitation : std::as_const(m_checkedIn))
        if (!invitation.staffId.isEmpty() && !names.contains(invitation.staffId))
            names.insert(invitation.staffId, invitation.staffName);
    QList<std::pair<QString, QString>> staff;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        staff.append({it.key(), it.value()});
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::sort(staff.begin(), staff.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.second, b.second) < 0;
    });
    // An unchanged list leaves the select alone, so each page load does not rebuild it.
    if (staff == m_staff)
        return;
    m_staff = staff;
    QList<ui::SelectOption> options{{u"邀请人"_s, QString()}};
    for (const auto& [id, name] : std::as_const(m_staff))
        options.append({name, id});
    // The current choice is put back under a signal blocker, so rebuilding the options does not
    // reach setFilter and restart paging.
    const QString chosen = m_staffFilter->value();
    const QSignalBlocker quiet(m_staffFilter);
    m_staffFilter->setOptions(options);
    m_staffFilter->setValue(chosen);
}

// --- row actions

void MarketingActivityDetailPanel::runRowAction(const QString& key, int row) {
    // The index addresses m_rows in its shown, pending-first order. Rows out of range are ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    const activity::Invitation invitation = m_rows.at(row);
    if (key == kCheckIn)
        checkIn(invitation);
    else if (key == kEdit)
        openEditInvitation(invitation);
    else if (key == kDelete)
        deleteInvitation(invitation);
}

// Reloads the whole panel, not only the page, because invitations and check-ins also feed the
// cards, the checked-in tab and the staff filter.
void MarketingActivityDetailPanel::afterChange() {
    reload();
    Q_EMIT activityChanged();
}

QCoro::Task<void> MarketingActivityDetailPanel::checkIn(activity::Invitation invitation) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    // Both conditions are checked again here, not only when the row's actions are built.
    if (!userMay(u"huixiao.checkin"_s)) {
        ui::toastWarning(this, u"当前账号暂无会销签到权限"_s);
        co_return;
    }
    if (isUpcoming()) {
        ui::toastWarning(this, u"活动尚未开始，暂不能签到"_s);
        co_return;
    }
    try {
        QJsonObject body{{u"checkin_status"_s, u"checked_in"_s}};
        co_await m_store.updateInvitation(invitation.invitationId, std::move(body));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, orText(error.message(), u"客户签到失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    // A blank customer name is replaced by a generic word in the toast.
    const QString name =
        invitation.customerName.trimmed().isEmpty() ? u"客户"_s : invitation.customerName;
    ui::toastSuccess(this, name + u"已签到"_s);
    afterChange();
}

QCoro::Task<void> MarketingActivityDetailPanel::deleteInvitation(activity::Invitation invitation) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    if (!userMay(u"huixiao.invitation.delete"_s)) {
        ui::toastWarning(this, u"当前账号暂无删除邀约权限"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"删除邀约"_s;
    options.message = u"确认删除“%1”的邀约记录吗？"_s.arg(invitation.customerName);
    options.confirmText = u"删除"_s;
    options.cancelText = u"取消"_s;
    options.danger = true;
    // The panel may be destroyed while the confirm box is open. Cancelling, or losing the panel,
    // ends silently.
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    // Measured before the delete, because the reload started by afterChange refills m_rows. For
    // example, deleting the only row on page 3 moves the pager to page 2.
    const bool onlyRowOnLaterPage = m_rows.size() == 1 && m_pages->page() > 1;
    try {
        co_await m_store.deleteInvitation(invitation.invitationId);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, orText(error.message(), u"删除邀约失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"邀约已删除"_s);
    // The page would be empty: show the one before it.
    if (onlyRowOnLaterPage)
        m_pages->goToPage(m_pages->page() - 1);
    afterChange();
}

QCoro::Task<void> MarketingActivityDetailPanel::exportInvitations() {
    const QPointer<MarketingActivityDetailPanel> self(this);
    // m_exporting is shared with exportCheckInGroup, so only one export runs at a time. Every path
    // that returns while the panel still exists clears it again.
    if (m_exporting)
        co_return;
    m_exporting = true;
    QList<activity::Invitation> rows;
    try {
        // Uses the current filters but reads every page, so the file covers all matching
        // invitations, not only the page on screen.
        auto all = co_await m_store.loadAllInvitations(m_activityId, invitationFilters());
        for (const QJsonObject& record : all)
            rows.append(activity::readInvitation(record));
    } catch (const core::ApiRequestError& error) {
        if (self) {
            m_exporting = false;
            ui::toastError(this, orText(error.message(), u"导出邀约列表失败"_s));
        }
        co_return;
    }
    if (!self)
        co_return;
    if (rows.isEmpty()) {
        m_exporting = false;
        ui::toastInfo(this, u"暂无符合条件的邀约记录"_s);
        co_return;
    }
    const modules::CsvFile file =
        modules::buildSharedCsv(csvRows(activity::invitationExportRows(rows)));
    // The file name comes from the event title, or the panel's own title when that is blank,
    // passed through cleanFileName and given a fixed suffix.
    QString name =
        activity::cleanFileName(orText(m_activity.value(u"title"_s).toString(), m_title)) +
        u"-邀约客户.csv"_s;
    try {
        QByteArray content = file.content;
        // A false result from saveExport shows no message.
        const bool written =
            co_await modules::saveExport(m_context, std::move(content), std::move(name));
        if (self && written)
            ui::toastSuccess(this, u"已导出 %1 条邀约记录"_s.arg(rows.size()));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, orText(error.message(), u"导出邀约列表失败"_s));
    }
    if (self)
        m_exporting = false;
}

QCoro::Task<void> MarketingActivityDetailPanel::exportCheckInGroup(int group) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    // The groups come from the checked-in section as it is now, and the index is checked against
    // them.
    const QList<activity::CheckInGroup>& groups = m_checkIns->groups();
    if (group < 0 || group >= groups.size() || m_exporting)
        co_return;
    m_exporting = true;
    const activity::CheckInGroup chosen = groups.at(group);
    const modules::CsvFile file =
        modules::buildSharedCsv(csvRows(activity::checkInExportRows(chosen, m_signed)));
    QString name =
        activity::cleanFileName(orText(m_activity.value(u"title"_s).toString(), m_title) + u"-"_s +
                                chosen.heading) +
        u".csv"_s;
    try {
        QByteArray content = file.content;
        const bool written =
            co_await modules::saveExport(m_context, std::move(content), std::move(name));
        if (self && written)
            ui::toastSuccess(this, u"已导出 %1 位已签到客户"_s.arg(chosen.rows.size()));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, orText(error.message(), u"导出已签到客户失败"_s));
    }
    if (self)
        m_exporting = false;
}

void MarketingActivityDetailPanel::placeOrder(const activity::Invitation& invitation) {
    if (!userMay(u"order.create"_s)) {
        ui::toastWarning(this, u"当前账号暂无创建订单权限"_s);
        return;
    }
    // Every event product goes to the order form with its event price, next to the guest as the
    // first customer and the attendance date as the default order date.
    QJsonArray productIds;
    QJsonArray prices;
    for (const activity::ActivityProduct& product : std::as_const(m_products)) {
        productIds.append(product.productId);
        prices.append(
            QJsonObject{{u"product_id"_s, product.productId}, {u"price"_s, product.price}});
    }
    QJsonObject options{
        {u"initialCustomer"_s, QJsonObject{{u"id"_s, invitation.customerId},
                                           {u"name"_s, invitation.customerName},
                                           {u"phone"_s, invitation.customerPhone}}},
        {u"activityId"_s, m_activityId},
        {u"activityName"_s, orText(m_activity.value(u"title"_s).toString(), m_title)},
        {u"activityProductIds"_s, productIds},
        {u"activityProductPrices"_s, prices},
        {u"defaultOrderDate"_s, invitation.attendanceDate},
        {u"originWindowLabel"_s, m_context.label()}};
    // Remembered so the order list's reload event can name the customer. Only that event's handler
    // clears it.
    m_pendingOrderCustomer =
        invitation.customerName.trimmed().isEmpty() ? u"客户"_s : invitation.customerName;
    if (!orders::openOrderForm(this, m_context, options))
        ui::toastError(this, u"订单表单暂不可用"_s);
}

// --- the small forms

void MarketingActivityDetailPanel::openInvite() {
    if (!userMay(u"huixiao.invite"_s)) {
        ui::toastWarning(this, u"当前账号暂无邀约客户权限"_s);
        return;
    }
    // The window payload carries the event facts and this window's label as replyTo. answerWindow
    // later accepts only requests that carry this label back.
    QJsonObject payload = facts().toJson();
    payload.insert(u"replyTo"_s, m_context.label());
    core::DialogWindowRequest request;
    request.kind = activity::kInvitationsWindowKind.toString();
    request.title = u"添加邀约"_s;
    request.payload = payload;
    request.size = {980, 780};
    request.minimumSize = {820, 620};
    // A separate window is used only when an event hub exists and the window opens. Otherwise an
    // in-page dialog with the same picker is shown.
    if (m_context.events() && core::openDialogWindow(m_context, request))
        return;
    auto* picker = new activity::InvitationCustomerPicker(m_context, facts(), u"确认添加"_s);
    auto* shell = ui::InWindowDialog::openWith(this, u"添加邀约"_s, picker, 960);
    connect(picker, &activity::InvitationCustomerPicker::cancelled, shell,
            &ui::ModalOverlay::reject);
    const QPointer<ui::InWindowDialog> owner(shell);
    const QPointer<MarketingActivityDetailPanel> self(this);
    // Both pointers are weak. A submit after the panel is gone does nothing, and a dialog that is
    // gone only skips closing.
    connect(picker, &activity::InvitationCustomerPicker::submitted, this,
            [self, owner](const QStringList& ids, const QString& day, const QString& period) {
                if (!self)
                    return;
                finishInPage(self->inviteCustomers(ids, day, period), owner, self.data(), {});
            });
}

void MarketingActivityDetailPanel::openWalkIn() {
    if (!userMay(u"huixiao.invite"_s)) {
        ui::toastWarning(this, u"当前账号暂无邀约客户权限"_s);
        return;
    }
    // A separate window is tried only when an event hub exists.
    openWalkInWith(m_context.events() != nullptr);
}

QCoro::Task<void> MarketingActivityDetailPanel::openWalkInWith(bool inWindow) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    auto& customers = m_context.store<customers::CustomerStore>();
    try {
        // Store choices are loaded before either form. After a service failure the form gets
        // whatever stores() then holds.
        co_await customers.loadReferences();
    } catch (const core::ApiRequestError&) {
        // Without stores the guest stays without a store.
    }
    if (!self)
        co_return;
    QList<activity::StoreChoice> stores;
    QJsonArray storeJson;
    for (const customers::ReferenceOption& store : customers.stores()) {
        stores.append({store.value, store.label});
        storeJson.append(QJsonObject{{u"id"_s, store.value}, {u"name"_s, store.label}});
    }
    // Falls through to the in-page form when the window cannot be opened.
    if (inWindow) {
        QJsonObject payload = facts().toJson();
        payload.insert(u"replyTo"_s, m_context.label());
        payload.insert(u"stores"_s, storeJson);
        core::DialogWindowRequest request;
        request.kind = activity::kTemporaryInvitationWindowKind.toString();
        request.title = u"临时邀约"_s;
        request.payload = payload;
        request.size = {560, 720};
        request.minimumSize = {480, 560};
        if (core::openDialogWindow(m_context, request))
            co_return;
    }
    auto* form = new activity::TemporaryInvitationForm(facts(), stores, u"确认临时邀约"_s);
    auto* shell = ui::InWindowDialog::openWith(this, u"临时邀约"_s, form, 520);
    connect(form, &activity::TemporaryInvitationForm::cancelled, shell, &ui::ModalOverlay::reject);
    const QPointer<ui::InWindowDialog> owner(shell);
    connect(form, &activity::TemporaryInvitationForm::submitted, this,
            [self, owner, form](const activity::TemporaryInvitation& values) {
                if (!self)
                    return;
                // The form is marked busy on submit. finishInPage clears it through a guarded
                // pointer, so a form that is already gone is not touched.
                form->setBusy(true);
                finishInPage(self->addWalkIn(values), owner, self.data(),
                             [form = QPointer<activity::TemporaryInvitationForm>(form)](bool busy) {
                                 if (form)
                                     form->setBusy(busy);
                             });
            });
}

void MarketingActivityDetailPanel::openEditInvitation(const activity::Invitation& invitation) {
    if (!userMay(u"huixiao.invite"_s)) {
        ui::toastWarning(this, u"当前账号暂无邀约客户权限"_s);
        return;
    }
    // The invitation's current values, sent to the window or given to the in-page form to fill its
    // fields.
    const activity::InvitationChange current{invitation.invitationId, invitation.attendanceDate,
                                             invitation.attendancePeriod, invitation.remark};
    QJsonObject payload = facts().toJson();
    payload.insert(u"replyTo"_s, m_context.label());
    payload.insert(u"invitationId"_s, current.invitationId);
    payload.insert(u"attendanceDate"_s, current.attendanceDate);
    payload.insert(u"attendancePeriod"_s, current.attendancePeriod);
    payload.insert(u"remark"_s, current.remark);
    core::DialogWindowRequest request;
    request.kind = activity::kInvitationEditWindowKind.toString();
    request.title = u"修改计划参加时间"_s;
    request.payload = payload;
    request.size = {560, 560};
    request.minimumSize = {480, 460};
    if (m_context.events() && core::openDialogWindow(m_context, request))
        return;
    auto* form = new activity::InvitationEditForm(facts(), current, u"保存"_s);
    auto* shell = ui::InWindowDialog::openWith(this, u"修改计划参加时间"_s, form, 520);
    connect(form, &activity::InvitationEditForm::cancelled, shell, &ui::ModalOverlay::reject);
    const QPointer<ui::InWindowDialog> owner(shell);
    const QPointer<MarketingActivityDetailPanel> self(this);
    connect(form, &activity::InvitationEditForm::submitted, this,
            [self, owner, form](const activity::InvitationChange& values) {
                if (!self)
                    return;
                form->setBusy(true);
                finishInPage(self->changeInvitation(values), owner, self.data(),
                             [form = QPointer<activity::InvitationEditForm>(form)](bool busy) {
                                 if (form)
                                     form->setBusy(busy);
                             });
            });
}

// --- writes

QCoro::Task<PanelOutcome> MarketingActivityDetailPanel::inviteCustomers(QStringList customerIds,
                                                                        QString day,
                                                                        QString period) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    if (!userMay(u"huixiao.invite"_s))
        co_return PanelOutcome{false, u"当前账号暂无邀约客户权限"_s};
    // The inviter is always the logged-in user. Empty ids are dropped first, so ['c1', ''] sends
    // only ['c1'].
    const QString userId = m_context.store<core::SessionStore>().user().user_id;
    customerIds.removeAll(QString());
    // A missing user id gives the same message as an empty selection.
    if (customerIds.isEmpty() || userId.isEmpty())
        co_return PanelOutcome{false, u"请选择至少一位客户"_s};
    // The date is required, the period must be morning or afternoon, and dayWithin must accept the
    // day for the event's start and end dates.
    if (day.isEmpty() || (period != u"morning" && period != u"afternoon") ||
        !activity::dayWithin(day, facts().startDate, facts().endDate))
        co_return PanelOutcome{false, activity::attendanceMissingText()};
    PanelOutcome outcome;
    try {
        QJsonObject body{{u"staff_id"_s, userId},
                         {u"customer_ids"_s, QJsonArray::fromStringList(customerIds)},
                         {u"invite_type"_s, u"normal"_s},
                         {u"attendance_date"_s, activity::serviceDay(day)},
                         {u"attendance_period"_s, period}};
        auto created = co_await m_store.inviteCustomers(m_activityId, std::move(body));
        // Reports the number of invitations the service returned as created.
        outcome = {true, u"已向 %1 位客户发出邀约"_s.arg(created.size())};
    } catch (const core::ApiRequestError& error) {
        outcome = {false, orText(error.message(), u"添加活动邀约失败"_s)};
    }
    // afterChange runs before the outcome is returned, so a dialog closes only after the reload
    // has started.
    if (self && outcome.success)
        afterChange();
    co_return outcome;
}

QCoro::Task<PanelOutcome> MarketingActivityDetailPanel::addWalkIn(
    activity::TemporaryInvitation values) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    // Here the fields are checked before the user id and the permission, the reverse of
    // inviteCustomers. The date is not checked against the event's span.
    if (values.customerName.trimmed().isEmpty() || values.customerPhone.trimmed().isEmpty())
        co_return PanelOutcome{false, u"请填写客户姓名和联系电话"_s};
    if (values.attendanceDate.isEmpty() ||
        (values.attendancePeriod != u"morning" && values.attendancePeriod != u"afternoon"))
        co_return PanelOutcome{false, activity::attendanceMissingText()};
    const QString userId = m_context.store<core::SessionStore>().user().user_id;
    if (userId.isEmpty())
        co_return PanelOutcome{false, u"当前登录用户信息不完整"_s};
    if (!userMay(u"huixiao.invite"_s))
        co_return PanelOutcome{false, u"当前账号暂无邀约客户权限"_s};
    QJsonObject body{{u"staff_id"_s, userId},
                     {u"customer_name"_s, values.customerName.trimmed()},
                     {u"customer_phone"_s, values.customerPhone.trimmed()},
                     // Checked in at once only once the event has begun.
                     {u"auto_checkin"_s, values.checkInNow && !isUpcoming()},
                     {u"remark"_s, values.remark.left(activity::kRemarkLimit)},
                     {u"attendance_date"_s, activity::serviceDay(values.attendanceDate)},
                     {u"attendance_period"_s, values.attendancePeriod}};
    // store_id is sent only when a store was chosen.
    if (!values.storeId.isEmpty())
        body.insert(u"store_id"_s, values.storeId);
    PanelOutcome outcome;
    try {
        co_await m_store.inviteWalkIn(m_activityId, std::move(body));
        outcome = {true, u"临时邀约已添加"_s};
    } catch (const core::ApiRequestError& error) {
        outcome = {false, orText(error.message(), u"新增临时邀约失败"_s)};
    }
    if (self && outcome.success)
        afterChange();
    co_return outcome;
}

QCoro::Task<PanelOutcome> MarketingActivityDetailPanel::changeInvitation(
    activity::InvitationChange change) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    if (!userMay(u"huixiao.invite"_s))
        co_return PanelOutcome{false, u"当前账号暂无邀约客户权限"_s};
    // Unlike inviteCustomers, the date is not checked against the event's span here.
    if (change.attendanceDate.isEmpty() ||
        (change.attendancePeriod != u"morning" && change.attendancePeriod != u"afternoon"))
        co_return PanelOutcome{false, activity::attendanceMissingText()};
    PanelOutcome outcome;
    try {
        // The remark is cut to kRemarkLimit characters, as for walk-ins.
        QJsonObject body{{u"attendance_date"_s, activity::serviceDay(change.attendanceDate)},
                         {u"attendance_period"_s, change.attendancePeriod},
                         {u"remark"_s, change.remark.left(activity::kRemarkLimit)}};
        co_await m_store.updateInvitation(change.invitationId, std::move(body));
        outcome = {true, u"邀约信息已更新"_s};
    } catch (const core::ApiRequestError& error) {
        outcome = {false, orText(error.message(), u"更新邀约信息失败"_s)};
    }
    if (self && outcome.success)
        afterChange();
    co_return outcome;
}

// --- the windows' events

void MarketingActivityDetailPanel::listenToWindows() {
    host::EventHub* events = m_context.events();
    // Without an event hub nothing is subscribed. The forms then open only as in-page dialogs.
    if (!events)
        return;
    // One listener per topic on this window's label. The captured topic tells answerWindow which
    // request arrived.
    for (const QString& topic : {kSelectionTopic, kWalkInTopic, kEditTopic}) {
        events->listen(m_context.label(), core::windowEventName(topic), this,
                       [this, topic](const host::HostEvent& event) { answerWindow(event, topic); });
    }
    // Any order-list reload reloads the panel. The success toast shows only when placeOrder left a
    // pending customer.
    events->listen(m_context.label(), core::windowEventName(u"order-list:reload"), this,
                   [this](const host::HostEvent&) {
                       if (!m_pendingOrderCustomer.isEmpty()) {
                           ui::toastSuccess(this, m_pendingOrderCustomer + u"下单成功"_s);
                           m_pendingOrderCustomer.clear();
                       }
                       reload();
                   });
}

void MarketingActivityDetailPanel::answerWindow(const host::HostEvent& event,
                                                const QString& topic) {
    const QJsonObject payload = event.payload.toObject();
    // Only this event's requests, addressed to this window.
    if (payload.value(u"recordId"_s).toString() != m_activityId ||
        payload.value(u"replyTo"_s).toString() != m_context.label() || event.sourceLabel.isEmpty())
        return;
    // Starts the request's coroutine without awaiting it.
    runWindowRequest(topic, payload, event.sourceLabel);
}

QCoro::Task<void> MarketingActivityDetailPanel::runWindowRequest(QString topic, QJsonObject payload,
                                                                 QString sourceLabel) {
    const QPointer<MarketingActivityDetailPanel> self(this);
    PanelOutcome outcome;
    if (topic == kSelectionTopic) {
        // The payload's keys use the windows' spelling (customerIDs, storeID, autoCheckin) and are
        // mapped here onto the panel's own types, into TemporaryInvitation by position.
        QStringList ids = json::toTextList(payload.value(u"customerIDs"_s));
        auto awaited = co_await inviteCustomers(ids, payload.value(u"attendanceDate"_s).toString(),
                                                payload.value(u"attendancePeriod"_s).toString());
        outcome = std::move(awaited);
    } else if (topic == kWalkInTopic) {
        activity::TemporaryInvitation values{payload.value(u"customerName"_s).toString(),
                                             payload.value(u"customerPhone"_s).toString(),
                                             payload.value(u"storeID"_s).toString(),
                                             payload.value(u"attendanceDate"_s).toString(),
                                             payload.value(u"attendancePeriod"_s).toString(),
                                             payload.value(u"autoCheckin"_s).toBool(),
                                             payload.value(u"remark"_s).toString()};
        auto awaited = co_await addWalkIn(std::move(values));
        outcome = std::move(awaited);
    } else {
        activity::InvitationChange change{payload.value(u"invitationId"_s).toString(),
                                          payload.value(u"attendanceDate"_s).toString(),
                                          payload.value(u"attendancePeriod"_s).toString(),
                                          payload.value(u"remark"_s).toString()};
        auto awaited = co_await changeInvitation(std::move(change));
        outcome = std::move(awaited);
    }
    if (!self)
        co_return;
    // With no source label there is no window to answer, so the outcome is shown here.
    if (sourceLabel.isEmpty()) {
        (outcome.success ? ui::toastSuccess : ui::toastError)(this, outcome.message);
        co_return;
    }
    // The result goes back to the sending window with the request's requestID. A failure is shown
    // only there, a success also here.
    if (host::EventHub* events = m_context.events())
        events->emitTo(sourceLabel, core::windowEventName(windowResultTopic()),
                       QJsonObject{{u"requestID"_s, payload.value(u"requestID"_s)},
                                   {u"replyTo"_s, sourceLabel},
                                   {u"success"_s, outcome.success},
                                   {u"message"_s, outcome.message}},
                       m_context.label());
    if (outcome.success)
        ui::toastSuccess(this, outcome.message);
}

}  // namespace xianyue::marketing
