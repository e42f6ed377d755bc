/*
 * Employee list page: it works out the user's rights once, builds the header buttons, filters,
 * table and four statistic cards, and then lets the paged controller drive loading. Each
 * loadRequested runs the load coroutine, which fetches the page, two head counts and the option
 * lists, keeps only the newest result, and renders it through showRows. Row actions open the
 * detail panel, the edit form or a per-row menu. Form and dialog submissions, whether from a
 * separate window or an in-page dialog, all come back through runAction, which dispatches on the
 * action label. Every coroutine holds a QPointer to the view and checks it after each await,
 * because the view can be destroyed while a request is pending. Successful changes end with
 * reload().
 */
#include "client/enterprise/views/employee_management_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/enterprise/views/employee_account_notice.h"
#include "client/enterprise/views/employee_detail_panel.h"
#include "client/enterprise/views/employee_import_dialog.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/weighty_confirmation.h"
#include "client/modules/export/export_saver.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace {

// Time limit handed to openModuleActionWindow for the employee form and the password reset window
// (30 000 ms, i.e. 30 s).
constexpr std::chrono::milliseconds kSaveTimeLimit{30'000};

// Builds a failed ActionResult that carries only the message, so the dialog shows it and stays
// open.
modules::ActionResult refused(const QString& message) {
    return {false, message, {}};
}

// Prefers the server's message and uses the fallback only when the error carries an empty one.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().isEmpty() ? fallback : error.message();
}

// Turns permission codes into flags. The constructor calls it once, so rights granted or revoked
// later in the session are not seen by this view. Opening an account is allowed by either of two
// account-creation codes.
EmployeeRights rightsOf(const core::CurrentUser& user) {
    const auto has = [&user](const QString& code) { return core::hasPermission(user, code); };
    EmployeeRights rights;
    rights.view = has(u"employee.view"_s);
    rights.create = has(u"employee.create"_s);
    rights.update = has(u"employee.update"_s);
    rights.remove = has(u"employee.delete"_s);
    rights.importing = has(u"employee.import"_s);
    rights.exporting = has(u"employee.export"_s);
    rights.openAccount = has(u"account.create"_s) || has(u"account.create_store"_s);
    rights.resetPassword = has(u"account.reset_password"_s);
    rights.accountUpdate = has(u"account.update"_s);
    rights.assignStores = has(u"store.assign_employee"_s);
    rights.salesStatistics = has(u"employee.sales_statistics_view"_s);
    rights.salesTask = has(u"employee.sales_task"_s);
    rights.customers = has(u"customer.view"_s);
    return rights;
}

// Puts the "all" sentinel first and then one trimmed entry per option. For example, two
// departments give three choices: the all label, then both names with their ids.
QList<ui::SelectOption> selectOptions(const QString& allLabel, const QList<NamedOption>& list) {
    QList<ui::SelectOption> options = {{allLabel, u"all"_s}};
    for (const NamedOption& entry : list)
        options.append({entry.name.trimmed(), entry.id});
    return options;
}

// Maps the "all" sentinel to an empty string so the query leaves that filter unset. Any other
// value, including an empty one, passes through unchanged.
QString chosen(const QString& value) {
    return value == u"all"_s ? QString() : value;
}

}  // namespace

EmployeeManagementView::EmployeeManagementView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<EnterpriseStore>()),
      m_rights(rightsOf(context.store<core::SessionStore>().user())) {
    setObjectName(u"EmployeeManagementView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the five viewing or row-level rights open the page. A user who has just create, import
    // or export rights gets the notice label. The early return leaves m_frame null, which is why
    // reload() checks it.
    if (!m_rights.view && !m_rights.update && !m_rights.remove && !m_rights.salesStatistics &&
        !m_rights.salesTask) {
        m_denied = new QLabel(u"当前账号暂无查看员工权限。"_s, this);
        m_denied->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_denied);
        return;
    }
    m_frame =
        new ui::ListPageFrame(u"员工管理"_s, u"维护员工档案、登录账号、门店归属和销售任务。"_s);
    layout->addWidget(m_frame);
    m_error = new QLabel(this);
    m_error->setObjectName(u"errorLine"_s);
    m_error->hide();
    layout->addWidget(m_error);

    // Adds a header button only when the matching right is held. It records the button under its
    // caption in m_headerButtons and wires the click to the given slot.
    const auto addHeaderButton = [this](const QString& text, const QString& variant, bool shown,
                                        auto slot) {
        if (!shown)
            return;
        QPushButton* button = m_frame->header()->addAction(text, variant);
        button->setAccessibleName(text);
        m_headerButtons.insert(text, button);
        connect(button, &QPushButton::clicked, this, slot);
    };
    addHeaderButton(u"导入员工"_s, QString(), m_rights.importing, [this] { openImport(); });
    addHeaderButton(u"导出员工"_s, QString(), m_rights.exporting, [this] { exportList(); });
    addHeaderButton(u"添加员工"_s, u"primary"_s, m_rights.create, [this] { openForm(nullptr); });
    // showRows writes to cards 0 to 3 by index, so this count must stay at least four.
    m_frame->addStatisticCards(4);

    buildFilters();
    // Column keys must match the cell order built in showRows. The trailing actions column gets an
    // empty cell and shows the row action buttons.
    const QList<ui::TableColumn> columns = {{u"index"_s, u"序号"_s, Qt::AlignLeft, 70},
                                            {u"name"_s, u"姓名"_s, Qt::AlignLeft, 132},
                                            {u"gender"_s, u"性别"_s, Qt::AlignLeft, 72},
                                            {u"phone"_s, u"电话"_s, Qt::AlignLeft, 132},
                                            {u"department"_s, u"部门"_s, Qt::AlignLeft, 112},
                                            {u"store"_s, u"主门店"_s, Qt::AlignLeft, 136},
                                            {u"role"_s, u"角色"_s, Qt::AlignLeft, 106},
                                            {u"status"_s, u"状态"_s, Qt::AlignLeft, 92},
                                            {u"account"_s, u"账号状态"_s, Qt::AlignLeft, 92},
                                            {u"entry"_s, u"入职日期"_s, Qt::AlignLeft, 112},
                                            {u"actions"_s, u"操作"_s, Qt::AlignLeft, 260}};
    m_frame->model()->setColumns(columns);
    ui::applyColumnLayout(*m_frame->table(), columns);
    // These are all the row actions. Each row narrows them through its actionKeys in showRows.
    m_frame->table()->setRowActions(
        {{u"detail"_s, u"详情"_s}, {u"edit"_s, u"编辑"_s}, {u"more"_s, u"更多"_s}});
    // The same page key is used for the table state and for the action submissions below.
    m_frame->table()->setStateKey(kEmployeesPageKey.toString());
    m_frame->setEmptyText(u"暂无员工数据"_s);
    m_frame->setListHeading(u"员工列表"_s, u"显示 0-0 条，共 0 条"_s);
    m_frame->controller()->setPageSizes({10, 20, 50});
    m_frame->controller()->setInitialPageSize(20);
    // The controller hands out a ticket with every request. load passes it back to finishLoad or
    // failLoad so the controller can match the answer to its request.
    connect(m_frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                // The row index comes from the table and is checked against the current page. The
                // employee is copied because openForm takes a pointer and m_rows can be replaced
                // by a later reload.
                if (row < 0 || row >= m_rows.size())
                    return;
                const Employee employee = m_rows.at(row);
                if (key == u"detail"_s)
                    openDetail(employee);
                else if (key == u"edit"_s)
                    openForm(&employee);
                else if (key == u"more"_s)
                    openMoreMenu(row);
            });
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < m_rows.size())
            openDetail(m_rows.at(row));
    });

    // Separate action windows send their submissions back here only when this view sits in the
    // main window and has an event channel. They are routed to the same runAction used by in-page
    // dialogs.
    if (m_context.isMainWindow() && m_context.events()) {
        m_submissions = new modules::ModuleActionSubmissions(
            m_context, kEmployeesPageKey.toString(),
            [this](modules::ActionDialogPayload dialog, QJsonObject values) {
                return runAction(dialog.actionLabel, std::move(values), dialog.recordId);
            },
            this);
    }
    listenForImports();
    // Starts the first load once the signals are connected.
    m_frame->controller()->restart();
}

EmployeeManagementView::~EmployeeManagementView() = default;

// Builds the filter row. The department, role and store selects start with only their "all"
// choice; applyOptionChoices fills them after each successful load. The status codes are fixed
// here.
void EmployeeManagementView::buildFilters() {
    ui::FilterBar* bar = m_frame->filterBar();
    bar->setCompactSlots(4);
    bar->setFilters(
        {{u"name"_s, u"员工姓名"_s, ui::FilterKind::Keyword, u"请输入员工姓名"_s, {}, true, {}},
         {u"department"_s,
          u"部门"_s,
          ui::FilterKind::Select,
          u"全部部门"_s,
          {{u"全部部门"_s, u"all"_s}},
          true,
          u"all"_s},
         {u"role"_s,
          u"角色"_s,
          ui::FilterKind::Select,
          u"全部角色"_s,
          {{u"全部角色"_s, u"all"_s}},
          true,
          u"all"_s},
         {u"store"_s,
          u"门店"_s,
          ui::FilterKind::Select,
          u"全部门店"_s,
          {{u"全部门店"_s, u"all"_s}},
          true,
          u"all"_s},
         {u"status"_s,
          u"状态"_s,
          ui::FilterKind::Select,
          u"全部状态"_s,
          {{u"全部状态"_s, u"all"_s},
           {u"在职"_s, u"active"_s},
           {u"试用期"_s, u"probation"_s},
           {u"离职"_s, u"resigned"_s},
           {u"停职"_s, u"suspended"_s}},
          true,
          u"all"_s},
         {u"entry"_s, u"入职日期"_s, ui::FilterKind::DateRange, u"开始日期"_s, {}, true, {}}});
    // Any change to a value or to the date range restarts the paged controller, so the list is
    // queried again with the new filters.
    connect(bar, &ui::FilterBar::valueChanged, this,
            [this](const QString&, const QString&) { m_frame->controller()->restart(); });
    connect(bar, &ui::FilterBar::rangeChanged, this,
            [this](const QString&, const QString&, const QString&) {
                m_frame->controller()->restart();
            });
    // Search restarts paging even when nothing changed, and reset clears every filter value before
    // restarting.
    auto* search = new QPushButton(u"搜索"_s);
    search->setAccessibleName(u"搜索"_s);
    auto* reset = new QPushButton(u"重置"_s);
    reset->setAccessibleName(u"重置"_s);
    m_frame->addTabRowWidget(search);
    m_frame->addTabRowWidget(reset);
    connect(search, &QPushButton::clicked, this, [this] { m_frame->controller()->restart(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_frame->filterBar()->clearValues();
        m_frame->controller()->restart();
    });
}

// Collects the query from the controller's page state and the filter bar. load overwrites page and
// perPage with the controller's request, and exportList sends the filters as they stand. The name
// is trimmed, and "all" selections become empty strings.
EmployeeQuery EmployeeManagementView::currentQuery() const {
    EmployeeQuery query;
    query.page = m_frame->controller()->page();
    query.perPage = m_frame->controller()->pageSize();
    const ui::FilterBar* bar = m_frame->filterBar();
    query.name = bar->value(u"name"_s).trimmed();
    query.departmentId = chosen(bar->value(u"department"_s));
    query.roleId = chosen(bar->value(u"role"_s));
    query.storeId = chosen(bar->value(u"store"_s));
    query.status = chosen(bar->value(u"status"_s));
    const auto [start, end] = bar->range(u"entry"_s);
    query.startDate = start;
    query.endDate = end;
    return query;
}

void EmployeeManagementView::reload() {
    // m_frame is null on the no-permission page, so there is nothing to reload.
    if (m_frame)
        m_frame->controller()->reload();
}

// Each call takes a new sequence number from m_loads. After all awaits, only the call that still
// holds the latest number applies its result. For example, load A gets 1 and load B gets 2; if A
// finishes after B, 1 != 2 and A is dropped.
QCoro::Task<void> EmployeeManagementView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<EmployeeManagementView> self(this);
    const quint64 sequence = ++m_loads;
    EmployeeQuery query = currentQuery();
    query.page = page;
    query.perPage = pageSize;
    EnterpriseStore& store = m_store;
    // Everything starts together; only the newest load is shown.
    QCoro::Task<EmployeePage> list = store.queryEmployees(query);
    // An empty status counts every employee and "active" counts staff in service. Both feed the
    // first statistic card, independent of the current filters.
    QCoro::Task<qint64> all = store.countEmployees(QString());
    QCoro::Task<qint64> active = store.countEmployees(u"active"_s);
    // Each option list is requested only when the user may view that kind of record. A list that
    // is not requested stays empty, so its filter offers just "all" and the form gets no choices
    // for it.
    std::optional<QCoro::Task<QList<NamedOption>>> stores, departments, roles, products;
    // The user is read again on each load, unlike m_rights, so these four view checks follow the
    // current session.
    const core::CurrentUser user = m_context.store<core::SessionStore>().user();
    if (core::hasPermission(user, u"store.view"_s))
        stores.emplace(store.storeOptions());
    if (core::hasPermission(user, u"department.view"_s))
        departments.emplace(store.departmentOptions());
    if (core::hasPermission(user, u"role.view"_s))
        roles.emplace(store.roleOptions());
    if (core::hasPermission(user, u"product.view"_s))
        products.emplace(store.productOptions());
    EmployeePage answer;
    qint64 allTotal = 0, activeTotal = 0;
    QList<NamedOption> storeList, departmentList, roleList, productList;
    bool failed = false;
    // Results are awaited in order. The first ApiRequestError skips the rest and marks the load
    // failed; other exception types are not caught here.
    try {
        auto rows = co_await std::move(list);
        answer = std::move(rows);
        auto allCount = co_await std::move(all);
        allTotal = allCount;
        auto activeCount = co_await std::move(active);
        activeTotal = activeCount;
        if (stores) {
            auto value = co_await std::move(*stores);
            storeList = std::move(value);
        }
        if (departments) {
            auto value = co_await std::move(*departments);
            departmentList = std::move(value);
        }
        if (roles) {
            auto value = co_await std::move(*roles);
            roleList = std::move(value);
        }
        if (products) {
            auto value = co_await std::move(*products);
            productList = std::move(value);
        }
    } catch (const core::ApiRequestError&) {
        failed = true;
    }
    // Nothing is touched when the view has gone or a newer load has started meanwhile.
    if (!self || sequence != m_loads)
        co_return;
    // On failure the table, totals and footer are emptied and the error line and a toast are
    // shown. The option lists from the previous successful load stay in place.
    if (failed) {
        m_frame->controller()->failLoad(ticket);
        m_rows.clear();
        m_allTotal = m_activeTotal = 0;
        showRows();
        showFooter(0);
        m_error->setText(u"加载员工数据失败"_s);
        m_error->show();
        ui::toastError(this, u"加载员工数据失败"_s);
        co_return;
    }
    // When the controller does not accept this ticket and total, the answer is discarded and the
    // error line is left as it was.
    if (!m_frame->controller()->finishLoad(ticket, answer.total))
        co_return;
    m_error->hide();
    m_rows = std::move(answer.rows);
    m_allTotal = allTotal;
    m_activeTotal = activeTotal;
    m_allStores = std::move(storeList);
    m_allRoles = std::move(roleList);
    m_choices.departments = std::move(departmentList);
    m_products = std::move(productList);
    // The form choices keep only active stores and roles, while m_allStores and m_allRoles keep
    // every entry. That way filters and store names in the table still cover inactive ones.
    // Departments are not filtered.
    m_choices.stores.clear();
    for (const NamedOption& entry : std::as_const(m_allStores)) {
        if (isActiveStoreStatus(entry.status))
            m_choices.stores.append(entry);
    }
    m_choices.roles.clear();
    for (const NamedOption& entry : std::as_const(m_allRoles)) {
        if (isActiveRoleStatus(entry.status))
            m_choices.roles.append(entry);
    }
    // Filters are refreshed before the rows are drawn. showRows reads m_allStores to fill in
    // missing store names.
    applyOptionChoices();
    showRows();
    showFooter(answer.total);
}

// The department filter uses the same list the form gets. The role and store filters use the full
// lists, so employees can still be found by an inactive role or store.
void EmployeeManagementView::applyOptionChoices() {
    ui::FilterBar* bar = m_frame->filterBar();
    bar->setChoices(u"department"_s, selectOptions(u"全部部门"_s, m_choices.departments),
                    u"全部部门"_s, true);
    bar->setChoices(u"role"_s, selectOptions(u"全部角色"_s, m_allRoles), u"全部角色"_s, true);
    bar->setChoices(u"store"_s, selectOptions(u"全部门店"_s, m_allStores), u"全部门店"_s, true);
}

// The footer range is worked out from the controller's page and size and the number of rows on
// this page. For example, page 3 with size 20, 7 rows and a total of 47 gives 41-47 of 47. A total
// of 0 gives 0-0.
void EmployeeManagementView::showFooter(qint64 total) {
    const int page = m_frame->controller()->page();
    const int size = m_frame->controller()->pageSize();
    const qint64 first = total == 0 ? 0 : qint64(page - 1) * size + 1;
    const qint64 last = total == 0 ? 0 : first + m_rows.size() - 1;
    m_frame->setListDescription(u"显示 %1-%2 条，共 %3 条"_s.arg(first).arg(last).arg(total));
}

void EmployeeManagementView::showRows() {
    // Lookup from store id to name, used only when an employee lacks its own primary store name.
    QHash<QString, QString> storeNames;
    for (const NamedOption& store : std::as_const(m_allStores))
        storeNames.insert(store.id, store.name);
    // Offset for the running index column. For example, page 2 with size 20 numbers its first row
    // 21.
    const int offset = (m_frame->controller()->page() - 1) * m_frame->controller()->pageSize();
    QList<ui::TableRow> rows;
    int accounts = 0, incomplete = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Employee& e = m_rows.at(i);
        // Both counters cover only the current page. An account counts as open when userId is
        // non-empty.
        accounts += e.userId.isEmpty() ? 0 : 1;
        incomplete += needsProfileCompletion(e) ? 1 : 0;
        const QString status = employeeStatusCode(e);
        const QString account = accountStatusCode(e);
        ui::TableRow row;
        row.id = e.id;
        QString primaryStore = e.primaryStoreName;
        if (primaryStore.isEmpty())
            primaryStore = storeNames.value(e.primaryStoreId);
        row.cells = {{QString::number(offset + i + 1)},
                     {e.name, e.employeeNo, {}, true},
                     {genderLabel(e.gender)},
                     {textOrDash(e.phone)},
                     {textOrDash(e.departmentName)},
                     {textOrDash(primaryStore)},
                     {employeeRoleLabel(e)},
                     {employeeStatusLabel(status), {}, employeeStatusTone(status)},
                     {accountStatusLabel(account), {}, accountStatusTone(account)},
                     {dayOrDash(e.entryDate)},
                     {}};
        // Row actions are limited per row. Detail is always offered, edit needs the update right,
        // and more appears only when the menu would have at least one entry for this employee.
        row.offersAllActions = false;
        row.actionKeys = {u"detail"_s};
        if (m_rights.update)
            row.actionKeys.append(u"edit"_s);
        if (!moreMenuEntries(m_rights, e).isEmpty())
            row.actionKeys.append(u"more"_s);
        rows.append(row);
    }
    m_frame->showRows(rows);
    // The cards are refreshed on every render, failure included. Card 2 shows the task count and
    // the name of the employee in the open detail panel, or a dash when none is open.
    const QList<ui::StatCard*>& cards = m_frame->statisticCards();
    cards.at(0)->setContent(u"员工总数"_s, QString::number(m_allTotal), u"在职"_s,
                            u"%1 人"_s.arg(m_activeTotal));
    cards.at(1)->setContent(u"本页已开通账号"_s, QString::number(accounts), u"当前页员工"_s,
                            QString::number(m_rows.size()));
    cards.at(2)->setContent(u"销售任务"_s, QString::number(m_lastDetailTasks), u"当前详情员工"_s,
                            m_detail ? m_detail->employee().name : u"-"_s);
    cards.at(3)->setContent(u"本页待完善档案"_s, QString::number(incomplete),
                            u"缺少手机号或身份证号"_s, QString());
    // rowsShown is emitted after every render, including the empty one after a failed load.
    Q_EMIT rowsShown();
}

// Searches only the rows of the current page. The returned pointer points into m_rows and becomes
// invalid when the next load replaces it; the result is null for employees on other pages.
const Employee* EmployeeManagementView::findEmployee(const QString& id) const {
    for (const Employee& e : m_rows) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

// A null employee means create and a non-null one means edit, each with its own right. The form is
// offered as a separate window first; when that window does not open, an in-page dialog is used
// instead. Both send their submissions through runAction.
void EmployeeManagementView::openForm(const Employee* employee) {
    if (!employee && !m_rights.create) {
        ui::toastWarning(this, u"当前账号暂无新增员工权限"_s);
        return;
    }
    if (employee && !m_rights.update) {
        ui::toastWarning(this, u"当前账号暂无编辑员工权限"_s);
        return;
    }
    // The employee is copied into the context, so the form does not depend on m_rows staying the
    // same.
    EmployeeFormContext context;
    if (employee)
        context.employee = *employee;
    context.canAssignStores = m_rights.assignStores;
    context.canUpdateAccount = m_rights.accountUpdate;
    const modules::ActionDialogPayload payload = employeeFormPayload(context, m_choices);
    const modules::ActionWindowSize size{{980, 840}, {760, 620}};
    if (modules::openModuleActionWindow(m_context, payload, kSaveTimeLimit, size))
        return;
    modules::openModuleActionDialogInPage(
        this, payload,
        [this](modules::ActionDialogPayload dialog, QJsonObject values) {
            return runAction(dialog.actionLabel, std::move(values), dialog.recordId);
        },
        &m_context);
}

// Dispatches on the dialog's action label. Save and reset take the record id as given, while the
// task actions fall back to the employee_id field when no record id comes with the dialog. Any
// other label is refused.
QCoro::Task<modules::ActionResult> EmployeeManagementView::runAction(
    QString label, QJsonObject values, std::optional<QString> recordId) {
    if (label == kSaveEmployeeAction)
        co_return co_await saveEmployee(std::move(values), std::move(recordId));
    if (label == kResetPasswordAction)
        co_return co_await resetPassword(std::move(values), std::move(recordId));
    const QString employeeId = recordId.value_or(values.value(u"employee_id"_s).toString());
    if (label == u"查询员工明细"_s)
        co_return co_await queryDetail(std::move(values), employeeId);
    if (label == u"保存销售任务"_s)
        co_return co_await saveTask(std::move(values), employeeId);
    if (label == u"选择编辑销售任务"_s)
        co_return co_await chooseTaskForEdit(std::move(values), employeeId);
    if (label == u"删除销售任务"_s)
        co_return co_await deleteTask(values.value(u"task_id"_s).toString(), employeeId);
    co_return refused(u"不支持的员工窗口操作"_s);
}

// Editing means a non-empty record id. Rights are checked again because submissions can come from
// a separate window opened earlier. m_saving rejects a second save while one is pending and is
// cleared on both outcomes, but only while the view still exists.
QCoro::Task<modules::ActionResult> EmployeeManagementView::saveEmployee(
    QJsonObject values, std::optional<QString> recordId) {
    const QPointer<EmployeeManagementView> self(this);
    const bool editing = recordId && !recordId->isEmpty();
    if (!editing && !m_rights.create)
        co_return refused(u"当前账号暂无新增员工权限"_s);
    if (editing && !m_rights.update)
        co_return refused(u"当前账号暂无编辑员工权限"_s);
    if (const auto refusal = employeeFormRefusal(values))
        co_return refused(*refusal);
    if (m_saving)
        co_return refused(u"员工信息正在保存，请稍候"_s);
    // The current account details are sent only when the employee is on the current page, already
    // has an account, the user may update accounts, and the form includes a username.
    const Employee* known = editing ? findEmployee(*recordId) : nullptr;
    const bool withAccount = known && !known->userId.isEmpty() && m_rights.accountUpdate &&
                             values.contains(u"username"_s);
    QJsonObject body = employeeBody(values, withAccount, core::todayInShanghai());
    // When the edited employee is not on the current page, known is null and the stores from the
    // form are sent unchanged.
    if (editing && known && !m_rights.assignStores) {
        // Without the right to move employees the stores are sent as they were.
        body.insert(u"store_ids"_s, QJsonArray::fromStringList(storeMembership(*known)));
        body.insert(u"primary_store_id"_s, known->primaryStoreId);
    }
    EnterpriseStore& store = m_store;
    m_saving = true;
    std::optional<OpenedAccount> opened;
    try {
        if (editing) {
            co_await store.updateEmployee(*recordId, body);
        } else {
            auto account = co_await store.createEmployee(body);
            opened = std::move(account);
        }
    } catch (const core::ApiRequestError& error) {
        if (self)
            m_saving = false;
        co_return refused(failureText(error, u"保存员工失败"_s));
    }
    const QString message = editing ? u"员工信息更新成功"_s : u"员工创建成功"_s;
    // If the view has gone, success is still reported to the dialog but no member is touched.
    if (!self)
        co_return modules::ActionResult{true, message, {}};
    m_saving = false;
    // Only a create returns an OpenedAccount, so the account notice follows new employees only.
    if (opened)
        showAccountNotice(*opened);
    reload();
    ui::toastSuccess(this, message);
    co_return modules::ActionResult{true, message, {}};
}

void EmployeeManagementView::showAccountNotice(const OpenedAccount& account) {
    openAccountNotice(m_context, this, account);
}

// Any earlier menu is scheduled for deletion before a new one is built, and the new menu deletes
// itself when closed. Each action captures its own copy of the employee, so a reload while the
// menu is open does not change its target.
void EmployeeManagementView::openMoreMenu(int row) {
    if (row < 0 || row >= m_rows.size())
        return;
    const Employee employee = m_rows.at(row);
    const QList<MoreMenuEntry> entries = moreMenuEntries(m_rights, employee);
    if (entries.isEmpty())
        return;
    if (m_moreMenu)
        m_moreMenu->deleteLater();
    auto* menu = new QMenu(this);
    menu->setObjectName(u"employeeMoreMenu"_s);
    menu->setAccessibleName(u"更多"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MoreMenuEntry& entry : entries) {
        if (entry.dividerBefore)
            menu->addSeparator();
        QAction* action = menu->addAction(entry.label);
        action->setObjectName(entry.key);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this,
                [this, key = entry.key, employee] { runMoreEntry(key, employee); });
    }
    m_moreMenu = menu;
    // The menu opens under the row's more button, or at the cursor when the table reports no
    // rectangle for it.
    QRect cell = m_frame->table()->rowActionRect(row, u"more"_s);
    const QPoint at =
        cell.isEmpty() ? QCursor::pos() : m_frame->table()->mapToGlobal(cell.bottomLeft());
    menu->popup(at);
}

// Unknown keys do nothing. The coroutine handlers are started and not awaited, so each one reports
// its own outcome through toasts.
void EmployeeManagementView::runMoreEntry(const QString& key, const Employee& employee) {
    if (key == u"open-account"_s)
        openAccount(employee);
    else if (key == u"reset-password"_s)
        openPasswordReset(employee);
    else if (key == u"disable-account"_s || key == u"enable-account"_s)
        switchAccount(employee);
    else if (key == u"set-admin"_s || key == u"revoke-admin"_s)
        changeAdministrator(employee);
    else if (key == u"delete"_s)
        remove(employee);
}

// The employee is taken by value so the copy outlives the caller across the await.
QCoro::Task<void> EmployeeManagementView::openAccount(Employee employee) {
    const QPointer<EmployeeManagementView> self(this);
    if (!m_rights.openAccount) {
        ui::toastWarning(this, u"当前账号暂无开通账号权限"_s);
        co_return;
    }
    EnterpriseStore& store = m_store;
    OpenedAccount account;
    try {
        auto opened = co_await store.openAccount(employee.id);
        account = std::move(opened);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"开通员工账号失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    showAccountNotice(account);
    reload();
    ui::toastSuccess(this, u"员工账号已开通"_s);
}

// The right and an existing account are checked before any window opens, and resetPassword checks
// them again on submit. The in-page copy drops the subtitle.
void EmployeeManagementView::openPasswordReset(const Employee& employee) {
    if (!m_rights.resetPassword) {
        ui::toastWarning(this, u"当前账号暂无重置密码权限"_s);
        return;
    }
    if (employee.userId.isEmpty()) {
        ui::toastWarning(this, u"员工账号不存在"_s);
        return;
    }
    const modules::ActionDialogPayload payload = resetPasswordPayload(employee);
    const modules::ActionWindowSize size{{520, 430}, {420, 350}};
    if (modules::openModuleActionWindow(m_context, payload, kSaveTimeLimit, size))
        return;
    modules::ActionDialogPayload inPage = payload;
    inPage.subtitle.clear();
    modules::openModuleActionDialogInPage(
        this, inPage,
        [this](modules::ActionDialogPayload dialog, QJsonObject values) {
            return runAction(dialog.actionLabel, std::move(values), dialog.recordId);
        },
        &m_context);
}

// Checks run in order: right, matching confirmation, then a length of at least 8 UTF-16 code
// units, then an account for an employee on the current page. The user id is copied before the
// await because m_rows may be replaced meanwhile.
QCoro::Task<modules::ActionResult> EmployeeManagementView::resetPassword(
    QJsonObject values, std::optional<QString> recordId) {
    if (!m_rights.resetPassword)
        co_return refused(u"当前账号暂无重置密码权限"_s);
    const QString password = values.value(u"new_password"_s).toString();
    if (password != values.value(u"confirm_password"_s).toString())
        co_return refused(u"两次输入的密码不一致"_s);
    if (password.size() < 8)
        co_return refused(u"新密码至少需要 8 位"_s);
    const Employee* employee = recordId ? findEmployee(*recordId) : nullptr;
    if (!employee || employee->userId.isEmpty())
        co_return refused(u"员工账号不存在"_s);
    const QString userId = employee->userId;
    EnterpriseStore& store = m_store;
    try {
        co_await store.resetPassword(userId, password);
    } catch (const core::ApiRequestError& error) {
        co_return refused(failureText(error, u"重置密码失败"_s));
    }
    co_return modules::ActionResult{true, u"密码已重置"_s, {}};
}

// Any account status other than "disabled" leads to disabling, and only the disable confirmation
// is styled as dangerous. The update body carries just the new account status.
QCoro::Task<void> EmployeeManagementView::switchAccount(Employee employee) {
    const QPointer<EmployeeManagementView> self(this);
    if (!m_rights.accountUpdate) {
        ui::toastWarning(this, u"当前账号暂无启停员工账号权限"_s);
        co_return;
    }
    const bool disabling = accountStatusCode(employee) != u"disabled"_s;
    const QString action = disabling ? u"停用"_s : u"启用"_s;
    ui::ConfirmOptions options;
    options.title = action + u"员工账号"_s;
    options.message =
        (disabling ? u"停用后员工将无法登录"_s : u"启用后员工可重新登录"_s) + u"，确定继续吗？"_s;
    options.danger = disabling;
    const bool confirmed = co_await modules::askConfirmation(this, m_context, options);
    if (!self || !confirmed)
        co_return;
    EnterpriseStore& store = m_store;
    try {
        const QJsonObject body{{u"account_status"_s, disabling ? u"disabled"_s : u"active"_s}};
        co_await store.updateEmployee(employee.id, body);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"更新员工账号状态失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    reload();
    ui::toastSuccess(this, u"员工账号已"_s + action);
}

// Grants or revokes depending on the current administrator state. Only the revoke confirmation is
// styled as dangerous.
QCoro::Task<void> EmployeeManagementView::changeAdministrator(Employee employee) {
    const QPointer<EmployeeManagementView> self(this);
    if (!m_rights.accountUpdate) {
        ui::toastWarning(this, u"当前账号暂无管理员授权权限"_s);
        co_return;
    }
    const bool granting = !isAdministrator(employee);
    ui::ConfirmOptions options;
    options.title = granting ? u"设置管理员"_s : u"解除管理员"_s;
    options.message = granting ? u"确定将员工“%1”设置为管理员吗？"_s.arg(employee.name)
                               : u"确定解除员工“%1”的管理员权限吗？"_s.arg(employee.name);
    options.danger = !granting;
    const bool confirmed = co_await modules::askConfirmation(this, m_context, options);
    if (!self || !confirmed)
        co_return;
    EnterpriseStore& store = m_store;
    try {
        co_await store.setAdministrator(employee.id, granting);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"更新管理员权限失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    reload();
    ui::toastSuccess(this, granting ? u"已设置管理员"_s : u"已解除管理员"_s);
}

// Deletion needs the remove right and an explicit confirmation. The list reloads only after the
// server accepts it.
QCoro::Task<void> EmployeeManagementView::remove(Employee employee) {
    const QPointer<EmployeeManagementView> self(this);
    if (!m_rights.remove) {
        ui::toastWarning(this, u"当前账号暂无删除员工权限"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"删除员工"_s;
    options.message = u"确定删除员工“%1”吗？"_s.arg(employee.name);
    options.confirmText = u"删除"_s;
    options.danger = true;
    const bool confirmed = co_await modules::askConfirmation(this, m_context, options);
    if (!self || !confirmed)
        co_return;
    EnterpriseStore& store = m_store;
    try {
        co_await store.removeEmployee(employee.id);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"删除员工失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    reload();
    ui::toastSuccess(this, u"员工已删除"_s);
}

// The filters are read before the first await, so the export matches what the filter bar showed
// when it was started. The view is checked after each await.
QCoro::Task<void> EmployeeManagementView::exportList() {
    const QPointer<EmployeeManagementView> self(this);
    if (!m_rights.exporting) {
        ui::toastWarning(this, u"当前账号暂无导出员工权限"_s);
        co_return;
    }
    EnterpriseStore& store = m_store;
    core::WindowContext& context = m_context;
    // The file name uses the UTC date text, while saveEmployee uses today's date in Shanghai.
    const QString fileName = u"员工列表-%1.xlsx"_s.arg(core::todayInUtcText());
    const EmployeeQuery filters = currentQuery();
    try {
        const QByteArray content = co_await store.exportEmployees(filters);
        if (!self)
            co_return;
        const bool saved = co_await modules::saveExport(context, content, fileName);
        if (!self || !saved)
            co_return;
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"导出员工失败"_s));
        co_return;
    }
    // Reached only when the content was received and saveExport reported it saved.
    ui::toastSuccess(this, u"员工列表导出成功"_s);
}

}  // namespace xianyue::enterprise
