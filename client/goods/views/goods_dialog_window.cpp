/*
 * Opens goods business windows, either as separate dialog windows hosted by the main window or as
 * dialogs inside the current window. goodsWindowPayload turns the panel input into JSON, and
 * goodsPanelInputFrom rebuilds it in the separate window. GoodsDialogWindowView wraps
 * GoodsDialogContent with a header and a close button, while openGoodsDialog falls back to an
 * InWindowDialog when no separate window is opened. GoodsDialogContent chooses the form, detail or
 * category-management panel by mode and shows an empty state for any other mode.
 */
#include "client/goods/views/goods_dialog_window.h"

#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_store.h"
#include "client/goods/views/goods_category_widgets.h"
#include "client/goods/views/goods_detail_panel.h"
#include "client/goods/views/goods_form_panel.h"
#include "client/goods/views/goods_widgets.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// Only these three modes get a real panel; the other modes in goodsModeTitle show an empty state.
const QString kCategoryManagement = u"category-management"_s;
const QString kGoodsDetail = u"goods-detail"_s;
const QString kGoodsForm = u"goods-form"_s;

}  // namespace

// Returns an empty string for an unknown mode; callers rely on that emptiness to choose fallback
// text.
QString goodsModeTitle(const QString& mode) {
    static const QHash<QString, QString> titles = {
        {u"category-management"_s, u"商品分类管理"_s},
        {u"goods-detail"_s, u"商品详情"_s},
        {u"goods-form"_s, u"编辑商品"_s},
        {u"purchase-detail"_s, u"入库单详情"_s},
        {u"purchase-form"_s, u"商品入库"_s},
        {u"purchase-edit"_s, u"编辑采购草稿"_s},
        {u"purchase-return-form"_s, u"新建采购退货草稿"_s},
        {u"purchase-return-detail"_s, u"采购退货单详情"_s},
        {u"stocktake-form"_s, u"新建盘点草稿"_s},
        {u"stocktake-detail"_s, u"盘点单详情"_s},
        {u"movement-detail"_s, u"库存流水"_s},
        {u"inventory-freeze"_s, u"冻结库存"_s},
        {u"inventory-unfreeze"_s, u"解冻库存"_s},
        {u"stock-transfer-list"_s, u"库存调拨"_s},
        {u"stock-transfer-form"_s, u"新建库存调拨草稿"_s},
        {u"stock-transfer-detail"_s, u"库存调拨单详情"_s}};
    return titles.value(mode);
}

QString goodsWindowTitle(const QString& mode) {
    return mode == kCategoryManagement ? u"商品分类管理"_s : u"商品进销存"_s;
}

// Category management gets 760×620, movement detail 980×760, and every other mode 860×760.
QSize goodsWindowSize(const QString& mode) {
    if (mode == kCategoryManagement)
        return {760, 620};
    if (mode == u"movement-detail")
        return {980, 760};
    return {860, 760};
}

QJsonObject goodsWindowPayload(const GoodsPanelInput& input) {
    // The flags go in first, and the named fields below overwrite any flag with the same key; for
    // example, a flag called goodsOrderViewAllowed is replaced by the typed field.
    QJsonObject payload = input.flags;
    QJsonArray categories;
    // Categories are reduced to their id and name for the payload.
    for (const Category& category : input.categories)
        categories.append(QJsonObject{{u"category_id"_s, category.id}, {u"name"_s, category.name}});
    const QJsonObject own{{u"mode"_s, input.mode},
                          {u"id"_s, input.id},
                          {u"initial"_s, input.initial},
                          {u"stores"_s, input.stores},
                          {u"categories"_s, categories},
                          {u"suppliers"_s, input.suppliers},
                          {u"employees"_s, input.employees},
                          {u"categoryDeleteAllowed"_s, input.categoryDeleteAllowed},
                          {u"goodsOrderViewAllowed"_s, input.goodsOrderViewAllowed}};
    for (auto it = own.begin(); it != own.end(); ++it)
        payload.insert(it.key(), it.value());
    return payload;
}

GoodsPanelInput goodsPanelInputFrom(const QJsonObject& payload) {
    GoodsPanelInput input;
    input.mode = payload.value(u"mode"_s).toString();
    // The id is trimmed, and a missing value becomes an empty string.
    input.id = json::toText(payload.value(u"id"_s)).value_or(QString()).trimmed();
    input.initial = payload.value(u"initial"_s).toObject();
    input.stores = payload.value(u"stores"_s).toArray();
    input.categories = categoriesOf(payload.value(u"categories"_s).toArray());
    input.suppliers = payload.value(u"suppliers"_s).toArray();
    input.employees = payload.value(u"employees"_s).toArray();
    input.categoryDeleteAllowed = payload.value(u"categoryDeleteAllowed"_s).toBool();
    input.goodsOrderViewAllowed = payload.value(u"goodsOrderViewAllowed"_s).toBool();
    // Every boolean key ending in "Allowed" is copied into flags, including the two typed
    // permission fields, so a round trip through goodsWindowPayload keeps all of them.
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        if (it.key().endsWith(u"Allowed") && it.value().isBool())
            input.flags.insert(it.key(), it.value());
    }
    return input;
}

// The content owns the gateway, and the chosen panel receives a reference to it.
GoodsDialogContent::GoodsDialogContent(std::unique_ptr<GoodsGateway> gateway, GoodsPanelInput input,
                                       QWidget* parent)
    : QWidget(parent), m_gateway(std::move(gateway)), m_input(std::move(input)) {
    setObjectName(u"goodsDialogContent"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_input.mode == kGoodsForm) {
        auto* form = new GoodsFormPanel(*m_gateway, m_input, this);
        m_panel = form;
        connect(form, &GoodsFormPanel::cancelled, this, &GoodsDialogContent::closeRequested);
        connect(form, &GoodsFormPanel::saveFailed, this,
                [this](const QString& message) { ui::toastWarning(this, message); });
        connect(form, &GoodsFormPanel::categoriesChanged, this,
                [this] { Q_EMIT reloadRequested(u"categories"_s); });
        // The toast is placed on the top-level window rather than on this content, and the reload
        // request comes before the close request.
        connect(form, &GoodsFormPanel::saved, this, [this](const QString& scope) {
            ui::toastSuccess(window(), u"已保存"_s);
            Q_EMIT reloadRequested(scope);
            Q_EMIT closeRequested();
        });
        // The signals are connected before load is called, so nothing the load emits is missed.
        form->load();
    } else if (m_input.mode == kGoodsDetail) {
        auto* detail = new GoodsDetailPanel(*m_gateway, m_input, this);
        m_panel = detail;
        detail->load();
    } else if (m_input.mode == kCategoryManagement) {
        auto* workspace =
            new GoodsCategoryManagementWorkspace(*m_gateway, m_input.categoryDeleteAllowed, this);
        m_panel = workspace;
        connect(workspace, &GoodsCategoryManagementWorkspace::categoryDeleted, this,
                [this] { Q_EMIT reloadRequested(u"categories"_s); });
        workspace->reload();
    } else {
        // An unknown mode gets a text asking the user to close and reopen; a known mode without a
        // panel here gets a "later version" text naming the mode.
        const QString title = goodsModeTitle(m_input.mode);
        m_panel = ui::buildWindowEmptyState(
            this, title.isEmpty() ? u"未找到要办理的商品业务，请关闭后重新打开。"_s
                                  : u"「%1」将在后续版本开放"_s.arg(title));
    }
    layout->addWidget(m_panel, 1);
}

GoodsDialogContent::~GoodsDialogContent() = default;

GoodsDialogWindowView::GoodsDialogWindowView(core::WindowContext& context,
                                             const QJsonValue& payload, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"goodsDialogWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    GoodsPanelInput input = goodsPanelInputFrom(payload.toObject());
    // Marks the input as shown in a separate window; goodsPanelInputFrom leaves this field at its
    // default.
    input.inWindow = true;

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 16, 20, 8);
    auto* titles = new QVBoxLayout();
    // The mode title is used when there is one; otherwise the title falls back to the window
    // title.
    QLabel* title = plainLabel(goodsModeTitle(input.mode).isEmpty() ? goodsWindowTitle(input.mode)
                                                                    : goodsModeTitle(input.mode),
                               header, u"pageTitle"_s);
    titles->addWidget(title);
    titles->addWidget(noteLabel(u"核对商品、库存与金额后继续办理。"_s, header));
    headerLayout->addLayout(titles, 1);
    auto* close = new QPushButton(u"关闭"_s, header);
    close->setAccessibleName(u"关闭"_s);
    headerLayout->addWidget(close, 0, Qt::AlignTop);
    layout->addWidget(header);
    connect(close, &QPushButton::clicked, this, &GoodsDialogWindowView::done);

    // A separate window uses the bridge gateway, while the in-window fallback below uses the
    // direct one.
    m_content = new GoodsDialogContent(bridgeGoodsGateway(context), input, this);
    layout->addWidget(m_content, 1);
    core::WindowContext* owner = &context;
    connect(m_content, &GoodsDialogContent::reloadRequested, this,
            [owner](const QString& scope) { announceGoodsReload(*owner, scope); });
    // The success toast stays readable for a moment before the window goes.
    connect(m_content, &GoodsDialogContent::closeRequested, this,
            [this] { QTimer::singleShot(600, this, &GoodsDialogWindowView::done); });
}

// Returns nullptr when a separate window was opened, and the new content when the in-window
// fallback is used. The separate window is tried only from the main window that has an event
// source; if that attempt fails, the fallback is used.
GoodsDialogContent* openGoodsDialog(QWidget* anchor, core::WindowContext& context,
                                    const GoodsPanelInput& input) {
    if (context.isMainWindow() && context.events()) {
        core::DialogWindowRequest request;
        request.kind = kGoodsDialogKind.toString();
        request.title = goodsWindowTitle(input.mode);
        request.payload = goodsWindowPayload(input);
        request.size = goodsWindowSize(input.mode);
        request.minimumSize = {660, 520};
        if (core::openDialogWindow(context, request))
            return nullptr;
    }
    auto* content = new GoodsDialogContent(directGoodsGateway(context), input);
    // Category management gets a narrower in-window dialog, 720 wide instead of 860.
    const int width = input.mode == kCategoryManagement ? 720 : 860;
    auto* dialog = ui::InWindowDialog::openWith(anchor, goodsModeTitle(input.mode), content, width);
    // A close request from the content accepts the in-window dialog.
    QObject::connect(content, &GoodsDialogContent::closeRequested, dialog,
                     &ui::InWindowDialog::accept);
    return content;
}

// The registered factory builds the window view from the payload, and the view's done signal
// closes the top-level window that hosts it.
void registerGoodsDialogWindow() {
    core::registerDialogWindowView(
        kGoodsDialogKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new GoodsDialogWindowView(context, payload);
            QObject::connect(view, &GoodsDialogWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
}

}  // namespace xianyue::goods
