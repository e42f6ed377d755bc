/*
 * Shows salary records one page at a time from the finance store, filtered by a filter bar whose
 * employee and department choices come from a separate scope-options request. The constructor
 * builds the frame, filters, columns and row actions, then starts loadOptions and reload. reload
 * hands over to the paged controller, whose loadRequested signal drives load, and showRecords
 * turns the stored page into rows and statistic cards. Row actions go through onRowAction to
 * detail, form, pay or delete. Both form paths and the registered submissions handler end in
 * saveSalary. Every coroutine holds a QPointer to the panel and checks it after each await,
 * because the widget may be deleted while a request is pending.
 */
#include "client/finance/views/payroll_panel.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/money.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/finance/finance_query.h"
#include "client/finance/finance_store.h"
#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/detail_payload.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/dialogs/weighty_confirmation.h"
#include "client/modules/export/export_saver.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/form_builder.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/modal_overlay.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/table_roles.h"
#include "client/ui/toast.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

// The yuan amount is turned into fen first; when fenFromYuan gives no value, the cell shows a zero
// amount instead of failing.
QString money(double yuan) {
    return core::formatFullWidthYuan(core::fenFromYuan(yuan).value_or(0));
}

// The server's message is used unless it is blank after trimming. For example, a message of only
// spaces gives the fallback, while a non-blank message is returned untrimmed.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Today's date in Shanghai as four-digit year, dash, two-digit month. This is the default month
// for both the filter and a new record.
QString currentMonth() {
    return core::todayInShanghai().toString(u"yyyy-MM"_s);
}

// The same page key goes into the form payload, the detail payload and the submissions handler
// registered in the constructor.
constexpr QStringView kSalaryPage = u"finance-salaries";
// These texts serve both as dialog titles and as action labels. saveSalary tells create from edit
// by comparing actionLabel with these constants, so a payload with any other label is refused.
const QString kCreateLabel = u"新增薪资明细"_s;
const QString kEditLabel = u"编辑薪资明细"_s;

// SalaryChoices pairs are (value, label), while an Option is built label first, so each pair is
// swapped here.
QList<modules::Option> optionsOf(const SalaryChoices& choices) {
    QList<modules::Option> options;
    for (const auto& [value, label] : choices)
        options.append({label, value});
    return options;
}

// Amount fields accept 0 up to 1e9 in steps of 0.01, shown with two decimals, that is, whole
// cents.
modules::FormField amountField(const QString& key, const QString& label, double value) {
    modules::FormField field{key, label, modules::FieldType::Number};
    field.min = 0;
    field.max = 1e9;
    field.step = 0.01;
    field.precision = 2;
    field.value = value;
    return field;
}

// The salary form as a generic form: employee, department, month, the six components, how the
// net pay is made and the remark.
modules::ActionDialogPayload salaryFormPayload(const std::optional<SalaryRecord>& existing,
                                               const SalaryChoices& employees,
                                               const SalaryChoices& departments) {
    using modules::FieldType;
    // When creating, a default SalaryRecord supplies the starting values, so every field begins
    // from that record's defaults.
    const SalaryRecord record = existing.value_or(SalaryRecord{});
    modules::ActionDialogPayload payload;
    payload.title = existing ? kEditLabel : kCreateLabel;
    payload.subtitle =
        u"实发工资默认由下列明细汇总；特殊情况可选手工指定。保存后仍需单独确认发放。"_s;
    payload.width = u"740px"_s;
    payload.primaryText = existing ? u"保存修改"_s : u"保存薪资"_s;
    payload.pageKey = kSalaryPage.toString();
    payload.actionLabel = payload.title;
    payload.actionKind = u"form"_s;
    // recordId is set only for edits. saveSalary uses it to find the record again in m_records.
    if (existing)
        payload.recordId = record.id;
    modules::FormField employee{u"employee_id"_s, u"员工"_s, FieldType::Select, u"请选择员工"_s};
    employee.options = optionsOf(employees);
    // When the edited record's employee is not among the loaded choices, an option built from the
    // record's own name and id is added, so the disabled select can still show who the record
    // belongs to.
    if (existing && !record.employeeId.isEmpty() &&
        std::none_of(employees.cbegin(), employees.cend(),
                     [&record](const auto& item) { return item.first == record.employeeId; }))
        employee.options.append({record.employeeName, record.employeeId});
    employee.required = true;
    // The employee and month are locked while editing, so an edit cannot move a record to another
    // person or month.
    employee.disabled = existing.has_value();
    employee.value = record.employeeId;
    payload.fields.append(employee);
    modules::FormField department{u"department_id"_s, u"部门"_s, FieldType::Select,
                                  u"请选择部门"_s};
    department.options = optionsOf(departments);
    department.value = record.departmentId;
    payload.fields.append(department);
    modules::FormField month{u"salary_month"_s, u"薪资月份"_s, FieldType::Text, u"YYYY-MM"_s};
    month.required = true;
    month.disabled = existing.has_value();
    month.value = existing ? record.month : currentMonth();
    payload.fields.append(month);
    // One amount field is added per salaryComponents entry, and index i reads
    // record.components[i]. The record therefore needs at least as many component values as
    // salaryComponents has entries.
    for (std::size_t i = 0; i < salaryComponents().size(); ++i)
        payload.fields.append(amountField(salaryComponents()[i].key, salaryComponents()[i].label,
                                          record.components[i]));
    modules::FormField mode{u"mode"_s, u"实发方式"_s, FieldType::Select};
    mode.options = {{u"按明细汇总"_s, u"calculated"_s}, {u"手工指定"_s, u"manual"_s}};
    // Only an edited record for which hasManualNetPay holds starts in manual mode; new records
    // always start as calculated.
    mode.value = existing && hasManualNetPay(record) ? u"manual"_s : u"calculated"_s;
    payload.fields.append(mode);
    modules::FormField manual = amountField(u"manual_amount"_s, u"手工实发金额"_s, record.netPay);
    // The manual amount shows only while mode is "manual", and it is prefilled with the record's
    // stored net pay.
    manual.visibleWhen = modules::VisibleWhen{u"mode"_s, u"manual"_s};
    payload.fields.append(manual);
    modules::FormField remark{u"remark"_s, u"备注"_s, FieldType::Textarea, u"请输入薪资备注"_s};
    remark.value = record.remark;
    payload.fields.append(remark);
    return payload;
}

// Returned instead of calling saveSalary once the panel is gone, so the dialog gets a failed
// result with a message rather than a call on a deleted object.
QCoro::Task<modules::ActionResult> pageClosed() {
    co_return modules::ActionResult{false, u"薪资页面已关闭，请重新打开后再试"_s, {}};
}

}  // namespace

PayrollManagementPanel::PayrollManagementPanel(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_store(context.store<FinanceStore>()) {
    setObjectName(u"PayrollManagementPanel"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new ui::ListPageFrame(u"薪资管理"_s,
                                    u"按员工和月份维护薪资明细，查看实发工资与发放状态。"_s, this);
    layout->addWidget(m_frame);
    QPushButton* exportButton = m_frame->header()->addAction(u"导出薪资"_s);
    exportButton->setAccessibleName(u"导出薪资"_s);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportSalaries(); });
    QPushButton* create = m_frame->header()->addAction(u"新增薪资"_s, u"primary"_s);
    create->setAccessibleName(u"新增薪资"_s);
    connect(create, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    // Three cards are created here; showRecords fills them by index 0, 1 and 2, so the count must
    // stay at three or more.
    m_frame->addStatisticCards(3);
    // The salary form's own window asks this panel to save.
    const QPointer<PayrollManagementPanel> self(this);
    // The handler is parented to the panel and captures only a QPointer, so a submission from the
    // form's window after the panel is destroyed yields pageClosed.
    new modules::ModuleActionSubmissions(
        m_context, kSalaryPage.toString(),
        [self](modules::ActionDialogPayload dialog, QJsonObject values) {
            return self ? self->saveSalary(std::move(dialog), std::move(values)) : pageClosed();
        },
        this);
    // At first the filters are built with empty employee and department lists; loadOptions builds
    // them again once the options arrive.
    buildFilters();
    // The column order must match the order in which showRecords appends cells: month, employee,
    // department, the components, net, status, source, remark, updated and actions.
    QList<ui::TableColumn> columns = {{u"month"_s, u"薪资月份"_s, Qt::AlignLeft, 120},
                                      {u"employee"_s, u"员工"_s, Qt::AlignLeft, 130},
                                      {u"department"_s, u"部门"_s, Qt::AlignLeft, 120}};
    // The component columns follow salaryComponents order, the same order showRecords uses for
    // record.components.
    for (const SalaryComponent& component : salaryComponents())
        columns.append({component.key, component.label, Qt::AlignRight | Qt::AlignVCenter, 125});
    columns.append({u"net"_s, u"实发工资"_s, Qt::AlignRight | Qt::AlignVCenter, 145});
    columns.append({u"status"_s, u"状态"_s, Qt::AlignLeft, 100});
    columns.append({u"source"_s, u"来源"_s, Qt::AlignLeft, 130});
    columns.append({u"remark"_s, u"备注"_s, Qt::AlignLeft, 160});
    columns.append({u"updated"_s, u"更新时间"_s, Qt::AlignLeft, 175});
    columns.append({u"actions"_s, u"操作"_s, Qt::AlignLeft, 265});
    m_frame->model()->setColumns(columns);
    ui::applyColumnLayout(*m_frame->table(), columns);
    // These are all the actions a row may offer; showRecords limits each row to its own
    // actionKeys.
    m_frame->table()->setRowActions({{u"detail"_s, u"详情"_s},
                                     {u"edit"_s, u"编辑"_s},
                                     {u"pay"_s, u"确认发放"_s},
                                     {u"delete"_s, u"删除"_s, true}});
    m_frame->table()->setStateKey(u"finance-salaries"_s);
    m_frame->setEmptyText(u"暂无薪资记录"_s);
    m_frame->controller()->setPageSizes({20, 50, 100});
    m_frame->controller()->setInitialPageSize(20);
    // The ticket from the controller is handed back to finishLoad, so the controller can match
    // answers to its requests.
    connect(m_frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            &PayrollManagementPanel::onRowAction);
    // loadOptions is not awaited. reload runs right away with the default filters, and the option
    // lists arrive later.
    loadOptions();
    reload();
}

// The session user is read on each call, so a permission change is seen at the next check.
bool PayrollManagementPanel::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

// Builds "all" plus 24 months counting back from the current one (i = 0 is this month), which
// gives 25 month options in total.
void PayrollManagementPanel::buildFilters() {
    QList<ui::SelectOption> months = {{u"全部月份"_s, u"all"_s}};
    const QDate today = core::todayInShanghai();
    for (int i = 0; i < 24; ++i) {
        const QDate month = today.addMonths(-i);
        months.append({month.toString(u"yyyy年MM月"_s), month.toString(u"yyyy-MM"_s)});
    }
    QList<ui::SelectOption> employees = {{u"全部员工"_s, u"all"_s}};
    for (const auto& [value, label] : m_employees)
        employees.append({label, value});
    QList<ui::SelectOption> departments = {{u"全部部门"_s, u"all"_s}};
    for (const auto& [value, label] : m_departments)
        departments.append({label, value});
    ui::FilterBar* bar = m_frame->filterBar();
    // Only the month is carried over from the previous values, defaulting to the current month;
    // employee, department and status are reset to "all" on each rebuild.
    const QHash<QString, QString> previous = bar->values();
    // The panel's old connection is dropped before the filters are replaced. This keeps the
    // connection below from being doubled on each rebuild, and any valueChanged sent while the
    // filters are set does not reach reload.
    bar->disconnect(this);
    bar->setFilters(
        {{u"salary_month"_s, u"月份"_s, ui::FilterKind::Select, u"全部月份"_s, months, true,
          previous.value(u"salary_month"_s, currentMonth())},
         {u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword, u"搜索员工或部门"_s},
         {u"employee_id"_s, u"员工"_s, ui::FilterKind::Select, u"全部员工"_s, employees, true,
          u"all"_s},
         {u"department_id"_s, u"部门"_s, ui::FilterKind::Select, u"全部部门"_s, departments, true,
          u"all"_s},
         {u"status"_s,
          u"状态"_s,
          ui::FilterKind::Select,
          u"全部状态"_s,
          {{u"全部状态"_s, u"all"_s}, {u"待发放"_s, u"pending"_s}, {u"已发放"_s, u"paid"_s}},
          true,
          u"all"_s},
         {u"min_salary"_s, u"最低薪资"_s, ui::FilterKind::Keyword, u"最低薪资"_s},
         {u"max_salary"_s, u"最高薪资"_s, ui::FilterKind::Keyword, u"最高薪资"_s}});
    // Any filter change starts loading again from the controller's restart.
    connect(bar, &ui::FilterBar::valueChanged, this,
            [this](const QString&, const QString&) { reload(); });
}

// Blank values and "all" are left out, so only active filters reach the server. For example,
// status "all" is dropped, and keyword " abc " is sent as "abc". With paging, page and per_page
// come from the controller's current state.
QList<std::pair<QString, QString>> PayrollManagementPanel::filterQuery(bool paging) const {
    QList<std::pair<QString, QString>> query;
    if (paging) {
        query.append({u"page"_s, QString::number(m_frame->controller()->page())});
        query.append({u"per_page"_s, QString::number(m_frame->controller()->pageSize())});
    }
    const ui::FilterBar* bar = m_frame->filterBar();
    for (const QString& key : {u"salary_month"_s, u"keyword"_s, u"employee_id"_s,
                               u"department_id"_s, u"status"_s, u"min_salary"_s, u"max_salary"_s}) {
        const QString value = bar->value(key).trimmed();
        if (!value.isEmpty() && value != u"all"_s)
            query.append({key, value});
    }
    return query;
}

void PayrollManagementPanel::reload() {
    const QString minimum = m_frame->filterBar()->value(u"min_salary"_s).trimmed();
    const QString maximum = m_frame->filterBar()->value(u"max_salary"_s).trimmed();
    if (!minimum.isEmpty() && !maximum.isEmpty() && minimum.toDouble() > maximum.toDouble()) {
        ui::toastWarning(this, u"最低薪资不能大于最高薪资"_s);
        return;
    }
    // Loading itself happens in load, reached through the controller's loadRequested signal.
    m_frame->controller()->restart();
}

// The store is taken into a local before awaiting, and self is checked after the await, so no
// member is touched once the panel has been deleted.
QCoro::Task<void> PayrollManagementPanel::loadOptions() {
    const QPointer<PayrollManagementPanel> self(this);
    FinanceStore& store = m_store;
    try {
        const QJsonObject options = co_await store.salaryScopeOptions();
        if (!self)
            co_return;
        // Each array entry gives its "value" and "label" strings; a missing key gives an empty
        // string, and a missing array gives an empty list.
        const auto read = [&options](const QString& key) {
            QList<std::pair<QString, QString>> list;
            for (const QJsonValue& value : options.value(key).toArray())
                list.append({value.toObject().value(u"value"_s).toString(),
                             value.toObject().value(u"label"_s).toString()});
            return list;
        };
        m_employees = read(u"employees"_s);
        m_departments = read(u"departments"_s);
        buildFilters();
    } catch (const core::ApiRequestError&) {
        // On failure the old lists stay. While the employee list is empty, openForm refuses to
        // create a record.
        if (self)
            ui::toastWarning(this, u"员工选项加载失败"_s);
    }
}

QCoro::Task<void> PayrollManagementPanel::load(int page, int pageSize, quint64 ticket) {
    const QPointer<PayrollManagementPanel> self(this);
    // Each call takes a new sequence number. Only the latest load may change the page, so a
    // slower, older answer is dropped.
    const quint64 sequence = ++m_loads;
    QueryList query;
    for (const auto& item : filterQuery(false))
        query.append({item.first, item.second});
    // page and per_page come first and are taken from the arguments rather than the controller,
    // followed by the filters.
    query.prepend({u"per_page"_s, QString::number(pageSize)});
    query.prepend({u"page"_s, QString::number(page)});
    FinanceStore& store = m_store;
    std::pair<QJsonArray, qint64> answer;
    try {
        auto loaded = co_await store.salaries(query);
        answer = std::move(loaded);
    } catch (const core::ApiRequestError&) {
        // Only the latest load reacts to an error. It empties the list, closes its ticket with a
        // total of 0 and shows the empty state.
        if (!self || sequence != m_loads)
            co_return;
        m_records.clear();
        m_total = 0;
        m_frame->controller()->finishLoad(ticket, 0);
        showRecords();
        ui::toastWarning(this, u"薪资列表加载失败"_s);
        co_return;
    }
    // When finishLoad refuses the ticket, the answer is dropped and the shown records stay as they
    // were.
    if (!self || sequence != m_loads || !m_frame->controller()->finishLoad(ticket, answer.second))
        co_return;
    m_records.clear();
    for (const QJsonValue& value : answer.first)
        m_records.append(salaryFromJson(value.toObject()));
    m_total = answer.second;
    showRecords();
}

// The net total and the pending count cover the current page only. For example, two records with
// net 3000 and 2500, one of them paid, show 3000 + 2500 = 5500 yuan on card 1 and "1 条" on card 2.
void PayrollManagementPanel::showRecords() {
    QList<ui::TableRow> rows;
    double pageNet = 0;
    int pending = 0;
    for (const SalaryRecord& record : m_records) {
        pageNet += record.netPay;
        pending += record.isPaid() ? 0 : 1;
        ui::TableRow row;
        row.id = record.id;
        row.cells = {{record.month.isEmpty() ? u"-"_s : record.month},
                     {record.employeeName.isEmpty() ? u"-"_s : record.employeeName},
                     {record.departmentName.isEmpty() ? u"未设置"_s : record.departmentName}};
        for (double component : record.components)
            row.cells.append({money(component)});
        row.cells.append({money(record.netPay), {}, {}, true});
        row.cells.append({record.isPaid() ? u"已发放"_s : u"待发放"_s,
                          {},
                          record.isPaid() ? u"success"_s : u"warn"_s});
        row.cells.append({record.fromRun() ? u"历史核算记录"_s : u"手工录入"_s});
        row.cells.append({record.remark.isEmpty() ? u"-"_s : record.remark});
        row.cells.append({core::formatShanghaiDateTime(record.updatedAt)});
        // The actions cell stays empty; its buttons come from actionKeys.
        row.cells.append(ui::TableCell{});
        // Detail is always offered. Edit, pay and delete appear only for open records whose action
        // the user may take, each checked on its own.
        row.offersAllActions = false;
        row.actionKeys = {u"detail"_s};
        if (record.isOpen() && userMay(u"salary.update"_s))
            row.actionKeys.append(u"edit"_s);
        if (record.isOpen() && userMay(u"salary.pay"_s))
            row.actionKeys.append(u"pay"_s);
        if (record.isOpen() && userMay(u"salary.delete"_s))
            row.actionKeys.append(u"delete"_s);
        rows.append(row);
    }
    m_frame->showRows(rows);
    m_frame->setListHeading(u"薪资明细"_s,
                            m_total > 0 ? u"共 %1 条薪资记录"_s.arg(m_total) : u"暂无薪资记录"_s);
    const QList<ui::StatCard*>& cards = m_frame->statisticCards();
    cards.at(0)->setContent(u"筛选结果"_s, u"%1 条"_s.arg(m_total), QString(), QString());
    cards.at(1)->setContent(u"本页实发工资"_s, money(pageNet), QString(), QString());
    cards.at(2)->setContent(u"本页待发放"_s, u"%1 条"_s.arg(pending), QString(), QString());
}

// index is a position in m_records; an index out of range is ignored. The record is copied, so a
// later reload does not change what the action works on.
void PayrollManagementPanel::onRowAction(const QString& key, int index) {
    if (index < 0 || index >= m_records.size())
        return;
    const SalaryRecord record = m_records.at(index);
    if (key == u"detail"_s)
        openDetail(record);
    else if (key == u"edit"_s)
        openForm(record);
    else if (key == u"pay"_s)
        pay(record);
    else if (key == u"delete"_s)
        remove(record);
}

// The checks run in order: permission, then available employees (for creating only), then source,
// then paid state. Each refusal shows a warning and opens nothing.
void PayrollManagementPanel::openForm(std::optional<SalaryRecord> record) {
    if (!userMay(record ? u"salary.update"_s : u"salary.create"_s)) {
        ui::toastWarning(this,
                         record ? u"当前账号暂无编辑薪资权限"_s : u"当前账号暂无新增薪资权限"_s);
        return;
    }
    if (!record && m_employees.isEmpty()) {
        ui::toastWarning(this, u"当前没有可选员工，请先维护员工资料或检查薪资查看权限"_s);
        return;
    }
    if (record && record->fromRun()) {
        ui::toastWarning(this, u"历史核算记录仅供查看，不能在明细页直接修改"_s);
        return;
    }
    if (record && record->isPaid()) {
        ui::toastWarning(this, u"已发放记录不能修改"_s);
        return;
    }
    const modules::ActionDialogPayload payload =
        salaryFormPayload(record, m_employees, m_departments);
    // Saving waits for the service; 30 s so that a slow answer is reported as unknown, not failed.
    if (m_context.isMainWindow() &&
        modules::openModuleActionWindow(m_context, payload, std::chrono::milliseconds(30'000),
                                        modules::ActionWindowSize{{820, 780}, {640, 560}}))
        return;
    const QPointer<PayrollManagementPanel> self(this);
    modules::openModuleActionDialogInPage(
        this, payload,
        [self](modules::ActionDialogPayload dialog, QJsonObject values) {
            return self ? self->saveSalary(std::move(dialog), std::move(values)) : pageClosed();
        },
        &m_context);
}

// For an edit, the record is looked up by recordId in the current page, so a record that has left
// the page since the form opened gives the invalid-parameters result. The open state is checked
// again because the list may have reloaded.
QCoro::Task<modules::ActionResult> PayrollManagementPanel::saveSalary(
    modules::ActionDialogPayload dialog, QJsonObject values) {
    const QPointer<PayrollManagementPanel> self(this);
    const bool editing = dialog.actionLabel == kEditLabel;
    if (!editing && dialog.actionLabel != kCreateLabel)
        co_return modules::ActionResult{false, u"不支持的薪资明细操作"_s, {}};
    std::optional<SalaryRecord> existing;
    if (editing) {
        for (const SalaryRecord& record : m_records) {
            if (dialog.recordId && record.id == *dialog.recordId)
                existing = record;
        }
        if (!existing)
            co_return modules::ActionResult{false, u"薪资明细操作参数无效"_s, {}};
        if (!existing->isOpen())
            co_return modules::ActionResult{false, u"已发放记录不能修改"_s, {}};
    }
    // The main window checks the right again: a window may have been opened before it changed.
    if (!userMay(editing ? u"salary.update"_s : u"salary.create"_s))
        co_return modules::ActionResult{
            false, editing ? u"当前账号暂无编辑薪资权限"_s : u"当前账号暂无新增薪资权限"_s, {}};
    // salaryRequest turns the form values into a request body or a refusal. A refusal goes back to
    // the dialog as its message, and nothing is sent.
    const SalaryRequest request = salaryRequest(values, existing, m_employees, m_departments);
    if (request.refusal)
        co_return modules::ActionResult{false, *request.refusal, {}};
    FinanceStore& store = m_store;
    try {
        if (existing)
            co_await store.updateSalary(existing->id, request.body);
        else
            co_await store.createSalary(request.body);
    } catch (const core::ApiRequestError& error) {
        // The failure goes back to the dialog, which stays in charge of showing it; the list is
        // not reloaded.
        co_return modules::ActionResult{false, failureText(error, u"薪资明细保存失败"_s), {}};
    }
    // The list reloads only while the panel exists, but the result is returned to the dialog
    // either way.
    if (self)
        reload();
    co_return modules::ActionResult{true, existing ? u"薪资明细已更新"_s : u"薪资明细已保存"_s, {}};
}

// Builds three sections: people and payment, components, and remark with times. A detail window is
// used from the main window when it opens; otherwise the detail shows in the page.
void PayrollManagementPanel::openDetail(const SalaryRecord& record) {
    modules::DetailPayload payload;
    payload.pageKey = kSalaryPage.toString();
    payload.pageTitle = u"薪资详情"_s;
    payload.title = (record.employeeName.isEmpty() ? u"员工"_s : record.employeeName) + u" · "_s +
                    (record.month.isEmpty() ? u"薪资明细"_s : record.month);
    payload.subtitle = record.fromRun() ? u"历史自动核算数据仅作只读留存。"_s
                                        : u"此处展示已保存的薪资明细和实发金额。"_s;
    payload.recordId = record.id;
    payload.tone = record.isPaid() ? u"success"_s : u"warn"_s;
    payload.tags = {record.isPaid() ? u"已发放"_s : u"待发放"_s};
    const auto field = [](const QString& label, const QString& value) {
        return modules::DetailField{label, label, value.isEmpty() ? u"-"_s : value, {}};
    };
    modules::DetailSection people{u"员工与发放信息"_s, {}, {}};
    people.fields = {
        field(u"员工"_s, record.employeeName),
        field(u"部门"_s, record.departmentName.isEmpty() ? u"未设置"_s : record.departmentName),
        field(u"薪资月份"_s, record.month),
        field(u"实发工资"_s, money(record.netPay)),
        field(u"发放状态"_s, record.isPaid() ? u"已发放"_s : u"待发放"_s),
        field(u"记录来源"_s, record.fromRun() ? u"历史核算记录"_s : u"手工录入"_s)};
    modules::DetailSection parts{u"薪资构成"_s, {}, {}};
    // The loop follows the record's own component count and takes each label from salaryComponents
    // at the same index.
    for (std::size_t i = 0; i < record.components.size(); ++i)
        parts.fields.append(field(salaryComponents()[i].label, money(record.components[i])));
    modules::DetailSection times{u"备注与时间"_s, {}, {}};
    times.fields = {field(u"备注"_s, record.remark.isEmpty() ? u"无"_s : record.remark),
                    field(record.fromRun() ? u"创建时间"_s : u"登记时间"_s,
                          core::formatShanghaiDateTime(record.createdAt)),
                    field(u"最后更新"_s, core::formatShanghaiDateTime(record.updatedAt))};
    payload.sections = {people, parts, times};
    if (m_context.isMainWindow() && modules::openModuleDetailWindow(m_context, payload))
        return;
    modules::openModuleDetailInPage(m_context, this, payload, {});
}

QCoro::Task<void> PayrollManagementPanel::pay(SalaryRecord record) {
    return decide(std::move(record), SalaryDecision::Pay);
}

QCoro::Task<void> PayrollManagementPanel::remove(SalaryRecord record) {
    return decide(std::move(record), SalaryDecision::Delete);
}

// Steps run in order: permission check, a danger confirmation, the store call, a toast, then
// reload. Declining the confirmation ends quietly.
QCoro::Task<void> PayrollManagementPanel::decide(SalaryRecord record, SalaryDecision decision) {
    const QPointer<PayrollManagementPanel> self(this);
    const bool paying = decision == SalaryDecision::Pay;
    if (!userMay(paying ? u"salary.pay"_s : u"salary.delete"_s)) {
        ui::toastWarning(this,
                         paying ? u"当前账号暂无确认发放权限"_s : u"当前账号暂无删除薪资权限"_s);
        co_return;
    }
    const QString employee = record.employeeName.isEmpty() ? u"该员工"_s : record.employeeName;
    ui::ConfirmOptions options;
    options.danger = true;
    if (paying) {
        options.title = u"确认薪资已发放"_s;
        options.message =
            u"确认 %1 %2 的薪资 %3 已发放？确认后将同步一笔薪资支出记录，且不能再修改或删除。"_s
                .arg(employee, record.month, money(record.netPay));
        options.confirmText = u"确认已发放"_s;
    } else {
        options.title = u"删除薪资记录"_s;
        options.message = u"确定删除 %1 %2 的薪资记录吗？"_s.arg(employee, record.month);
        options.confirmText = u"确认删除"_s;
    }
    // The confirmation suspends this coroutine, so the panel may be gone when it resumes; self is
    // checked before using anything.
    const bool confirmed = co_await modules::askConfirmation(this, m_context, options);
    if (!self || !confirmed)
        co_return;
    FinanceStore& store = m_store;
    try {
        if (paying)
            co_await store.paySalary(record.id);
        else
            co_await store.deleteSalary(record.id);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(
                this, failureText(error, paying ? u"确认发放失败"_s : u"删除薪资记录失败"_s));
        co_return;
    }
    // Success is reported only while the panel still exists; a deleted panel ends quietly after
    // the call.
    if (!self)
        co_return;
    ui::toastSuccess(this,
                     paying ? u"薪资已标记为已发放，并同步至收支明细"_s : u"薪资记录已删除"_s);
    reload();
}

// Needs the export permission and at least one record on the current page. The filters are sent
// without page or per_page, and the file is named after the month filter, or 全部月份 when no single
// month is chosen.
QCoro::Task<void> PayrollManagementPanel::exportSalaries() {
    const QPointer<PayrollManagementPanel> self(this);
    if (!userMay(u"salary.export"_s)) {
        ui::toastWarning(this, u"当前账号暂无导出薪资权限"_s);
        co_return;
    }
    if (m_records.isEmpty()) {
        ui::toastWarning(this, u"没有可导出的薪资记录"_s);
        co_return;
    }
    QueryList query;
    for (const auto& item : filterQuery(false))
        query.append({item.first, item.second});
    const QString month = m_frame->filterBar()->value(u"salary_month"_s);
    const QString fileName =
        u"薪资明细-"_s + (month.isEmpty() || month == u"all"_s ? u"全部月份"_s : month) + u".csv"_s;
    // The total, store and context are copied before the await. The toast therefore reports the
    // total known when the export started.
    const qint64 total = m_total;
    FinanceStore& store = m_store;
    core::WindowContext& context = m_context;
    try {
        const QByteArray content = co_await store.exportSalaries(query);
        if (!self)
            co_return;
        const bool saved = co_await modules::saveExport(context, content, fileName);
        if (self && saved)
            ui::toastSuccess(this, u"已导出 %1 条薪资记录"_s.arg(total));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"薪资明细导出失败"_s));
    }
}

}  // namespace xianyue::finance
