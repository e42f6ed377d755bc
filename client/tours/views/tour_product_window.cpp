/*
 * Builds the product window's content from a JSON payload and shows it, either as a separate
 * dialog window or, when the host gives none, as an in-page dialog around the same view. Each
 * opener first fetches what the content needs through the stores (the product, tour types,
 * employees, a share link). The share and type-settings openers also check permissions first. Each
 * opener then packs everything into a payload with a `mode`, and TourProductWindowView reads that
 * mode to choose the form, detail, share or type-settings widget. The openers keep a QPointer to
 * the anchor and stop after any await once it is gone. A close or save in the content becomes the
 * view's done signal, which closes either the window or the in-page dialog.
 */
#include "client/tours/views/tour_product_window.h"

#include "client/core/media/media_picture.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/departure_store.h"
#include "client/tours/product_actions.h"
#include "client/tours/product_store.h"
#include "client/tours/views/product_base_cost_window.h"
#include "client/tours/views/product_detail.h"
#include "client/tours/views/product_form.h"
#include "client/tours/views/product_share.h"
#include "client/tours/views/tour_type_settings.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QJsonArray>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// An empty or unreadable list falls back to defaultTourTypes, so the content gets the default
// types rather than none.
QList<TourType> typesOf(const QJsonValue& value) {
    QList<TourType> types = readTourTypes(value);
    return types.isEmpty() ? defaultTourTypes() : types;
}

// Counterpart of typesOf for the payload: each type's toJson in list order, which the view reads
// back through typesOf.
QJsonArray typesJson(const QList<TourType>& types) {
    QJsonArray list;
    for (const TourType& type : types)
        list.append(type.toJson());
    return list;
}

// Title, window size, minimum window size, and the width used when the same content is shown in
// the page instead.
struct WindowShape {
    QString title;
    QSize size;
    QSize minimum;
    int inPageWidth;
};

// Any mode other than form, detail or share gets the type-settings shape. Example: editing a
// product gives mode form with editing true, so the title 编辑旅游线路, a 1240×900 window no smaller
// than 900×680, or 1180 wide in the page.
WindowShape shapeOf(const QString& mode, bool editing) {
    if (mode == u"form")
        return {editing ? u"编辑旅游线路"_s : u"新增旅游线路"_s, {1240, 900}, {900, 680}, 1180};
    if (mode == u"detail")
        return {u"旅游线路详情"_s, {980, 820}, {760, 620}, 900};
    if (mode == u"share")
        return {u"线路分享"_s, {720, 460}, {600, 400}, 620};
    return {u"线路类型设置"_s, {820, 700}, {680, 540}, 720};
}

// Stamps the mode into the payload and asks the host for a window of kind tour-product. It returns
// false when no window comes back, and the openers take that as the cue to show the content in the
// page.
bool openWindow(core::WindowContext& context, const QString& mode, QJsonObject payload,
                bool editing) {
    const WindowShape shape = shapeOf(mode, editing);
    payload.insert(u"mode"_s, mode);
    core::DialogWindowRequest request;
    request.kind = kTourProductDialogKind.toString();
    request.title = shape.title;
    request.payload = payload;
    request.size = shape.size;
    request.minimumSize = shape.minimum;
    return core::openDialogWindow(context, request).has_value();
}

// The in-page form of a mode, with the store's own actions kept alive by the dialog.
void openInPage(QWidget* anchor, core::WindowContext& context, const QString& mode,
                const QJsonObject& payload, bool editing) {
    // The view reads its mode from the payload, so it is added here just as openWindow adds it.
    QJsonObject withMode = payload;
    withMode.insert(u"mode"_s, mode);
    auto* holder = new TourProductWindowView(context, withMode);
    const WindowShape shape = shapeOf(mode, editing);
    auto* dialog = ui::InWindowDialog::openWith(anchor, shape.title, holder, shape.inPageWidth);
    // The content's done accepts the in-page dialog, the counterpart of closing the window in
    // registerTourProductWindow.
    QObject::connect(holder, &TourProductWindowView::done, dialog, &ui::InWindowDialog::accept);
}

}  // namespace

// Chooses the content widget by mode and turns each content's close or save into done, so the host
// decides what closing means.
TourProductWindowView::TourProductWindowView(core::WindowContext& context,
                                             const QJsonValue& payload, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"tourProductWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    m_mode = object.value(u"mode"_s).toString();
    // In a product window the main window does the work; in the main window (in a page) the
    // store does.
    m_actions =
        context.isMainWindow() ? storeProductActions(context) : relayProductActions(context);
    // Types arrive as JSON in the payload; typesOf replaces an empty list with the defaults.
    const QList<TourType> types = typesOf(object.value(u"tourTypes"_s));
    const QJsonObject record = object.value(u"record"_s).toObject();
    // The form gets the record (empty for a new product), the types, the employee list and the
    // actions that carry out its save.
    if (m_mode == u"form") {
        auto* form = new ProductRouteFormDialog(
            record, types, object.value(u"employeeRecords"_s).toArray(), *m_actions, this);
        connect(form, &ProductRouteFormDialog::closeRequested, this, [this] { Q_EMIT done(); });
        connect(form, &ProductRouteFormDialog::saved, this, [this] { Q_EMIT done(); });
        m_content = form;
    } else if (m_mode == u"detail") {
        ProductDetailOptions options;
        options.departuresCount = object.value(u"departuresCount"_s).toInt();
        options.canOpenBaseCost = object.value(u"canOpenBaseCost"_s).toBool();
        core::ApiClient* api = &context.api();
        // The callback captures the API client by pointer, so it relies on the context outliving
        // the detail view.
        options.fetchPicture = [api](QString address) {
            return core::fetchMediaPicture(*api, std::move(address));
        };
        auto* detail = new TourProductDetailDialog(record, types, options, this);
        connect(detail, &TourProductDetailDialog::closeRequested, this, [this] { Q_EMIT done(); });
        // The three base-cost rights come from openProductDetail, which resolves them from the
        // user's permissions; here they are only read back.
        const BaseCostRights rights{object.value(u"canManageBaseCost"_s).toBool(),
                                    object.value(u"canReallocateBaseCost"_s).toBool(),
                                    object.value(u"canVoidBaseCost"_s).toBool()};
        core::WindowContext* owner = &context;
        // Record is captured by value, so the product's id and name stay available to the
        // base-cost opener after the constructor returns.
        connect(detail, &TourProductDetailDialog::baseCostRequested, this,
                [this, owner, record, rights] {
                    openProductBaseCostInDetail(this, *owner, productId(record),
                                                productName(record), rights);
                });
        m_content = detail;
    } else if (m_mode == u"share" && !record.isEmpty()) {
        auto* share = new ProductShareView(record, this);
        connect(share, &ProductShareView::closeRequested, this, [this] { Q_EMIT done(); });
        m_content = share;
    } else if (m_mode == u"type-settings") {
        auto* settings = new TourProductTypeSettingsDialog(types, *m_actions, this);
        connect(settings, &TourProductTypeSettingsDialog::closeRequested, this,
                [this] { Q_EMIT done(); });
        m_content = settings;
    }
    // For an unknown mode or a share without a record, mode is cleared so mode() reports empty,
    // and the view shows 未找到窗口数据.
    if (!m_content) {
        m_mode.clear();
        m_content = ui::buildWindowEmptyState(this, u"未找到窗口数据"_s);
    }
    layout->addWidget(m_content);
}

TourProductWindowView::~TourProductWindowView() = default;

// --- openers

QCoro::Task<void> openProductForm(QWidget* anchor, core::WindowContext& context,
                                  QString productId) {
    // After each await the opener stops once the anchor is gone, since the toasts and the in-page
    // dialog hang on it.
    QPointer<QWidget> guard(anchor);
    QJsonObject record;
    // An empty id means a new product: nothing is fetched and the form starts empty.
    if (!productId.isEmpty()) {
        try {
            auto awaited = co_await context.store<ProductStore>().getTourProduct(productId);
            record = std::move(awaited);
        } catch (const core::ApiRequestError& error) {
            if (guard)
                ui::toastError(anchor, error.message().isEmpty() ? u"加载旅游线路详情失败"_s
                                                                 : error.message());
            // A failed read ends the opener without a form; only the message is shown.
            co_return;
        }
        if (!guard)
            co_return;
    }
    // Failed type and employee loads do not stop the form; the payload then carries whatever the
    // stores already hold.
    try {
        co_await context.store<ProductStore>().loadTourTypes();
    } catch (const core::ApiRequestError&) {
        // The form still offers the types the store holds.
    }
    if (!guard)
        co_return;
    try {
        co_await context.store<DepartureStore>().ensureReferences();
    } catch (const core::ApiRequestError&) {
        // Without employees the owner is simply not chosen.
    }
    if (!guard)
        co_return;
    const QJsonObject payload{
        {u"record"_s, record},
        {u"tourTypes"_s, typesJson(context.store<ProductStore>().tourTypes())},
        {u"employeeRecords"_s, context.store<DepartureStore>().employeeRecords()}};
    // The editing flag only chooses the title, based on whether an id was given.
    if (!openWindow(context, u"form"_s, payload, !productId.isEmpty()))
        openInPage(anchor, context, u"form"_s, payload, !productId.isEmpty());
}

QCoro::Task<void> openProductDetail(QWidget* anchor, core::WindowContext& context,
                                    QString productId, int departuresCount, bool canOpenBaseCost) {
    QPointer<QWidget> guard(anchor);
    QJsonObject record;
    try {
        auto awaited = co_await context.store<ProductStore>().getTourProduct(productId);
        record = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastError(anchor,
                           error.message().isEmpty() ? u"加载线路详情失败"_s : error.message());
        co_return;
    }
    if (!guard)
        co_return;
    // Base-cost permissions are resolved here from the session user and passed as plain booleans,
    // which the view turns into BaseCostRights.
    const core::CurrentUser& user = context.store<core::SessionStore>().user();
    const QJsonObject payload{
        {u"record"_s, record},
        {u"tourTypes"_s, typesJson(context.store<ProductStore>().tourTypes())},
        {u"departuresCount"_s, departuresCount},
        {u"canOpenBaseCost"_s, canOpenBaseCost},
        {u"canManageBaseCost"_s, core::hasPermission(user, u"finance.product_base_cost.manage"_s)},
        {u"canReallocateBaseCost"_s,
         core::hasPermission(user, u"finance.product_base_cost.reallocate"_s)},
        {u"canVoidBaseCost"_s, core::hasPermission(user, u"finance.product_base_cost.void"_s)}};
    if (!openWindow(context, u"detail"_s, payload, false))
        openInPage(anchor, context, u"detail"_s, payload, false);
}

QCoro::Task<void> openProductShare(QWidget* anchor, core::WindowContext& context,
                                   QJsonObject product) {
    QPointer<QWidget> guard(anchor);
    // The check comes before any request, so a user without product.view triggers no share call.
    if (!core::hasPermission(context.store<core::SessionStore>().user(), u"product.view"_s)) {
        ui::toastWarning(anchor, u"当前账号暂无查看线路分享权限"_s);
        co_return;
    }
    QJsonObject shared;
    try {
        auto awaited =
            co_await context.store<ProductStore>().createTourProductShareAPI(productId(product));
        shared = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastError(anchor,
                           error.message().isEmpty() ? u"生成分享链接失败"_s : error.message());
        co_return;
    }
    if (!guard)
        co_return;
    // The API client resolves the returned share_url into a site link. An empty result is reported
    // instead of opening a share with no link.
    const QString link = context.api().resolveSiteLink(shared.value(u"share_url"_s).toString());
    if (link.isEmpty()) {
        ui::toastError(anchor, u"分享链接地址无效"_s);
        co_return;
    }
    // The resolved link replaces the raw one in the record the share view receives.
    shared.insert(u"share_url"_s, link);
    const QJsonObject payload{{u"record"_s, shared}};
    if (!openWindow(context, u"share"_s, payload, false))
        openInPage(anchor, context, u"share"_s, payload, false);
}

QCoro::Task<void> openTourTypeSettings(QWidget* anchor, core::WindowContext& context) {
    QPointer<QWidget> guard(anchor);
    // Either create or update permission is enough.
    if (!core::hasAnyPermission(context.store<core::SessionStore>().user(),
                                {u"product.create"_s, u"product.update"_s})) {
        ui::toastWarning(anchor, u"当前账号暂无线路类型管理权限"_s);
        co_return;
    }
    // Unlike in the form opener, a failed type load stops this opener, since the settings edit
    // exactly that list.
    try {
        co_await context.store<ProductStore>().loadTourTypes();
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastError(anchor,
                           error.message().isEmpty() ? u"加载线路类型失败"_s : error.message());
        co_return;
    }
    if (!guard)
        co_return;
    const QJsonObject payload{
        {u"tourTypes"_s, typesJson(context.store<ProductStore>().tourTypes())}};
    if (!openWindow(context, u"type-settings"_s, payload, false))
        openInPage(anchor, context, u"type-settings"_s, payload, false);
}

// Registers the factory the host uses for tour-product windows. Here done closes the view's
// top-level window, and because the connection's context is the view, the connection goes away
// with the view.
void registerTourProductWindow() {
    core::registerDialogWindowView(
        kTourProductDialogKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new TourProductWindowView(context, payload);
            QObject::connect(view, &TourProductWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
}

}  // namespace xianyue::tours::views
