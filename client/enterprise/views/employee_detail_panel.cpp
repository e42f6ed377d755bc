/*
 * Builds the detail panel of one employee: a header with the name, memberships and status tags, a
 * tab of basic fields, and, depending on the rights given, tabs of sales detail, follow-up detail
 * and sales tasks. The two detail tables fetch through the management view via fetchThroughPage,
 * holding the view only by QPointer. loadTasks reads the tasks from the view's EnterpriseStore,
 * then the figures of each measurable task, and hands both to showTasks. Publishing, editing and
 * deleting tasks are passed back to the view, and tasksChanged reports how many tasks were loaded.
 */
#include "client/enterprise/views/employee_detail_panel.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/enterprise/enterprise_store.h"
#include "client/enterprise/views/employee_detail_data_table.h"
#include "client/enterprise/views/employee_management_view.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace {

// An unknown tone falls back to the same grey as `info`; the text and the border share the colour.
QLabel* tag(const QString& text, const QString& tone, QWidget* parent) {
    static const QHash<QString, QString> colours = {{u"success"_s, u"#1f7a3a"_s},
                                                    {u"warn"_s, u"#b26a00"_s},
                                                    {u"danger"_s, u"#c0392b"_s},
                                                    {u"info"_s, u"#5b6b7f"_s}};
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        u"color: %1; border: 1px solid %1; border-radius: 4px; padding: 1px 6px;"_s.arg(
            colours.value(tone, u"#5b6b7f"_s)));
    return label;
}

// Turns the view's ActionResult into what EmployeeDetailDataTable expects: the `data` object of
// `extra` on success, or an ApiRequestError carrying the result's message. A view already
// destroyed also throws, so the table shows an error instead of touching a dangling pointer.
QCoro::Task<QJsonObject> fetchThroughPage(QPointer<EmployeeManagementView> page, QString employeeId,
                                          QJsonObject values) {
    if (!page)
        throw core::ApiRequestError(u"加载员工明细失败"_s, 0);
    const modules::ActionResult result = co_await page->queryDetail(values, employeeId);
    if (!result.success)
        throw core::ApiRequestError(result.message, 0);
    co_return result.extra.value(u"data"_s).toObject();
}

}  // namespace

EmployeeDetailPanel::EmployeeDetailPanel(EmployeeManagementView& page, Employee employee,
                                         EmployeeRights rights, QHash<QString, QString> storeNames,
                                         QWidget* parent)
    : QWidget(parent),
      m_page(&page),
      m_employee(std::move(employee)),
      m_rights(rights),
      m_storeNames(std::move(storeNames)) {
    setObjectName(u"EmployeeDetailPanel"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader());
    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName(u"员工详情"_s);
    m_tabs->addTab(buildBasics(), u"基础信息"_s);
    // The default range covers the last 30 days including today, counted on the Shanghai calendar:
    // today minus 29 through today.
    const QDate today = core::todayInShanghai();
    const QString start = today.addDays(-29).toString(Qt::ISODate);
    const QString end = today.toString(Qt::ISODate);
    // The fetch lambdas capture a guarded pointer and a copy of the id, so they stay valid however
    // long the tables outlive this constructor's locals.
    const QPointer<EmployeeManagementView> guarded(&page);
    const QString id = m_employee.id;
    if (m_rights.salesStatistics) {
        m_sales =
            new EmployeeDetailDataTable(u"sales"_s,
                                        {{u"order_no"_s, u"订单号"_s},
                                         {u"product_name"_s, u"线路"_s},
                                         {u"amount"_s, u"金额"_s},
                                         {u"order_date"_s, u"下单日期"_s}},
                                        u"当前范围暂无订单"_s, [guarded, id](QJsonObject values) {
                                            return fetchThroughPage(guarded, id, std::move(values));
                                        });
        m_tabs->addTab(m_sales, u"工作内容统计"_s);
        // setRange restarts the table, which starts its first load; the sales table only loads
        // when the sales-statistics right is present.
        m_sales->setRange(start, end);
    }
    if (m_rights.customers) {
        m_followUp =
            new EmployeeDetailDataTable(u"followup"_s,
                                        {{u"customer_name"_s, u"客户"_s},
                                         {u"phone"_s, u"电话"_s},
                                         {u"follow_up_count"_s, u"跟进次数"_s},
                                         {u"last_follow_up_at"_s, u"最近跟进"_s}},
                                        u"当前范围暂无客户"_s, [guarded, id](QJsonObject values) {
                                            return fetchThroughPage(guarded, id, std::move(values));
                                        });
        m_tabs->addTab(m_followUp, u"跟进统计"_s);
        m_followUp->setRange(start, end);
    }
    if (m_rights.salesTask) {
        m_tabs->addTab(buildTasks(), u"任务分配"_s);
        // The task load is started here and not awaited; its results arrive later through
        // loadTasks.
        loadTasks();
    }
    layout->addWidget(m_tabs, 1);
}

QWidget* EmployeeDetailPanel::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 8);
    // The badge shows the name's first character, or nothing for an empty name.
    auto* badge = new QLabel(m_employee.name.left(1), header);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        u"background: #e8f0fe; color: #1a56db; border-radius: 22px; "
        "font-size: 18px; font-weight: 600;"_s);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(m_employee.name, header);
    name->setStyleSheet(u"font-size: 17px; font-weight: 600;"_s);
    texts->addWidget(name);
    QStringList parts;
    // Empty parts and the "-" placeholders are left out, so the joined line has no stray
    // separators.
    for (const QString& part : {m_employee.departmentName, employeeRoleLabel(m_employee),
                                storeMembershipText(m_employee, m_storeNames)}) {
        if (!part.isEmpty() && part != u"-"_s)
            parts.append(part);
    }
    texts->addWidget(new QLabel(parts.join(u" · "_s), header));
    row->addLayout(texts, 1);
    const QString status = employeeStatusCode(m_employee);
    const QString account = accountStatusCode(m_employee);
    row->addWidget(tag(employeeStatusLabel(status), employeeStatusTone(status), header), 0,
                   Qt::AlignTop);
    row->addWidget(tag(accountStatusLabel(account), accountStatusTone(account), header), 0,
                   Qt::AlignTop);
    return header;
}

QWidget* EmployeeDetailPanel::buildBasics() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 12, 4, 4);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    const Employee& e = m_employee;
    // The employee number falls back to the id, and an employee without a username shows 未开通.
    const QList<std::pair<QString, QString>> fields = {
        {u"员工编号"_s, e.employeeNo.isEmpty() ? e.id : e.employeeNo},
        {u"登录账号"_s, e.username.isEmpty() ? u"未开通"_s : e.username},
        {u"性别"_s, genderLabel(e.gender)},
        {u"手机号"_s, textOrDash(e.phone)},
        {u"电子邮箱"_s, textOrDash(e.email)},
        {u"身份证号"_s, textOrDash(e.idCard)},
        {u"部门"_s, textOrDash(e.departmentName)},
        {u"所属门店"_s, storeMembershipText(e, m_storeNames)},
        {u"入职日期"_s, dayOrDash(e.entryDate)},
        {u"学历"_s, textOrDash(e.education)},
        {u"紧急联系人"_s, textOrDash(e.emergencyContact)},
        {u"紧急联系电话"_s, textOrDash(e.emergencyPhone)},
        {u"地址"_s, textOrDash(e.address)}};
    for (int i = 0; i < fields.size(); ++i) {
        auto* label = new QLabel(fields.at(i).first, page);
        label->setStyleSheet(u"color: #6b7785;"_s);
        auto* value = new QLabel(fields.at(i).second, page);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        const bool wide = fields.at(i).first == u"地址"_s;
        // Fields fill two label–value pairs per row, in columns 0–1 and 2–3. The address is placed
        // one row below its computed row and starts at column 0, with its value spanning three
        // columns so long addresses have room.
        const int row = i / 2;
        const int column = wide ? 0 : (i % 2) * 2;
        grid->addWidget(label, wide ? row + 1 : row, column);
        grid->addWidget(value, wide ? row + 1 : row, column + 1, 1, wide ? 3 : 1);
    }
    // The stretch on the row after the last keeps the fields packed at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    return page;
}

QWidget* EmployeeDetailPanel::buildTasks() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    auto* heading = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(u"销售任务"_s, page);
    title->setStyleSheet(u"font-weight: 600;"_s);
    titles->addWidget(title);
    titles->addWidget(new QLabel(u"任务进度根据服务端完整日期范围统计。"_s, page));
    heading->addLayout(titles, 1);
    m_publish = new QPushButton(u"发布任务"_s, page);
    m_publish->setAccessibleName(u"发布任务"_s);
    m_publish->setProperty("variant", u"primary"_s);
    heading->addWidget(m_publish, 0, Qt::AlignTop);
    layout->addLayout(heading);
    connect(m_publish, &QPushButton::clicked, this, [this] {
        // Publishing opens the form with no task, as a new one. The view may be gone, so m_page is
        // checked each time.
        if (m_page)
            m_page->openTaskForm(m_employee, std::nullopt);
    });
    m_taskError = new QLabel(page);
    m_taskError->setObjectName(u"taskError"_s);
    m_taskError->setStyleSheet(u"color: #c0392b;"_s);
    m_taskError->setWordWrap(true);
    m_taskError->hide();
    layout->addWidget(m_taskError);
    m_taskTable = new QTableWidget(0, 5, page);
    m_taskTable->setObjectName(u"salesTasks"_s);
    m_taskTable->setAccessibleName(u"销售任务"_s);
    m_taskTable->setHorizontalHeaderLabels(
        {u"任务"_s, u"考核目标"_s, u"进度"_s, u"截止日期"_s, u"操作"_s});
    m_taskTable->verticalHeader()->hide();
    m_taskTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_taskTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_taskTable->horizontalHeader()->setMinimumSectionSize(100);
    m_taskTable->verticalHeader()->setDefaultSectionSize(44);
    layout->addWidget(m_taskTable, 1);
    m_taskEmpty = new QLabel(u"暂无销售任务"_s, page);
    m_taskEmpty->setAlignment(Qt::AlignCenter);
    m_taskEmpty->hide();
    layout->addWidget(m_taskEmpty);
    return page;
}

QCoro::Task<void> EmployeeDetailPanel::loadTasks() {
    // The guard lets the coroutine notice the panel being destroyed while it waits on the store.
    const QPointer<EmployeeDetailPanel> self(this);
    if (!m_page)
        co_return;
    // m_taskLoads stamps this load, so a later loadTasks, for example after a task is saved,
    // supersedes this one.
    const quint64 sequence = ++m_taskLoads;
    EnterpriseStore& store = m_page->storeRef();
    const QString employeeId = m_employee.id;
    QList<SalesTask> tasks;
    QString failure;
    try {
        auto loaded = co_await store.salesTasks(employeeId);
        tasks = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().isEmpty() ? u"加载销售任务失败"_s : error.message();
    }
    // This is the first of two staleness checks, made after the task list arrives.
    if (!self || sequence != m_taskLoads)
        co_return;
    // progress is index-aligned with tasks and starts at zero for every task.
    QList<TaskProgress> progress(tasks.size());
    if (failure.isEmpty()) {
        // Every measurable task's figures are asked together.
        std::vector<std::optional<QCoro::Task<SalesFigures>>> figures;
        // figures stays index-aligned with tasks, holding nullopt for tasks that cannot be
        // measured. Order-count tasks pass their product id; amount tasks pass an empty one.
        for (const SalesTask& task : std::as_const(tasks)) {
            if (task.isMeasurable())
                figures.emplace_back(
                    store.salesFigures(employeeId, task.startDate, task.endDate,
                                       task.isOrderCount() ? task.productId : QString()));
            else
                figures.emplace_back(std::nullopt);
        }
        // The figures are awaited in task order.
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            const SalesTask& task = tasks.at(i);
            TaskProgress& p = progress[i];
            // The target is set before the measurability check, so even a failed row has a target
            // value.
            p.target = task.isOrderCount() ? double(task.targetOrderCount) : task.targetAmount;
            if (!figures[size_t(i)]) {
                // A task that cannot be measured keeps its row with the repair message.
                p.failure = kTaskRepairText.toString();
                continue;
            }
            try {
                const SalesFigures f = co_await std::move(*figures[size_t(i)]);
                p.current = task.isOrderCount() ? double(f.orderCount) : f.totalAmount;
                p.rate = completionRate(p.current, p.target);
            } catch (const core::ApiRequestError& error) {
                // A failure on one task marks only that row; the other rows still show their
                // progress.
                p.failure = error.message().isEmpty() ? u"加载销售任务失败"_s : error.message();
            }
        }
        // The second staleness check repeats the first after the figure awaits, since another load
        // may have started meanwhile.
        if (!self || sequence != m_taskLoads)
            co_return;
    }
    // When the task list itself failed, both lists are cleared and only the error line is shown.
    // The error label's visibility is set before showTasks because showTasks reads it to decide
    // whether to show the empty text.
    m_tasks = failure.isEmpty() ? tasks : QList<SalesTask>{};
    m_progress = failure.isEmpty() ? progress : QList<TaskProgress>{};
    m_taskError->setText(failure);
    m_taskError->setVisible(!failure.isEmpty());
    showTasks();
    // The count emitted is 0 when the load failed.
    Q_EMIT tasksChanged(int(m_tasks.size()));
}

void EmployeeDetailPanel::showTasks() {
    m_taskTable->setRowCount(int(m_tasks.size()));
    for (int i = 0; i < m_tasks.size(); ++i) {
        // The task is copied so a missing product name can be filled from the view's lookup
        // without changing m_tasks. The edit and delete lambdas below capture this filled copy.
        SalesTask task = m_tasks.at(i);
        if (task.productName.isEmpty() && m_page)
            task.productName = m_page->productName(task.productId);
        const TaskProgress& p = m_progress.at(i);
        m_taskTable->setItem(i, 0, new QTableWidgetItem(task.name));
        m_taskTable->setItem(i, 1, new QTableWidgetItem(taskTargetText(task)));
        auto* cell = new QWidget;
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(4, 2, 4, 2);
        cellLayout->setSpacing(2);
        if (p.failure) {
            auto* message = new QLabel(*p.failure, cell);
            message->setWordWrap(true);
            message->setStyleSheet(u"color: #c0392b;"_s);
            cellLayout->addWidget(message);
        } else {
            auto* bar = new QProgressBar(cell);
            bar->setRange(0, 10000);
            // The bar's range of 0–10000 keeps two decimals of the rate: a rate of 33.33 sets the
            // value 3333.
            bar->setValue(int(p.rate * 100));
            bar->setFormat(rateText(p.rate));
            bar->setAccessibleName(u"%1进度"_s.arg(task.name));
            bar->setMaximumHeight(14);
            cellLayout->addWidget(bar);
            cellLayout->addWidget(new QLabel(taskProgressText(task, p), cell));
        }
        m_taskTable->setCellWidget(i, 2, cell);
        m_taskTable->setItem(i, 3, new QTableWidgetItem(dayOrDash(task.endDate)));
        auto* actions = new QWidget;
        auto* actionLayout = new QHBoxLayout(actions);
        actionLayout->setContentsMargins(4, 0, 4, 0);
        auto* edit = new QPushButton(u"编辑"_s, actions);
        edit->setAccessibleName(u"编辑%1"_s.arg(task.name));
        auto* remove = new QPushButton(u"删除"_s, actions);
        remove->setAccessibleName(u"删除%1"_s.arg(task.name));
        remove->setProperty("variant", u"danger"_s);
        actionLayout->addWidget(edit);
        actionLayout->addWidget(remove);
        m_taskTable->setCellWidget(i, 4, actions);
        // Each lambda captures the task by value, so it keeps working after the table is rebuilt.
        // The view is checked first, since it may already be destroyed.
        connect(edit, &QPushButton::clicked, this, [this, task] {
            if (m_page)
                m_page->openTaskForm(m_employee, task);
        });
        connect(remove, &QPushButton::clicked, this, [this, task] {
            if (m_page)
                m_page->confirmTaskDeletion(m_employee.id, task);
        });
    }
    m_taskTable->setVisible(!m_tasks.isEmpty());
    // The empty text appears only when there are no tasks and no load error is visible, so a
    // failed load shows the error alone.
    m_taskEmpty->setVisible(m_tasks.isEmpty() && !m_taskError->isVisible());
}

}  // namespace xianyue::enterprise
