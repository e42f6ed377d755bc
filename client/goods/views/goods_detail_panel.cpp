/*
 * Builds the goods detail panel and its sales-and-fulfillment summary, both reading through a
 * GoodsGateway. GoodsDetailPanel::load fetches "get-goods" once, fills the publication checklist
 * and the value labels, then restarts the pagers of the stock, movement and purchase sub-lists;
 * each restart asks loadList for a page with the goods id and that list's action. The sales
 * summary then receives the SKU array and restarts its own pager for the chosen SKU. Every async
 * load keeps a QPointer to its widget and a sequence number, so a reply that arrives after the
 * widget is gone or after a newer request is dropped.
 */
#include "client/goods/views/goods_detail_panel.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_store.h"
#include "client/goods/views/goods_publication_checklist.h"
#include "client/goods/views/goods_sub_list.h"
#include "client/goods/views/goods_widgets.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/select_inputs.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// The page sizes offered by every sub-list here; each list starts at 20, which is one of them.
const QList<int> kDetailPageSizes = {20, 50, 100};

// Formats a numeric field with QString::number's default format, so 3.0 shows as "3", while a
// value such as 1234567 shows as "1.23457e+06". A missing or non-numeric field shows "-".
QString numberText(const QJsonObject& row, QStringView key) {
    const std::optional<double> value = json::toNumber(row.value(key));
    return value ? QString::number(*value) : u"-"_s;
}

// Sale data for the checklist comes from the goods' sale_mode (defaulting to "cash") and the first
// SKU's price fields. Missing prices become empty text, and missing points become 0.
SaleData saleDataOf(const QJsonObject& goods) {
    const QJsonObject sku = firstSku(goods);
    return {json::firstText(goods, {u"sale_mode"}, u"cash"_s),
            json::toText(sku.value(u"sale_price")).value_or(QString()),
            json::toText(sku.value(u"min_cash_amount")).value_or(QString()),
            json::toInteger(sku.value(u"points_price")).value_or(0)};
}

}  // namespace

// An unknown code is returned as it is, so a movement type with no entry here still shows its raw
// code rather than a blank cell.
QString movementTypeLabel(const QString& type) {
    static const QHash<QString, QString> labels = {
        {u"purchase_in"_s, u"采购入库"_s}, {u"return_out"_s, u"采购退货出库"_s},
        {u"return_in"_s, u"退货入库"_s},   {u"reverse"_s, u"库存冲正"_s},
        {u"adjust_gain"_s, u"盘盈调整"_s}, {u"adjust_loss"_s, u"盘亏调整"_s},
        {u"reserve"_s, u"库存预留"_s},     {u"release"_s, u"释放预留"_s},
        {u"sale_out"_s, u"商品出库"_s},    {u"freeze"_s, u"冻结库存"_s},
        {u"unfreeze"_s, u"解冻库存"_s},    {u"transfer_out"_s, u"调拨出库"_s},
        {u"transfer_in"_s, u"调拨入库"_s}};
    return labels.value(type, type);
}

// Both the prefixed and the bare form of a code map to the same label; for example, goods_purchase
// and purchase both give 商品采购. An unknown code, including an empty one, is returned unchanged.
QString businessTypeLabel(const QString& type) {
    static const QHash<QString, QString> labels = {{u"goods_purchase"_s, u"商品采购"_s},
                                                   {u"purchase"_s, u"商品采购"_s},
                                                   {u"goods_purchase_return"_s, u"采购退货"_s},
                                                   {u"purchase_return"_s, u"采购退货"_s},
                                                   {u"goods_stocktake"_s, u"库存盘点"_s},
                                                   {u"stocktake"_s, u"库存盘点"_s},
                                                   {u"goods_stock_transfer"_s, u"库存调拨"_s},
                                                   {u"stock_transfer"_s, u"库存调拨"_s},
                                                   {u"goods_order"_s, u"商品订单"_s},
                                                   {u"order"_s, u"商品订单"_s},
                                                   {u"goods_refund"_s, u"商品售后"_s},
                                                   {u"goods_order_refund"_s, u"商品售后"_s},
                                                   {u"manual"_s, u"人工调整"_s}};
    return labels.value(type, type);
}

// --- sales summary

GoodsSalesFulfillmentSummary::GoodsSalesFulfillmentSummary(GoodsGateway& gateway, bool allowed,
                                                           QJsonArray stores, QWidget* parent)
    : QWidget(parent), m_gateway(gateway), m_allowed(allowed), m_stores(std::move(stores)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The heading starts at a count of 0 and is rewritten with the service's total after each
    // successful load.
    m_list = new GoodsSubList({{u"order_no"_s, u"订单号"_s, Qt::AlignLeft, 160},
                               {u"store"_s, u"门店"_s, Qt::AlignLeft, 150},
                               {u"qty"_s, u"下单数量"_s, Qt::AlignRight, 90},
                               {u"amount"_s, u"销售金额"_s, Qt::AlignRight, 110},
                               {u"order_status"_s, u"订单状态"_s, Qt::AlignLeft, 100},
                               {u"fulfill_status"_s, u"履约状态"_s, Qt::AlignLeft, 100},
                               {u"created_at"_s, u"创建时间"_s, Qt::AlignLeft, 170}},
                              u"暂无数据"_s, kDetailPageSizes, 20, this);
    m_list->heading()->setText(u"近期销量与履约（共 0 条）"_s);
    layout->addWidget(m_list->heading());
    // The SKU picker stays hidden until setSkus finds at least two SKUs to choose from.
    m_skuChoice = new ui::SelectInput(this);
    m_skuChoice->setAccessibleName(u"SKU"_s);
    m_skuChoice->hide();
    layout->addWidget(m_skuChoice);
    layout->addWidget(
        noteLabel(u"汇总全部门店的订单记录；仅展示订单号、数量、销售金额快照与履约状态，"
                  u"不展示客户、支付、退款、财务或命令信息。"_s,
                  this));
    m_message = noteLabel(QString(), this);
    m_message->hide();
    layout->addWidget(m_message);
    layout->addWidget(m_list);
    // The coroutine is started but not awaited, so several loads can overlap; load's sequence
    // check decides which reply is shown.
    connect(m_list->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int pageSize, quint64 ticket) { load(page, pageSize, ticket); });
    // Picking another SKU restarts paging, and the pager then asks load for the first page of that
    // SKU.
    connect(m_skuChoice, &ui::SelectInput::valueChanged, this, [this](const QString& value) {
        m_skuId = value;
        m_list->controller()->restart();
    });
    // Without permission the list is hidden, and setSkus returns early, so no request is ever
    // sent.
    if (!m_allowed) {
        m_message->setText(u"当前账号没有查看商品订单摘要的权限。"_s);
        m_message->show();
        m_list->hide();
    }
}

// An SKU's id is taken from sku_id or else id, and entries with neither are skipped. The option
// label is sku_code, falling back to the id.
void GoodsSalesFulfillmentSummary::setSkus(const QJsonArray& skus) {
    if (!m_allowed)
        return;
    QList<ui::SelectOption> options;
    for (const QJsonValue& value : skus) {
        const QJsonObject sku = value.toObject();
        const QString id = json::firstText(sku, {u"sku_id", u"id"});
        if (!id.isEmpty())
            options.append({json::firstText(sku, {u"sku_code"}, id), id});
    }
    // When no SKU has an id, the list is replaced by a message and nothing is loaded.
    if (options.isEmpty()) {
        m_message->setText(u"该商品暂无可查询的 SKU。"_s);
        m_message->show();
        m_list->hide();
        return;
    }
    // Signals are blocked so that selecting the first SKU does not emit valueChanged and trigger a
    // second restart. For example, with SKUs A and B, the picker shows both, A is selected, and
    // exactly one restart follows.
    m_skuChoice->blockSignals(true);
    m_skuChoice->setOptions(options);
    m_skuChoice->setValue(options.first().value);
    m_skuChoice->blockSignals(false);
    // A single SKU needs no choice, so the picker is shown only when there are two or more.
    m_skuChoice->setVisible(options.size() > 1);
    m_skuId = options.first().value;
    m_list->controller()->restart();
}

QCoro::Task<void> GoodsSalesFulfillmentSummary::load(int page, int pageSize, quint64 ticket) {
    // The widget can be destroyed while the call is awaited; self is checked before any member is
    // touched afterwards.
    const QPointer<GoodsSalesFulfillmentSummary> self(this);
    // Each call bumps m_loads. If pages 1 and 2 are requested quickly, they get sequences 1 and 2,
    // and a late answer for page 1 sees 1 ≠ 2 and is discarded.
    const quint64 sequence = ++m_loads;
    GoodsPage found;
    QString failure;
    try {
        QJsonObject query{{u"sku_id"_s, m_skuId}, {u"page"_s, page}, {u"per_page"_s, pageSize}};
        auto answer = co_await m_gateway.call(u"list-goods-sales-fulfillment"_s, std::move(query));
        found = pageFrom(answer);
    } catch (const core::ApiRequestError& error) {
        // A blank or whitespace-only server message is replaced by a fixed text.
        failure =
            error.message().trimmed().isEmpty() ? u"加载商品销量与履约摘要失败"_s : error.message();
    }
    // self must be tested first, because reading m_loads on a destroyed widget would touch freed
    // memory.
    if (!self || sequence != m_loads)
        co_return;
    // On failure the ticket is still finished with a total of 0, so the pager leaves its loading
    // state; the error text also becomes the empty-list text.
    if (!failure.isEmpty()) {
        m_list->controller()->finishLoad(ticket, 0);
        m_list->setEmptyText(failure);
        m_list->showRows({});
        ui::toastWarning(this, failure);
        co_return;
    }
    // When the controller does not accept the ticket with this total, the rows are not shown.
    if (!m_list->controller()->finishLoad(ticket, found.total))
        co_return;
    // A row without a store_id shows 企业级, a store_id matching a known store shows that store's
    // label, and an unmatched id shows the id itself.
    const QList<ui::SelectOption> stores = storeOptionsOf(m_stores);
    QList<ui::TableRow> rows;
    for (const QJsonObject& line : found.rows) {
        const QString storeId = json::firstText(line, {u"store_id"});
        QString store = u"企业级"_s;
        if (!storeId.isEmpty()) {
            store = storeId;
            for (const ui::SelectOption& option : stores) {
                if (option.value == storeId)
                    store = option.label;
            }
        }
        const QString orderStatus = json::firstText(line, {u"order_status"});
        ui::TableRow row;
        // The row id uses the order number, falling back to id, while the first cell shows only
        // order_no or "-".
        row.id = json::firstText(line, {u"order_no", u"id"});
        row.cells = {{json::firstText(line, {u"order_no"}, u"-"_s)},
                     {store},
                     {numberText(line, u"ordered_qty")},
                     {moneyText(line.value(u"sale_amount"))},
                     {statusLabel(orderStatus), {}, statusTone(orderStatus)},
                     {json::firstText(line, {u"fulfill_status"}).isEmpty()
                          ? u"-"_s
                          : statusLabel(json::firstText(line, {u"fulfill_status"}))},
                     {dateTimeText(line.value(u"created_at"))}};
        row.selectable = false;
        rows.append(row);
    }
    // The count is the service's total over all pages, not the number of rows on this page.
    m_list->heading()->setText(u"近期销量与履约（共 %1 条）"_s.arg(found.total));
    m_list->showRows(rows);
    Q_EMIT rowsShown();
}

// --- detail

GoodsDetailPanel::GoodsDetailPanel(GoodsGateway& gateway, GoodsPanelInput input, QWidget* parent)
    : QWidget(parent), m_gateway(gateway), m_input(std::move(input)) {
    setObjectName(u"goodsDetailPanel"_s);
    build();
}

void GoodsDetailPanel::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The whole panel scrolls as one piece, with the three sub-lists and the sales summary inside
    // the same scroll area.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_checklist = new GoodsPublicationChecklist(content);
    layout->addWidget(m_checklist);
    m_values = new QFormLayout();
    layout->addLayout(m_values);
    layout->addWidget(sectionTitle(u"SKU 摘要"_s, content));
    m_skuValues = new QFormLayout();
    layout->addLayout(m_skuValues);
    // Value labels are created empty and keyed by their caption text; fill and valueText look them
    // up by the same text, so a caption renamed here must also be renamed there.
    for (const QString& label :
         {u"商品名称"_s, u"状态"_s, u"类型"_s, u"售卖方式"_s, u"销售范围"_s, u"说明"_s})
        m_valueLabels.insert(label, addValue(m_values, label, QString()));
    for (const QString& label : {u"SKU 编码"_s, u"售价"_s, u"安全库存"_s, u"冻结"_s, u"跟踪库存"_s})
        m_valueLabels.insert(label, addValue(m_skuValues, label, QString()));

    layout->addWidget(noteLabel(u"以下子列表均按当前商品从服务端分页加载。"_s, content));
    m_inventory = new GoodsSubList({{u"store"_s, u"门店"_s, Qt::AlignLeft, 160},
                                    {u"on_hand"_s, u"在库"_s, Qt::AlignRight, 80},
                                    {u"reserved"_s, u"预留"_s, Qt::AlignRight, 80},
                                    {u"frozen"_s, u"冻结"_s, Qt::AlignRight, 80},
                                    {u"available"_s, u"可售"_s, Qt::AlignRight, 80},
                                    {u"safety"_s, u"安全库存"_s, Qt::AlignRight, 90},
                                    {u"low"_s, u"低库存"_s, Qt::AlignLeft, 90}},
                                   u"暂无数据"_s, kDetailPageSizes, 20, content);
    m_movements = new GoodsSubList({{u"type"_s, u"类型"_s, Qt::AlignLeft, 120},
                                    {u"qty"_s, u"数量"_s, Qt::AlignRight, 80},
                                    {u"biz"_s, u"关联业务"_s, Qt::AlignLeft, 200},
                                    {u"remark"_s, u"备注"_s, Qt::AlignLeft, 140},
                                    {u"created_at"_s, u"时间"_s, Qt::AlignLeft, 170}},
                                   u"暂无数据"_s, kDetailPageSizes, 20, content);
    m_purchases = new GoodsSubList({{u"no"_s, u"采购单"_s, Qt::AlignLeft, 150},
                                    {u"supplier"_s, u"供应商"_s, Qt::AlignLeft, 180},
                                    {u"status"_s, u"状态"_s, Qt::AlignLeft, 90},
                                    {u"amount"_s, u"应付金额"_s, Qt::AlignRight, 110},
                                    {u"created_at"_s, u"创建时间"_s, Qt::AlignLeft, 170}},
                                   u"暂无数据"_s, kDetailPageSizes, 20, content);
    // Each sub-list is bound to the service action that supplies its rows.
    const QList<std::pair<GoodsSubList*, QString>> lists = {
        {m_inventory, u"list-goods-inventory"_s},
        {m_movements, u"list-goods-movements"_s},
        {m_purchases, u"list-goods-purchases"_s}};
    for (const auto& [list, action] : lists) {
        layout->addWidget(list);
        // The action and list are copied into named locals so the lambda can capture them by
        // value.
        const QString name = action;
        GoodsSubList* target = list;
        connect(list->controller(), &ui::PagedListController::loadRequested, this,
                [this, target, name](int page, int pageSize, quint64 ticket) {
                    loadList(target, name, page, pageSize, ticket);
                });
    }
    m_inventory->heading()->setText(u"库存台账（共 0 条）"_s);
    m_movements->heading()->setText(u"近期库存流水（共 0 条）"_s);
    m_purchases->heading()->setText(u"关联采购单（共 0 条）"_s);
    // The summary receives the view permission and the store list from the panel input, but it
    // only loads after runLoad passes it the SKUs.
    m_sales = new GoodsSalesFulfillmentSummary(m_gateway, m_input.goodsOrderViewAllowed,
                                               m_input.stores, content);
    layout->addWidget(m_sales);
    layout->addStretch();
}

// Returns empty text for a caption with no label.
QString GoodsDetailPanel::valueText(const QString& label) const {
    const QLabel* value = m_valueLabels.value(label);
    return value ? value->text() : QString();
}

// Maps a store id to its label; an unmatched id is returned as it is, and an empty id gives "-".
QString GoodsDetailPanel::storeLabel(const QString& id) const {
    for (const ui::SelectOption& option : storeOptionsOf(m_input.stores)) {
        if (option.value == id)
            return option.label;
    }
    return id.isEmpty() ? u"-"_s : id;
}

// Starts runLoad without awaiting it; callers learn of the outcome through loaded and listsShown.
void GoodsDetailPanel::load() {
    runLoad();
}

QCoro::Task<void> GoodsDetailPanel::runLoad() {
    const QPointer<GoodsDetailPanel> self(this);
    QJsonObject goods;
    QString failure;
    try {
        QJsonObject payload{{u"id"_s, m_input.id}};
        auto answer = co_await m_gateway.call(u"get-goods"_s, std::move(payload));
        goods = answer.toObject();
    } catch (const core::ApiRequestError& error) {
        // A blank server message falls back to a fixed text.
        failure = error.message().trimmed().isEmpty() ? u"加载商品详情失败"_s : error.message();
    }
    if (!self)
        co_return;
    // On failure there is only a toast; the fields keep their previous text, and the sub-lists are
    // not restarted.
    if (!failure.isEmpty()) {
        ui::toastWarning(this, failure);
        co_return;
    }
    fill(goods);
    // The three lists load together.
    m_listsDone = 0;
    // Each restart makes the pager emit loadRequested, which runs loadList, and every successful
    // completion adds one to m_listsDone.
    for (GoodsSubList* list : {m_inventory, m_movements, m_purchases})
        list->controller()->restart();
    // The sales summary is given the SKUs last, and it starts its own load from the first one.
    m_sales->setSkus(json::toArray(goods.value(u"skus")));
}

void GoodsDetailPanel::fill(const QJsonObject& goods) {
    ChecklistInput input;
    input.name = json::firstText(goods, {u"name"});
    input.sale = saleDataOf(goods);
    input.categoryId = json::firstText(goods, {u"category_id"});
    input.coverUrl = json::firstText(goods, {u"cover_url"});
    input.description = json::firstText(goods, {u"description"});
    m_checklist->setInput(input);
    // The SKU summary section describes the first SKU only.
    const QJsonObject sku = firstSku(goods);
    // Any empty text is shown as "-".
    const auto set = [this](const QString& label, const QString& text) {
        if (QLabel* value = m_valueLabels.value(label))
            value->setText(text.isEmpty() ? u"-"_s : text);
    };
    set(u"商品名称"_s, input.name);
    set(u"状态"_s, statusLabel(json::firstText(goods, {u"status"})));
    set(u"类型"_s, typeLabel(json::firstText(goods, {u"type"})));
    set(u"售卖方式"_s, saleModeLabel(json::firstText(goods, {u"sale_mode"})));
    set(u"销售范围"_s, u"全部门店"_s);
    set(u"说明"_s, input.description);
    set(u"SKU 编码"_s, json::firstText(sku, {u"sku_code"}));
    set(u"售价"_s, priceText(goods));
    set(u"安全库存"_s, QString::number(json::toInteger(sku.value(u"safety_stock")).value_or(0)));
    set(u"冻结"_s, json::isSet(sku.value(u"frozen")) ? u"是"_s : u"否"_s);
    set(u"跟踪库存"_s, json::toFlag(sku.value(u"track_stock")).value_or(true) ? u"是"_s : u"否"_s);
    // loaded is emitted synchronously once every label holds its new text.
    Q_EMIT loaded();
}

QCoro::Task<void> GoodsDetailPanel::loadList(GoodsSubList* list, QString action, int page,
                                             int pageSize, quint64 ticket) {
    const QPointer<GoodsDetailPanel> self(this);
    // The sequence is kept per list: operator[] inserts 0 on first use and then increments it to
    // 1. A stale reply for one list is dropped without affecting the other lists.
    const quint64 sequence = ++m_listLoads[list];
    GoodsPage found;
    QString failure;
    try {
        QJsonObject payload{{u"id"_s, m_input.id}, {u"page"_s, page}, {u"per_page"_s, pageSize}};
        auto answer = co_await m_gateway.call(action, std::move(payload));
        found = pageFrom(answer);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"加载商品库存追溯失败"_s : error.message();
    }
    // m_listLoads is read only after self has been confirmed alive.
    if (!self || sequence != m_listLoads.value(list))
        co_return;
    if (!failure.isEmpty()) {
        // A failed load does not count toward m_listsDone, so listsShown is not emitted while any
        // of the three lists keeps failing.
        list->controller()->finishLoad(ticket, 0);
        list->showRows({});
        ui::toastWarning(this, failure);
        co_return;
    }
    if (!list->controller()->finishLoad(ticket, found.total))
        co_return;
    // The title is chosen by pointer identity; any list that is neither the inventory list nor the
    // movement list is titled as purchases.
    const QString title = list == m_inventory   ? u"库存台账"_s
                          : list == m_movements ? u"近期库存流水"_s
                                                : u"关联采购单"_s;
    showList(list, title, found.rows, found.total);
    // The counter is reset only in runLoad, so later page changes keep raising it. The three
    // initial loads emit listsShown at 3, and a later page change on the movement list reaches 4
    // and emits it again.
    if (++m_listsDone >= 3)
        Q_EMIT listsShown();
}

void GoodsDetailPanel::showList(GoodsSubList* list, const QString& title,
                                const QList<QJsonObject>& records, qint64 total) {
    list->heading()->setText(u"%1（共 %2 条）"_s.arg(title).arg(total));
    QList<ui::TableRow> rows;
    for (const QJsonObject& record : records) {
        ui::TableRow row;
        row.selectable = false;
        if (list == m_inventory) {
            // The low_stock flag sets both the text and the tone of the last cell.
            const bool low = json::isSet(record.value(u"low_stock"));
            // store_name is preferred; otherwise store_id is resolved through the panel's store
            // list.
            row.cells = {{json::firstText(record, {u"store_name"},
                                          storeLabel(json::firstText(record, {u"store_id"})))},
                         {numberText(record, u"on_hand")},
                         {numberText(record, u"reserved")},
                         {numberText(record, u"frozen")},
                         {numberText(record, u"available")},
                         {numberText(record, u"safety_stock")},
                         {low ? u"低库存"_s : u"正常"_s, {}, low ? u"danger"_s : u"success"_s}};
        } else if (list == m_movements) {
            // businessTypeLabel returns an empty string only for an empty biz_type, so biz is
            // empty exactly when biz_type is missing.
            const QString biz = businessTypeLabel(json::firstText(record, {u"biz_type"}));
            const QString bizId = json::firstText(record, {u"biz_id"});
            row.cells = {{movementTypeLabel(json::firstText(record, {u"movement_type"}))},
                         {numberText(record, u"qty")},
                         {biz.isEmpty() ? bizId : (bizId.isEmpty() ? biz : biz + u" "_s + bizId)},
                         {json::firstText(record, {u"remark"}, u"-"_s)},
                         {dateTimeText(record.value(u"created_at"))}};
        } else {
            const QString status = json::firstText(record, {u"status"});
            // The purchase number falls back to purchase_id, then to "-".
            row.cells = {{json::firstText(record, {u"purchase_no", u"purchase_id"}, u"-"_s)},
                         {json::firstText(record, {u"supplier_name"}, u"-"_s)},
                         {statusLabel(status), {}, statusTone(status)},
                         {moneyText(record.value(u"payable_amount"))},
                         {dateTimeText(record.value(u"created_at"))}};
        }
        rows.append(row);
    }
    list->showRows(rows);
}

}  // namespace xianyue::goods
