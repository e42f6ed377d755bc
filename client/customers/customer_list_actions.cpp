// The customer list's actions: create, import, export, delete, batch operations, quick follow-up,
// quick order and the detail.

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/customers/current_user.h"
#include "client/customers/customer_balance_requests.h"
#include "client/customers/customer_batch_dialog.h"
#include "client/customers/customer_create.h"
#include "client/customers/customer_detail_input.h"
#include "client/customers/customer_detail_opener.h"
#include "client/customers/customer_follow_up_dialog.h"
#include "client/customers/customer_import_dialog.h"
#include "client/customers/customer_list_presentation.h"
#include "client/customers/customer_list_view.h"
#include "client/customers/customer_permissions.h"
#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/export/export_saver.h"
#include "client/orders/order_form_opener.h"
#include "client/ui/confirm_box.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/toast.h"

#include <QDebug>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// The create form's window: 860 × 780, at least 760 × 620.
constexpr QSize kCreateWindowSize{860, 780};
constexpr QSize kCreateWindowMinimumSize{760, 620};

// A message that is blank after trimming gives the fallback; otherwise the untrimmed message is
// shown.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Answers a submission whose page was destroyed before the form was sent, so the dialog still gets
// a refused result.
QCoro::Task<modules::ActionResult> pageClosedResult() {
    co_return modules::ActionResult{false, u"当前页面无法处理该操作"_s, {}};
}

}  // namespace

// --- create -----------------------------------------------------------------------------------

CustomerFormReferences CustomerListView::formReferences() const {
    // Collects the reference lists that both the create payload and the request builder use, plus
    // the current user's id and name.
    CustomerFormReferences references;
    references.stores = store_.stores();
    references.customerTypes = store_.customerTypes();
    references.categories = store_.categories();
    references.tags = store_.tags();
    references.owners = store_.owners();
    const core::CurrentUser user = currentUserOf(context_);
    references.currentUser = {user.user_id, user.name};
    return references;
}

void CustomerListView::openCreateForm() {
    // The permission is checked before anything is loaded.
    if (!userMay(permission::kCreate)) {
        ui::toastWarning(this, u"当前账号暂无新增客户权限"_s);
        return;
    }
    // creating_ blocks a second open while references are still loading.
    if (!creating_)
        prepareAndOpenCreateForm();
}

QCoro::Task<void> CustomerListView::prepareAndOpenCreateForm() {
    const QPointer<CustomerListView> self(this);
    // creating_ stays true through the loads and is cleared just before the form opens.
    creating_ = true;
    CustomerStore& store = store_;
    co_await store.loadReferences(true);
    if (!self)
        co_return;
    bool mayChooseOwners = false;
    // Owners are loaded only when the user holds any of the owner-choice codes. A failed owner
    // load is only logged, and the form opens with whatever owners the store already has.
    for (const QString& code : permission::ownerChoiceCodes())
        mayChooseOwners = mayChooseOwners || userMay(code);
    if (mayChooseOwners) {
        try {
            co_await store.loadOwners();
        } catch (const core::ApiRequestError& error) {
            qWarning().noquote() << u"加载负责人失败"_s << error.message();
        }
        if (!self)
            co_return;
    }
    creating_ = false;
    const modules::ActionDialogPayload payload = customerCreatePayload(formReferences());
    // In the main window the form first tries its own dialog window of 860 × 780. If that fails,
    // or in any other window, it opens as an in-page dialog.
    if (context_.isMainWindow()) {
        core::DialogWindowRequest request;
        request.kind = modules::kActionDialogKind.toString();
        request.title = payload.title;
        request.payload = modules::actionWindowPayload(payload, std::nullopt);
        request.size = kCreateWindowSize;
        request.minimumSize = kCreateWindowMinimumSize;
        if (core::openDialogWindow(context_, request))
            co_return;
    }
    // The submit callback holds a QPointer instead of this, so a submission after the page is gone
    // gets pageClosedResult.
    const QPointer<CustomerListView> page(this);
    modules::openModuleActionDialogInPage(
        this, payload,
        [page](modules::ActionDialogPayload dialog,
               QJsonObject values) -> QCoro::Task<modules::ActionResult> {
            return page ? page->createFromForm(std::move(dialog), std::move(values))
                        : pageClosedResult();
        },
        &context_);
}

// Submissions from dialog windows are routed by actionLabel: the balance adjustment, the create
// form, and a refusal for anything else.
QCoro::Task<modules::ActionResult> CustomerListView::handleWindowSubmission(
    modules::ActionDialogPayload dialog, QJsonObject values) {
    if (dialog.actionLabel == kAdjustBalanceAction) {
        // The detail window's balance form: its panel lives in another window.
        // The customer and the form's key travel in the form's own description.
        values.insert(u"customer_id"_s, dialog.recordId.value_or(QString()));
        values.insert(u"client_request_id"_s, dialog.idempotencyKey);
        try {
            // On success, the result data carries the available balance returned by
            // adjustCustomerBalance.
            const QString available = co_await adjustCustomerBalance(context_, values);
            co_return modules::ActionResult{true, u"已调整"_s, {{u"available"_s, available}}};
        } catch (const core::ApiRequestError& error) {
            co_return modules::ActionResult{false, failureText(error, u"调整失败"_s), {}};
        }
    }
    if (dialog.actionLabel != kCreateCustomerAction) {
        co_return modules::ActionResult{false, u"当前页面无法处理该操作"_s, {}};
    }
    const modules::ActionResult result = co_await createFromForm(std::move(dialog), values);
    co_return result;
}

QCoro::Task<modules::ActionResult> CustomerListView::createFromForm(modules::ActionDialogPayload,
                                                                    QJsonObject values) {
    // Checked again here: a window's submission comes from another window's session.
    if (!userMay(permission::kCreate))
        co_return modules::ActionResult{false, u"当前账号暂无新增客户权限"_s, {}};
    // customerCreateRequest checks the values against the current references and the user id; a
    // non-empty refusal is returned without sending anything.
    const CreateCustomerRequest request =
        customerCreateRequest(values, formReferences(), currentUserOf(context_).user_id);
    if (!request.refusal.isEmpty())
        co_return modules::ActionResult{false, request.refusal, {}};
    // The result is returned even if the view was destroyed during the request; only the list
    // invalidation needs the view.
    const QPointer<CustomerListView> self(this);
    CustomerStore& store = store_;
    QJsonObject body = request.body;
    try {
        co_await store.create(std::move(body));
    } catch (const core::ApiRequestError& error) {
        co_return modules::ActionResult{false, failureText(error, u"客户新增失败"_s), {}};
    }
    if (self)
        store_.invalidateLists();  // the list and the statistics load again
    co_return modules::ActionResult{true, request.customerName + u"已新增到客户列表"_s, {}};
}

// --- import, export and batch operations --------------------------------------------------------

void CustomerListView::openImport() {
    // Permission checks and the dialog are left to openCustomerImport. No callback is passed,
    // since the import invalidates the lists itself.
    openCustomerImport(context_, this, {});
}

void CustomerListView::exportCustomers() {
    if (!userMay(permission::kExport)) {
        ui::toastWarning(this, u"当前账号暂无导出客户权限"_s);
        return;
    }
    // exporting_ is cleared only inside runExport, so only one export runs at a time.
    if (exporting_)
        return;
    // The check looks at the rows loaded on the page, while runExport collects ids from the
    // current query.
    if (rows_.isEmpty()) {
        ui::toastWarning(this, u"没有可导出的客户"_s);
        return;
    }
    runExport();
}

// The export runs in order: collect the ids for the current query with today's Shanghai date,
// fetch the file for those ids, then hand it to saveExport. self is checked after each await.
QCoro::Task<void> CustomerListView::runExport() {
    const QPointer<CustomerListView> self(this);
    exporting_ = true;
    CustomerStore& store = store_;
    core::WindowContext& context = context_;
    CustomerListQuery query = currentQuery();
    const QDate today = core::todayInShanghai();
    // The file name takes today's local date, which is separate from the Shanghai date given to
    // collectIds.
    const QString fileName =
        u"客户列表-"_s + core::dayText(core::currentDateTime().toLocalTime().date()) + u".csv"_s;
    try {
        const QStringList ids = co_await store.collectIds(std::move(query), today);
        if (!self)
            co_return;
        QByteArray file = co_await store.exportFile(ids);
        if (!self)
            co_return;
        const bool saved = co_await modules::saveExport(context, std::move(file), fileName);
        if (!self)
            co_return;
        // A save the user declined clears exporting_ without a toast.
        exporting_ = false;
        if (saved)
            ui::toastSuccess(this, u"客户档案已导出"_s);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        exporting_ = false;
        ui::toastError(this, failureText(error, u"导出客户失败"_s));
    }
}

void CustomerListView::openBatchOperations() {
    const QPointer<CustomerListView> self(this);
    // The dialog gets the ids selected at the moment it opens; when it finishes, the selection is
    // cleared if the view still exists.
    openCustomerBatchOperationDialog(context_, this, list_->selectedIds(), [self] {
        // The store raised its revision: the list and statistics load again.
        if (self)
            self->list_->clearSelection();
    });
}

// --- row actions ------------------------------------------------------------------------------

void CustomerListView::runRowAction(const QString& key, const CustomerRecord& customer) {
    // Keys other than follow-up, order and delete do nothing.
    if (key == kFollowUpAction) {
        openCustomerFollowUp(context_, this, customer, {});
    } else if (key == kOrderAction) {
        // The order form is preset with this customer's id, name and phone, and told it was opened
        // from the main window.
        const QJsonObject customerPreset{{u"id"_s, customer.customerId},
                                         {u"name"_s, customer.customerName},
                                         {u"phone"_s, customer.phone}};
        const QJsonObject options{{u"initialCustomer"_s, customerPreset},
                                  {u"originWindowLabel"_s, u"main"_s}};
        if (!orders::openOrderForm(this, context_, options))
            ui::toastError(this, u"订单表单无法打开，请稍后重试"_s);
    } else if (key == kDeleteAction) {
        if (!userMay(permission::kDelete)) {
            ui::toastWarning(this, u"当前账号暂无删除客户权限"_s);
        } else if (!deleting_) {
            confirmAndDelete(customer);
        }
    }
}

QCoro::Task<void> CustomerListView::confirmAndDelete(CustomerRecord customer) {
    const QPointer<CustomerListView> self(this);
    // deleting_ is set before the confirm box, so a second delete cannot stack another box.
    deleting_ = true;
    ui::ConfirmOptions options;
    options.title = u"删除客户"_s;
    options.message =
        u"确认删除客户“%1”吗？关联资料将一并删除，且不可恢复。"_s.arg(customer.customerName);
    options.confirmText = u"确认删除"_s;
    options.cancelText = u"取消"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self)
        co_return;
    if (!confirmed) {
        deleting_ = false;
        co_return;
    }
    CustomerStore& store = store_;
    const QString id = customer.customerId;
    try {
        co_await store.remove(id);
        if (!self)
            co_return;
        deleting_ = false;
        // The deleted id is deselected, so a later batch operation no longer carries it.
        list_->setSelected(id, false);
        ui::toastSuccess(this, customer.customerName + u" 已删除"_s);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        deleting_ = false;
        ui::toastError(this, failureText(error, u"删除客户失败，请稍后重试"_s));
    }
}

// Starts prepareDetail without awaiting it.
void CustomerListView::openDetail(const CustomerRecord& customer) {
    prepareDetail(customer);
}

QCoro::Task<void> CustomerListView::prepareDetail(CustomerRecord customer) {
    const QPointer<CustomerListView> self(this);
    // The user id is remembered so that, after the owner load, the code can tell whether another
    // login happened in the meantime.
    const QString userId = currentUserOf(context_).user_id;
    bool mayChooseOwners = false;
    for (const QString& code : permission::ownerChoiceCodes())
        mayChooseOwners = mayChooseOwners || userMay(code);
    // As with the create form, a failed owner load is only logged and the detail opens with the
    // owners the store has.
    if (mayChooseOwners) {
        CustomerStore& store = store_;
        try {
            co_await store.loadOwners();
        } catch (const core::ApiRequestError& error) {
            qWarning().noquote() << u"加载负责人失败"_s << error.message();
        }
        if (!self)
            co_return;
    }
    CustomerDetailInput input;
    // The store's copy of the customer is used when it still holds one; otherwise the row passed
    // in is used.
    input.customer = store_.find(customer.customerId).value_or(customer);
    input.tagOptions = store_.tags();
    input.categoryOptions = store_.categories();
    input.ownerOptions = store_.owners();
    // Assigning an owner needs update or create; merging needs update.
    input.mayAssignOwner = userMay(permission::kUpdate) || userMay(permission::kCreate);
    input.mayMerge = userMay(permission::kUpdate);
    if (currentUserOf(context_).user_id != userId)
        co_return;  // another login meanwhile: the detail would show someone else's choices
    // openCustomerDetail fails when no opener has been installed, and the user then gets the error
    // toast.
    if (!openCustomerDetail(this, context_, input))
        ui::toastError(this, u"客户详情无法打开，请稍后重试"_s);
}

}  // namespace xianyue::customers
