/*
 * Lists tour products page by page in a ListPageFrame with filters, statistic cards, header
 * buttons and row actions. Filter changes and store signals restart the PagedListController, and
 * its loadRequested is debounced by m_quiet before load sends currentQuery to ProductStore. A load
 * that is applied and accepted sets m_pageArrived and calls showRows, which builds the table from
 * the store's items and refreshes the cards. Departure and order counts come from the
 * DepartureStore and OrderStore items held in memory, so the 团期 column and the delete checks cover
 * only what those stores hold. Permissions decide which buttons and row actions appear and are
 * checked again when an action runs.
 */
#include "client/tours/views/tour_product_management_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "client/orders/order_store.h"
#include "client/tours/departure_store.h"
#include "client/tours/views/form_parts.h"
#include "client/tours/views/tour_departure_windows.h"
#include "client/tours/views/product_base_cost_window.h"
#include "client/tours/views/tour_product_window.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

namespace json = core::json;

// Quiet period between the last load request and the load actually sent. Example: three filter
// changes 100 ms apart send one load, 250 ms after the last.
constexpr int kQuietMs = 250;

// Row action keys shared by setRowActions, the allowed list in showRows and the dispatch in
// runRowAction.
const QString kDetail = u"detail"_s;
const QString kEdit = u"edit"_s;
const QString kDepartures = u"departures"_s;
const QString kBaseCost = u"base-cost"_s;
const QString kShare = u"share"_s;
const QString kDelete = u"delete"_s;

// The all choice comes first, so an unfiltered option exists even before any types are loaded.
QList<ui::SelectOption> typeChoices(const QList<TourType>& types) {
    QList<ui::SelectOption> options{{u"全部类型"_s, u"all"_s}};
    for (const TourType& type : types)
        options.append({type.name, type.code});
    return options;
}

// Products without an owner show 未指定 in both the table and the export.
QString ownerOf(const QJsonObject& product) {
    const QString owner = productOwnerName(product);
    return owner.isEmpty() ? u"未指定"_s : owner;
}

}  // namespace

TourProductManagementView::TourProductManagementView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<ProductStore>()),
      m_frame(new ui::ListPageFrame(u"旅游线路"_s,
                                    u"旅游业务 · 维护旅游线路的行程、价格与上架状态"_s, this)) {
    setObjectName(u"tourProductManagement"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // Each header button is stored under its label in m_buttons and hidden, not disabled, when the
    // permission is missing.
    const auto addHeaderButton = [this](const QString& label, const QString& variant,
                                        bool allowed) {
        QPushButton* button = m_frame->header()->addAction(label, variant);
        button->setAccessibleName(label);
        button->setVisible(allowed);
        m_buttons.insert(label, button);
        return button;
    };
    // Type settings appear for users who may either create or update products.
    QPushButton* types = addHeaderButton(
        u"线路类型设置"_s, QString(), userMay(u"product.create"_s) || userMay(u"product.update"_s));
    QPushButton* exporting = addHeaderButton(u"导出"_s, QString(), userMay(u"product.export"_s));
    QPushButton* create =
        addHeaderButton(u"新增线路"_s, u"primary"_s, userMay(u"product.create"_s));
    connect(types, &QPushButton::clicked, this, [this] { openTourTypeSettings(this, m_context); });
    connect(exporting, &QPushButton::clicked, this, [this] { exportPage(); });
    connect(create, &QPushButton::clicked, this,
            [this] { openProductForm(this, m_context, QString()); });

    // showStatistics indexes cards 0 to 3, so this count must stay at four.
    m_frame->addStatisticCards(4);
    auto* reset = makeButton(this, u"重置"_s);
    m_frame->addTabRowWidget(reset);
    connect(reset, &QPushButton::clicked, this, [this] {
        m_frame->filterBar()->clearValues();
        m_frame->controller()->restart();
    });
    buildFilters();

    m_frame->setListHeading(u"线路列表"_s, u"线路资料、价格方案与上架状态"_s);
    m_frame->setEmptyText(u"暂无旅游线路"_s);
    // Columns are positional: showRows builds nine cells in exactly this order, the last one left
    // empty for the action buttons.
    m_frame->model()->setColumns(
        {{u"name"_s, u"线路"_s, Qt::AlignLeft, 220},
         {u"type"_s, u"类型"_s, Qt::AlignLeft, 96},
         {u"route"_s, u"出发 / 目的地"_s, Qt::AlignLeft, 150},
         {u"days"_s, u"行程"_s, Qt::AlignRight, 80},
         {u"price"_s, u"默认售价"_s, Qt::AlignRight, 110},
         {u"departures"_s, u"团期"_s, Qt::AlignRight, 70},
         {u"status"_s, u"状态"_s, Qt::AlignLeft, 96},
         {u"owner"_s, u"负责人"_s, Qt::AlignLeft, 100},
         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 184}});
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setStateKey(u"tour-products"_s);
    m_frame->table()->setRowActions({{kDetail, u"详情"_s},
                                     {kEdit, u"编辑"_s},
                                     {kDepartures, u"团期"_s},
                                     {kBaseCost, u"基础成本"_s},
                                     {kShare, u"分享"_s},
                                     {kDelete, u"删除"_s, true}});
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                // Row indices come from the table and are checked against m_rows, which may have
                // been replaced since the row was drawn.
                if (row >= 0 && row < m_rows.size())
                    runRowAction(key, m_rows[row]);
            });
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < m_rows.size())
            runRowAction(kDetail, m_rows[row]);
    });

    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({10, 20, 50});
    list->setInitialPageSize(20);
    // Single-shot, so restarting it on each request postpones the one load rather than queuing
    // several.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    // The load takes the controller's current ticket when the timer fires, so it answers the
    // newest request.
    connect(&m_quiet, &QTimer::timeout, this,
            [this] { load(m_frame->controller()->currentTicket()); });
    connect(list, &ui::PagedListController::loadRequested, this,
            &TourProductManagementView::scheduleLoad);
    // Any filter change restarts the list instead of reloading the current page.
    connect(m_frame->filterBar(), &ui::FilterBar::valueChanged, list,
            [list](const QString&, const QString&) { list->restart(); });
    // A change in the product store reloads the list from the service.
    connect(&m_store, &ProductStore::productsChanged, list, &ui::PagedListController::restart);
    connect(&m_store, &ProductStore::tourTypesChanged, this, [this] {
        m_frame->filterBar()->setChoices(u"tour_type"_s, typeChoices(m_store.tourTypes()),
                                         QString(), true);
        const QString chosen = m_frame->filterBar()->value(u"tour_type"_s);
        // An empty choice or all always counts as known; otherwise the chosen code must be among
        // the new types.
        bool known = chosen.isEmpty() || chosen == u"all";
        for (const TourType& type : m_store.tourTypes())
            known = known || type.code == chosen;
        if (!known) {
            // The type the list was filtered by is gone: back to all types.
            m_frame->filterBar()->setValue(u"tour_type"_s, u"all"_s);
            m_frame->controller()->restart();
        } else {
            showRows();
        }
    });
    // Departure changes only redraw the rows, updating the 团期 counts from memory without a reload.
    connect(&m_context.store<DepartureStore>(), &DepartureStore::itemsChanged, this,
            &TourProductManagementView::showRows);

    // Starts the first page load; references load alongside it, and their failures leave the list
    // usable.
    list->restart();
    loadReferences(QPointer<TourProductManagementView>(this));
}

TourProductManagementView::~TourProductManagementView() = default;

bool TourProductManagementView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

// Tour types and the known departures (for the 团期 column and deletion); failures are silent.
QCoro::Task<void> TourProductManagementView::loadReferences(
    QPointer<TourProductManagementView> self) {
    // self is dereferenced before the first await, while the constructor that started this is
    // still running.
    try {
        co_await self->m_store.loadTourTypes();
    } catch (const core::ApiRequestError&) {
    }
    if (!self)
        co_return;
    DepartureStore& departures = self->m_context.store<DepartureStore>();
    // Departures are loaded here at most once and only for users who may view them; otherwise the
    // 团期 counts stay 0.
    if (departures.isLoaded() || !self->userMay(u"tour_departure.view"_s))
        co_return;
    try {
        co_await departures.load();
    } catch (const core::ApiRequestError&) {
    }
}

void TourProductManagementView::buildFilters() {
    ui::FilterField keyword{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword,
                            u"搜索线路、目的地、编号或负责人"_s};
    ui::FilterField type{u"tour_type"_s,
                         u"线路类型"_s,
                         ui::FilterKind::Select,
                         u"请选择"_s,
                         typeChoices(m_store.tourTypes()),
                         true,
                         u"all"_s};
    ui::FilterField destination{u"destination"_s, u"目的地"_s, ui::FilterKind::Keyword,
                                u"请输入目的地"_s};
    ui::FilterField status{u"status"_s,
                           u"状态"_s,
                           ui::FilterKind::Select,
                           u"请选择"_s,
                           {{u"全部状态"_s, u"all"_s},
                            {u"上架中"_s, u"active"_s},
                            {u"草稿"_s, u"draft"_s},
                            {u"已下架"_s, u"inactive"_s}},
                           true,
                           u"all"_s};
    m_frame->filterBar()->setFilters({keyword, type, destination, status});
    m_frame->filterBar()->clearValues();
}

// Page and size come from the controller. Keyword and destination are trimmed, while type and
// status are passed as chosen, including all.
ProductListQuery TourProductManagementView::currentQuery() const {
    const ui::FilterBar* bar = m_frame->filterBar();
    ProductListQuery query;
    query.page = m_frame->controller()->page();
    query.perPage = m_frame->controller()->pageSize();
    query.keyword = bar->value(u"keyword"_s).trimmed();
    query.tourType = bar->value(u"tour_type"_s);
    query.status = bar->value(u"status"_s);
    query.destination = bar->value(u"destination"_s).trimmed();
    return query;
}

void TourProductManagementView::scheduleLoad() {
    // A newer change restarts the wait; only its load is sent.
    m_quiet.start();
}

// Stale answers are sorted out by ticket: failLoad and finishLoad receive it, and only an error
// for the current ticket is toasted.
QCoro::Task<void> TourProductManagementView::load(quint64 ticket) {
    QPointer<TourProductManagementView> self(this);
    ui::PagedListController* list = m_frame->controller();
    bool applied = false;
    try {
        auto awaited = co_await m_store.loadTourProducts(currentQuery());
        applied = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        list->failLoad(ticket);
        if (list->isCurrent(ticket))
            ui::toastError(this,
                           error.message().isEmpty() ? u"加载旅游线路失败"_s : error.message());
        co_return;
    }
    // When the store reports the result as not applied, the rows stay as they are.
    if (!self || !applied)
        co_return;
    // Rows are drawn only when the controller accepts this ticket together with the store's total.
    if (list->finishLoad(ticket, m_store.tourProductTotal())) {
        m_pageArrived = true;
        showRows();
    }
}

// A departure counts when its product id matches the product's id or product_id, or its product
// name matches title or product_name; empty departure fields never match. Example: a departure
// with no productId but a productName equal to the title still counts.
int TourProductManagementView::knownDepartures(const QJsonObject& product) const {
    const QString id = product.value(u"id"_s).toString();
    const QString pid = product.value(u"product_id"_s).toString();
    const QString title = product.value(u"title"_s).toString();
    const QString name = product.value(u"product_name"_s).toString();
    int count = 0;
    for (const DepartureRecord& d : m_context.store<DepartureStore>().items()) {
        if ((!d.productId.isEmpty() && (d.productId == id || d.productId == pid)) ||
            (!d.productName.isEmpty() && (d.productName == title || d.productName == name)))
            ++count;
    }
    return count;
}

// Same matching as knownDepartures, applied to OrderStore items; the order's name is the first
// text firstText finds in product_name or routeName.
int TourProductManagementView::knownOrders(const QJsonObject& product) const {
    const QString id = product.value(u"id"_s).toString();
    const QString pid = product.value(u"product_id"_s).toString();
    const QString title = product.value(u"title"_s).toString();
    const QString name = product.value(u"product_name"_s).toString();
    int count = 0;
    for (const QJsonObject& order : m_context.store<orders::OrderStore>().items()) {
        const QString orderProduct = order.value(u"product_id"_s).toString();
        const QString orderName = json::firstText(order, {u"product_name", u"routeName"});
        if ((!orderProduct.isEmpty() && (orderProduct == id || orderProduct == pid)) ||
            (!orderName.isEmpty() && (orderName == title || orderName == name)))
            ++count;
    }
    return count;
}

void TourProductManagementView::showRows() {
    // Nothing is drawn before the first page load completes, so store signals that arrive earlier
    // cannot show an empty list.
    if (!m_pageArrived)
        return;
    // An unloaded store yields no rows, and the cards then count nothing.
    m_rows = m_store.isLoaded() ? m_store.items() : QList<QJsonObject>();
    const QList<TourType>& types = m_store.tourTypes();
    // Detail is always offered; every other action depends on its permission.
    QStringList allowed{kDetail};
    if (userMay(u"product.update"_s))
        allowed.append(kEdit);
    if (userMay(u"tour_departure.view"_s))
        allowed.append(kDepartures);
    if (userMay(u"finance.product_base_cost.view"_s))
        allowed.append(kBaseCost);
    if (userMay(u"product.view"_s))
        allowed.append(kShare);
    if (userMay(u"product.delete"_s))
        allowed.append(kDelete);
    QList<ui::TableRow> rows;
    for (const QJsonObject& product : std::as_const(m_rows)) {
        const QString status = productStatusCode(product);
        const int days = productDays(product);
        ui::TableRow row;
        row.id = product.value(u"id"_s).toString();
        row.cells = {{productName(product), json::firstText(product, {u"product_code"}), {}, true},
                     {orDash(tourTypeName(types, json::firstText(product, {u"tour_type"})))},
                     {orDash(json::firstText(product, {u"departure_city"})) + u" / "_s +
                      orDash(json::firstText(product, {u"destination"}))},
                     {days > 0 ? QString::number(days) + u" 天"_s : u"-"_s},
                     {formatProductMoney(productDefaultPrice(product))},
                     {QString::number(knownDepartures(product))},
                     {productStatusLabel(status), {}, productStatusTone(status)},
                     {ownerOf(product)},
                     {}};
        row.actionKeys = allowed;
        row.offersAllActions = false;
        // Share stays listed but disabled for any product that is not active; runRowAction checks
        // the status again.
        if (status != u"active")
            row.disabledActions = {kShare};
        rows.append(row);
    }
    m_frame->showRows(rows);
    showStatistics();
    Q_EMIT rowsShown();
}

// The counts cover the current page only, while card 0 shows the service total. Example: 45
// products at page size 20 show 45 on card 0 but at most 20 across the other cards.
void TourProductManagementView::showStatistics() {
    int active = 0;
    int drafts = 0;
    int shared = 0;
    for (const QJsonObject& product : std::as_const(m_rows)) {
        const QString status = productStatusCode(product);
        active += status == u"active" ? 1 : 0;
        drafts += status == u"draft" ? 1 : 0;
        // A product counts as shared when its share_url is not blank after trimming.
        shared += product.value(u"share_url"_s).toString().trimmed().isEmpty() ? 0 : 1;
    }
    const QList<ui::StatCard*>& cards = m_frame->statisticCards();
    cards[0]->setContent(u"线路总数"_s, QString::number(m_store.tourProductTotal()),
                         u"当前企业线路"_s, QString());
    cards[1]->setContent(u"上架中"_s, QString::number(active), u"可创建公开分享"_s, QString());
    cards[1]->setTone(ui::Tone::Success);
    cards[2]->setContent(u"草稿待完善"_s, QString::number(drafts), u"需补齐资料后上架"_s,
                         QString());
    cards[2]->setTone(ui::Tone::Warn);
    cards[3]->setContent(u"已生成分享"_s, QString::number(shared), u"后端已生成分享链接"_s,
                         QString());
    cards[3]->setTone(ui::Tone::Vip);
}

// Edit and base cost recheck their permissions here, and delete checks in deleteProduct; share
// runs only for active products.
void TourProductManagementView::runRowAction(const QString& key, const QJsonObject& product) {
    const QString id = productId(product);
    if (key == kDetail) {
        openProductDetail(this, m_context, id, knownDepartures(product),
                          userMay(u"finance.product_base_cost.view"_s));
    } else if (key == kEdit) {
        if (!userMay(u"product.update"_s)) {
            ui::toastWarning(this, u"当前账号暂无编辑旅游线路权限"_s);
            return;
        }
        openProductForm(this, m_context, id);
    } else if (key == kDepartures) {
        // The returned task runs on its own; its permission and id checks report through toasts.
        openProductDepartures(this, m_context, product);
    } else if (key == kBaseCost) {
        if (!userMay(u"finance.product_base_cost.view"_s)) {
            ui::toastWarning(this, u"当前账号暂无查看线路基础成本权限"_s);
        } else if (id.isEmpty()) {
            ui::toastWarning(this, u"未找到线路编号，无法打开基础成本"_s);
        } else {
            openProductBaseCost(this, m_context, id, productName(product));
        }
    } else if (key == kShare) {
        if (productStatusCode(product) == u"active")
            openProductShare(this, m_context, product);
    } else if (key == kDelete) {
        deleteProduct(product);
    }
}

// Blocks deletion while any departure or order in memory refers to the product, before any
// confirmation. Example: two matching departures give 该线路已关联 2 个团期，不能删除 and no request is sent.
QCoro::Task<void> TourProductManagementView::deleteProduct(QJsonObject product) {
    if (!userMay(u"product.delete"_s)) {
        ui::toastWarning(this, u"当前账号暂无删除旅游线路权限"_s);
        co_return;
    }
    if (const int departures = knownDepartures(product); departures > 0) {
        ui::toastWarning(this, u"该线路已关联 %1 个团期，不能删除"_s.arg(departures));
        co_return;
    }
    if (const int orders = knownOrders(product); orders > 0) {
        ui::toastWarning(this, u"该线路已关联 %1 个订单，不能删除"_s.arg(orders));
        co_return;
    }
    QPointer<TourProductManagementView> self(this);
    ui::ConfirmOptions options;
    options.title = u"删除旅游线路"_s;
    options.message = u"确认删除线路“%1”吗？删除后无法恢复。"_s.arg(productName(product));
    options.confirmText = u"删除"_s;
    options.danger = true;
    // The view can be destroyed while the confirm box is open; self guards everything after it.
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    try {
        co_await m_store.removeTourProductAPI(productId(product));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message().isEmpty() ? u"删除线路失败"_s : error.message());
        co_return;
    }
    if (self)
        ui::toastSuccess(this, u"线路已删除"_s);
}

// Exports only the current page's rows, header row first, to a CSV named with today's UTC date.
QCoro::Task<void> TourProductManagementView::exportPage() {
    QPointer<TourProductManagementView> self(this);
    if (m_rows.isEmpty()) {
        ui::toastWarning(this, u"当前页暂无可导出的线路"_s);
        co_return;
    }
    QList<modules::CsvRow> rows{{u"线路编号"_s, u"线路名称"_s, u"线路类型"_s, u"长短线"_s,
                                 u"出发城市"_s, u"目的地"_s, u"天数"_s, u"默认售价"_s, u"状态"_s,
                                 u"负责人"_s, u"分享浏览次数"_s}};
    for (const QJsonObject& product : std::as_const(m_rows)) {
        rows.append({productId(product), productName(product),
                     tourTypeName(m_store.tourTypes(), json::firstText(product, {u"tour_type"})),
                     lineTypeLabel(lineTypeCode(json::firstText(product, {u"line_type"}))),
                     json::firstText(product, {u"departure_city"}),
                     json::firstText(product, {u"destination"}), productDays(product),
                     productDefaultPrice(product), productStatusLabel(productStatusCode(product)),
                     ownerOf(product),
                     json::firstNumber(product, {u"share_view_count"}).value_or(0)});
    }
    const QString fileName = u"旅游线路_"_s + core::todayInUtcText() + u".csv"_s;
    try {
        // A false result from the saver shows no message; only a completed write is confirmed.
        const bool written = co_await modules::saveRowsAsCsv(m_context, fileName, rows);
        if (self && written)
            ui::toastSuccess(this, u"已导出当前页线路"_s);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this,
                           error.message().isEmpty() ? u"导出旅游线路失败"_s : error.message());
    }
}

}  // namespace xianyue::tours::views
