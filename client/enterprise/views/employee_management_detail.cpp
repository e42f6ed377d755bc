// The employee page's detail, sales tasks and import: the side panel, the answers to the
// detail's queries, the task form and chooser, and the import relay of the import window.

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/enterprise/views/employee_detail_panel.h"
#include "client/enterprise/views/employee_import_dialog.h"
#include "client/enterprise/views/employee_management_view.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/weighty_confirmation.h"
#include "client/ui/drawer.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/stat_card.h"
#include "client/ui/toast.h"

#include <QJsonArray>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace json = core::json;

namespace {

// Time limit given to every sales-task action window opened in this file, both the task form and
// the task chooser.
constexpr std::chrono::milliseconds kTaskSaveTimeLimit{30'000};

// Builds an ActionResult with the success flag false, the given message and no data; every refusal
// below is built this way.
modules::ActionResult refused(const QString& message) {
    return {false, message, {}};
}

QJsonObject summaryItem(const QString& label, const QString& value) {
    return {{u"label"_s, label}, {u"value"_s, value}};
}

// Puts rows, total and summary under a "data" key. total is written as a double, the number type
// QJsonValue holds.
modules::ActionResult detailData(const QJsonArray& rows, qint64 total, const QJsonArray& summary) {
    return {
        true,
        u"员工明细已加载"_s,
        {{u"data"_s,
          QJsonObject{{u"rows"_s, rows}, {u"total"_s, double(total)}, {u"summary"_s, summary}}}}};
}

// Missing or unreadable counts show as "0".
QString countText(const QJsonObject& object, QStringView key) {
    return QString::number(json::toInteger(object.value(key)).value_or(0));
}

// Missing or unreadable amounts are formatted as zero.
QString moneyOf(const QJsonObject& object, QStringView key) {
    return moneyText(json::toNumber(object.value(key)).value_or(0));
}

// An undefined value leaves FormField's own default in place, so a new task shows empty fields
// while an edited task is prefilled. Values given as QJsonValue::Undefined below rely on this.
modules::FormField taskField(const QString& key, const QString& label, modules::FieldType type,
                             const QJsonValue& value, bool required) {
    modules::FormField f;
    f.key = key;
    f.label = label;
    f.type = type;
    if (!value.isUndefined())
        f.value = value;
    f.required = required;
    return f;
}

}  // namespace

// An empty id never matches, even if some product has an empty id.
QString EmployeeManagementView::productName(const QString& productId) const {
    for (const NamedOption& product : m_products) {
        if (product.id == productId && !productId.isEmpty())
            return product.name;
    }
    return {};
}

// Any one of the view, sales statistics or sales task rights is enough to open the detail.
void EmployeeManagementView::openDetail(const Employee& employee) {
    if (!m_rights.view && !m_rights.salesStatistics && !m_rights.salesTask) {
        ui::toastWarning(this, u"当前账号暂无查看员工权限"_s);
        return;
    }
    fetchAndShowDetail(employee.id);
}

// Fetches a fresh record, writes it over each matching list row, then opens a drawer with the
// detail panel. If the fetch fails, the toast is skipped when the view was destroyed during the
// await. The panel is remembered in m_detail; the task methods below check it to see which
// employee the open detail shows.
QCoro::Task<void> EmployeeManagementView::fetchAndShowDetail(QString employeeId) {
    const QPointer<EmployeeManagementView> self(this);
    EnterpriseStore& store = m_store;
    Employee employee;
    try {
        auto fetched = co_await store.fetchEmployee(employeeId);
        employee = std::move(fetched);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this,
                           error.message().isEmpty() ? u"加载员工详情失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    // The fetched record replaces the list row.
    for (Employee& row : m_rows) {
        if (row.id == employee.id)
            row = employee;
    }
    // Map from store id to store name, covering all stores, given to the panel so it can show
    // store names.
    QHash<QString, QString> storeNames;
    for (const NamedOption& store : std::as_const(m_allStores))
        storeNames.insert(store.id, store.name);
    auto* drawer = new ui::Drawer(this, employee.name + u" · 员工详情"_s);
    drawer->setFooterVisible(false);
    auto* panel = new EmployeeDetailPanel(*this, employee, m_rights, storeNames);
    panel->setMinimumSize(780, 620);
    drawer->setBody(panel);
    m_detail = panel;
    // Each change to the panel's tasks stores the new count and redraws the list.
    connect(panel, &EmployeeDetailPanel::tasksChanged, this, [this](int count) {
        m_lastDetailTasks = count;
        showRows();
    });
    drawer->open();
    // Redrawn so the replaced row shows the fetched data.
    showRows();
}

// Answers the detail's table queries. detailQueryRefusal checks values against the sales
// statistics and customers rights and fills query. Kind "sales" loads orders; any other kind loads
// customers. Each branch creates both store tasks before awaiting either. Errors become a refused
// result with the service message or a fallback.
QCoro::Task<modules::ActionResult> EmployeeManagementView::queryDetail(QJsonObject values,
                                                                       QString employeeId) {
    const QPointer<EmployeeManagementView> self(this);
    DetailQuery query;
    const DetailRights rights{m_rights.salesStatistics, m_rights.customers};
    if (const auto refusal = detailQueryRefusal(values, rights, &query))
        co_return refused(*refusal);
    EnterpriseStore& store = m_store;
    if (query.kind == u"sales"_s) {
        try {
            QCoro::Task<QJsonObject> orders = store.employeeOrders(
                employeeId, query.startDate, query.endDate, query.page, query.pageSize);
            QCoro::Task<QJsonObject> totals =
                store.orderStatistics(employeeId, query.startDate, query.endDate);
            const QJsonObject page = co_await std::move(orders);
            const QJsonObject statistics = co_await std::move(totals);
            QJsonArray rows;
            // Each order takes the first present of total_amount or amount, and of order_id or id.
            // order_date keeps only its first 10 characters, which cuts a longer timestamp down to
            // the date part.
            for (const QJsonValue entry : json::toArray(page.value(u"data"))) {
                const QJsonObject order = json::toObject(entry);
                const double amount =
                    json::firstNumber(order, {u"total_amount", u"amount"}).value_or(0);
                rows.append(QJsonObject{
                    {u"order_id"_s, json::firstText(order, {u"order_id", u"id"})},
                    {u"order_no"_s, json::firstText(order, {u"order_no"})},
                    {u"product_name"_s, json::firstText(order, {u"product_name"})},
                    {u"amount"_s, moneyText(amount)},
                    {u"order_date"_s, json::firstText(order, {u"order_date"}).left(10)}});
            }
            // Three summary cards from the statistics call: order count, order amount and recorded
            // payments. Missing values show as zero.
            const QJsonArray summary = {
                summaryItem(u"订单数"_s, countText(statistics, u"total_count")),
                summaryItem(u"订单金额"_s, moneyOf(statistics, u"total_amount")),
                summaryItem(u"已登记收款"_s, moneyOf(statistics, u"paid_amount"))};
            co_return detailData(rows, json::toInteger(page.value(u"total")).value_or(0), summary);
        } catch (const core::ApiRequestError& error) {
            co_return refused(error.message().isEmpty() ? u"加载员工订单统计失败"_s
                                                        : error.message());
        }
    }
    // Customer data is keyed by the login user id, looked up in the cached list. An employee
    // missing from the list, or one without a user id, gets zero summaries and no rows, and no
    // request is made.
    const Employee* known = findEmployee(employeeId);
    const QString userId = known ? known->userId : QString();
    if (userId.isEmpty()) {
        // Without a login account the employee owns no customers.
        const QJsonArray zeros = {summaryItem(u"负责客户"_s, u"0"_s),
                                  summaryItem(u"跟进次数"_s, u"0"_s),
                                  summaryItem(u"待跟进客户"_s, u"0"_s)};
        co_return detailData({}, 0, zeros);
    }
    try {
        QCoro::Task<QJsonObject> customers = store.ownedCustomers(
            userId, query.startDate, query.endDate, query.page, query.pageSize);
        QCoro::Task<QJsonObject> totals =
            store.customerStatistics(userId, query.startDate, query.endDate);
        const QJsonObject page = co_await std::move(customers);
        const QJsonObject statistics = co_await std::move(totals);
        QJsonArray rows;
        for (const QJsonValue entry : json::toArray(page.value(u"data"))) {
            const QJsonObject customer = json::toObject(entry);
            rows.append(QJsonObject{
                {u"customer_id"_s, json::firstText(customer, {u"customer_id", u"id"})},
                {u"customer_name"_s, json::firstText(customer, {u"customer_name", u"name"})},
                {u"phone"_s, json::firstText(customer, {u"phone"})},
                {u"follow_up_count"_s, countText(customer, u"follow_up_count")},
                {u"last_follow_up_at"_s,
                 core::formatShanghaiDateTime(json::firstText(customer, {u"last_follow_up_at"}),
                                              core::TimePrecision::Minutes)}});
        }
        const QJsonArray summary = {
            summaryItem(u"负责客户"_s, countText(statistics, u"customer_count")),
            summaryItem(u"跟进次数"_s, countText(statistics, u"follow_up_count")),
            summaryItem(u"待跟进客户"_s, countText(statistics, u"pending_count"))};
        co_return detailData(rows, json::toInteger(page.value(u"total")).value_or(0), summary);
    } catch (const core::ApiRequestError& error) {
        co_return refused(error.message().isEmpty() ? u"加载员工跟进统计失败"_s : error.message());
    }
}

// Builds the sales task form. The task id field appears only when editing and is read-only. The
// product field is visible only for the product order count type, and both dates default to today
// in Shanghai. A separate action window is tried first; if it does not open, the same payload runs
// as an in-page dialog that submits through runAction with the action label and employee id.
// Returns false only when the right is missing.
bool EmployeeManagementView::openTaskForm(const Employee& employee,
                                          const std::optional<SalesTask>& task) {
    if (!m_rights.salesTask) {
        ui::toastWarning(this, u"当前账号暂无维护销售任务权限"_s);
        return false;
    }
    using modules::FieldType;
    const QString today = core::todayInShanghaiText();
    modules::ActionDialogPayload payload;
    payload.title = task ? u"编辑销售任务"_s : u"发布销售任务"_s;
    payload.subtitle = u"销售任务的进度按员工订单实时计算。"_s;
    payload.width = u"620px"_s;
    payload.primaryText = u"保存"_s;
    payload.pageKey = kEmployeesPageKey.toString();
    payload.actionLabel = u"保存销售任务"_s;
    payload.actionKind = u"sales-task"_s;
    payload.recordId = employee.id;
    if (task) {
        modules::FormField id =
            taskField(u"task_id"_s, u"任务ID"_s, FieldType::Text, task->id, false);
        id.disabled = true;
        payload.fields.append(id);
    }
    modules::FormField name =
        taskField(u"task_name"_s, u"任务名称"_s, FieldType::Text,
                  task ? QJsonValue(task->name) : QJsonValue::Undefined, true);
    name.placeholder = u"请输入任务名称"_s;
    payload.fields.append(name);
    modules::FormField type = taskField(u"target_type"_s, u"考核方式"_s, FieldType::Select,
                                        task ? task->targetType : u"amount"_s, true);
    type.options = {{u"销售额"_s, u"amount"_s}, {u"指定线路订单数"_s, u"product_order_count"_s}};
    payload.fields.append(type);
    // An order-count task shows its stored count; any other task shows its amount. The minimum of
    // 1 and two decimals apply to both kinds.
    modules::FormField target = taskField(
        u"target_value"_s, u"目标值"_s, FieldType::Number,
        task
            ? QJsonValue(task->isOrderCount() ? double(task->targetOrderCount) : task->targetAmount)
            : QJsonValue::Undefined,
        true);
    target.min = 1;
    target.precision = 2;
    payload.fields.append(target);
    modules::FormField product =
        taskField(u"product_id"_s, u"指定线路"_s, FieldType::Select,
                  task ? QJsonValue(task->productId) : QJsonValue::Undefined, false);
    product.placeholder = u"请选择线路"_s;
    for (const NamedOption& option : std::as_const(m_products))
        product.options.append({option.name, option.id});
    product.visibleWhen = modules::VisibleWhen{u"target_type"_s, u"product_order_count"_s};
    payload.fields.append(product);
    payload.fields.append(taskField(u"start_date"_s, u"开始日期"_s, FieldType::Date,
                                    task && !task->startDate.isEmpty() ? task->startDate : today,
                                    true));
    payload.fields.append(taskField(u"end_date"_s, u"结束日期"_s, FieldType::Date,
                                    task && !task->endDate.isEmpty() ? task->endDate : today,
                                    true));
    const modules::ActionWindowSize size{{700, 620}, {560, 500}};
    if (modules::openModuleActionWindow(m_context, payload, kTaskSaveTimeLimit, size))
        return true;
    // Only the in-page dialog gets this different primary button text.
    payload.primaryText = u"保存任务"_s;
    modules::openModuleActionDialogInPage(
        this, payload,
        [this](modules::ActionDialogPayload dialog, QJsonObject values) {
            return runAction(dialog.actionLabel, std::move(values), dialog.recordId);
        },
        &m_context);
    return true;
}

// Rebuilds a SalesTask from the form values. Any target type other than product_order_count
// becomes amount. Both target fields are filled whatever the type, and taskFormRefusal judges the
// result. Example: 12.346 gives targetAmount round(1234.6)/100 = 12.35 and targetOrderCount 12.
QCoro::Task<modules::ActionResult> EmployeeManagementView::saveTask(QJsonObject values,
                                                                    QString employeeId) {
    const QPointer<EmployeeManagementView> self(this);
    if (!m_rights.salesTask)
        co_return refused(u"当前账号暂无维护销售任务权限"_s);
    SalesTask task;
    task.id = values.value(u"task_id"_s).toString().trimmed();
    task.name = values.value(u"task_name"_s).toString().trimmed();
    task.targetType = values.value(u"target_type"_s).toString() == u"product_order_count"_s
                          ? u"product_order_count"_s
                          : u"amount"_s;
    const double target = json::toNumber(values.value(u"target_value"_s)).value_or(0);
    task.targetAmount = std::round(target * 100) / 100;
    task.targetOrderCount = qint64(std::floor(target));
    task.productId = values.value(u"product_id"_s).toString().trimmed();
    // The product name is copied from the cached products. With no match it keeps SalesTask's
    // default.
    for (const NamedOption& option : std::as_const(m_products)) {
        if (option.id == task.productId)
            task.productName = option.name;
    }
    task.startDate = values.value(u"start_date"_s).toString().trimmed();
    task.endDate = values.value(u"end_date"_s).toString().trimmed();
    if (const auto refusal = taskFormRefusal(task))
        co_return refused(*refusal);
    EnterpriseStore& store = m_store;
    try {
        co_await store.saveSalesTask(employeeId, task);
    } catch (const core::ApiRequestError& error) {
        co_return refused(error.message().isEmpty() ? u"保存销售任务失败"_s : error.message());
    }
    // An empty task id means a new task was published; a filled one means an existing task was
    // updated.
    const QString message = task.id.isEmpty() ? u"销售任务发布成功"_s : u"销售任务更新成功"_s;
    // Tasks are reloaded only if the view still exists and the open detail still shows this
    // employee.
    if (self && m_detail && m_detail->employee().id == employeeId)
        m_detail->loadTasks();
    co_return modules::ActionResult{true, message, {}};
}

QCoro::Task<modules::ActionResult> EmployeeManagementView::deleteTask(QString taskId,
                                                                      QString employeeId) {
    const QPointer<EmployeeManagementView> self(this);
    if (!m_rights.salesTask)
        co_return refused(u"当前账号暂无维护销售任务权限"_s);
    // An empty task id is refused before any request is sent.
    if (taskId.isEmpty())
        co_return refused(u"请选择需要删除的销售任务"_s);
    EnterpriseStore& store = m_store;
    try {
        co_await store.removeSalesTask(employeeId, taskId);
    } catch (const core::ApiRequestError& error) {
        co_return refused(error.message().isEmpty() ? u"删除销售任务失败"_s : error.message());
    }
    // Same reload rule as in saveTask: only while the detail still shows this employee.
    if (self && m_detail && m_detail->employee().id == employeeId)
        m_detail->loadTasks();
    co_return modules::ActionResult{true, u"销售任务已删除"_s, {}};
}

// Asks for confirmation through askConfirmation, then deletes the task and shows the result as a
// toast. The view is re-checked after each await.
QCoro::Task<void> EmployeeManagementView::confirmTaskDeletion(QString employeeId, SalesTask task) {
    const QPointer<EmployeeManagementView> self(this);
    ui::ConfirmOptions options;
    options.title = u"删除销售任务"_s;
    options.message = u"确定删除任务“%1”吗？"_s.arg(task.name);
    options.confirmText = u"删除"_s;
    options.danger = true;
    const bool confirmed = co_await modules::askConfirmation(this, m_context, options);
    if (!self || !confirmed)
        co_return;
    const modules::ActionResult result = co_await deleteTask(task.id, employeeId);
    if (!self)
        co_return;
    if (result.success)
        ui::toastSuccess(this, result.message);
    else
        ui::toastError(this, result.message);
}

// Looks up the chosen task among the open detail's tasks. A detail showing another employee, or an
// empty or unknown task id, is refused.
QCoro::Task<modules::ActionResult> EmployeeManagementView::chooseTaskForEdit(QJsonObject values,
                                                                             QString employeeId) {
    const QPointer<EmployeeManagementView> self(this);
    const QString taskId = values.value(u"task_id"_s).toString();
    if (!m_detail || m_detail->employee().id != employeeId)
        co_return refused(u"未找到员工资料，请刷新列表后重试"_s);
    std::optional<SalesTask> chosen;
    for (const SalesTask& task : m_detail->tasks()) {
        if (task.id == taskId && !taskId.isEmpty())
            chosen = task;
    }
    if (!chosen)
        co_return refused(u"请选择有效的销售任务"_s);
    // The answer goes first; the form's window opens after it, so its creation cannot outlast
    // the chooser's wait.
    const Employee employee = m_detail->employee();
    // The lambda copies the employee and task, so they stay valid after this coroutine has
    // returned.
    QTimer::singleShot(0, this, [this, employee, chosen] { openTaskForm(employee, chosen); });
    co_return modules::ActionResult{true, u"已打开销售任务编辑窗口"_s, {}};
}

// Handles the detail's task buttons by label. Publishing opens the task form directly. Any other
// label, including deleting, opens a chooser listing the current tasks, with danger styling when
// not editing. Only a separate window is tried; if it cannot open, a warning is shown and there is
// no in-page fallback.
QCoro::Task<void> EmployeeManagementView::runTaskAction(QString label, QString employeeId) {
    if (!m_detail || m_detail->employee().id != employeeId) {
        ui::toastWarning(this, u"未找到员工资料，请刷新列表后重试"_s);
        co_return;
    }
    const Employee employee = m_detail->employee();
    if (label == u"发布销售任务"_s) {
        openTaskForm(employee, std::nullopt);
        co_return;
    }
    const QList<SalesTask> tasks = m_detail->tasks();
    if (tasks.isEmpty()) {
        ui::toastInfo(this, u"当前员工暂无销售任务"_s);
        co_return;
    }
    const bool editing = label == u"编辑销售任务"_s;
    modules::ActionDialogPayload payload;
    payload.title = editing ? u"编辑销售任务"_s : u"删除销售任务"_s;
    payload.subtitle =
        editing ? u"请选择需要编辑的销售任务。"_s : u"删除后不可恢复，请确认需要删除的销售任务。"_s;
    payload.width = u"500px"_s;
    payload.primaryText = editing ? u"下一步"_s : u"删除"_s;
    payload.danger = !editing;
    payload.pageKey = kEmployeesPageKey.toString();
    payload.actionLabel = editing ? u"选择编辑销售任务"_s : u"删除销售任务"_s;
    payload.recordId = employeeId;
    // The first task is preselected. Each option shows the task name and its end date as produced
    // by dayOrDash.
    modules::FormField select =
        taskField(u"task_id"_s, u"销售任务"_s, modules::FieldType::Select, tasks.first().id, true);
    for (const SalesTask& task : tasks)
        select.options.append(
            {u"%1（截止 %2）"_s.arg(task.name, dayOrDash(task.endDate)), task.id});
    payload.fields = {select};
    const modules::ActionWindowSize size{{580, 420}, {460, 340}};
    if (!modules::openModuleActionWindow(m_context, payload, kTaskSaveTimeLimit, size))
        ui::toastWarning(this, u"无法打开销售任务操作窗口"_s);
}

// --- import

void EmployeeManagementView::openImport() {
    // Without the importing right, a warning is shown and nothing opens.
    if (!m_rights.importing) {
        ui::toastWarning(this, u"当前账号暂无导入员工权限"_s);
        return;
    }
    QString defaultStore;
    QJsonArray stores;
    for (const NamedOption& store : std::as_const(m_choices.stores))
        stores.append(QJsonObject{{u"id"_s, store.id}, {u"name"_s, store.name}});
    const QString primary = m_context.store<core::SessionStore>().user().store;
    // The default store is the user's own store when it is one of the choices, otherwise the first
    // choice, otherwise empty.
    defaultStore = !stores.isEmpty() ? stores.first()[u"id"_s].toString() : QString();
    for (const NamedOption& store : std::as_const(m_choices.stores)) {
        if (store.id == primary)
            defaultStore = primary;
    }
    core::DialogWindowRequest request;
    request.kind = kEmployeeImportKind.toString();
    request.title = u"导入员工"_s;
    request.payload = QJsonObject{{u"stores"_s, stores}, {u"defaultStoreID"_s, defaultStore}};
    request.size = {980, 760};
    request.minimumSize = {760, 560};
    // A separate import window is preferred. If it cannot open, the in-page dialog is used, and it
    // reloads the list after an import if the view still exists.
    if (core::openDialogWindow(m_context, request))
        return;
    const QPointer<EmployeeManagementView> self(this);
    EmployeeImportDialog::open(this, m_context, defaultStore, [self] {
        if (self)
            self->reload();
    });
}

// Only the main window, and only when it has an event channel, answers import relays; other
// windows send their requests to it. A request must carry string fileName and fileDataBase64 and
// an action of preview or import, and answerImport builds the reply.
void EmployeeManagementView::listenForImports() {
    if (!m_context.isMainWindow() || !m_context.events())
        return;
    m_relays = new core::MainWindowRelays(m_context, this);
    core::RelayRoute route;
    route.requestTopic = kEmployeeImportRequestTopic.toString();
    route.resultTopic = kEmployeeImportResultTopic.toString();
    route.actions = {u"preview"_s, u"import"_s};
    route.acceptsRequest = [](const QJsonObject& payload) {
        return payload.value(u"fileName"_s).isString() &&
               payload.value(u"fileDataBase64"_s).isString();
    };
    route.failureMessage = u"员工导入失败"_s;
    route.handler = [this](core::RelayCall call) { return answerImport(std::move(call)); };
    m_relays->listen(route, this);
}

QCoro::Task<QJsonObject> EmployeeManagementView::answerImport(core::RelayCall call) {
    const QPointer<EmployeeManagementView> self(this);
    const bool previewing = call.action == u"preview"_s;
    const QString fallback = previewing ? u"员工导入预校验失败"_s : u"员工导入失败"_s;
    if (!m_rights.importing)
        co_return QJsonObject{{u"success"_s, false}, {u"message"_s, u"当前账号暂无导入员工权限"_s}};
    const QString fileName = call.payload.value(u"fileName"_s).toString();
    if (!isImportFileName(fileName))
        co_return QJsonObject{{u"success"_s, false},
                              {u"message"_s, u"员工导入仅支持后端模板生成的 XLSX 文件"_s}};
    // The size limit is checked after decoding, so it applies to the file's bytes, not to the
    // base64 text.
    const QByteArray content =
        QByteArray::fromBase64(call.payload.value(u"fileDataBase64"_s).toString().toLatin1());
    if (content.size() > kMaxImportFileBytes)
        co_return QJsonObject{{u"success"_s, false}, {u"message"_s, u"导入文件不能超过 10MB"_s}};
    const ImportUpload upload{fileName, content,
                              call.payload.value(u"defaultStoreID"_s).toString()};
    EnterpriseStore& store = m_store;
    try {
        if (previewing) {
            const QJsonObject preview = co_await store.previewImport(upload);
            co_return QJsonObject{
                {u"success"_s, true}, {u"message"_s, QString()}, {u"preview"_s, preview}};
        }
        const QJsonObject answer = co_await store.runImport(upload);
        // The list is reloaded after a successful import only if the view survived the await; the
        // answer is returned either way.
        if (self)
            reload();
        co_return QJsonObject{{u"success"_s, true},
                              {u"message"_s, answer.value(u"message"_s).toString()},
                              {u"imported"_s, answer.value(u"imported"_s)}};
    } catch (const core::ApiRequestError& error) {
        co_return QJsonObject{
            {u"success"_s, false},
            {u"message"_s, error.message().isEmpty() ? fallback : error.message()}};
    }
}

}  // namespace xianyue::enterprise
