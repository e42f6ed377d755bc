/*
 * Shows the goods supplier list with filters, server paging and a per-row edit action. Creation
 * and editing run either in an in-window dialog or, from the main window, in a separate dialog
 * window. Loading and saving are coroutines that hold a QPointer to the view and drop their
 * results once the view is gone. The separate window makes no API call itself: it sends the form
 * through a relay to the main window, shows the answer, and adopts saved account ids on failure.
 * registerGoodsSupplierViews wires the page, the window kind and the relay.
 */
#include "client/goods/views/goods_supplier_views.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/goods/goods_store.h"
#include "client/goods/goods_supplier_store.h"
#include "client/goods/views/goods_supplier_form.h"
#include "client/goods/views/goods_widgets.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// Row action keys: edit opens the form, and none is a disabled "-" shown to users without update
// rights.
const QString kEdit = u"edit"_s;
const QString kNoEdit = u"none"_s;

// Uses the server's message unless it is blank or only whitespace, in which case the fixed
// fallback text is shown.
QString failureOr(const QString& message, const QString& fallback) {
    return message.trimmed().isEmpty() ? fallback : message;
}

}  // namespace

// A blank value gives "-". A value the service date parser accepts is shown in Shanghai time to
// the minute. Anything else is shown raw, with T turned into a space and cut to 16 characters, so
// "YYYY-MM-DDThh:mm:ss" becomes "YYYY-MM-DD hh:mm".
QString supplierTimeText(const QString& value) {
    if (value.trimmed().isEmpty())
        return u"-"_s;
    if (core::parseServiceDateTime(value))
        return core::formatShanghaiDateTime(value, core::TimePrecision::Minutes);
    QString shown = value;
    shown.replace(u'T', u' ');
    return shown.left(16);
}

GoodsSupplierManagementView::GoodsSupplierManagementView(core::WindowContext& context,
                                                         QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"goodsSupplierManagement"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without view rights the page is only this label and m_frame stays null, which is why reload
    // checks it.
    if (!userMay(u"goods.supplier.view"_s)) {
        layout->addWidget(plainLabel(u"暂无查看商品供应商权限"_s, this), 0, Qt::AlignCenter);
        return;
    }
    m_frame = new ui::ListPageFrame(
        u"商品供应商"_s, u"维护商品采购专属供应商及收款账户；入库应付由财务中心统一结算。"_s, this);
    layout->addWidget(m_frame);
    QPushButton* refresh = m_frame->header()->addAction(u"刷新"_s);
    refresh->setAccessibleName(u"刷新"_s);
    connect(refresh, &QPushButton::clicked, this, &GoodsSupplierManagementView::reload);
    if (userMay(u"goods.supplier.create"_s)) {
        QPushButton* add = m_frame->header()->addAction(u"新增供应商"_s, u"primary"_s);
        add->setAccessibleName(u"新增供应商"_s);
        connect(add, &QPushButton::clicked, this, &GoodsSupplierManagementView::openCreate);
    }
    ui::FilterField keyword{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword,
                            u"搜索供应商、联系人或电话"_s};
    // The first status option has an empty value. readFilters passes it on and load leaves it out
    // of the query, so it means all statuses.
    ui::FilterField status{
        u"status"_s,
        u"状态"_s,
        ui::FilterKind::Select,
        u"全部状态"_s,
        {{u"全部状态"_s, QString()}, {u"启用"_s, u"active"_s}, {u"停用"_s, u"inactive"_s}},
        true,
        QString()};
    m_frame->filterBar()->setFilters({keyword, status});
    m_frame->filterBar()->clearValues();
    connect(m_frame->filterBar(), &ui::FilterBar::valueChanged, this,
            &GoodsSupplierManagementView::readFilters);
    auto* query = new QPushButton(u"查询"_s, this);
    query->setAccessibleName(u"查询"_s);
    m_frame->addTabRowWidget(query);
    connect(query, &QPushButton::clicked, this, &GoodsSupplierManagementView::readFilters);
    auto* reset = new QPushButton(u"重置"_s, this);
    reset->setAccessibleName(u"重置"_s);
    m_frame->addTabRowWidget(reset);
    connect(reset, &QPushButton::clicked, this, [this] {
        m_frame->filterBar()->clearValues();
        readFilters();
    });
    m_frame->setListHeading(u"供应商列表"_s, QString());
    m_frame->setEmptyText(u"暂无商品供应商"_s);
    m_frame->model()->setColumns(
        {{u"name"_s, u"供应商名称"_s, Qt::AlignLeft, 200},
         {u"contact"_s, u"联系人"_s, Qt::AlignLeft, 90},
         {u"phone"_s, u"联系电话"_s, Qt::AlignLeft, 130},
         {u"address"_s, u"地址"_s, Qt::AlignLeft, 200},
         {u"status"_s, u"状态"_s, Qt::AlignLeft, 70},
         {u"remark"_s, u"备注"_s, Qt::AlignLeft, 120},
         {u"updated"_s, u"更新时间"_s, Qt::AlignLeft, 140},
         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 90}});
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setStateKey(u"goods-suppliers"_s);
    m_frame->table()->setSelectable(false);
    m_frame->table()->setRowActions({{kEdit, u"编辑"_s}, {kNoEdit, u"-"_s}});
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                if (key == kEdit)
                    openEdit(row);
            });
    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({20, 50, 100});
    list->setInitialPageSize(20);
    connect(list, &ui::PagedListController::loadRequested, this,
            [this](int page, int pageSize, quint64 ticket) { load(page, pageSize, ticket); });
    // A save reported by the supplier store also reloads the list, in addition to the reload that
    // submit does itself.
    connect(&m_context.store<GoodsSupplierStore>(), &GoodsSupplierStore::supplierSaved, this,
            &GoodsSupplierManagementView::reload);
    // Starts the first load; until then the table is empty.
    list->restart();
}

GoodsSupplierForm* GoodsSupplierManagementView::pageForm() const {
    return m_form.data();
}

bool GoodsSupplierManagementView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

// Filter values are copied into the members that load reads, then the controller restarts so the
// next query uses them.
void GoodsSupplierManagementView::readFilters() {
    m_keyword = m_frame->filterBar()->value(u"keyword"_s).trimmed();
    m_status = m_frame->filterBar()->value(u"status"_s);
    m_frame->controller()->restart();
}

void GoodsSupplierManagementView::reload() {
    if (m_frame)
        m_frame->controller()->reload();
}

// Two guards drop stale answers. m_loads rises with each call, so only the latest request writes
// the table, and finishLoad returns false when the controller no longer expects this ticket.
// Example: if page 2 and then page 3 are requested, page 2's answer has sequence 1 while m_loads
// is 2, so it is discarded.
QCoro::Task<void> GoodsSupplierManagementView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<GoodsSupplierManagementView> self(this);
    const quint64 sequence = ++m_loads;
    core::RequestOptions options;
    // page and per_page are always sent; keyword and status are sent only when set.
    options.query = {{u"page"_s, page}, {u"per_page"_s, pageSize}};
    if (!m_keyword.isEmpty())
        options.query.append({u"keyword"_s, m_keyword});
    if (!m_status.isEmpty())
        options.query.append({u"status"_s, m_status});
    GoodsPage found;
    QString failure;
    try {
        auto answer = co_await m_context.api().json(u"goods-suppliers"_s, std::move(options));
        found = pageFrom(answer);
    } catch (const core::ApiRequestError& error) {
        failure = failureOr(error.message(), u"加载商品供应商失败"_s);
    }
    if (!self || sequence != m_loads)
        co_return;
    // A failed load ends the ticket with a total of 0, empties both the kept rows and the table,
    // and shows the message.
    if (!failure.isEmpty()) {
        m_frame->controller()->finishLoad(ticket, 0);
        m_rows.clear();
        m_frame->showRows({});
        ui::toastWarning(this, failure);
        co_return;
    }
    if (!m_frame->controller()->finishLoad(ticket, found.total))
        co_return;
    // m_rows keeps the raw objects in table order, so a row index from an action maps straight
    // back to its supplier.
    m_rows = found.rows;
    const bool mayEdit = userMay(u"goods.supplier.update"_s);
    QList<ui::TableRow> rows;
    for (const QJsonObject& supplier : std::as_const(m_rows)) {
        const QString status = json::firstText(supplier, {u"status"});
        ui::TableRow row;
        row.id = json::firstText(supplier, {u"supplier_id", u"id"});
        // Status tone: active shows as success, any other non-empty status as info, and an empty
        // status has no tone.
        row.cells = {
            {json::firstText(supplier, {u"name"}, u"-"_s), {}, {}, true},
            {json::firstText(supplier, {u"contact_name"}, u"-"_s)},
            {json::firstText(supplier, {u"contact_phone"}, u"-"_s)},
            {json::firstText(supplier, {u"address"}, u"-"_s)},
            {supplierStatusLabel(status),
             {},
             status == u"active" ? u"success"_s : (status.isEmpty() ? QString() : u"info"_s)},
            {json::firstText(supplier, {u"remark"}, u"-"_s)},
            {supplierTimeText(json::firstText(supplier, {u"updated_at"}))},
            {}};
        // Each row offers exactly one action: edit with update rights, or the disabled "-" without
        // them.
        row.actionKeys = {mayEdit ? kEdit : kNoEdit};
        if (!mayEdit)
            row.disabledActions = {kNoEdit};
        row.offersAllActions = false;
        row.selectable = false;
        rows.append(row);
    }
    m_frame->showRows(rows);
    Q_EMIT rowsShown();
}

void GoodsSupplierManagementView::openCreate() {
    if (!userMay(u"goods.supplier.create"_s)) {
        ui::toastWarning(this, u"暂无新增商品供应商权限"_s);
        return;
    }
    openForm(SupplierForm{}, true);
}

void GoodsSupplierManagementView::openEdit(int row) {
    if (row < 0 || row >= m_rows.size())
        return;
    if (!userMay(u"goods.supplier.update"_s)) {
        ui::toastWarning(this, u"暂无编辑商品供应商权限"_s);
        return;
    }
    edit(m_rows.at(row));
}

// Takes the row by value because the coroutine outlives the call. It loads the supplier detail and
// then its accounts. An accounts error that meansAccountsDisabled recognises turns accounts off
// for this form. Any other error is rethrown to the outer catch, which ends with a warning and no
// form.
QCoro::Task<void> GoodsSupplierManagementView::edit(QJsonObject row) {
    const QPointer<GoodsSupplierManagementView> self(this);
    const QString id = json::firstText(row, {u"supplier_id", u"id"});
    SupplierForm form;
    bool accountsEnabled = true;
    try {
        QString path = core::apiPath({u"goods-suppliers", id});
        const QJsonValue supplier = co_await m_context.api().json(std::move(path));
        if (!self)
            co_return;
        form = supplierFrom(supplier.toObject());
        // Falls back to the list row's id when the detail answer carries none, so the form still
        // opens as an edit.
        if (form.supplierId.isEmpty())
            form.supplierId = id;
        try {
            auto accounts = co_await loadAccounts(m_context.api(), id);
            form.accounts = std::move(accounts);
        } catch (const core::ApiRequestError& error) {
            if (!meansAccountsDisabled(error.message()))
                throw;
            accountsEnabled = false;
        }
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, failureOr(error.message(), u"加载商品供应商详情失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    if (!accountsEnabled)
        ui::toastInfo(this, u"当前环境未启用商品供应商收款账户，可先维护基础资料"_s);
    // Only saved accounts in use are edited; disabled ones stay as they are.
    QList<BankAccount> active;
    for (const BankAccount& account : std::as_const(form.accounts)) {
        if (account.status == u"active")
            active.append(account);
    }
    form.accounts = active;
    openForm(form, accountsEnabled);
}

// From the main window with an event channel, the form opens in its own window, with the supplier
// and the accounts flag as payload. If that window can't be opened, or outside the main window, it
// falls back to an in-window dialog tracked through m_form and m_dialog.
void GoodsSupplierManagementView::openForm(const SupplierForm& supplier, bool accountsEnabled) {
    const bool editing = !supplier.supplierId.isEmpty();
    if (m_context.isMainWindow() && m_context.events()) {
        core::DialogWindowRequest request;
        request.kind = kSupplierFormKind.toString();
        request.title = editing ? u"编辑商品供应商"_s : u"添加商品供应商"_s;
        // These payload keys are the ones GoodsSupplierFormWindowView reads back.
        request.payload = QJsonObject{{u"supplier"_s, supplierJson(supplier)},
                                      {u"bankAccountsEnabled"_s, accountsEnabled}};
        request.size = {860, 760};
        request.minimumSize = {720, 600};
        if (core::openDialogWindow(m_context, request))
            return;
    }
    auto* form = new GoodsSupplierForm(supplier, accountsEnabled, 3);
    m_form = form;
    m_dialog = ui::InWindowDialog::openWith(
        this, editing ? u"编辑商品供应商"_s : u"新增商品供应商"_s, form, 680);
    connect(form, &GoodsSupplierForm::cancelled, m_dialog, &ui::InWindowDialog::reject);
    connect(form, &GoodsSupplierForm::submitted, this, [this] {
        // A second save while one runs is ignored.
        if (!m_saving)
            submit();
    });
    Q_EMIT formOpened();
}

// Validates with checkSupplier against the user's create and update rights before anything is
// sent. m_saving blocks the submit hook for the whole save, including the account re-read after a
// failure.
QCoro::Task<void> GoodsSupplierManagementView::submit() {
    const QPointer<GoodsSupplierManagementView> self(this);
    const QPointer<GoodsSupplierForm> form = m_form;
    if (!form)
        co_return;
    const SupplierForm value = form->value();
    const SupplierRights rights{userMay(u"goods.supplier.create"_s),
                                userMay(u"goods.supplier.update"_s)};
    if (const std::optional<QString> refused =
            checkSupplier(value, form->accountsEnabled(), rights)) {
        ui::toastWarning(form, *refused);
        co_return;
    }
    m_saving = true;
    form->setBusy(true);
    QString failure;
    QString success;
    try {
        auto message = co_await saveSupplier(m_context.api(), value, form->accountsEnabled());
        success = message;
    } catch (const core::ApiRequestError& error) {
        failure = failureOr(error.message(), u"保存商品供应商失败"_s);
    }
    if (!self)
        co_return;
    // On success the saving flag is cleared before the dialog is accepted and the list reloaded;
    // the form's busy state is left as it is.
    if (failure.isEmpty()) {
        m_saving = false;
        if (m_dialog)
            m_dialog->accept();
        ui::toastSuccess(this, success);
        reload();
        co_return;
    }
    ui::toastWarning(form ? static_cast<QWidget*>(form) : this, failure);
    // Accounts created before the failure get their ids, so that the retry skips them.
    if (form && !value.supplierId.isEmpty() && form->accountsEnabled()) {
        // Only an existing supplier can hold accounts saved by the failed attempt. A failure of
        // this re-read is swallowed, so the save's own warning stands.
        try {
            auto saved = co_await loadAccounts(m_context.api(), value.supplierId);
            if (self && form)
                form->setAccounts(adoptSavedAccounts(form->value().accounts, saved));
        } catch (const core::ApiRequestError&) {
        }
    }
    if (!self)
        co_return;
    // The saving flag and busy state are cleared only after the re-read, so a retry can't start
    // before the account ids are adopted.
    m_saving = false;
    if (form)
        form->setBusy(false);
}

// --- the form window

GoodsSupplierFormWindowView::GoodsSupplierFormWindowView(core::WindowContext& context,
                                                         const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"goodsSupplierFormWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    const SupplierForm supplier = supplierFromJson(object.value(u"supplier"_s).toObject());
    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 16, 20, 4);
    headerLayout->addWidget(
        plainLabel(supplier.supplierId.isEmpty() ? u"添加商品供应商"_s : u"编辑商品供应商"_s,
                   header, u"pageTitle"_s));
    headerLayout->addWidget(
        noteLabel(u"仅用于商品采购与入库；收款账户加密保存，供财务付款时选择。"_s, header));
    layout->addWidget(header);
    // A payload without bankAccountsEnabled opens with accounts enabled.
    m_form = new GoodsSupplierForm(supplier, object.value(u"bankAccountsEnabled"_s).toBool(true), 4,
                                   this);
    layout->addWidget(m_form, 1);
    connect(m_form, &GoodsSupplierForm::cancelled, this, &GoodsSupplierFormWindowView::done);
    // m_pending ignores further saves while one is in flight.
    connect(m_form, &GoodsSupplierForm::submitted, this, [this] {
        if (!m_pending)
            submit();
    });
}

// Only the name is checked here. The supplier goes to the main window through a relay, and a reply
// is accepted only if it carries a boolean success, within the pool relay time limit.
QCoro::Task<void> GoodsSupplierFormWindowView::submit() {
    const QPointer<GoodsSupplierFormWindowView> self(this);
    const SupplierForm value = m_form->value();
    if (value.name.isEmpty()) {
        ui::toastWarning(this, u"请输入商品供应商名称"_s);
        co_return;
    }
    m_pending = true;
    m_form->setBusy(true);
    core::RelayRequest request;
    request.requestTopic = u"goods-supplier:form:submit"_s;
    request.resultTopic = u"goods-supplier:form:result"_s;
    request.requestIdPrefix = u"goods-supplier"_s;
    QJsonObject supplier = supplierJson(value);
    // A new supplier's JSON drops the supplier_id key instead of sending it empty.
    if (value.supplierId.isEmpty())
        supplier.remove(u"supplier_id"_s);
    request.payload = {{u"supplier"_s, supplier}};
    request.requireRequestId = false;
    request.timeLimit = core::kPoolRelayTimeLimit;
    request.acceptsResult = [](const QJsonObject& result) {
        return result.value(u"success"_s).isBool();
    };
    request.timeoutMessage = u"主窗口未返回保存结果，请关闭后重新打开页面"_s;
    request.connectionMessage = u"无法提交商品供应商资料，请检查桌面端连接后重试"_s;
    QJsonObject result;
    QString failure;
    try {
        auto answer = co_await core::requestFromMainWindow(m_context, std::move(request));
        result = answer;
    } catch (const core::ApiRequestError& error) {
        failure = failureOr(error.message(), u"无法提交商品供应商资料，请检查桌面端连接后重试"_s);
    }
    if (!self)
        co_return;
    m_pending = false;
    m_form->setBusy(false);
    // A reply with success false is a failure too. Any bank_accounts it lists are adopted, so the
    // form holds the saved accounts before a retry.
    if (failure.isEmpty() && !result.value(u"success"_s).toBool()) {
        failure = failureOr(result.value(u"message"_s).toString(), u"保存商品供应商失败"_s);
        if (result.value(u"bank_accounts"_s).isArray()) {
            QList<BankAccount> saved;
            for (const QJsonValue& account : result.value(u"bank_accounts"_s).toArray())
                saved.append(accountFrom(account.toObject()));
            m_form->setAccounts(adoptSavedAccounts(m_form->value().accounts, saved));
        }
    }
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    // After the success toast the window closes through done 600 ms later, leaving the toast
    // briefly in view.
    ui::toastSuccess(this, failureOr(result.value(u"message"_s).toString(), u"已保存"_s));
    QTimer::singleShot(600, this, &GoodsSupplierFormWindowView::done);
}

// Registers the list page factory, the dialog-window factory for the supplier form kind, and the
// relay for that form. The window factory connects the view's done signal so it closes the hosting
// window.
void registerGoodsSupplierViews() {
    core::PageViewRegistry::shared().add(core::PageView::GoodsSupplierManagement,
                                         [](const core::PageViewRequest& request) -> QWidget* {
                                             return new GoodsSupplierManagementView(
                                                 *request.context, request.parent);
                                         });
    core::registerDialogWindowView(
        kSupplierFormKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new GoodsSupplierFormWindowView(context, payload);
            QObject::connect(view, &GoodsSupplierFormWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
    registerGoodsSupplierRelay();
}

}  // namespace xianyue::goods
