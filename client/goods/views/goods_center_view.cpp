/*
 * Shows one of several goods pages chosen by page key: the goods-products key builds the full
 * goods list, and any other key builds a placeholder with only a title and empty text. On the
 * goods list, filters feed readFilters, which stores keyword, status and category and restarts the
 * paged controller. The controller's loadRequested leads to load, which queries "list-goods" and
 * stores the page in the shared GoodsStore. showRows then renders those rows with actions that
 * depend on permissions. Row actions open goods dialogs or change sale status. New categories come
 * from an action window when this is the main window with events, otherwise from an in-window
 * prompt, and both end in createCategoryNamed.
 */
#include "client/goods/views/goods_center_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/goods/goods_categories.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_store.h"
#include "client/goods/views/goods_category_widgets.h"
#include "client/goods/views/goods_dialog_window.h"
#include "client/goods/views/goods_widgets.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/weighty_confirmation.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/loading_overlay.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "host/event_hub.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// Key of the full goods page; it is also the default for an empty key and the page key given to
// action windows and submissions.
const QString kGoodsPage = u"goods-products"_s;
const QString kDetail = u"detail"_s;
const QString kEdit = u"edit"_s;
const QString kOffSale = u"off-sale"_s;
const QString kOnSale = u"on-sale"_s;
const QString kCreateCategoryLabel = u"新增商品分类"_s;
// createCategoryNamed's fallback failure text; createFromPrompt recognises it and shows a shorter
// message.
const QString kSaveFailure = u"商品资料保存未完成，请检查必填项、数量和金额"_s;

struct PageInfo {
    QString title;
    QString description;
    QString scope;
};

// Unknown keys, including empty, fall through to the goods page; for example "goods-inventory"
// gives the title 库存台账.
PageInfo pageInfo(const QString& key) {
    if (key == u"goods-purchases")
        return {u"商品入库"_s, u"填写商品、门店、数量和进价即可完成入库；SKU 由系统自动生成"_s,
                u"purchases"_s};
    if (key == u"goods-inventory")
        return {u"库存台账"_s, u"按门店查看在库、预留、冻结、可售和低库存"_s, u"inventory"_s};
    if (key == u"goods-stocktakes")
        return {u"盘点调整"_s, u"录入实盘数量生成草稿；确认后才写入不可变库存流水"_s,
                u"stocktakes"_s};
    return {u"商品管理"_s, u"商品入库成功后会自动进入此处；完善资料并上架后全门店可销售"_s,
            u"goods"_s};
}

}  // namespace

// An empty pageKey becomes kGoodsPage before the build choice below, so it gets the full goods
// page.
GoodsCenterView::GoodsCenterView(core::WindowContext& context, QString pageKey, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_pageKey(pageKey.isEmpty() ? kGoodsPage : std::move(pageKey)),
      m_store(context.store<GoodsStore>()),
      m_gateway(directGoodsGateway(context)) {
    setObjectName(u"goodsCenter"_s);
    setProperty("pageKey", m_pageKey);
    const PageInfo info = pageInfo(m_pageKey);
    m_frame = new ui::ListPageFrame(info.title, info.description, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    if (m_pageKey == kGoodsPage)
        buildGoodsPage();
    else
        buildPendingPage();
}

GoodsCenterView::~GoodsCenterView() = default;

// The permission is read from the session's user on every call, so it reflects the user at the
// time of the action.
bool GoodsCenterView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

// True only on a main-window goods page with events, where submissions exist and listen.
bool GoodsCenterView::isAnsweringWindows() const {
    return m_submissions && m_submissions->isListening();
}

// Keyed by label; a button left out for lack of permission gives a null pointer.
QPushButton* GoodsCenterView::headerButton(const QString& label) const {
    return m_headerButtons.value(label);
}

// The filters are hidden, there is a single column and no rows, so only the empty text shows.
void GoodsCenterView::buildPendingPage() {
    // The stock documents of this page come with the inventory release; the frame says so.
    m_frame->filterBar()->hide();
    m_frame->setListHeading(pageInfo(m_pageKey).title, QString());
    m_frame->setEmptyText(u"「%1」将在后续版本开放"_s.arg(pageInfo(m_pageKey).title));
    m_frame->model()->setColumns({{u"name"_s, u"名称"_s, Qt::AlignLeft, 200}});
    m_frame->showRows({});
}

void GoodsCenterView::buildGoodsPage() {
    // The overlay exists only on the goods page, which is why load checks m_mask for null.
    m_mask = new ui::LoadingOverlay(m_frame->table());
    const auto add = [this](const QString& label, const QString& variant) {
        QPushButton* button = m_frame->header()->addAction(label, variant);
        button->setAccessibleName(label);
        m_headerButtons.insert(label, button);
        return button;
    };
    // Permission-gated buttons are added only when allowed; 分类管理 is always added.
    if (userMay(u"goods.batch.update"_s))
        connect(add(u"批量维护 / 导入"_s, QString()), &QPushButton::clicked, this, [this] {
            ui::toastInfo(this, u"「%1」将在后续版本开放"_s.arg(u"批量维护 / 导入"_s));
        });
    if (userMay(u"goods.price.manage"_s))
        connect(add(u"销售定价"_s, QString()), &QPushButton::clicked, this,
                [this] { ui::toastInfo(this, u"「%1」将在后续版本开放"_s.arg(u"销售定价"_s)); });
    connect(add(u"分类管理"_s, QString()), &QPushButton::clicked, this,
            &GoodsCenterView::openCategoryManagement);
    if (userMay(u"goods.create"_s))
        connect(add(u"新增分类"_s, u"primary"_s), &QPushButton::clicked, this,
                &GoodsCenterView::openCreateCategory);

    ui::FilterField keyword{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword,
                            u"按业务名称、SKU、供应商或备注搜索"_s};
    ui::FilterField status{u"status"_s,
                           u"状态"_s,
                           ui::FilterKind::Select,
                           u"状态"_s,
                           {{u"全部状态"_s, QString()},
                            {u"草稿"_s, u"draft"_s},
                            {u"上架"_s, u"active"_s},
                            {u"下架"_s, u"inactive"_s}},
                           true,
                           QString()};
    // Values are cleared after setting the filters; any later change calls readFilters and
    // restarts the list.
    m_frame->filterBar()->setFilters({keyword, status});
    m_frame->filterBar()->clearValues();
    connect(m_frame->filterBar(), &ui::FilterBar::valueChanged, this,
            &GoodsCenterView::readFilters);
    // Uses the same gateway; a selection change restarts the list like the other filters.
    m_categoryFilter = new GoodsCategoryFilter(*m_gateway, this);
    m_categoryFilter->setMinimumWidth(200);
    m_frame->addTabRowWidget(m_categoryFilter);
    connect(m_categoryFilter, &ui::RemoteSelect::selectionChanged, this,
            &GoodsCenterView::readFilters);
    auto* query = new QPushButton(u"查询"_s, this);
    query->setAccessibleName(u"查询"_s);
    m_frame->addTabRowWidget(query);
    connect(query, &QPushButton::clicked, this, &GoodsCenterView::readFilters);
    m_frame->setListHeading(u"商品列表"_s, QString());

    m_frame->setEmptyText(u"暂无商品"_s);
    m_frame->model()->setColumns(
        {{u"name"_s, u"商品 / 封面"_s, Qt::AlignLeft, 200},
         {u"category"_s, u"分类"_s, Qt::AlignLeft, 110},
         {u"price"_s, u"售价"_s, Qt::AlignRight, 150},
         {u"sku"_s, u"SKU 编码"_s, Qt::AlignLeft, 120},
         {u"type"_s, u"类型"_s, Qt::AlignLeft, 70},
         {u"scope"_s, u"销售范围"_s, Qt::AlignLeft, 90},
         {u"mode"_s, u"售卖方式"_s, Qt::AlignLeft, 90},
         {u"status"_s, u"状态"_s, Qt::AlignLeft, 80},
         {u"updated"_s, u"更新时间"_s, Qt::AlignLeft, 160},
         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 170}});
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setStateKey(u"goods-products"_s);
    m_frame->table()->setSelectable(false);
    // All four actions are registered once; showRows chooses which ones each row offers.
    m_frame->table()->setRowActions({{kDetail, u"详情"_s},
                                     {kEdit, u"编辑"_s},
                                     {kOffSale, u"下架"_s, true},
                                     {kOnSale, u"上架"_s}});
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            &GoodsCenterView::runRowAction);
    // Opening a row acts like its 详情 action.
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this,
            [this](int row) { runRowAction(kDetail, row); });

    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({10, 20, 50});
    list->setInitialPageSize(20);
    connect(list, &ui::PagedListController::loadRequested, this, &GoodsCenterView::onLoadRequested);

    // Only the main window with an event hub listens for reload events and answers action windows;
    // other windows get neither, so isAnsweringWindows stays false.
    if (m_context.isMainWindow() && m_context.events()) {
        // The goods windows write through this window and say what to read again.
        m_context.events()->listen(m_context.label(), core::windowEventName(kReloadTopic), this,
                                   [this](const host::HostEvent& event) {
                                       // "categories" reloads categories and the list, "goods"
                                       // only the list, and any other scope is ignored.
                                       const QString scope =
                                           event.payload.toObject().value(u"scope"_s).toString();
                                       if (scope == u"categories")
                                           reloadCategories();
                                       else if (scope == u"goods")
                                           reloadList();
                                   });
        const QPointer<GoodsCenterView> self(this);
        m_submissions = new modules::ModuleActionSubmissions(
            m_context, kGoodsPage,
            [self](modules::ActionDialogPayload payload, QJsonObject values) {
                return self->answerWindow(std::move(payload), std::move(values));
            },
            this);
    }
    // Runs last so the filter and controller exist before loadLookups restarts the list.
    loadLookups();
}

// Categories load first and categoriesShown is emitted before the other lookups and the list
// restart, so the first page renders category labels; only category errors are tolerated here.
QCoro::Task<void> GoodsCenterView::loadLookups() {
    const QPointer<GoodsCenterView> self(this);
    try {
        co_await m_store.loadCategories(*m_gateway);
    } catch (const core::ApiRequestError&) {
        // Without categories the list still shows; the column says "未分类".
    }
    if (!self)
        co_return;
    Q_EMIT categoriesShown();
    co_await m_store.loadLookups();
    if (!self)
        co_return;
    m_frame->controller()->restart();
}

// Unlike loadLookups, a category failure stops here without the signal or a re-render.
QCoro::Task<void> GoodsCenterView::loadCategoriesOnly() {
    const QPointer<GoodsCenterView> self(this);
    try {
        co_await m_store.loadCategories(*m_gateway);
    } catch (const core::ApiRequestError&) {
        co_return;
    }
    if (!self)
        co_return;
    Q_EMIT categoriesShown();
    showRows();
}

// The category load is not awaited, so the list reload runs alongside it; when categories arrive,
// showRows re-renders the current rows with new labels.
void GoodsCenterView::reloadCategories() {
    loadCategoriesOnly();
    reloadList();
}

// Only the goods page has a loader connected, so other pages skip the reload.
void GoodsCenterView::reloadList() {
    if (m_pageKey == kGoodsPage)
        m_frame->controller()->reload();
}

// The stored values are read by load on the next request, which restart asks the controller to
// make.
void GoodsCenterView::readFilters() {
    m_keyword = m_frame->filterBar()->value(u"keyword"_s).trimmed();
    m_status = m_frame->filterBar()->value(u"status"_s);
    m_categoryId = m_categoryFilter ? m_categoryFilter->value() : QString();
    m_frame->controller()->restart();
}

void GoodsCenterView::onLoadRequested(int page, int pageSize, quint64 ticket) {
    load(page, pageSize, ticket);
}

QCoro::Task<void> GoodsCenterView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<GoodsCenterView> self(this);
    // Same scheme as the category workspace: an answer is applied only if this was the newest
    // load.
    const quint64 sequence = ++m_loads;
    // Each call sets the loading state, but only the newest load clears it; a superseded load
    // returns before reaching the clearing lines.
    m_store.setLoading(true);
    if (m_mask)
        m_mask->setActive(true);
    // Optional filters are sent only when non-empty.
    QJsonObject query{{u"page"_s, page}, {u"per_page"_s, pageSize}};
    if (!m_keyword.isEmpty())
        query.insert(u"keyword"_s, m_keyword);
    if (!m_status.isEmpty())
        query.insert(u"status"_s, m_status);
    if (!m_categoryId.isEmpty())
        query.insert(u"category_id"_s, m_categoryId);
    GoodsPage found;
    QString failure;
    try {
        auto answer = co_await m_gateway->call(u"list-goods"_s, std::move(query));
        found = pageFrom(answer);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"加载商品数据失败"_s : error.message();
    }
    if (!self || sequence != m_loads)
        co_return;
    m_store.setLoading(false);
    if (m_mask)
        m_mask->setActive(false);
    if (!failure.isEmpty()) {
        // A failure reports total 0 and empties the store so the table does not keep stale rows.
        m_frame->controller()->finishLoad(ticket, 0);
        m_store.setRows({}, 0);
        showRows();
        ui::toastWarning(this, failure);
        co_return;
    }
    // An empty page beyond the total moves to the last page; the controller asks again.
    if (!m_frame->controller()->finishLoad(ticket, found.total))
        co_return;
    // The store now holds the page that runRowAction indexes into.
    m_store.setRows(std::move(found.rows), found.total);
    showRows();
}

void GoodsCenterView::showRows() {
    // Checked once per render, not per row.
    const bool mayUpdate = userMay(u"goods.update"_s);
    QList<ui::TableRow> rows;
    for (const QJsonObject& goods : m_store.rows()) {
        const QJsonObject sku = firstSku(goods);
        const QString status = json::firstText(goods, {u"status"});
        ui::TableRow row;
        row.id = json::firstText(goods, {u"goods_id", u"id"});
        const QString cover = json::firstText(goods, {u"cover_url"});
        row.cells = {{json::firstText(goods, {u"name"}, u"未命名商品"_s),
                      cover.isEmpty() ? QString() : u"有封面"_s,
                      {},
                      true},
                     {m_store.categoryLabel(json::firstText(goods, {u"category_id"}))},
                     {priceText(goods)},
                     {json::firstText(sku, {u"sku_code"}, u"-"_s)},
                     {typeLabel(json::firstText(goods, {u"type"}))},
                     {u"全部门店"_s},
                     {saleModeLabel(json::firstText(goods, {u"sale_mode"}))},
                     {statusLabel(status), {}, statusTone(status)},
                     {dateTimeText(goods.value(u"updated_at"))},
                     {}};
        // 详情 is always offered; with goods.update, 编辑 is added plus one status action: active
        // goods get 下架, and any other status, draft or empty included, gets 上架.
        row.actionKeys = {kDetail};
        if (mayUpdate)
            row.actionKeys << kEdit << (status == u"active" ? kOffSale : kOnSale);
        row.offersAllActions = false;
        row.selectable = false;
        rows.append(row);
    }
    m_frame->setListDescription(u"当前共 %1 条记录"_s.arg(m_store.total()));
    m_frame->showRows(rows);
    Q_EMIT rowsShown();
}

// index is a position in m_store.rows(), the list showRows built the table from; out-of-range
// indexes are ignored.
void GoodsCenterView::runRowAction(const QString& key, int index) {
    if (index < 0 || index >= m_store.rows().size())
        return;
    // A copy is kept so setStatus still has the row across its awaits after a reload.
    const QJsonObject goods = m_store.rows().at(index);
    const QString id = json::firstText(goods, {u"goods_id", u"id"});
    if (key == kDetail) {
        openMode(u"goods-detail"_s, id);
    } else if (key == kEdit) {
        // Permission is checked again at click time, not only when the row was rendered.
        if (!userMay(u"goods.update"_s)) {
            ui::toastWarning(this, u"当前账号没有该商品操作权限"_s);
            return;
        }
        openMode(u"goods-form"_s, id);
    } else if (key == kOnSale || key == kOffSale) {
        setStatus(goods, key == kOnSale);
    }
}

// Fills the dialog input from the store's lookups and from the current user's permissions.
void GoodsCenterView::openMode(const QString& mode, const QString& id) {
    const core::CurrentUser& user = m_context.store<core::SessionStore>().user();
    GoodsPanelInput input;
    input.mode = mode;
    input.id = id;
    input.stores = m_store.stores();
    input.categories = m_store.categories();
    input.suppliers = m_store.suppliers();
    input.employees = m_store.employees();
    input.categoryDeleteAllowed = core::hasPermission(user, u"goods.delete"_s);
    input.goodsOrderViewAllowed = core::hasPermission(user, u"goods_order.view"_s);
    const bool adjust = core::hasPermission(user, u"goods.inventory.adjust"_s);
    // A confirmer needs goods.inventory.adjust plus root or one of three roles; for example, a
    // manager without adjust gets false.
    const bool confirmer =
        adjust && (user.is_root || user.role_code == u"admin" ||
                   user.role_code == u"tenant_admin" || user.role_code == u"manager");
    input.flags = {
        {u"stocktakeAdjustAllowed"_s, adjust},
        {u"inventoryAdjustAllowed"_s, adjust},
        {u"stocktakeConfirmAllowed"_s, confirmer},
        {u"inventoryConfirmAllowed"_s, confirmer},
        {u"purchaseCreateAllowed"_s, core::hasPermission(user, u"goods.create"_s)},
        {u"purchaseConfirmAllowed"_s, core::hasPermission(user, u"goods.purchase.confirm"_s)},
        {u"purchaseStockInAllowed"_s, core::hasPermission(user, u"goods.purchase.create"_s) &&
                                          core::hasPermission(user, u"goods.purchase.confirm"_s) &&
                                          core::hasPermission(user, u"goods.create"_s)},
        {u"goodsOrderViewAllowed"_s, input.goodsOrderViewAllowed}};
    GoodsDialogContent* content = openGoodsDialog(this, m_context, input);
    // Without dialog content there is nothing to listen to.
    if (!content)
        return;
    const QPointer<GoodsCenterView> self(this);
    // Any scope other than "categories" reloads the list, unlike the event listener, which ignores
    // unknown scopes.
    connect(content, &GoodsDialogContent::reloadRequested, this, [self](const QString& scope) {
        if (!self)
            return;
        if (scope == u"categories")
            self->reloadCategories();
        else
            self->reloadList();
    });
}

void GoodsCenterView::openCategoryManagement() {
    openMode(u"category-management"_s, QString());
}

// The row is taken by value so its id survives the confirmation and request awaits.
QCoro::Task<void> GoodsCenterView::setStatus(QJsonObject goods, bool putOnSale) {
    const QPointer<GoodsCenterView> self(this);
    if (!userMay(u"goods.update"_s)) {
        ui::toastWarning(this, u"当前账号没有该商品操作权限"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    if (putOnSale) {
        options.title = u"确认上架商品"_s;
        options.message = u"上架后，所有门店都可选择该商品创建商品订单，是否继续？"_s;
    } else {
        options.title = u"确认下架商品"_s;
        options.message = u"下架后商品将不能被新订单选择，是否继续？"_s;
        options.danger = true;
    }
    options.confirmText = u"确认"_s;
    const bool confirmed = co_await modules::askConfirmation(this, m_context, options);
    // A refusal or a destroyed view ends the task before any request.
    if (!self || !confirmed)
        co_return;
    QString failure;
    try {
        QJsonObject payload{
            {u"id"_s, json::firstText(goods, {u"goods_id", u"id"})},
            {u"body"_s, QJsonObject{{u"status"_s, putOnSale ? u"active"_s : u"inactive"_s}}}};
        co_await m_gateway->call(u"update-goods-status"_s, std::move(payload));
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty()
                      ? u"商品业务操作未完成，请检查当前单据状态后重试"_s
                      : error.message();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        ui::toastWarning(this, failure);
        co_return;
    }
    ui::toastSuccess(this, u"操作成功"_s);
    // Only the list is reloaded; categories are unaffected by a status change.
    reloadList();
}

// --- new categories

void GoodsCenterView::openCreateCategory() {
    if (!userMay(u"goods.create"_s)) {
        ui::toastWarning(this, u"当前账号没有该商品操作权限"_s);
        return;
    }
    // The action window is tried only in the main window with events; if it cannot be opened, or
    // in other windows, the in-window prompt is used.
    if (m_context.isMainWindow() && m_context.events()) {
        modules::ActionDialogPayload payload;
        payload.title = kCreateCategoryLabel;
        payload.subtitle = u"分类仅供当前企业使用；创建后可在商品表单中直接选择。"_s;
        payload.width = u"460px"_s;
        payload.primaryText = u"保存分类"_s;
        payload.pageKey = kGoodsPage;
        payload.actionLabel = kCreateCategoryLabel;
        payload.actionKind = u"edit"_s;
        modules::FormField name;
        name.key = u"name"_s;
        name.label = u"分类名称"_s;
        name.placeholder = u"例如：旅行用品"_s;
        modules::FormField sort;
        sort.key = u"sort"_s;
        sort.label = u"排序"_s;
        sort.type = modules::FieldType::Number;
        // The default sort is one past the current count: 5 categories give 6.
        sort.value = QJsonValue(double(m_store.categories().size() + 1));
        sort.min = 0;
        sort.precision = 0;
        payload.fields = {name, sort};
        const modules::ActionWindowSize size{{500, 400}, {420, 340}};
        if (modules::openModuleActionWindow(m_context, payload, core::kPoolRelayTimeLimit, size))
            return;
    }
    promptCategory();
}

void GoodsCenterView::promptCategory() {
    const QPointer<GoodsCenterView> self(this);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->addWidget(noteLabel(u"输入分类名称后即可在商品表单中选择。"_s, form));
    auto* edit = new QLineEdit(form);
    edit->setPlaceholderText(u"例如：旅行用品"_s);
    edit->setAccessibleName(u"分类名称"_s);
    layout->addWidget(edit);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(u"取消"_s, form);
    cancel->setAccessibleName(u"取消"_s);
    auto* save = new QPushButton(u"保存分类"_s, form);
    save->setAccessibleName(u"保存分类"_s);
    save->setProperty("variant", u"primary"_s);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    auto* dialog = ui::InWindowDialog::openWith(this, kCreateCategoryLabel, form, 420);
    // The dialog may close before save is clicked, so it is held by a guarded pointer.
    const QPointer<ui::InWindowDialog> owner(dialog);
    connect(cancel, &QPushButton::clicked, dialog, &ui::InWindowDialog::reject);
    // Enter goes through the same save path and its empty-name check.
    connect(edit, &QLineEdit::returnPressed, save, &QPushButton::click);
    connect(save, &QPushButton::clicked, this, [self, owner, edit] {
        if (!self || !owner)
            return;
        const QString name = edit->text().trimmed();
        if (name.isEmpty()) {
            ui::toastWarning(owner, u"请输入分类名称"_s);
            return;
        }
        // The dialog closes before creation starts; any later failure is shown as a toast on the
        // view.
        owner->accept();
        self->createFromPrompt(name);
    });
}

QCoro::Task<void> GoodsCenterView::createFromPrompt(QString name) {
    const QPointer<GoodsCenterView> self(this);
    auto result = co_await createCategoryNamed(std::move(name), std::nullopt);
    // An empty message or the generic kSaveFailure becomes "创建分类失败"; server messages are shown as
    // they are.
    if (self && !result.success)
        ui::toastWarning(this, result.message.isEmpty() || result.message == kSaveFailure
                                   ? u"创建分类失败"_s
                                   : result.message);
}

// Shared by the prompt and the action-window answer; success with a category_id in extra tells
// either caller which category to use.
QCoro::Task<modules::ActionResult> GoodsCenterView::createCategoryNamed(
    QString name, std::optional<qint64> sort) {
    const QPointer<GoodsCenterView> self(this);
    modules::ActionResult result;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        result.message = u"请输入分类名称"_s;
        co_return result;
    }
    // A name matching an existing category counts as success with that category's id, and no
    // request is sent.
    if (const std::optional<Category> known = matchCategory(m_store.categories(), trimmed)) {
        ui::toastInfo(this, u"该商品分类已存在"_s);
        result.success = true;
        result.message = u"该商品分类已存在"_s;
        result.extra = {{u"category_id"_s, known->id}};
        co_return result;
    }
    try {
        // The optional sort and the current category count are both passed to createCategory.
        auto created =
            co_await createCategory(*m_gateway, trimmed, sort, m_store.categories().size());
        if (!self)
            co_return result;
        result.success = true;
        result.message = u"商品分类已创建"_s;
        result.extra = {{u"category_id"_s, created.id}};
    } catch (const core::ApiRequestError& error) {
        result.message = error.message().trimmed().isEmpty() ? kSaveFailure : error.message();
        co_return result;
    }
    if (!self)
        co_return result;
    ui::toastSuccess(this, result.message);
    // Reloads categories and the list so the new category appears in labels and filters.
    reloadCategories();
    co_return result;
}

QCoro::Task<modules::ActionResult> GoodsCenterView::answerWindow(
    modules::ActionDialogPayload payload, QJsonObject values) {
    // Only the create-category window is answered; any other action gets the wrong-page text.
    if (payload.actionLabel != kCreateCategoryLabel) {
        co_return modules::ActionResult{
            false, modules::ModuleActionSubmissions::wrongPageText(), {}};
    }
    std::optional<qint64> sort;
    // A missing, non-integer or negative sort becomes nullopt, leaving createCategory to choose.
    if (const std::optional<qint64> given = json::toInteger(values.value(u"sort"_s));
        given && *given >= 0)
        sort = given;
    auto result = co_await createCategoryNamed(values.value(u"name"_s).toString(), sort);
    co_return result;
}

// Registers the factory that builds this view for the GoodsCenter page view, passing the requested
// page key.
void registerGoodsCenterView() {
    core::PageViewRegistry::shared().add(
        core::PageView::GoodsCenter, [](const core::PageViewRequest& request) -> QWidget* {
            return new GoodsCenterView(*request.context, request.selection.pageKey, request.parent);
        });
}

}  // namespace xianyue::goods
