/*
 * Lets the user edit, preview, confirm, reallocate and void a product's base cost sheets, and
 * browse the product's earlier sheets on a second tab. Every server operation goes through call()
 * into a BaseCostGateway under an action name such as "get-pool" or "confirm". The coroutine flows
 * store their results in m_sheet, m_preview, m_reallocation, m_impact and the paged lists, then
 * call refreshView(), which derives button visibility and rebuilds the banners and sections from
 * that state. Each coroutine keeps a QPointer to itself and stops after a co_await once the widget
 * is gone. The editor is shown while there is no sheet or the sheet is a draft. Confirming needs a
 * saved draft and a preview whose fingerprint, token and totals still match the editor items.
 */
#include "client/tours/views/product_base_cost_workspace.h"

#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/page/order_action_forms.h"
#include "client/tours/base_cost_requests.h"
#include "client/tours/views/base_cost_item_editor.h"
#include "client/tours/views/base_cost_void_prompt.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/pagination.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// Drafts are read whole, page by page, at this size.
constexpr int kDraftItemPage = 50;

// These row action keys must match the keys given to setRowActions and the keys checked in the
// rowActionTriggered handlers.
const QString kSettlementAction = u"settlement"_s;
const QString kViewAction = u"view"_s;
const QString kImpactAction = u"impact"_s;

// Every paged request nests this object under "query"; page numbers start at 1, as the pagers
// reset them to 1.
QJsonObject query(int page, int size) {
    return QJsonObject{{u"page"_s, page}, {u"per_page"_s, size}};
}

QString countText(int count) {
    return QString::number(count) + u" 笔"_s;
}

// The table's height is fixed to show between 2 and 10 rows: 0 rows still takes the height of 2,
// and 25 rows takes 10 and scrolls. The count is read before the rows are moved into the model.
// The height is the header, plus rowHeight times that count, plus 4 px.
ui::DataTable* makeTable(QWidget* parent, const QList<ui::TableColumn>& columns,
                         QList<ui::TableRow> rows, const QString& name, const QString& empty) {
    auto* model = new ui::TableRowsModel(parent);
    model->setColumns(columns);
    const int shown = int(std::clamp<qsizetype>(rows.size(), 2, 10));
    model->setRows(std::move(rows));
    auto* table = new ui::DataTable(parent);
    table->setModel(model);
    ui::applyColumnLayout(*table, columns);
    table->setAccessibleName(name);
    table->setEmptyText(empty);
    const int height = ui::theme::headerHeight + ui::theme::rowHeight * shown + 4;
    table->setMinimumHeight(height);
    table->setMaximumHeight(height);
    return table;
}

// The tone is kept as the dynamic "tone" property next to the statusTag object name; refreshView
// updates it through setStyleProperty.
QLabel* tagLabel(QWidget* parent, const QString& text, const QString& tone) {
    auto* tag = new QLabel(text, parent);
    tag->setObjectName(u"statusTag"_s);
    tag->setProperty("tone", tone);
    return tag;
}

// A coloured notice with a heading and its text.
QFrame* banner(QWidget* parent, ui::Tone tone, const QString& title, const QString& text) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"baseCostBanner"_s);
    frame->setProperty("bannerTitle", title);
    frame->setStyleSheet(
        u"QFrame#baseCostBanner { background: %1; border: 1px solid %2; "
        "border-radius: 8px; }"_s.arg(ui::toneGround(tone).name(),
                                      ui::toneColor(tone).lighter(160).name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    auto* heading = new QLabel(title, frame);
    heading->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(ui::toneColor(tone).name()));
    layout->addWidget(heading);
    if (!text.isEmpty()) {
        auto* body = new QLabel(text, frame);
        body->setWordWrap(true);
        layout->addWidget(body);
    }
    return frame;
}

ui::DesktopPagination* makePager(QWidget* parent, int page, int size, int total,
                                 const QString& name) {
    auto* pager = new ui::DesktopPagination(parent);
    pager->setAccessibleName(name);
    pager->setState(page, size, total);
    return pager;
}

// When the action column is wanted it is appended last, as the seventh column, and allocationLines
// adds a matching empty cell.
QList<ui::TableColumn> allocationColumns(bool withAction) {
    QList<ui::TableColumn> columns = {{u"order_no"_s, u"订单号"_s, Qt::AlignLeft, 170},
                                      {u"customer"_s, u"客户名称"_s, Qt::AlignLeft, 120},
                                      {u"status"_s, u"订单状态"_s, Qt::AlignLeft, 100},
                                      {u"created_at"_s, u"创建时间"_s, Qt::AlignLeft, 170},
                                      {u"category"_s, u"成本项"_s, Qt::AlignLeft, 150},
                                      {u"amount"_s, u"分摊金额"_s, Qt::AlignRight, 130}};
    if (withAction)
        columns.append({u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 110});
    return columns;
}

// One line per item allocation, repeating the order's columns; `owners` maps lines to orders.
QList<ui::TableRow> allocationLines(const QList<AllocationRow>& rows, bool withAction,
                                    QList<int>* owners) {
    QList<ui::TableRow> lines;
    for (int index = 0; index < rows.size(); ++index) {
        const AllocationRow& row = rows.at(index);
        QList<ItemAllocation> shares = row.itemAllocations;
        // An order without item shares still gets one line, built from a default ItemAllocation,
        // so it shows a dash category and that allocation's amount.
        if (shares.isEmpty())
            shares.append(ItemAllocation{});
        for (const ItemAllocation& share : shares) {
            ui::TableRow line;
            // One order can span several lines, so the running line count makes each id unique;
            // the third line of the whole table gets "<orderId>#2".
            line.id = row.orderId + u'#' + QString::number(lines.size());
            line.cells = {{orDash(row.orderNo)},
                          {orDash(row.customerName)},
                          {allocationOrderStatusLabel(row.status)},
                          {baseCostTimeText(row.createdAt)},
                          {orDash(share.categoryName)},
                          {BaseCostAmount::displayOf(share.allocatedAmount)}};
            // The empty cell keeps the cells aligned with the action column, and each line offers
            // only the settlement action.
            if (withAction) {
                line.cells.append(ui::TableCell{});
                line.actionKeys = {kSettlementAction};
                line.offersAllActions = false;
            }
            lines.append(line);
            // owners[i] is the index in `rows` of the order that line i came from. For example,
            // with 2 shares on order 0 and 1 on order 1, owners becomes [0, 0, 1].
            if (owners)
                owners->append(index);
        }
    }
    return lines;
}

// Statuses other than the three known ones are shown as given, and an empty one as a dash.
QString runStatusLabel(const QString& status) {
    if (status == u"current")
        return u"当前版本"_s;
    if (status == u"superseded")
        return u"历史版本"_s;
    if (status == u"voided")
        return u"已作废"_s;
    return orDash(status);
}

// Maps an order status to the tone of the settlement detail record built by openSettlement; any
// other status gets "info".
QString settlementTone(const QString& status) {
    if (status == u"completed")
        return u"success"_s;
    if (status == u"cancelled" || status == u"revoked" || status == u"refunded")
        return u"danger"_s;
    if (status == u"pending")
        return u"warn"_s;
    return u"info"_s;
}

}  // namespace

// The gateway starts as the direct one until setUseBridge or setGateway changes it. The header and
// both tabs are built before the first refreshView, which uses their widgets. Nothing is fetched
// until open() is called.
ProductBaseCostWorkspace::ProductBaseCostWorkspace(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_gateway(directBaseCostGateway(context)) {
    setObjectName(u"productBaseCostWorkspace"_s);
    setAccessibleName(u"线路基础成本"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->setSpacing(12);
    buildHeader(outer);
    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName(u"线路基础成本分页"_s);
    m_tabs->addTab(buildCurrentTab(), u"当前成本单"_s);
    m_tabs->addTab(buildHistoryTab(), u"历史记录"_s);
    outer->addWidget(m_tabs, 1);
    // Starts the editor empty, so the first render shows a new blank sheet with no items and no
    // remark.
    m_editor->setContent({}, {});
    refreshView();
    // Draws the history card once with the empty list, so its total and pager exist before the
    // first load.
    rebuildHistory();
}

ProductBaseCostWorkspace::~ProductBaseCostWorkspace() = default;

// Ids and names are trimmed before use; the empty id later shows as a dash in the subtitle.
void ProductBaseCostWorkspace::setProductId(const QString& id) {
    m_productId = id.trimmed();
    refreshView();
}

void ProductBaseCostWorkspace::setProductName(const QString& name) {
    m_productName = name.trimmed();
    refreshView();
}

// The flag is always stored, but once setGateway has installed a custom gateway the gateway is no
// longer replaced.
void ProductBaseCostWorkspace::setUseBridge(bool on) {
    m_useBridge = on;
    if (!m_customGateway)
        m_gateway = on ? bridgeBaseCostGateway(m_context) : directBaseCostGateway(m_context);
}

void ProductBaseCostWorkspace::setEmbedded(bool on) {
    m_embedded = on;
    // Embedded in a window or dialog, the host already gives the margins.
    layout()->setContentsMargins(on ? QMargins(16, 12, 16, 12) : QMargins(20, 16, 20, 16));
}

void ProductBaseCostWorkspace::setCanManage(bool on) {
    m_canManage = on;
    refreshView();
}

void ProductBaseCostWorkspace::setCanReallocate(bool on) {
    m_canReallocate = on;
    refreshView();
}

void ProductBaseCostWorkspace::setCanVoid(bool on) {
    m_canVoid = on;
    refreshView();
}

// Marks the gateway as custom, so a later setUseBridge keeps it instead of building a direct or
// bridge gateway.
void ProductBaseCostWorkspace::setGateway(std::unique_ptr<BaseCostGateway> gateway) {
    m_gateway = std::move(gateway);
    m_customGateway = true;
}

// --- building

void ProductBaseCostWorkspace::buildHeader(QVBoxLayout* outer) {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(u"线路基础成本"_s, header);
    title->setObjectName(u"pageTitle"_s);
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(u"pageDescription"_s);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    layout->addLayout(titles, 1);
    auto* refresh = makeButton(header, u"刷新"_s);
    auto* close = makeButton(header, u"关闭"_s);
    layout->addWidget(refresh, 0, Qt::AlignTop);
    layout->addWidget(close, 0, Qt::AlignTop);
    connect(refresh, &QPushButton::clicked, this, [this] { reloadListReporting(); });
    connect(close, &QPushButton::clicked, this, &ProductBaseCostWorkspace::closeRequested);
    outer->addWidget(header);
}

// From top to bottom: the sheet title with its tag and action buttons, the banner host, the editor
// card, and the sections host. refreshView sets which buttons show and which are enabled.
QWidget* ProductBaseCostWorkspace::buildCurrentTab() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(u"当前成本单"_s);
    auto* content = new QWidget(scroll);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(4, 12, 4, 12);
    body->setSpacing(14);

    auto* head = new QHBoxLayout;
    m_sheetTitle = new QLabel(content);
    m_sheetTitle->setObjectName(u"sectionTitle"_s);
    m_sheetTitle->setStyleSheet(u"font-size: 16px; font-weight: 600;"_s);
    m_sheetTag = tagLabel(content, QString(), QString());
    head->addWidget(m_sheetTitle);
    head->addWidget(m_sheetTag);
    head->addStretch(1);
    m_newDraft = makeButton(content, u"新建草稿"_s);
    m_impactButton = makeButton(content, u"结算影响"_s);
    m_reallocationButton = makeButton(content, u"重新分摊预览"_s);
    m_voidButton = makeButton(content, u"作废"_s, u"danger"_s);
    for (QPushButton* button : {m_newDraft, m_impactButton, m_reallocationButton, m_voidButton})
        head->addWidget(button);
    body->addLayout(head);
    connect(m_newDraft, &QPushButton::clicked, this, &ProductBaseCostWorkspace::startNewDraft);
    connect(m_impactButton, &QPushButton::clicked, this, [this] { announceImpact(); });
    connect(m_reallocationButton, &QPushButton::clicked, this, [this] { previewReallocation(); });
    connect(m_voidButton, &QPushButton::clicked, this, [this] { voidSheet(); });

    m_bannerHost = new QWidget(content);
    auto* bannerLayout = new QVBoxLayout(m_bannerHost);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->setSpacing(8);
    body->addWidget(m_bannerHost);

    m_editorCard = new QFrame(content);
    m_editorCard->setObjectName(u"card"_s);
    auto* cardLayout = new QVBoxLayout(m_editorCard);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    cardLayout->setSpacing(12);
    // Every edit goes to onEditorChanged, which drops previews that no longer fit the items. Input
    // the editor refuses is shown as a warning toast.
    m_editor = new BaseCostItemEditor(m_editorCard);
    cardLayout->addWidget(m_editor);
    connect(m_editor, &BaseCostItemEditor::changed, this,
            &ProductBaseCostWorkspace::onEditorChanged);
    connect(m_editor, &BaseCostItemEditor::refused, this, &ProductBaseCostWorkspace::warn);

    auto* summary = new QGridLayout;
    summary->setHorizontalSpacing(24);
    auto* totalName = new QLabel(u"总成本"_s, m_editorCard);
    totalName->setObjectName(u"hint"_s);
    m_total = new QLabel(m_editorCard);
    m_total->setStyleSheet(u"font-size: 18px; font-weight: 600;"_s);
    auto* ruleName = new QLabel(u"分摊规则"_s, m_editorCard);
    ruleName->setObjectName(u"hint"_s);
    auto* rule = new QLabel(u"按订单数均摊"_s, m_editorCard);
    auto* ordersName = new QLabel(u"参与订单"_s, m_editorCard);
    ordersName->setObjectName(u"hint"_s);
    m_orders = new QLabel(m_editorCard);
    summary->addWidget(totalName, 0, 0);
    summary->addWidget(m_total, 1, 0);
    summary->addWidget(ruleName, 0, 1);
    summary->addWidget(rule, 1, 1);
    summary->addWidget(ordersName, 0, 2);
    summary->addWidget(m_orders, 1, 2);
    summary->setColumnStretch(3, 1);
    cardLayout->addLayout(summary);

    m_statusLine = new QLabel(m_editorCard);
    m_statusLine->setWordWrap(true);
    cardLayout->addWidget(m_statusLine);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_save = makeButton(m_editorCard, u"保存草稿"_s);
    m_previewButton = makeButton(m_editorCard, u"预览分摊"_s);
    m_confirm = makeButton(m_editorCard, u"确认叠加并分摊"_s, u"primary"_s);
    actions->addWidget(m_save);
    actions->addWidget(m_previewButton);
    actions->addWidget(m_confirm);
    cardLayout->addLayout(actions);
    // The save button saves with toasts on; previewing saves silently on its own.
    connect(m_save, &QPushButton::clicked, this, [this] { saveDraft(false); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { previewAllocation(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirmAllocation(); });
    body->addWidget(m_editorCard);

    // rebuildSections empties and refills this host on every refreshView.
    m_sectionsHost = new QWidget(content);
    m_sections = new QVBoxLayout(m_sectionsHost);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(14);
    body->addWidget(m_sectionsHost);
    body->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Only the host and its layout are made here; rebuildHistory fills them after each list load.
QWidget* ProductBaseCostWorkspace::buildHistoryTab() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(u"历史记录"_s);
    m_historyHost = new QWidget(scroll);
    m_historyLayout = new QVBoxLayout(m_historyHost);
    m_historyLayout->setContentsMargins(4, 12, 4, 12);
    scroll->setWidget(m_historyHost);
    return scroll;
}

// --- showing

void ProductBaseCostWorkspace::refreshView() {
    // Stops if the header has not been built.
    if (!m_subtitle)
        return;
    m_subtitle->setText((m_productName.isEmpty() ? u"当前旅游线路"_s : m_productName) + u" · "_s +
                        orDash(m_productId));
    const bool saved = isSaved();
    const bool editing = !m_sheet || m_sheet->isDraft();
    const QString status = m_sheet ? m_sheet->status : QString();
    // An unsaved sheet shows the new-sheet heading, and its status tag is hidden.
    m_sheetTitle->setText(saved ? orDash(m_sheet->poolNo) : u"新建线路基础成本单"_s);
    m_sheetTag->setVisible(saved);
    m_sheetTag->setText(sheetStatusLabel(status));
    ui::setStyleProperty(m_sheetTag, "tone", sheetStatusTone(status));
    const bool allocated = saved && !editing && status != u"voided";
    m_newDraft->setVisible(m_canManage);
    m_impactButton->setVisible(saved);
    m_reallocationButton->setVisible(allocated && m_canReallocate);
    m_voidButton->setVisible(allocated && m_canVoid);
    m_editorCard->setVisible(editing);
    // Without the manage right the editor is read-only, and save and preview are disabled. Confirm
    // stays enabled, and confirmAllocation itself warns about the missing right.
    m_editor->setEditable(m_canManage);
    m_save->setEnabled(m_canManage && !m_busy);
    m_previewButton->setEnabled(m_canManage && !m_busy);
    m_confirm->setEnabled(!m_busy);
    m_confirm->setText(m_busy ? u"处理中…"_s : u"确认叠加并分摊"_s);
    // The accessible name stays fixed while the text switches to the busy label, so button() can
    // still find the confirm button.
    m_confirm->setAccessibleName(u"确认叠加并分摊"_s);
    refreshSummary();
    rebuildSections();
}

// The total comes from the editor items and shows a dash when editorTotal gives none. The order
// count comes from the preview. The status line turns to the success tone only when statusLineOf
// reports it ready.
void ProductBaseCostWorkspace::refreshSummary() {
    m_total->setText(totalText());
    m_orders->setText(m_preview ? countText(m_preview->eligibleOrderCount) : u"-"_s);
    const StatusLine line = statusLineOf(isSaved(), m_preview, m_editor->items());
    m_statusLine->setText(line.text);
    const ui::Tone tone = line.ready ? ui::Tone::Success : ui::Tone::Info;
    m_statusLine->setStyleSheet(
        u"QLabel { color: %1; background: %2; border-radius: 6px; "
        "padding: 8px 12px; }"_s.arg(ui::toneColor(tone).name(), ui::toneGround(tone).name()));
}

// Adds up to three banners in order. The mismatch banner shows while editing, when a preview no
// longer matches the editor items. The stale banner shows when the status is "stale". The
// settled-reference banner shows outside editing when the impact says the sheet is settled, with
// the server's reason or a fixed text. The host is hidden when no banner was added.
QWidget* ProductBaseCostWorkspace::buildBanners(QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const bool editing = !m_sheet || m_sheet->isDraft();
    if (editing && m_preview && !previewMatches(*m_preview, m_editor->items()))
        layout->addWidget(banner(host, ui::Tone::Danger,
                                 u"预览合计与成本项合计不一致，不能确认分摊"_s, QString()));
    if (m_sheet && m_sheet->status == u"stale")
        layout->addWidget(banner(
            host, ui::Tone::Warn, u"线路基础成本待重新分摊"_s,
            u"线路有效订单集合已变化。涉及该线路的订单不能使用过期分摊版本完成最终结算，请先完成重新分摊。"_s));
    if (m_sheet && !editing && m_impact && m_impact->hasSettledImpact)
        layout->addWidget(banner(host, ui::Tone::Danger, u"当前成本单已被最终结算引用"_s,
                                 m_impact->reason.isEmpty()
                                     ? u"V1 不允许直接重新分摊或作废，需要结算修订能力后处理。"_s
                                     : m_impact->reason));
    host->setVisible(layout->count() > 0);
    return host;
}

// Old widgets are hidden at once but deleted later, since the pager or button whose signal caused
// this rebuild may still be running. Hidden banners are also left out of bannerTitles() until they
// are deleted.
void ProductBaseCostWorkspace::rebuildSections() {
    // Banners sit above the editor; the other sections below it.
    auto* bannerLayout = static_cast<QVBoxLayout*>(m_bannerHost->layout());
    while (QLayoutItem* item = bannerLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QWidget* banners = buildBanners(m_bannerHost);
    bannerLayout->addWidget(banners);
    // isHidden() reflects the explicit setVisible(false) that buildBanners applies when it has no
    // banners.
    m_bannerHost->setVisible(!banners->isHidden());

    while (QLayoutItem* item = m_sections->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const bool editing = !m_sheet || m_sheet->isDraft();
    // While editing, the only section is the preview, and only when one exists. Allocated sheets
    // get the overview, the allocations, the runs if there are any, and a reallocation preview if
    // one was made.
    if (editing) {
        if (m_preview)
            m_sections->addWidget(buildPreviewSection(m_sectionsHost));
        return;
    }
    m_sections->addWidget(buildOverview(m_sectionsHost));
    m_sections->addWidget(buildAllocationSection(m_sectionsHost));
    if (!m_sheet->runs.isEmpty())
        m_sections->addWidget(buildRunsSection(m_sectionsHost));
    if (m_reallocation)
        m_sections->addWidget(buildReallocationSection(m_sectionsHost));
}

QWidget* ProductBaseCostWorkspace::buildOverview(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"card"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    const BaseCostSheet& sheet = *m_sheet;
    const QList<std::pair<QString, QString>> pairs = {
        {u"成本单号"_s, sheet.poolNo},
        {u"状态"_s, sheetStatusLabel(sheet.status)},
        {u"当前分摊版本"_s, runLabel(sheet.currentRunNo)},
        {u"成本项合计"_s, BaseCostAmount::displayOf(sheet.totalAmount)},
        {u"参与订单"_s, countText(sheet.currentOrderCount)},
        {u"确认时间"_s, baseCostTimeText(sheet.confirmedAt)}};
    // Six pairs fill a grid three columns wide: pair 4 goes to row 4/3 = 1, column 4%3 = 1.
    for (int index = 0; index < pairs.size(); ++index)
        grid->addWidget(infoPair(card, pairs.at(index).first, pairs.at(index).second), index / 3,
                        index % 3);
    layout->addLayout(grid);

    auto* itemsTitle = new QLabel(u"成本项（共 %1 条）"_s.arg(sheet.itemsTotal), card);
    itemsTitle->setObjectName(u"sectionTitle"_s);
    itemsTitle->setStyleSheet(u"font-weight: 600;"_s);
    layout->addWidget(itemsTitle);
    QList<ui::TableRow> rows;
    for (const BaseCostItem& item : sheet.items)
        rows.append({item.itemId,
                     {{orDash(item.categoryName)},
                      {BaseCostAmount::displayOf(item.amount)},
                      {orDash(item.remark)}}});
    layout->addWidget(makeTable(card,
                                {{u"category"_s, u"类目名称"_s, Qt::AlignLeft, 220},
                                 {u"amount"_s, u"金额"_s, Qt::AlignRight, 160},
                                 {u"remark"_s, u"备注"_s, Qt::AlignLeft, 320}},
                                rows, u"成本项"_s, u"暂无成本项"_s));
    // The item pager shows only when the items do not fit on one page. Changing the page or size
    // reloads the whole sheet, because loadSheet requests items by m_itemPager.
    if (sheet.itemsTotal > m_itemPager.size) {
        auto* pager =
            makePager(card, m_itemPager.page, m_itemPager.size, sheet.itemsTotal, u"成本项分页"_s);
        connect(pager, &ui::DesktopPagination::pageChosen, this, [this](int page) {
            m_itemPager.page = page;
            loadSheet(m_sheet->poolId);
        });
        connect(pager, &ui::DesktopPagination::pageSizeChosen, this, [this](int size) {
            m_itemPager = {1, size};
            loadSheet(m_sheet->poolId);
        });
        layout->addWidget(pager);
    }
    return card;
}

// The owners list is shared with the action lambda, and the rows are copied into it. A clicked
// line therefore maps back to the order it was built from, even after m_allocations is replaced by
// a later load.
QWidget* ProductBaseCostWorkspace::buildAllocationSection(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"card"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto* title = new QLabel(u"订单分摊明细"_s, card);
    title->setStyleSheet(u"font-weight: 600;"_s);
    layout->addWidget(title);
    auto* caption = new QLabel(
        u"共 %1 笔订单分摊，金额由服务端按稳定订单顺序计算。"_s.arg(m_allocations.total), card);
    caption->setObjectName(u"hint"_s);
    layout->addWidget(caption);
    auto owners = std::make_shared<QList<int>>();
    auto* table = makeTable(card, allocationColumns(true),
                            allocationLines(m_allocations.rows, true, owners.get()),
                            u"订单分摊明细"_s, u"暂无分摊明细"_s);
    table->setRowActions({{kSettlementAction, u"最终结算"_s, false}});
    const QList<AllocationRow> rows = m_allocations.rows;
    connect(table, &ui::DataTable::rowActionTriggered, this,
            [this, owners, rows](const QString& key, int line) {
                // The line index is bounds-checked against owners before it is used to look up the
                // order.
                if (key == kSettlementAction && line >= 0 && line < owners->size())
                    openSettlement(rows.at(owners->at(line)));
            });
    layout->addWidget(table);
    auto* pager = makePager(card, m_allocationPager.page, m_allocationPager.size,
                            m_allocations.total, u"订单分摊明细分页"_s);
    connect(pager, &ui::DesktopPagination::pageChosen, this, [this](int page) {
        m_allocationPager.page = page;
        loadAllocations();
    });
    connect(pager, &ui::DesktopPagination::pageSizeChosen, this, [this](int size) {
        m_allocationPager = {1, size};
        loadAllocations();
    });
    layout->addWidget(pager);
    return card;
}

// Preview lines have no action column and no owner map. Their pager reloads pages of the same
// preview through its preview token.
QWidget* ProductBaseCostWorkspace::buildPreviewSection(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"card"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto* title = new QLabel(u"分摊预览"_s, card);
    title->setStyleSheet(u"font-weight: 600;"_s);
    layout->addWidget(title);
    auto* caption = new QLabel(u"预览合计 %1，%2 笔有效订单参与分摊。"_s.arg(
                                   BaseCostAmount::displayOf(m_preview->totalAmount),
                                   QString::number(m_preview->eligibleOrderCount)),
                               card);
    caption->setObjectName(u"hint"_s);
    layout->addWidget(caption);
    layout->addWidget(makeTable(card, allocationColumns(false),
                                allocationLines(m_preview->page.rows, false, nullptr),
                                u"分摊预览"_s, u"暂无分摊预览"_s));
    auto* pager = makePager(card, m_previewPager.page, m_previewPager.size, m_preview->page.total,
                            u"分摊预览分页"_s);
    connect(pager, &ui::DesktopPagination::pageChosen, this, [this](int page) {
        m_previewPager.page = page;
        loadPreviewPage();
    });
    connect(pager, &ui::DesktopPagination::pageSizeChosen, this, [this](int size) {
        m_previewPager = {1, size};
        loadPreviewPage();
    });
    layout->addWidget(pager);
    return card;
}

QWidget* ProductBaseCostWorkspace::buildRunsSection(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"card"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* title = new QLabel(u"分摊版本历史"_s, card);
    title->setStyleSheet(u"font-weight: 600;"_s);
    layout->addWidget(title);
    QList<ui::TableRow> rows;
    // The row id is the run number, and only the first 16 characters of the fingerprint are shown.
    for (const BaseCostRun& run : m_sheet->runs)
        rows.append({QString::number(run.runNo),
                     {{runLabel(run.runNo)},
                      {runStatusLabel(run.status)},
                      {countText(run.orderCount)},
                      {BaseCostAmount::displayOf(run.totalAmount)},
                      {BaseCostAmount::displayOf(run.allocatedTotal)},
                      {orDash(run.orderFingerprint.left(16))},
                      {baseCostTimeText(run.confirmedAt)}}});
    layout->addWidget(makeTable(card,
                                {{u"run"_s, u"版本"_s, Qt::AlignLeft, 80},
                                 {u"status"_s, u"状态"_s, Qt::AlignLeft, 100},
                                 {u"orders"_s, u"参与订单"_s, Qt::AlignRight, 100},
                                 {u"total"_s, u"成本总额"_s, Qt::AlignRight, 140},
                                 {u"allocated"_s, u"分摊合计"_s, Qt::AlignRight, 140},
                                 {u"fingerprint"_s, u"订单集合指纹"_s, Qt::AlignLeft, 170},
                                 {u"confirmed_at"_s, u"确认时间"_s, Qt::AlignLeft, 170}},
                                rows, u"分摊版本历史"_s, u"暂无分摊版本"_s));
    return card;
}

QWidget* ProductBaseCostWorkspace::buildReallocationSection(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"card"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto* title = new QLabel(u"重新分摊预览"_s, card);
    title->setStyleSheet(u"font-weight: 600;"_s);
    layout->addWidget(title);
    const ReallocationPreview& preview = *m_reallocation;
    auto* head = new QHBoxLayout;
    head->addWidget(preview.isStale ? tagLabel(card, u"订单集合已变化"_s, u"warn"_s)
                                    : tagLabel(card, u"订单集合未变化"_s, u"success"_s));
    head->addWidget(new QLabel(
        u"当前参与 %1 笔，最新有效订单 %2 笔。"_s.arg(QString::number(preview.currentOrderCount),
                                                      QString::number(preview.eligibleOrderCount)),
        card));
    head->addStretch(1);
    // The confirm button exists only when the order set has changed and the user may reallocate.
    // It is disabled while busy, or while the last impact says the sheet is referenced by a final
    // settlement.
    if (preview.isStale && m_canReallocate) {
        auto* confirm = makeButton(card, u"确认重新分摊"_s, u"primary"_s);
        confirm->setEnabled(!(m_impact && m_impact->hasSettledImpact) && !m_busy);
        connect(confirm, &QPushButton::clicked, this, [this] { confirmReallocation(); });
        head->addWidget(confirm);
    }
    layout->addLayout(head);
    return card;
}

// Takes everything out of the layout, including the trailing stretch, whose layout item has no
// widget and is simply deleted. It then builds a fresh card from m_list.
void ProductBaseCostWorkspace::rebuildHistory() {
    while (QLayoutItem* item = m_historyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* card = new QFrame(m_historyHost);
    card->setObjectName(u"card"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(u"历史成本单"_s, card);
    title->setStyleSheet(u"font-weight: 600;"_s);
    auto* caption =
        new QLabel(u"共 %1 条记录，历史分摊版本不会被物理删除。"_s.arg(m_list.total), card);
    caption->setObjectName(u"hint"_s);
    titles->addWidget(title);
    titles->addWidget(caption);
    head->addLayout(titles, 1);
    auto* refresh = makeButton(card, u"刷新"_s);
    refresh->setAccessibleName(u"刷新历史成本单"_s);
    connect(refresh, &QPushButton::clicked, this, [this] { reloadListReporting(); });
    head->addWidget(refresh, 0, Qt::AlignTop);
    layout->addLayout(head);

    QList<ui::TableRow> rows;
    for (const BaseCostSheetRow& row : m_list.rows) {
        ui::TableRow line;
        line.id = row.poolId;
        line.cells = {{orDash(row.poolNo)},
                      {BaseCostAmount::displayOf(row.totalAmount)},
                      {row.itemCount ? QString::number(*row.itemCount) : u"-"_s},
                      {countText(row.currentOrderCount)},
                      {runLabel(row.currentRunNo)},
                      {sheetStatusLabel(row.status), {}, sheetStatusTone(row.status)},
                      {row.settlementReferenced ? u"已引用"_s : u"未引用"_s,
                       {},
                       row.settlementReferenced ? u"warn"_s : QString()},
                      {orDash(row.createdByName)},
                      {baseCostTimeText(row.createdAt)},
                      {}};
        rows.append(line);
    }
    auto* table =
        makeTable(card,
                  {{u"pool_no"_s, u"成本单号"_s, Qt::AlignLeft, 190},
                   {u"total"_s, u"总成本"_s, Qt::AlignRight, 130},
                   {u"items"_s, u"成本项数"_s, Qt::AlignRight, 90},
                   {u"orders"_s, u"分摊订单"_s, Qt::AlignRight, 100},
                   {u"run"_s, u"当前版本"_s, Qt::AlignLeft, 90},
                   {u"status"_s, u"状态"_s, Qt::AlignLeft, 110},
                   {u"referenced"_s, u"最终结算引用"_s, Qt::AlignLeft, 120},
                   {u"creator"_s, u"创建人"_s, Qt::AlignLeft, 100},
                   {u"created_at"_s, u"创建时间"_s, Qt::AlignLeft, 170},
                   {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 150}},
                  rows, u"历史成本单"_s, u"暂无线路基础成本单"_s);
    table->setRowActions({{kViewAction, u"查看"_s, false}, {kImpactAction, u"结算影响"_s, false}});
    // The listed rows are copied into the handler, so a row index refers to the table as it was
    // drawn. "View" loads that sheet, and the impact action also loads it and then announces its
    // settlement impact.
    const QList<BaseCostSheetRow> listed = m_list.rows;
    connect(table, &ui::DataTable::rowActionTriggered, this,
            [this, listed](const QString& key, int row) {
                if (row < 0 || row >= listed.size())
                    return;
                if (key == kViewAction)
                    loadSheet(listed.at(row).poolId);
                else if (key == kImpactAction)
                    loadSheetAndAnnounce(listed.at(row).poolId);
            });
    layout->addWidget(table);
    auto* pager =
        makePager(card, m_listPager.page, m_listPager.size, m_list.total, u"历史成本单分页"_s);
    connect(pager, &ui::DesktopPagination::pageChosen, this, [this](int page) {
        m_listPager.page = page;
        reloadListReporting();
    });
    connect(pager, &ui::DesktopPagination::pageSizeChosen, this, [this](int size) {
        m_listPager = {1, size};
        reloadListReporting();
    });
    layout->addWidget(pager);
    m_historyLayout->addWidget(card);
    m_historyLayout->addStretch(1);
}

// --- state

bool ProductBaseCostWorkspace::isSaved() const {
    return m_sheet && !m_sheet->poolId.isEmpty();
}

// Requires a saved draft and a preview that has both a fingerprint and a token, and whose totals
// still match the editor items through previewMatches.
bool ProductBaseCostWorkspace::isReadyToConfirm() const {
    return isSaved() && m_sheet->isDraft() && m_preview && !m_preview->orderFingerprint.isEmpty() &&
           !m_preview->previewToken.isEmpty() && previewMatches(*m_preview, m_editor->items());
}

QString ProductBaseCostWorkspace::statusLineText() const {
    return m_statusLine->text();
}

QString ProductBaseCostWorkspace::totalText() const {
    const std::optional<BaseCostAmount> total = editorTotal(m_editor->items());
    return total ? total->display() : u"-"_s;
}

bool ProductBaseCostWorkspace::showsMismatchBanner() const {
    return bannerTitles().contains(u"预览合计与成本项合计不一致，不能确认分摊"_s);
}

// Counts only banners that are visible and sit in a visible host. Frames hidden by rebuildSections
// and waiting for deletion are left out.
QStringList ProductBaseCostWorkspace::bannerTitles() const {
    QStringList titles;
    for (const QFrame* frame : m_bannerHost->findChildren<QFrame*>(u"baseCostBanner"_s)) {
        if (!frame->isHidden() && frame->parentWidget() && !frame->parentWidget()->isHidden())
            titles.append(frame->property("bannerTitle").toString());
    }
    return titles;
}

// Matches on accessible name, not on button text, and only among buttons visible within this
// widget.
QPushButton* ProductBaseCostWorkspace::button(const QString& text) const {
    for (QPushButton* candidate : findChildren<QPushButton*>()) {
        if (candidate->accessibleName() == text && candidate->isVisibleTo(this))
            return candidate;
    }
    return nullptr;
}

// A preview stops fitting the items after any edit, so it is dropped and the whole view is rebuilt
// to remove the preview section. With no preview to drop, only the summary changes.
void ProductBaseCostWorkspace::onEditorChanged() {
    if (m_preview || m_reallocation) {
        clearPreviews();
        refreshView();
    } else {
        refreshSummary();
    }
}

void ProductBaseCostWorkspace::clearPreviews() {
    m_preview.reset();
    m_reallocation.reset();
}

// Loads all the given items into the editor with normalized amounts, and resets the impact, the
// previews and the allocation list to page 1. The item pager is kept, so changing pages in the
// overview keeps its place. It always switches to the current-sheet tab, for example after "view"
// in the history.
void ProductBaseCostWorkspace::showSheet(const BaseCostSheet& sheet, QList<BaseCostItem> allItems) {
    m_sheet = sheet;
    QList<EditorItem> items;
    for (const BaseCostItem& item : allItems)
        items.append({QString(), item.categoryName, BaseCostAmount::normalizedOrSame(item.amount),
                      item.remark});
    m_editor->setContent(items, sheet.remark);
    m_impact.reset();
    clearPreviews();
    m_allocations = {};
    m_allocationPager.page = 1;
    m_tabs->setCurrentIndex(0);
    refreshView();
}

void ProductBaseCostWorkspace::warn(const QString& text) {
    ui::toastWarning(this, text);
}

// failureReportOf decides whether the error also makes the previews invalid. If it does, they are
// dropped before the warning shows.
void ProductBaseCostWorkspace::report(const core::ApiRequestError& error, const QString& fallback) {
    const FailureReport failure = failureReportOf(error, fallback);
    if (failure.clearsPreviews) {
        clearPreviews();
        refreshView();
    }
    warn(failure.text);
}

// Builds an order record for the "final settlement" detail, with the order id as the title when
// there is no order number. It tries a detail window first and falls back to an in-page detail
// that ignores its result.
void ProductBaseCostWorkspace::openSettlement(const AllocationRow& row) {
    if (row.orderId.isEmpty()) {
        warn(u"未找到对应订单，无法打开最终结算"_s);
        return;
    }
    const QJsonObject record{
        {u"id"_s, row.orderId},
        {u"order_id"_s, row.orderId},
        {u"title"_s, row.orderNo.isEmpty() ? row.orderId : row.orderNo},
        {u"subtitle"_s,
         row.customerName.isEmpty() ? u"订单经营结算预检、最终确认与历史版本"_s : row.customerName},
        {u"status"_s, row.status},
        {u"tone"_s, settlementTone(row.status)},
        {u"order_no"_s, row.orderNo},
        {u"customer_name"_s, row.customerName},
        {u"order_status"_s, allocationOrderStatusLabel(row.status)}};
    const modules::DetailPayload payload = modules::orderDetailPayload(record, u"最终结算"_s);
    if (modules::openModuleDetailWindow(m_context, payload))
        return;
    modules::openModuleDetailInPage(m_context, this, payload, [](const QString&) {});
}

// --- service

QCoro::Task<QJsonValue> ProductBaseCostWorkspace::call(QString action, QJsonObject payload) {
    if (!m_gateway)
        throw core::ApiRequestError(u"线路基础成本操作失败"_s, 0);
    auto value = co_await m_gateway->call(std::move(action), std::move(payload));
    co_return value;
}

// A failed list load is reported, but opening goes on. If no sheet is shown yet, it picks the
// first draft, or else the first row that is not voided, or else starts a new draft. For rows
// [voided, current, draft] it picks the draft; for [voided, current] it picks current. Whatever
// the outcome, m_opened is set and settled() is emitted unless the widget is gone.
QCoro::Task<void> ProductBaseCostWorkspace::open() {
    QPointer<ProductBaseCostWorkspace> self(this);
    try {
        co_await reloadList();
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"加载线路基础成本单失败"_s);
    }
    if (!self)
        co_return;
    if (!m_sheet) {
        QString chosen;
        for (const BaseCostSheetRow& row : m_list.rows) {
            if (row.status == u"draft") {
                chosen = row.poolId;
                break;
            }
        }
        for (const BaseCostSheetRow& row : m_list.rows) {
            if (chosen.isEmpty() && row.status != u"voided")
                chosen = row.poolId;
        }
        if (chosen.isEmpty()) {
            startNewDraft();
            // startNewDraft does nothing without the manage right, so the editor is emptied and
            // redrawn here as well.
            m_editor->setContent({}, {});
            refreshView();
        } else {
            co_await loadSheet(chosen);
            if (!self)
                co_return;
        }
    }
    m_opened = true;
    Q_EMIT settled();
}

// Has no catch, so request errors reach the caller. The page count is rounded up: 45 rows at 20
// per page give 3 pages. An empty page 4 then reloads page 3, and the retry stops because the page
// is no longer past the last one.
QCoro::Task<void> ProductBaseCostWorkspace::reloadList() {
    QPointer<ProductBaseCostWorkspace> self(this);
    const QJsonObject payload{{u"productID"_s, m_productId},
                              {u"query"_s, query(m_listPager.page, m_listPager.size)}};
    auto value = co_await call(u"list-pools"_s, payload);
    if (!self)
        co_return;
    m_list = readSheetListPage(value.toObject());
    // A page beyond the new total falls back to the last one.
    const int lastPage = std::max(1, (m_list.total + m_listPager.size - 1) / m_listPager.size);
    if (m_list.rows.isEmpty() && m_listPager.page > lastPage) {
        m_listPager.page = lastPage;
        co_await reloadList();
        co_return;
    }
    rebuildHistory();
}

// The error-reporting wrapper used by the refresh buttons and the history pager; it always ends
// with settled().
QCoro::Task<void> ProductBaseCostWorkspace::reloadListReporting() {
    QPointer<ProductBaseCostWorkspace> self(this);
    try {
        co_await reloadList();
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"加载线路基础成本单失败"_s);
    }
    if (self)
        Q_EMIT settled();
}

QCoro::Task<QList<BaseCostItem>> ProductBaseCostWorkspace::readAllItems(BaseCostSheet sheet) {
    // A draft's editor holds every item: saving sends them all, so all pages are read.
    QList<BaseCostItem> items;
    int page = 1;
    while (true) {
        const QJsonObject payload{{u"poolID"_s, sheet.poolId},
                                  {u"query"_s, query(page, kDraftItemPage)}};
        auto value = co_await call(u"get-pool"_s, payload);
        const BaseCostSheet read = readBaseCostSheet(value.toObject());
        items.append(read.items);
        if (read.items.isEmpty() || items.size() >= read.itemsTotal)
            break;
        ++page;
    }
    co_return items;
}

// Gets the requested item page first. A draft whose items do not all fit is read whole, because
// its editor must hold every item. showSheet runs before the allocations load, which needs the new
// m_sheet. The impact is then loaded silently. Any failure is reported once and settled() still
// fires.
QCoro::Task<void> ProductBaseCostWorkspace::loadSheet(QString poolId) {
    QPointer<ProductBaseCostWorkspace> self(this);
    try {
        const QJsonObject payload{{u"poolID"_s, poolId},
                                  {u"query"_s, query(m_itemPager.page, m_itemPager.size)}};
        auto value = co_await call(u"get-pool"_s, payload);
        if (!self)
            co_return;
        const BaseCostSheet sheet = readBaseCostSheet(value.toObject());
        QList<BaseCostItem> items = sheet.items;
        if (sheet.isDraft() && items.size() < sheet.itemsTotal) {
            auto all = co_await readAllItems(sheet);
            if (!self)
                co_return;
            items = std::move(all);
        }
        showSheet(sheet, items);
        if (!sheet.isDraft()) {
            co_await loadAllocations();
            if (!self)
                co_return;
            co_await loadImpact(true);
            if (!self)
                co_return;
        }
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"加载线路基础成本单失败"_s);
    }
    if (self)
        Q_EMIT settled();
}

// The impact is announced only if the requested sheet actually became the one on show; a failed
// load leaves the previous sheet in place.
QCoro::Task<void> ProductBaseCostWorkspace::loadSheetAndAnnounce(QString poolId) {
    QPointer<ProductBaseCostWorkspace> self(this);
    co_await loadSheet(poolId);
    if (self && m_sheet && m_sheet->poolId == poolId)
        co_await announceImpact();
}

// Applies only to saved, confirmed sheets; drafts have no allocations to list.
QCoro::Task<void> ProductBaseCostWorkspace::loadAllocations() {
    if (!isSaved() || m_sheet->isDraft())
        co_return;
    QPointer<ProductBaseCostWorkspace> self(this);
    try {
        const QJsonObject payload{
            {u"poolID"_s, m_sheet->poolId},
            {u"query"_s, query(m_allocationPager.page, m_allocationPager.size)}};
        auto value = co_await call(u"list-allocations"_s, payload);
        if (!self)
            co_return;
        m_allocations = readAllocationPage(value.toObject());
        refreshView();
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"加载订单分摊明细失败"_s);
    }
}

QCoro::Task<void> ProductBaseCostWorkspace::loadPreviewPage() {
    if (!m_preview || !isSaved())
        co_return;
    QPointer<ProductBaseCostWorkspace> self(this);
    try {
        const QJsonObject payload{{u"poolID"_s, m_sheet->poolId},
                                  {u"previewToken"_s, m_preview->previewToken},
                                  {u"query"_s, query(m_previewPager.page, m_previewPager.size)}};
        auto value = co_await call(u"preview-allocations"_s, payload);
        // m_preview is checked again because an edit during the request may have dropped it.
        if (!self || !m_preview)
            co_return;
        m_preview->page = readAllocationPage(value.toObject());
        refreshView();
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"加载分摊预览失败"_s);
    }
}

// Returns true only when the impact was fetched and stored. silent hides the failure toast; the
// callers that pass true continue without an impact.
QCoro::Task<bool> ProductBaseCostWorkspace::loadImpact(bool silent) {
    if (!isSaved())
        co_return false;
    QPointer<ProductBaseCostWorkspace> self(this);
    try {
        const QJsonObject payload{{u"poolID"_s, m_sheet->poolId}};
        auto value = co_await call(u"settlement-impact"_s, payload);
        if (!self)
            co_return false;
        m_impact = readSettlementImpact(value.toObject());
        refreshView();
        co_return true;
    } catch (const core::ApiRequestError& error) {
        if (self && !silent)
            report(error, u"加载结算影响失败"_s);
    }
    co_return false;
}

// A failed list reload is reported, but the allocations and a silent impact load still run for the
// sheet just shown.
QCoro::Task<void> ProductBaseCostWorkspace::reloadAfterConfirm() {
    QPointer<ProductBaseCostWorkspace> self(this);
    try {
        co_await reloadList();
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"加载线路基础成本单失败"_s);
    }
    if (!self)
        co_return;
    co_await loadAllocations();
    if (!self)
        co_return;
    co_await loadImpact(true);
}

// --- flows

QCoro::Task<bool> ProductBaseCostWorkspace::saveDraft(bool silent) {
    QPointer<ProductBaseCostWorkspace> self(this);
    if (!m_canManage) {
        warn(u"当前账号暂无编辑线路基础成本权限"_s);
        co_return false;
    }
    if (m_sheet && !m_sheet->isDraft())
        co_return false;
    if (const std::optional<QString> refusal = draftRefusal(m_editor->items())) {
        warn(refusal->isEmpty() ? u"基础成本单校验失败"_s : *refusal);
        co_return false;
    }
    const bool saved = isSaved();
    const QJsonObject body =
        draftBody(m_productId, m_editor->items(), m_editor->remark(),
                  saved ? std::optional<qint64>(m_sheet->version) : std::nullopt);
    try {
        QJsonObject payload{{u"draft"_s, body}};
        if (saved)
            payload.insert(u"poolID"_s, m_sheet->poolId);
        auto value = co_await call(saved ? u"update-draft"_s : u"create-pool"_s, payload);
        if (!self)
            co_return false;
        const BaseCostSheet sheet = readBaseCostSheet(value.toObject());
        QList<BaseCostItem> items = sheet.items;
        // The reply may hold only one page of items, so the rest are fetched before the editor is
        // reloaded.
        if (items.size() < sheet.itemsTotal) {
            auto all = co_await readAllItems(sheet);
            if (!self)
                co_return false;
            items = std::move(all);
        }
        showSheet(sheet, items);
        // A failed list reload is only reported; the save itself still counts as done and returns
        // true.
        try {
            co_await reloadList();
        } catch (const core::ApiRequestError& error) {
            if (self)
                report(error, u"加载线路基础成本单失败"_s);
        }
        if (!self)
            co_return false;
        if (!silent)
            ui::toastSuccess(this, u"基础成本草稿已保存"_s);
        Q_EMIT settled();
        co_return true;
    } catch (const core::ApiRequestError& error) {
        if (self) {
            report(error, u"保存基础成本草稿失败"_s);
            Q_EMIT settled();
        }
    }
    co_return false;
}

// Saves silently first, so the preview is computed from what the editor holds. A preview with no
// eligible orders is discarded with a warning and counts as a failure.
QCoro::Task<bool> ProductBaseCostWorkspace::runPreviewSteps() {
    QPointer<ProductBaseCostWorkspace> self(this);
    m_previewPager.page = 1;
    const bool saved = co_await saveDraft(true);
    if (!self || !saved)
        co_return false;
    try {
        const QJsonObject payload{{u"poolID"_s, m_sheet->poolId},
                                  {u"query"_s, query(m_previewPager.page, m_previewPager.size)}};
        auto value = co_await call(u"preview"_s, payload);
        if (!self)
            co_return false;
        const AllocationPreview preview = readAllocationPreview(value.toObject());
        if (preview.eligibleOrderCount <= 0) {
            m_preview.reset();
            refreshView();
            warn(u"当前线路没有可参与分摊的有效订单，不能确认分摊"_s);
            co_return false;
        }
        m_preview = preview;
        refreshView();
        ui::toastSuccess(this, u"已按当前有效订单生成分摊预览"_s);
        co_return true;
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"生成分摊预览失败"_s);
    }
    co_return false;
}

// The busy flag blocks repeated clicks and switches the buttons to their busy state until the
// steps finish.
QCoro::Task<bool> ProductBaseCostWorkspace::previewAllocation() {
    if (m_busy)
        co_return false;
    QPointer<ProductBaseCostWorkspace> self(this);
    m_busy = true;
    refreshView();
    const bool done = co_await runPreviewSteps();
    if (!self)
        co_return false;
    m_busy = false;
    refreshView();
    Q_EMIT settled();
    co_return done;
}

// Without a current preview it first previews, which also saves, and then checks readiness again.
// It confirms with the preview's version, fingerprint and token. The finish lambda clears the busy
// state and emits settled() on every path where the widget still exists.
QCoro::Task<void> ProductBaseCostWorkspace::confirmAllocation() {
    if (!m_canManage) {
        warn(u"当前账号暂无确认线路基础成本分摊权限"_s);
        co_return;
    }
    if (m_busy)
        co_return;
    QPointer<ProductBaseCostWorkspace> self(this);
    m_busy = true;
    refreshView();
    auto finish = [](ProductBaseCostWorkspace* view) {
        view->m_busy = false;
        view->refreshView();
        Q_EMIT view->settled();
    };
    if (!isReadyToConfirm()) {
        const bool previewed = co_await runPreviewSteps();
        if (!self)
            co_return;
        if (!previewed) {
            finish(this);
            co_return;
        }
        if (!isReadyToConfirm()) {
            warn(u"当前预览已失效，请检查成本项后重新预览"_s);
            finish(this);
            co_return;
        }
    }
    ui::ConfirmOptions question;
    question.title = u"确认叠加并分摊"_s;
    question.message =
        u"确认后将按当前订单集合写入线路基础成本分摊。订单集合变化时需重新分摊，是否继续？"_s;
    question.confirmText = u"确认分摊"_s;
    question.cancelText = u"取消"_s;
    const bool accepted = co_await ui::ConfirmBox::ask(this, question);
    if (!self)
        co_return;
    if (!accepted) {
        finish(this);
        co_return;
    }
    try {
        const QJsonObject confirm{{u"version"_s, m_preview->version},
                                  {u"order_fingerprint"_s, m_preview->orderFingerprint},
                                  {u"preview_token"_s, m_preview->previewToken}};
        const QJsonObject payload{{u"poolID"_s, m_sheet->poolId}, {u"confirm"_s, confirm}};
        // The sheet returned by "confirm" is shown with only the items in its reply, since a
        // confirmed sheet no longer opens in the editor.
        auto value = co_await call(u"confirm"_s, payload);
        if (!self)
            co_return;
        const BaseCostSheet sheet = readBaseCostSheet(value.toObject());
        showSheet(sheet, sheet.items);
        co_await reloadAfterConfirm();
        if (!self)
            co_return;
        ui::toastSuccess(this, u"线路基础成本已确认并完成分摊"_s);
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"确认基础成本分摊失败"_s);
    }
    if (self)
        finish(this);
}

// A toast appears only when the impact loaded; a failed load has already been reported by
// loadImpact(false).
QCoro::Task<void> ProductBaseCostWorkspace::announceImpact() {
    QPointer<ProductBaseCostWorkspace> self(this);
    const bool loaded = co_await loadImpact(false);
    if (!self)
        co_return;
    const std::optional<SettlementImpact> impact =
        loaded ? m_impact : std::optional<SettlementImpact>();
    if (impact) {
        if (impact->hasSettledImpact)
            ui::toastInfo(this, impact->reason.isEmpty()
                                    ? u"当前成本单已被最终结算引用，不能直接重分摊或作废"_s
                                    : impact->reason);
        else
            ui::toastInfo(this, u"当前成本单未被最终结算引用"_s);
    }
    Q_EMIT settled();
}

// Needs a saved sheet and the reallocate right. A preview showing that the order set did not
// change brings an info toast, and no confirm button is shown.
QCoro::Task<void> ProductBaseCostWorkspace::previewReallocation() {
    if (!isSaved())
        co_return;
    if (!m_canReallocate) {
        warn(u"当前账号暂无重新分摊线路基础成本权限"_s);
        co_return;
    }
    QPointer<ProductBaseCostWorkspace> self(this);
    try {
        const QJsonObject payload{{u"poolID"_s, m_sheet->poolId}};
        auto value = co_await call(u"reallocation-preview"_s, payload);
        if (!self)
            co_return;
        m_reallocation = readReallocationPreview(value.toObject());
        refreshView();
        if (!m_reallocation->isStale)
            ui::toastInfo(this, u"当前订单集合未变化，无需重新分摊"_s);
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"生成重新分摊预览失败"_s);
    }
    if (self)
        Q_EMIT settled();
}

// The preview is copied before the awaits, since an edit or a failure report can clear
// m_reallocation while they run. The impact is loaded again right before asking. If the impact
// fails to load, that does not block the reallocation.
QCoro::Task<void> ProductBaseCostWorkspace::confirmReallocation() {
    QPointer<ProductBaseCostWorkspace> self(this);
    if (!m_canReallocate) {
        warn(u"当前账号暂无重新分摊线路基础成本权限"_s);
        co_return;
    }
    if (!isSaved() || !m_reallocation || !m_reallocation->isStale ||
        m_reallocation->orderFingerprint.isEmpty()) {
        warn(u"请先生成重新分摊预览"_s);
        Q_EMIT settled();
        co_return;
    }
    const ReallocationPreview chosen = *m_reallocation;
    const bool loaded = co_await loadImpact(true);
    if (!self)
        co_return;
    const std::optional<SettlementImpact> impact =
        loaded ? m_impact : std::optional<SettlementImpact>();
    if (impact && impact->hasSettledImpact) {
        warn(impact->reason.isEmpty() ? u"当前成本单已被最终结算引用，需要结算修订后才能重新分摊"_s
                                      : impact->reason);
        Q_EMIT settled();
        co_return;
    }
    ui::ConfirmOptions question;
    question.title = u"确认重新分摊"_s;
    question.message = u"重新分摊会生成新的分摊版本，旧版本保留为历史记录。是否继续？"_s;
    question.confirmText = u"重新分摊"_s;
    question.cancelText = u"取消"_s;
    const bool accepted = co_await ui::ConfirmBox::ask(this, question);
    if (!self)
        co_return;
    if (!accepted) {
        Q_EMIT settled();
        co_return;
    }
    try {
        const QJsonObject confirm{{u"version"_s, chosen.version},
                                  {u"order_fingerprint"_s, chosen.orderFingerprint},
                                  {u"preview_token"_s, chosen.previewToken}};
        const QJsonObject payload{{u"poolID"_s, m_sheet->poolId}, {u"confirm"_s, confirm}};
        auto value = co_await call(u"reallocate"_s, payload);
        if (!self)
            co_return;
        const BaseCostSheet sheet = readBaseCostSheet(value.toObject());
        showSheet(sheet, sheet.items);
        co_await reloadAfterConfirm();
        if (!self)
            co_return;
        ui::toastSuccess(this, u"已生成新的线路基础成本分摊版本"_s);
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"重新分摊失败"_s);
    }
    if (self)
        Q_EMIT settled();
}

// Only saved, confirmed sheets that are not voided can be voided. A fresh impact check blocks
// sheets already referenced by a final settlement. A prompt with no reason means the user
// cancelled.
QCoro::Task<void> ProductBaseCostWorkspace::voidSheet() {
    QPointer<ProductBaseCostWorkspace> self(this);
    if (!m_canVoid) {
        warn(u"当前账号暂无作废线路基础成本单权限"_s);
        co_return;
    }
    if (!isSaved() || m_sheet->isDraft() || m_sheet->status == u"voided")
        co_return;
    const bool loaded = co_await loadImpact(true);
    if (!self)
        co_return;
    const std::optional<SettlementImpact> impact =
        loaded ? m_impact : std::optional<SettlementImpact>();
    if (impact && impact->hasSettledImpact) {
        warn(impact->reason.isEmpty() ? u"当前成本单已被最终结算引用，不能直接作废"_s
                                      : impact->reason);
        Q_EMIT settled();
        co_return;
    }
    const std::optional<QString> reason = co_await BaseCostVoidPrompt::ask(this);
    if (!self)
        co_return;
    if (!reason) {
        Q_EMIT settled();
        co_return;
    }
    try {
        const QJsonObject body{{u"reason"_s, *reason}};
        const QJsonObject payload{{u"poolID"_s, m_sheet->poolId}, {u"void"_s, body}};
        auto value = co_await call(u"void"_s, payload);
        if (!self)
            co_return;
        const BaseCostSheet sheet = readBaseCostSheet(value.toObject());
        showSheet(sheet, sheet.items);
        try {
            co_await reloadList();
        } catch (const core::ApiRequestError& error) {
            if (self)
                report(error, u"加载线路基础成本单失败"_s);
        }
        if (!self)
            co_return;
        ui::toastSuccess(this, u"线路基础成本单已作废"_s);
    } catch (const core::ApiRequestError& error) {
        if (self)
            report(error, u"作废基础成本单失败"_s);
    }
    if (self)
        Q_EMIT settled();
}

// Does nothing without the manage right. Otherwise it drops the sheet and everything derived from
// it and shows an empty editor on the first tab.
void ProductBaseCostWorkspace::startNewDraft() {
    if (!m_canManage)
        return;
    m_sheet.reset();
    m_allocations = {};
    m_impact.reset();
    clearPreviews();
    m_itemPager.page = 1;
    m_editor->setContent({}, {});
    m_tabs->setCurrentIndex(0);
    refreshView();
}

}  // namespace xianyue::tours::views
