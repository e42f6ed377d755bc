/*
 * Opens the product base cost workspace in one of three ways and registers the separate window
 * that hosts it. openProductBaseCost first asks the host for a dialog window of kind
 * kProductBaseCostDialogKind, passing the product and the user's three rights in the payload. If
 * the host does not open one, it falls back to an in-window dialog that uses the direct gateway.
 * openProductBaseCostInDetail always opens an embedded in-window dialog with rights chosen by the
 * caller. makeWorkspace sets the gateway and the rights before the caller places the workspace and
 * starts it with open().
 */
#include "client/tours/views/product_base_cost_window.h"

#include "client/core/access/permissions.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/views/product_base_cost_workspace.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/window_empty_state.h"

#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// The same text serves as the dialog title, as the heading of the empty state, and as the suffix
// of the separate window's title.
const QString kTitle = u"线路基础成本"_s;

// Sets the gateway choice first and then the product and the rights; each setter re-renders the
// workspace. Nothing is loaded here, because the caller calls open() only after the workspace has
// been placed in its host.
ProductBaseCostWorkspace* makeWorkspace(core::WindowContext& context, const QString& productId,
                                        const QString& productName, bool useBridge,
                                        BaseCostRights rights, QWidget* parent) {
    auto* workspace = new ProductBaseCostWorkspace(context, parent);
    workspace->setUseBridge(useBridge);
    workspace->setProductId(productId);
    workspace->setProductName(productName);
    workspace->setCanManage(rights.canManage);
    workspace->setCanReallocate(rights.canReallocate);
    workspace->setCanVoid(rights.canVoid);
    return workspace;
}

// The three permission keys fill BaseCostRights in field order: manage, then reallocate, then
// void.
BaseCostRights rightsOf(core::WindowContext& context) {
    const core::CurrentUser& user = context.store<core::SessionStore>().user();
    return {core::hasPermission(user, u"finance.product_base_cost.manage"_s),
            core::hasPermission(user, u"finance.product_base_cost.reallocate"_s),
            core::hasPermission(user, u"finance.product_base_cost.void"_s)};
}

// Width is min(maxWidth, max(96% of the anchor window's width, 600)). With a 1000 px window this
// gives 960, and with a 500 px window it gives 600. With no anchor window it gives maxWidth, for
// example 1240. The workspace's close request accepts the dialog, and open() starts loading once
// the workspace sits in it.
void openInDialog(QWidget* anchor, ProductBaseCostWorkspace* workspace, int maxWidth) {
    const int available =
        anchor && anchor->window() ? anchor->window()->width() * 96 / 100 : maxWidth;
    auto* dialog = ui::InWindowDialog::openWith(anchor, kTitle, workspace,
                                                std::min(maxWidth, std::max(available, 600)));
    QObject::connect(workspace, &ProductBaseCostWorkspace::closeRequested, dialog,
                     &ui::InWindowDialog::accept);
    workspace->open();
}

}  // namespace

// Reads everything from the payload, always uses the bridge gateway, and embeds the workspace.
// Without a product id it shows only a title and an empty state, and m_workspace stays null.
ProductBaseCostWindowView::ProductBaseCostWindowView(core::WindowContext& context,
                                                     const QJsonValue& payload, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"productBaseCostWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A payload that is not an object becomes an empty object, so it takes the empty-state path
    // like a missing productID.
    const QJsonObject object = payload.toObject();
    const QString productId = object.value(u"productID"_s).toString().trimmed();
    if (productId.isEmpty()) {
        auto* title = new QLabel(kTitle, this);
        title->setObjectName(u"pageTitle"_s);
        title->setContentsMargins(20, 16, 20, 0);
        layout->addWidget(title);
        layout->addWidget(
            ui::buildWindowEmptyState(this, u"未找到线路信息，请关闭后从旅游线路列表重新打开。"_s),
            1);
        return;
    }
    // Each right is on only when its key holds the boolean true; a missing or non-boolean value
    // gives false.
    const BaseCostRights rights{object.value(u"canManage"_s).toBool(false),
                                object.value(u"canReallocate"_s).toBool(false),
                                object.value(u"canVoid"_s).toBool(false)};
    m_workspace = makeWorkspace(context, productId, object.value(u"productName"_s).toString(), true,
                                rights, this);
    m_workspace->setEmbedded(true);
    layout->addWidget(m_workspace);
    // Forwarding closeRequested as done lets the registered factory close the whole top-level
    // window.
    connect(m_workspace, &ProductBaseCostWorkspace::closeRequested, this,
            &ProductBaseCostWindowView::done);
    m_workspace->open();
}

// Rights are read from the signed-in user here and sent in the payload, because the separate
// window takes them only from that payload.
void openProductBaseCost(QWidget* anchor, core::WindowContext& context, const QString& productId,
                         const QString& productName) {
    const BaseCostRights rights = rightsOf(context);
    core::DialogWindowRequest request;
    request.kind = kProductBaseCostDialogKind.toString();
    // With no product name the title falls back to the generic route text, followed by " - " and
    // kTitle.
    request.title = (productName.isEmpty() ? u"当前旅游线路"_s : productName) + u" - "_s + kTitle;
    request.payload = QJsonObject{{u"productID"_s, productId},
                                  {u"productName"_s, productName},
                                  {u"canManage"_s, rights.canManage},
                                  {u"canReallocate"_s, rights.canReallocate},
                                  {u"canVoid"_s, rights.canVoid}};
    request.size = {1240, 860};
    request.minimumSize = {920, 640};
    // If the host does not open a dialog window, the workspace opens in an in-window dialog on the
    // direct gateway, up to 1240 px wide.
    if (core::openDialogWindow(context, request))
        return;
    openInDialog(anchor, makeWorkspace(context, productId, productName, false, rights, nullptr),
                 1240);
}

// The bridge is used everywhere except in the main window itself. The workspace is embedded and
// the dialog is capped at 1160 px.
void openProductBaseCostInDetail(QWidget* anchor, core::WindowContext& context,
                                 const QString& productId, const QString& productName,
                                 BaseCostRights rights) {
    // In the main window itself (an in-page detail) the service is at hand.
    auto* workspace =
        makeWorkspace(context, productId, productName, !context.isMainWindow(), rights, nullptr);
    workspace->setEmbedded(true);
    openInDialog(anchor, workspace, 1160);
}

// Each view built by this factory closes its own top-level window when it emits done.
void registerProductBaseCostWindow() {
    core::registerDialogWindowView(
        kProductBaseCostDialogKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new ProductBaseCostWindowView(context, payload);
            QObject::connect(view, &ProductBaseCostWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
}

}  // namespace xianyue::tours::views
