/*
 * Lists marketing events. It loads every event and the route products from `MarketingStore`,
 * filters them in memory by keyword and status, and pages the filtered list locally through the
 * frame's `PagedListController`. Row actions either open a detail (a separate detail window in the
 * main window when one can open, otherwise a drawer holding a `MarketingActivityDetailPanel`) or
 * delete the event after a confirmation. Create and edit go to a module action window when one can
 * open, whose submission comes back through `answerWindow`; otherwise they use an in-page
 * `ActivityFormDialog` saved by `savePageForm`. Each coroutine holds a `QPointer` to the view and
 * checks it after awaiting, and `load` uses a sequence number so that only the latest load is
 * applied.
 */
#include "client/marketing/views/activity_management_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/marketing/activity_records.h"
#include "client/marketing/marketing_store.h"
#include "client/marketing/views/activity_detail_panel.h"
#include "client/marketing/views/activity_form_dialog.h"
#include "client/modules/dialogs/detail_payload.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/drawer.h"
#include "client/ui/filter_bar.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/loading_overlay.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include "host/event_hub.h"
#include "host/window_service.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace xianyue::marketing {
namespace {

namespace json = core::json;

const QString kDetail = u"detail"_s;
const QString kDelete = u"delete"_s;
// The action label put on the create/edit window payload; `answerWindow` rejects any submission
// carrying a different label.
const QString kSaveAction = u"保存会销活动"_s;

// A message that is empty or only whitespace falls back to `fallback`.
QString orText(const QString& message, const QString& fallback) {
    return message.trimmed().isEmpty() ? fallback : message;
}

// Formats a count with Chinese-locale digit grouping, so 12345 becomes "12,345". A missing number
// shows as 0, and any fraction is dropped by the `qint64` cast.
QString countText(const QJsonObject& row, QStringView key) {
    return QLocale(QLocale::Chinese, QLocale::China)
        .toString(qint64(json::firstNumber(row, {key}).value_or(0)));
}

// Shows only the first ten characters of the value, or "-" when there is none.
QString dayCell(const QJsonObject& row, QStringView key) {
    const QString day = json::firstText(row, {key}).left(10);
    return day.isEmpty() ? u"-"_s : day;
}

// Builds the window form for creating or editing an event. A non-empty `activity` means edit, and
// its record id is read from `id` or `event_id`.
modules::ActionDialogPayload activityWindowPayload(const QList<QJsonObject>& products,
                                                   const QJsonObject& activity) {
    const bool editing = !activity.isEmpty();
    modules::ActionDialogPayload payload;
    payload.title = editing ? u"编辑会销活动"_s : u"新建会销活动"_s;
    payload.subtitle = editing ? u"仅更新基础信息，已有活动产品与活动价保持不变。"_s
                               : u"创建活动后，系统会按已选线路的标准成人价建立活动产品。"_s;
    payload.width = u"780px"_s;
    payload.primaryText = editing ? u"保存修改"_s : u"创建活动"_s;
    payload.pageKey = modules::kMarketingActivitiesPageKey.toString();
    payload.actionLabel = kSaveAction;
    payload.actionKind = u"edit"_s;
    if (editing)
        payload.recordId = json::firstText(activity, {u"id", u"event_id"});
    // New events start on the agency's day.
    const QString today = core::todayInShanghaiText();
    const auto textField = [](const QString& key, const QString& label, const QString& value,
                              const QString& placeholder, modules::FieldType type) {
        modules::FormField field{.key = key, .label = label, .type = type};
        field.placeholder = placeholder;
        field.value = QJsonValue(value);
        return field;
    };
    using modules::FieldType;
    modules::FormField name =
        textField(u"name"_s, u"活动名称"_s, json::firstText(activity, {u"name"}),
                  u"请输入活动名称"_s, FieldType::Text);
    name.required = true;
    payload.fields.append(name);
    modules::FormField start = textField(
        u"start_date"_s, u"开始日期"_s,
        editing ? json::firstText(activity, {u"start_date"}).left(10) : today, {}, FieldType::Date);
    start.required = true;
    payload.fields.append(start);
    modules::FormField end = textField(
        u"end_date"_s, u"结束日期"_s,
        editing ? json::firstText(activity, {u"end_date"}).left(10) : today, {}, FieldType::Date);
    end.required = true;
    payload.fields.append(end);
    payload.fields.append(textField(u"location"_s, u"活动地点"_s,
                                    json::firstText(activity, {u"location"}), u"请输入活动地点"_s,
                                    FieldType::Text));
    // Routes are preselected from the event's `activity_products` and locked when editing, because
    // `answerWindow` reads `product_ids` only when creating.
    modules::FormField routes{
        .key = u"product_ids"_s, .label = u"活动线路"_s, .type = FieldType::MultiSelect};
    QJsonArray chosen;
    for (const QJsonValue& product : activity.value(u"activity_products"_s).toArray())
        chosen.append(product.toObject().value(u"product_id"_s).toString());
    for (const QJsonObject& product : products)
        routes.options.append({activity::productName(product), activity::productId(product)});
    routes.value = chosen;
    routes.disabled = editing;
    payload.fields.append(routes);
    modules::FormField description =
        textField(u"description"_s, u"活动说明"_s, json::firstText(activity, {u"description"}),
                  u"填写活动安排、邀约说明等"_s, FieldType::Textarea);
    description.rows = 4;
    payload.fields.append(description);
    return payload;
}

}  // namespace

MarketingActivityManagementView::MarketingActivityManagementView(core::WindowContext& context,
                                                                 QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<MarketingStore>()),
      m_frame(new ui::ListPageFrame(u"会销活动"_s,
                                    u"统一管理会销活动、客户邀约、签到与成交转化。"_s, this)) {
    setObjectName(u"marketingActivityManagement"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_mask = new ui::LoadingOverlay(m_frame->table());
    buildHeader();
    buildFilters();
    buildTable();
    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({10, 20, 50});
    list->setInitialPageSize(20);
    connect(list, &ui::PagedListController::loadRequested, this,
            &MarketingActivityManagementView::onLoadRequested);

    // The window submissions and the order-reload relay are set up only in the main window and
    // only when there is an event hub. Elsewhere, create, edit and detail fall back to in-page
    // forms and the drawer.
    if (m_context.isMainWindow() && m_context.events()) {
        const QPointer<MarketingActivityManagementView> self(this);
        m_submissions = new modules::ModuleActionSubmissions(
            m_context, modules::kMarketingActivitiesPageKey.toString(),
            [self](modules::ActionDialogPayload payload, QJsonObject values) {
                return self->answerWindow(std::move(payload), std::move(values));
            },
            this);
        m_context.events()->listen(m_context.label(), core::windowEventName(u"order-list:reload"),
                                   this, [this](const host::HostEvent&) { forwardOrderReload(); });
    }
    // The first load starts from the constructor; the list shows rows once the store answers.
    reload();
}

MarketingActivityManagementView::~MarketingActivityManagementView() = default;

bool MarketingActivityManagementView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

void MarketingActivityManagementView::buildHeader() {
    m_create = m_frame->header()->addAction(u"新建活动"_s, u"primary"_s);
    m_create->setAccessibleName(u"新建活动"_s);
    // Hiding the button is only cosmetic: `openCreate` and `savePageForm` check the permission
    // again.
    m_create->setVisible(userMay(u"huixiao.create"_s));
    connect(m_create, &QPushButton::clicked, this, &MarketingActivityManagementView::openCreate);
}

void MarketingActivityManagementView::buildFilters() {
    ui::FilterField keyword{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword,
                            u"搜索活动名称、地点或负责人"_s};
    ui::FilterField status{u"status"_s,
                           u"状态"_s,
                           ui::FilterKind::Select,
                           u"全部状态"_s,
                           {{u"全部状态"_s, u"all"_s},
                            {u"即将开始"_s, u"upcoming"_s},
                            {u"进行中"_s, u"ongoing"_s},
                            {u"已结束"_s, u"ended"_s}},
                           true,
                           u"all"_s};
    ui::FilterBar* bar = m_frame->filterBar();
    bar->setCompactSlots(2);
    bar->setFilters({keyword, status});
    bar->clearValues();
    // Reads both filters on every change. An empty status counts as "all", so clearing the select
    // shows every event.
    connect(bar, &ui::FilterBar::valueChanged, this, [this] {
        const ui::FilterBar* filters = m_frame->filterBar();
        m_keyword = filters->value(u"keyword"_s).trimmed();
        const QString status = filters->value(u"status"_s);
        m_status = status.isEmpty() ? u"all"_s : status;
        applyFilters();
    });
}

void MarketingActivityManagementView::buildTable() {
    m_frame->setListHeading(u"活动列表"_s, QString());
    m_frame->setEmptyText(u"暂无活动数据"_s);
    m_frame->model()->setColumns(
        {{u"name"_s, u"活动名称"_s, Qt::AlignLeft, 240},
         {u"start"_s, u"开始时间"_s, Qt::AlignLeft, 110},
         {u"end"_s, u"结束时间"_s, Qt::AlignLeft, 110},
         {u"location"_s, u"地点"_s, Qt::AlignLeft, 180},
         {u"status"_s, u"状态"_s, Qt::AlignLeft, 96},
         {u"expected"_s, u"计划参与人数"_s, Qt::AlignRight, 110},
         {u"count"_s, u"参与人数"_s, Qt::AlignRight, 96},
         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 130}});
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setStateKey(u"marketing-activities"_s);
    m_frame->table()->setRowActions({{kDetail, u"详情"_s}, {kDelete, u"删除"_s, true}});
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) { runRowAction(key, row); });
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this,
            [this](int row) { runRowAction(kDetail, row); });
}

void MarketingActivityManagementView::setKeyword(const QString& keyword) {
    m_frame->filterBar()->setValue(u"keyword"_s, keyword);
    m_keyword = keyword.trimmed();
    applyFilters();
}

void MarketingActivityManagementView::setStatusFilter(const QString& status) {
    m_frame->filterBar()->setValue(u"status"_s, status);
    m_status = status.isEmpty() ? u"all"_s : status;
    applyFilters();
}

// The keyword is matched as a case-insensitive substring of the row's search text, and the status
// must equal the row's `status` exactly. The filtered copy then restarts paging from page 1.
void MarketingActivityManagementView::applyFilters() {
    m_filtered.clear();
    for (const QJsonObject& row : std::as_const(m_activities)) {
        if (!m_keyword.isEmpty() &&
            !activity::searchText(row).contains(m_keyword, Qt::CaseInsensitive))
            continue;
        if (m_status != u"all" && row.value(u"status"_s).toString() != m_status)
            continue;
        m_filtered.append(row);
    }
    // A changed filter starts from page 1.
    m_frame->controller()->restart();
}

void MarketingActivityManagementView::onLoadRequested(int page, int pageSize, quint64 ticket) {
    ui::PagedListController* list = m_frame->controller();
    // The page count is rounded up and is at least 1: 45 rows at 20 per page give (45+19)/20 = 3
    // pages, and 0 rows give 1 page.
    const int pages = std::max<int>(1, int((m_filtered.size() + pageSize - 1) / pageSize));
    // Fewer pages than before: the last page is shown.
    if (page > pages) {
        // Asking for page 4 of 3 completes this request with the total, then jumps to page 3,
        // which triggers a new load.
        list->finishLoad(ticket, m_filtered.size());
        list->goToPage(pages);
        return;
    }
    // `finishLoad` returns false for a ticket that is no longer current, so a stale request does
    // not overwrite the page.
    if (!list->finishLoad(ticket, m_filtered.size()))
        return;
    showPage(page, pageSize);
}

void MarketingActivityManagementView::showPage(int page, int pageSize) {
    // Page 3 at size 20 starts at row 40, and `mid` clamps at the end, so 45 rows leave 5 on that
    // page. Row actions index into `m_pageRows`.
    m_pageRows = m_filtered.mid(qsizetype(page - 1) * pageSize, pageSize);
    QList<ui::TableRow> rows;
    const bool mayDelete = userMay(u"huixiao.delete"_s);
    for (const QJsonObject& row : std::as_const(m_pageRows)) {
        const QString status = row.value(u"status"_s).toString();
        ui::TableRow tableRow;
        tableRow.id = row.value(u"id"_s).toString();
        tableRow.cells = {
            {row.value(u"title"_s).toString(), row.value(u"subtitle"_s).toString(), {}, true},
            {dayCell(row, u"start_date")},
            {dayCell(row, u"end_date")},
            {json::firstText(row, {u"location"}, u"-"_s)},
            {activity::statusLabel(status), {}, activity::statusTone(status)},
            {countText(row, u"expected_attendees")},
            {countText(row, u"participation_count")},
            {}};
        // Delete is offered only to users who may delete; rows are never selectable.
        tableRow.actionKeys = mayDelete ? QStringList{kDetail, kDelete} : QStringList{kDetail};
        tableRow.offersAllActions = false;
        tableRow.selectable = false;
        rows.append(tableRow);
    }
    m_frame->showRows(rows);
    Q_EMIT rowsShown();
}

void MarketingActivityManagementView::reload() {
    load();
}

QCoro::Task<void> MarketingActivityManagementView::load() {
    const QPointer<MarketingActivityManagementView> self(this);
    // Starting a newer load bumps `m_loads`, so when this one resumes it sees a different number
    // and drops its results. Its mask is left to the newer load to clear.
    const quint64 sequence = ++m_loads;
    m_mask->setActive(true);
    QList<QJsonObject> activities;
    QList<QJsonObject> products;
    QString failure;
    try {
        // Both requests are started before either is awaited, so they run together. Both are
        // always awaited, the first error is kept and rethrown after both finish, and only
        // `ApiRequestError` is turned into a toast.
        auto activityTask = m_store.loadActivities();
        auto productTask = m_store.loadActivityRoutes();
        std::exception_ptr error;
        try {
            auto awaited = co_await std::move(activityTask);
            activities = std::move(awaited);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            auto awaited = co_await std::move(productTask);
            products = std::move(awaited);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        if (error)
            std::rethrow_exception(error);
    } catch (const core::ApiRequestError& error) {
        failure = orText(error.message(), loadFailedText());
        // On failure the cached events and products are emptied, so the table shows its empty text
        // under the error toast.
        activities.clear();
        products.clear();
    }
    if (!self || sequence != m_loads)
        co_return;
    m_mask->setActive(false);
    m_activities = activities;
    m_products = products;
    m_loaded = true;
    // Keep the page unless it no longer exists (handled when the page is asked for).
    m_filtered.clear();
    for (const QJsonObject& row : std::as_const(m_activities)) {
        if (!m_keyword.isEmpty() &&
            !activity::searchText(row).contains(m_keyword, Qt::CaseInsensitive))
            continue;
        if (m_status != u"all" && row.value(u"status"_s).toString() != m_status)
            continue;
        m_filtered.append(row);
    }
    m_frame->controller()->reload();
    if (!failure.isEmpty())
        ui::toastError(this, failure);
}

void MarketingActivityManagementView::runRowAction(const QString& key, int index) {
    // The index refers to the currently shown page; an index outside it is ignored.
    if (index < 0 || index >= m_pageRows.size())
        return;
    const QJsonObject row = m_pageRows.at(index);
    if (key == kDetail)
        openDetail(row);
    else if (key == kDelete)
        deleteActivity(row);
}

// --- detail

QCoro::Task<void> MarketingActivityManagementView::openDetail(QJsonObject row) {
    const QPointer<MarketingActivityManagementView> self(this);
    const QString id = row.value(u"id"_s).toString();
    QJsonObject detail = row;
    try {
        // The event, its figures, its products and the first invitation page (up to 500) are
        // requested together; only the invitation total is used from that page. As in `load`, the
        // first error wins and stops the detail from opening.
        auto activityTask = m_store.loadActivity(id);
        auto statsTask = m_store.loadActivityStats(id);
        auto productsTask = m_store.loadActivityProducts(id);
        core::QueryItems firstPage{{u"page"_s, 1}, {u"per_page"_s, 500}, {u"page_size"_s, 500}};
        auto invitationsTask = m_store.loadInvitationPage(id, firstPage);
        std::exception_ptr error;
        QJsonObject event;
        QJsonObject stats;
        QList<QJsonObject> products;
        ServicePage invitations;
        try {
            auto awaited = co_await std::move(activityTask);
            event = std::move(awaited);
        } catch (...) {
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
            auto awaited = co_await std::move(productsTask);
            products = std::move(awaited);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        try {
            auto awaited = co_await std::move(invitationsTask);
            invitations = std::move(awaited);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        if (error)
            std::rethrow_exception(error);
        detail = activity::listRow(event);
        QJsonArray activityProducts;
        for (const activity::ActivityProduct& product : activity::readActivityProducts(products))
            activityProducts.append(QJsonObject{{u"product_id"_s, product.productId},
                                                {u"price"_s, product.price},
                                                {u"sort"_s, product.sort}});
        detail.insert(u"activity_products"_s, activityProducts);
        // Any figure missing from the stats becomes 0.
        for (const QStringView key : {u"invitation_count", u"participation_count", u"order_amount"})
            detail.insert(key.toString(), json::firstNumber(stats, {key}).value_or(0));
        detail.insert(u"invitation_total"_s, double(invitations.total));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, orText(error.message(), u"加载活动详情失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    // The row takes the merged detail.
    for (QJsonObject& activity : m_activities) {
        if (activity.value(u"id"_s).toString() == id)
            activity = detail;
    }
    const QString status = detail.value(u"status"_s).toString();
    if (m_context.isMainWindow() && m_context.events()) {
        modules::DetailPayload payload;
        payload.pageKey = modules::kMarketingActivitiesPageKey.toString();
        payload.title = u"会销活动详情"_s;
        payload.subtitle = orText(detail.value(u"subtitle"_s).toString(), u"活动信息与邀约统计"_s);
        payload.pageTitle = detail.value(u"title"_s).toString();
        payload.actionLabel = activity::statusLabel(status);
        payload.recordId = id;
        payload.tags = {activity::statusLabel(status), activity::dateRangeText(detail)};
        payload.primaryText = u"关闭"_s;
        payload.readOnly = true;
        payload.showRecordId = false;
        payload.summaryFields = {
            {u"expected_attendees"_s,
             u"计划参与人数"_s,
             countText(detail, u"expected_attendees"),
             {}},
            {u"participation_count"_s,
             u"参与人数"_s,
             countText(detail, u"participation_count"),
             {}},
            {u"invitation_count"_s, u"已邀约"_s, countText(detail, u"invitation_count"), {}}};
        // If the detail window cannot be opened (no label is returned), the code falls through to
        // the drawer.
        if (const std::optional<QString> label =
                modules::openModuleDetailWindow(m_context, payload)) {
            m_detailLabel = *label;
            m_detailId = id;
            Q_EMIT detailShown();
            co_return;
        }
    }
    openDrawer(detail);
}

void MarketingActivityManagementView::openDrawer(const QJsonObject& detail) {
    // Only one drawer is kept; an open one is closed before the new one is built.
    if (m_drawer)
        m_drawer->reject();
    const QString id = detail.value(u"id"_s).toString();
    const QString status = detail.value(u"status"_s).toString();
    auto* drawer = new ui::Drawer(this, detail.value(u"title"_s).toString());
    // The width is 94% of the window with a floor of 640: a 1000-wide window gives 940, and a
    // 600-wide one gives 640.
    drawer->setCardWidth(std::max(640, int(window()->width() * 0.94)));
    drawer->setSubtitle(activity::dateRangeText(detail));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setSpacing(12);
    auto* facts = new QHBoxLayout;
    auto* location = new QLabel(json::firstText(detail, {u"location"}, u"-"_s), body);
    facts->addWidget(location);
    facts->addWidget(new ui::StatusTag(activity::statusLabel(status),
                                       ui::toneFromName(activity::statusTone(status)), body));
    facts->addStretch(1);
    if (userMay(u"huixiao.update"_s)) {
        auto* edit = new QPushButton(u"编辑活动"_s, body);
        edit->setAccessibleName(u"编辑活动"_s);
        // The edit button captures a copy of this detail, so it edits the event as it was when the
        // drawer opened.
        connect(edit, &QPushButton::clicked, this, [this, detail] { openEdit(detail); });
        facts->addWidget(edit);
    }
    layout->addLayout(facts);
    auto* aboutTitle = new QLabel(u"活动简介"_s, body);
    aboutTitle->setProperty("role", u"sectionTitle"_s);
    layout->addWidget(aboutTitle);
    auto* about = new QLabel(
        orText(json::firstText(detail, {u"description", u"subtitle"}), u"暂无活动简介"_s), body);
    about->setWordWrap(true);
    layout->addWidget(about);
    auto* panel = new MarketingActivityDetailPanel(
        m_context, id, detail.value(u"title"_s).toString(), QString(), body);
    layout->addWidget(panel, 1);
    drawer->setBody(body);
    drawer->setFooterVisible(false);
    m_drawer = drawer;
    m_drawerPanel = panel;
    // A drawer is not a separate window, so the detail label is cleared; `forwardOrderReload` then
    // relays nothing.
    m_detailLabel.clear();
    m_detailId = id;
    // Changes made in the panel reload the whole list, so counts and status stay current.
    connect(panel, &MarketingActivityDetailPanel::activityChanged, this,
            &MarketingActivityManagementView::reload);
    drawer->open();
    Q_EMIT detailShown();
}

void MarketingActivityManagementView::forwardOrderReload() {
    // An order placed from the detail window reloads that window's panel; the drawer's panel
    // hears the event itself.
    if (m_detailLabel.isEmpty() || !m_context.events() || !m_context.windows() ||
        !m_context.windows()->window(m_detailLabel))
        return;
    m_context.events()->emitTo(m_detailLabel, core::windowEventName(u"order-list:reload"),
                               QJsonObject(), m_context.label());
}

// --- create, edit, delete

void MarketingActivityManagementView::openCreate() {
    if (!userMay(u"huixiao.create"_s)) {
        ui::toastWarning(this, u"当前账号暂无新建活动权限"_s);
        return;
    }
    if (m_context.isMainWindow() && m_context.events()) {
        modules::ActionWindowSize size{{820, 760}, {720, 620}};
        if (modules::openModuleActionWindow(m_context, activityWindowPayload(m_products, {}), 30s,
                                            size))
            return;
    }
    openPageForm({});
}

// Like `openCreate`, but guarded by the update permission and pre-filled from `activity`.
void MarketingActivityManagementView::openEdit(const QJsonObject& activity) {
    if (!userMay(u"huixiao.update"_s)) {
        ui::toastWarning(this, u"当前账号暂无编辑活动权限"_s);
        return;
    }
    if (m_context.isMainWindow() && m_context.events()) {
        modules::ActionWindowSize size{{820, 760}, {720, 620}};
        if (modules::openModuleActionWindow(m_context, activityWindowPayload(m_products, activity),
                                            30s, size))
            return;
    }
    openPageForm(activity);
}

QCoro::Task<void> MarketingActivityManagementView::openPageForm(QJsonObject activity) {
    const QPointer<MarketingActivityManagementView> self(this);
    const QString id = json::firstText(activity, {u"id", u"event_id"});
    QList<activity::ActivityProduct> saved;
    // When editing, the saved products are loaded first; they are needed both to fill the form's
    // rows and, later, for `saveRoutes` to compare old with new. On failure the form never opens.
    if (!id.isEmpty()) {
        try {
            auto awaited = co_await m_store.loadActivityProducts(id);
            saved = activity::readActivityProducts(awaited);
        } catch (const core::ApiRequestError& error) {
            if (self)
                ui::toastError(this, orText(error.message(), u"加载活动详情失败"_s));
            co_return;
        }
        if (!self)
            co_return;
    }
    auto* form = new activity::ActivityFormDialog(m_products, activity, saved);
    auto* shell =
        ui::InWindowDialog::openWith(this, id.isEmpty() ? u"新建活动"_s : u"编辑活动"_s, form, 820);
    connect(form, &activity::ActivityFormDialog::cancelled, shell, &ui::ModalOverlay::reject);
    const QPointer<ui::InWindowDialog> owner(shell);
    // Both the view and the dialog are held as `QPointer`s, so a save that starts after either is
    // gone does nothing, or toasts on the view instead of the dialog.
    connect(form, &activity::ActivityFormDialog::submitted, this,
            [self, owner, id, saved](const activity::ActivityFields& fields,
                                     const QList<activity::ActivityProduct>& products) {
                if (self)
                    self->savePageForm(fields, products, id, saved, owner);
            });
}

QCoro::Task<void> MarketingActivityManagementView::savePageForm(
    activity::ActivityFields fields, QList<activity::ActivityProduct> products, QString id,
    QList<activity::ActivityProduct> saved, QPointer<ui::InWindowDialog> shell) {
    const QPointer<MarketingActivityManagementView> self(this);
    const bool creating = id.isEmpty();
    const QString code = creating ? u"huixiao.create"_s : u"huixiao.update"_s;
    QWidget* anchor = shell ? static_cast<QWidget*>(shell) : this;
    // The permission is checked again when saving, because it may have changed since the form
    // opened.
    if (!userMay(code)) {
        ui::toastWarning(anchor,
                         creating ? u"当前账号暂无新建活动权限"_s : u"当前账号暂无编辑活动权限"_s);
        co_return;
    }
    const QString userId = m_context.store<core::SessionStore>().user().user_id;
    // An empty session user id stops the save with the same incomplete-information message as
    // missing fields.
    if (userId.isEmpty()) {
        ui::toastWarning(anchor, u"请完整填写活动信息"_s);
        co_return;
    }
    QString activityId = id;
    activity::RouteSaveOutcome routes;
    try {
        QJsonObject body = activity::activityBody(fields, userId, creating);
        auto savedEvent = co_await m_store.saveActivity(id, std::move(body));
        if (!self)
            co_return;
        if (creating)
            activityId = json::firstText(savedEvent, {u"event_id", u"id"});
        auto outcome = co_await activity::saveRoutes(m_store, activityId, saved, products);
        routes = std::move(outcome);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(shell ? static_cast<QWidget*>(shell) : this,
                           orText(error.message(), u"保存活动失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    // The dialog closes and the list reloads even when some routes failed to save; that failure is
    // reported in the toast below.
    if (shell)
        shell->accept();
    reload();
    if (!routes.complete) {
        QStringList names;
        for (const QString& productId : std::as_const(routes.notSavedNames)) {
            // Failed routes are shown by product name, falling back to the raw id when the product
            // is not in `m_products`.
            QString name = productId;
            for (const QJsonObject& product : std::as_const(m_products))
                if (activity::productId(product) == productId)
                    name = activity::productName(product);
            names.append(name);
        }
        ui::toastError(this, u"活动已保存，以下线路未保存：%1（%2）"_s.arg(
                                 names.join(u"、"_s), orText(routes.failure, u"保存活动失败"_s)));
    } else {
        ui::toastSuccess(this, creating ? u"活动已创建"_s : u"活动已更新"_s);
    }
    // `reload` has only started, so the new event may not yet be in `m_activities`. A bare `{id}`
    // is enough, because `openDetail` fetches the event again.
    QJsonObject opened{{u"id"_s, activityId}};
    for (const QJsonObject& row : std::as_const(m_activities))
        if (row.value(u"id"_s).toString() == activityId)
            opened = row;
    openDetail(opened);
}

QCoro::Task<void> MarketingActivityManagementView::deleteActivity(QJsonObject row) {
    const QPointer<MarketingActivityManagementView> self(this);
    if (!userMay(u"huixiao.delete"_s)) {
        ui::toastWarning(this, u"当前账号暂无删除活动权限"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"删除活动"_s;
    options.message = u"确认删除活动“%1”吗？"_s.arg(row.value(u"title"_s).toString());
    options.confirmText = u"删除"_s;
    options.cancelText = u"取消"_s;
    options.danger = true;
    // The delete runs only after the confirm box is answered yes and the view still exists.
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    const QString id = row.value(u"id"_s).toString();
    try {
        co_await m_store.deleteActivity(id);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, orText(error.message(), u"删除活动失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    // If the deleted event is the one shown in the detail window or drawer, that detail is closed
    // and forgotten.
    if (m_detailId == id) {
        if (!m_detailLabel.isEmpty() && m_context.windows())
            m_context.windows()->close(m_detailLabel);
        if (m_drawer)
            m_drawer->reject();
        m_detailLabel.clear();
        m_detailId.clear();
    }
    reload();
    ui::toastSuccess(this, u"活动已删除"_s);
}

QCoro::Task<modules::ActionResult> MarketingActivityManagementView::answerWindow(
    modules::ActionDialogPayload payload, QJsonObject values) {
    const QPointer<MarketingActivityManagementView> self(this);
    if (payload.actionLabel != kSaveAction)
        co_return modules::ActionResult{
            false, modules::ModuleActionSubmissions::wrongPageText(), {}};
    // A missing or empty record id means create.
    const bool creating = !payload.recordId || payload.recordId->isEmpty();
    if (!userMay(creating ? u"huixiao.create"_s : u"huixiao.update"_s))
        co_return modules::ActionResult{
            false, creating ? u"当前账号暂无新建活动权限"_s : u"当前账号暂无编辑活动权限"_s, {}};
    activity::ActivityFields fields{values.value(u"name"_s).toString().trimmed(),
                                    values.value(u"location"_s).toString().trimmed(),
                                    values.value(u"start_date"_s).toString().left(10),
                                    values.value(u"end_date"_s).toString().left(10),
                                    values.value(u"description"_s).toString().trimmed()};
    const QString userId = m_context.store<core::SessionStore>().user().user_id;
    if (fields.name.isEmpty() || fields.startDate.isEmpty() || fields.endDate.isEmpty() ||
        userId.isEmpty())
        co_return modules::ActionResult{false, u"请完整填写活动信息"_s, {}};
    // Routes are added on create only: an edit never touches the event's products.
    QList<activity::ActivityProduct> routes;
    if (creating) {
        // Each chosen route gets its product's adult price and its position as its sort order. A
        // product id not found in `m_products` keeps a price of 0.
        for (const QString& productId : json::toTextList(values.value(u"product_ids"_s))) {
            double price = 0;
            for (const QJsonObject& product : std::as_const(m_products))
                if (activity::productId(product) == productId)
                    price = activity::adultPrice(product);
            routes.append({productId, price, int(routes.size())});
        }
    }
    modules::ActionResult result;
    try {
        QJsonObject body = activity::activityBody(fields, userId, creating);
        QString id = creating ? QString() : *payload.recordId;
        auto savedEvent = co_await m_store.saveActivity(id, std::move(body));
        // If the view is gone after the event is saved, success is reported and no routes are
        // added.
        if (!self)
            co_return modules::ActionResult{true, creating ? u"活动已创建"_s : u"活动已更新"_s, {}};
        result = {true, creating ? u"活动已创建"_s : u"活动已更新"_s, {}};
        if (creating && !routes.isEmpty()) {
            const QString newId = json::firstText(savedEvent, {u"event_id", u"id"});
            QList<activity::ActivityProduct> nothingSaved;
            auto outcome =
                co_await activity::saveRoutes(m_store, newId, std::move(nothingSaved), routes);
            // A partial route save still counts as success; only the message changes.
            if (!outcome.complete)
                result.message = u"活动已创建，部分线路未添加：%1"_s.arg(
                    orText(outcome.failure, u"创建活动失败"_s));
        }
    } catch (const core::ApiRequestError& error) {
        result = {false, orText(error.message(), u"创建活动失败"_s), {}};
    }
    // The list reloads after every answer, including failures, as long as the view still exists.
    if (self)
        reload();
    co_return result;
}

// Registers a factory that builds this view for the marketing activity page, inside the requesting
// window's context and parent.
void registerActivityManagementView() {
    core::PageViewRegistry::shared().add(core::PageView::MarketingActivityManagement,
                                         [](const core::PageViewRequest& request) -> QWidget* {
                                             return new MarketingActivityManagementView(
                                                 *request.context, request.parent);
                                         });
}

}  // namespace xianyue::marketing
