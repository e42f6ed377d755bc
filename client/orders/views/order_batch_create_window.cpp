/*
 * Loads the batch form's references and opens it in its own window, or over the calling page when
 * no window can be made. `openOrderBatchCreate` awaits `loadReferences`, packs the result into the
 * window payload through `OrderBatchInput::toJson` and asks for a window of kind `kKind`. The view
 * factory that `installOrderBatchForm` registers under the same kind rebuilds the input with
 * `fromJson`. When `openDialogWindow` returns false, `showInPage` puts a new form in an in-window
 * dialog, using the input already loaded.
 */
#include "client/orders/views/order_batch_create_window.h"

#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/orders/views/order_batch_create_dialog.h"
#include "client/orders/views/order_batch_services.h"
#include "client/tours/departure_store.h"
#include "client/tours/product_store.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
namespace {

const QString kKind = u"order-batch-create"_s;
const QString kTitle = u"批量下单"_s;

// Products, then references, then departures are loaded one after another. After each await the
// `QPointer` is checked because the context may be destroyed while the coroutine is suspended. In
// that case the input comes back partly filled or empty, and the caller's own check drops it.
QCoro::Task<OrderBatchInput> loadReferences(core::WindowContext& context) {
    QPointer<core::WindowContext> window(&context);
    OrderBatchInput input;
    auto& products = context.store<tours::ProductStore>();
    auto& departures = context.store<tours::DepartureStore>();
    const tours::ProductListQuery everyProduct;
    co_await products.loadTourProducts(everyProduct);
    if (!window)
        co_return input;
    co_await departures.ensureReferences();
    if (!window)
        co_return input;
    co_await departures.load();
    if (!window)
        co_return input;
    // Copying starts only after all three loads are done, so the products, departures and
    // employees come from the same round.
    for (const QJsonObject& product : products.items())
        input.products.append(product);
    for (const tours::DepartureRecord& departure : departures.bookableDepartures())
        input.departures.append(departure.toJson());
    for (const tours::EmployeeOption& employee : departures.employeeOptions())
        input.employees.append(QJsonObject{{u"id"_s, employee.id}, {u"name"_s, employee.name}});
    co_return input;
}

void showInPage(QWidget* anchor, core::WindowContext& context, const OrderBatchInput& input) {
    auto* form = new OrderBatchCreateDialog(context, input);
    // The width is the top window's width less 32, or 1480 when there is no anchor window, and it
    // is never above 1480. A 1200 px window gives a 1168 px dialog.
    const int available = anchor && anchor->window() ? anchor->window()->width() - 32 : 1480;
    auto* dialog = ui::InWindowDialog::openWith(anchor, kTitle, form, std::min(1480, available));
    QPointer<QWidget> page(anchor);
    // The dialog is the connection context, so both connections end with the dialog; `page` stops
    // a toast from going to a page that has already been destroyed.
    QObject::connect(form, &OrderBatchCreateDialog::ordersCreated, dialog, [page](int count) {
        if (page)
            ui::toastSuccess(page, u"批量下单成功 %1 笔，已从后端刷新订单列表"_s.arg(count));
    });
    QObject::connect(form, &OrderBatchCreateDialog::closeRequested, dialog,
                     &ui::InWindowDialog::reject);
}

}  // namespace

OrderBatchCreateWindowView::OrderBatchCreateWindowView(core::WindowContext& context,
                                                       const QJsonObject& payload, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An unreadable payload leaves `form_` null, so `form()` returns nullptr, and the view shows
    // only a heading and the empty state.
    const std::optional<OrderBatchInput> input = OrderBatchInput::fromJson(payload);
    if (!input) {
        auto* heading = new QLabel(kTitle);
        heading->setObjectName(u"sectionTitle"_s);
        heading->setAlignment(Qt::AlignHCenter);
        layout->addWidget(heading);
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到批量下单所需的基础资料"_s), 1);
        return;
    }
    form_ = new OrderBatchCreateDialog(context, *input);
    layout->addWidget(form_);
    connect(form_, &OrderBatchCreateDialog::ordersCreated, this, [this](int count) {
        ui::toastSuccess(this, u"批量下单成功 %1 笔，订单列表已刷新"_s.arg(count));
    });
    connect(form_, &OrderBatchCreateDialog::closeRequested, this,
            &OrderBatchCreateWindowView::done);
}

QCoro::Task<void> openOrderBatchCreate(QWidget* anchor, core::WindowContext& context) {
    QPointer<QWidget> guard(anchor);
    QPointer<core::WindowContext> window(&context);
    OrderBatchInput input;
    // Only `ApiRequestError` is caught here; any other exception passes to the caller.
    try {
        auto loaded = co_await loadReferences(context);
        input = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastWarning(
                guard, error.message().isEmpty() ? u"批量下单基础资料加载失败"_s : error.message());
        co_return;
    }
    // If the context died during loading, nothing is opened.
    if (!window)
        co_return;
    core::DialogWindowRequest request;
    request.kind = kKind;
    request.title = kTitle;
    request.payload = input.toJson();
    request.size = {1480, 900};
    request.minimumSize = {1080, 720};
    // A true result means a separate window was opened; otherwise the same loaded input falls back
    // to the in-page dialog.
    if (core::openDialogWindow(context, request))
        co_return;
    if (guard)
        showInPage(guard, context, input);
}

void installOrderBatchForm() {
    // The factory builds the view from the payload object and closes the view's top-level window
    // when the form asks to close.
    core::registerDialogWindowView(
        kKind, [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new OrderBatchCreateWindowView(context, payload.toObject());
            QObject::connect(view, &OrderBatchCreateWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
    registerOrderBatchRelays();
}

}  // namespace xianyue::orders::views
