/*
 * Builds and opens the order form. openOrderCreate loads customer references, tour products,
 * departures, a full order record when editing and the payment channels, and it stops if the
 * window context is destroyed between any two awaits. It then packs all of this, with the user's
 * store and online-collection permission, into an OrderCreateInput. showForm first tries to send
 * that input as JSON to a separate dialog window of kind kKind. Only if that fails does it embed
 * an OrderCreateDialog over the anchor. installOrderForms registers the view that rebuilds the
 * form from such a payload, plus the relays, the batch form and the opener that other areas call.
 */
#include "client/orders/views/order_create_window.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_store.h"
#include "client/orders/order_form_opener.h"
#include "client/orders/order_store.h"
#include "client/orders/views/order_batch_create_window.h"
#include "client/orders/views/order_create_dialog.h"
#include "client/orders/views/order_form_services.h"
#include "client/tours/departure_store.h"
#include "client/tours/product_store.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
namespace {

const QString kKind = u"order-create"_s;

// Fetches the first page of up to 100 tenant payment channels and returns the response's items
// array. Any API failure gives an empty array, so a failed channel request never stops the form
// from opening.
QCoro::Task<QJsonArray> paymentChannels(core::WindowContext& context) {
    try {
        core::RequestOptions options;
        options.query = {{u"page"_s, u"1"_s}, {u"page_size"_s, u"100"_s}};
        const QJsonValue data =
            co_await context.api().json(u"payments/tenant/payment-channels"_s, std::move(options));
        co_return data.toObject().value(u"items"_s).toArray();
    } catch (const core::ApiRequestError&) {
        co_return QJsonArray();  // no online channel on offer
    }
}

// Edit mode comes from whether an initial record is present, and it picks the title. The whole
// input goes into the request payload because the separate window rebuilds the form from that JSON
// alone.
void showForm(QWidget* anchor, core::WindowContext& context, const OrderCreateInput& input) {
    const bool edit = input.initialRecord.has_value();
    core::DialogWindowRequest request;
    request.kind = kKind;
    request.title = edit ? u"编辑订单"_s : u"创建订单"_s;
    request.payload = input.toJson();
    request.size = {1160, 840};
    request.minimumSize = {980, 680};
    if (core::openDialogWindow(context, request))
        return;
    // Fallback: the form is embedded in an in-window dialog over the anchor. A save shows the
    // form's message as a toast on the anchor and accepts the dialog; a cancel rejects it. Both
    // connections use the dialog as their context, so they end when the dialog is destroyed.
    auto* form = new OrderCreateDialog(context, input);
    auto* dialog = ui::InWindowDialog::openWith(anchor, request.title, form, 1024);
    QObject::connect(form, &OrderCreateDialog::saved, dialog,
                     [dialog, anchor](const QString& text) {
                         ui::toastSuccess(anchor, text);
                         dialog->accept();
                     });
    QObject::connect(form, &OrderCreateDialog::cancelled, dialog, &ui::InWindowDialog::reject);
}

}  // namespace

// Serves the separate window. A payload without an employees array is treated as missing its
// references, so the empty state is shown and form_ stays null; callers of form() must allow for
// that.
OrderCreateWindowView::OrderCreateWindowView(core::WindowContext& context,
                                             const QJsonObject& payload, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!payload.value(u"employees"_s).isArray()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到订单表单所需的基础资料"_s));
        return;
    }
    form_ = new OrderCreateDialog(context, OrderCreateInput::fromJson(payload));
    layout->addWidget(form_);
    // Saving and cancelling both emit done, and the view registered in installOrderForms closes
    // the top-level window on done.
    connect(form_, &OrderCreateDialog::saved, this, &OrderCreateWindowView::done);
    connect(form_, &OrderCreateDialog::cancelled, this, &OrderCreateWindowView::done);
}

QCoro::Task<void> openOrderCreate(QWidget* anchor, core::WindowContext& context,
                                  QJsonObject options, std::optional<QJsonObject> record) {
    // The anchor may be destroyed while references load, so a QPointer tracks it. hadAnchor tells
    // "never given" apart from "destroyed". The context pointer is checked after every await so
    // the coroutine stops once its window is gone.
    QPointer<QWidget> guard(anchor);
    const bool hadAnchor = anchor != nullptr;
    QPointer<core::WindowContext> window(&context);
    OrderCreateInput input;
    try {
        auto& customers = context.store<customers::CustomerStore>();
        auto& products = context.store<tours::ProductStore>();
        auto& departures = context.store<tours::DepartureStore>();
        co_await customers.loadReferences();
        if (!window)
            co_return;
        const tours::ProductListQuery everyProduct;
        co_await products.loadTourProducts(everyProduct);
        if (!window)
            co_return;
        co_await departures.ensureReferences();
        if (!window)
            co_return;
        co_await departures.load();
        if (!window)
            co_return;
        // The list row lacks the tourists and packages the form restores.
        if (record) {
            // The passed record is used only for its id. It is replaced by the fetched order
            // before anything else reads it.
            const QString id = record->value(u"id"_s).toString();
            auto awaited = co_await context.store<OrderStore>().fetchOrder(id);
            record = std::move(awaited);
            if (!window)
                co_return;
        }
        // paymentChannels swallows its own errors, so only the store loads and the order fetch
        // above can reach the catch below.
        auto awaited = co_await paymentChannels(context);
        input.paymentChannels = std::move(awaited);
        if (!window)
            co_return;
        // Stores are flattened to value/label objects and employees to id/name objects. Products
        // and departures go in as full JSON objects.
        for (const auto& store : customers.stores())
            input.stores.append(QJsonObject{{u"value"_s, store.value}, {u"label"_s, store.label}});
        for (const QJsonObject& product : products.items())
            input.products.append(product);
        for (const tours::DepartureRecord& departure : departures.bookableDepartures())
            input.departures.append(departure.toJson());
        for (const tours::EmployeeOption& employee : departures.employeeOptions())
            input.employees.append(QJsonObject{{u"id"_s, employee.id}, {u"name"_s, employee.name}});
    } catch (const core::ApiRequestError& error) {
        // A warning appears only if an anchor was given and still exists, and the server's message
        // is preferred over the generic text. On failure no form opens.
        if (hadAnchor && guard)
            ui::toastWarning(
                guard, error.message().isEmpty() ? u"订单基础资料加载失败"_s : error.message());
        co_return;
    }
    // Online collection is offered only with the payment.order.create permission. The remaining
    // fields come straight from options, so a missing key gives an empty object or string.
    const core::CurrentUser& user = context.store<core::SessionStore>().user();
    input.currentStoreId = user.store;
    input.mayCollectOnline = core::hasPermission(user, u"payment.order.create"_s);
    input.initialCustomer = options.value(u"initialCustomer"_s).toObject();
    input.activityId = options.value(u"activityId"_s).toString();
    input.activityName = options.value(u"activityName"_s).toString();
    input.defaultOrderDate = options.value(u"defaultOrderDate"_s).toString();
    input.initialRecord = record;
    // When the anchor was never given or has been destroyed, showForm receives null rather than a
    // dangling pointer.
    showForm(hadAnchor ? guard.data() : nullptr, context, input);
}

// The registered view closes its top-level window once the form is done. The opener discards the
// task that openOrderCreate returns, so nothing awaits it and it reports its own load failures.
void installOrderForms() {
    core::registerDialogWindowView(
        kKind, [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new OrderCreateWindowView(context, payload.toObject());
            QObject::connect(view, &OrderCreateWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
    registerOrderFormRelays();
    installOrderBatchForm();
    setOrderFormOpener([](QWidget* anchor, core::WindowContext& context, QJsonObject options,
                          std::optional<QJsonObject> record) {
        openOrderCreate(anchor, context, std::move(options), std::move(record));
    });
}

}  // namespace xianyue::orders::views
