#include "client/finance/views/payroll_panel.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/money.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/finance/finance_query.h"
#include "client/finance/finance_store.h"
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

QString money(double yuan) {
    return core::formatFullWidthYuan(core::fenFromYuan(yuan).value_or(0));
}

QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

QString currentMonth() {
    return core::todayInShanghai().toString(u"yyyy-MM"_s);
}

// The salary form: employee, department, month, the six components, how the net pay is made and
// the remark; the computed net pay shows live.
class SalaryForm : public QWidget {
public:
    SalaryForm(core::WindowContext& context, FinanceStore& store,
               QList<std::pair<QString, QString>> employees,
               QList<std::pair<QString, QString>> departments, std::optional<SalaryRecord> record,
               std::function<void()> saved, std::function<void()> cancelled)
        : m_context(context),
          m_store(store),
          m_employees(std::move(employees)),
          m_departments(std::move(departments)),
          m_record(std::move(record)),
          m_saved(std::move(saved)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        auto* subtitle = new QLabel(
            u"实发工资默认由下列明细汇总；特殊情况可选手工指定。保存后仍需单独确认发放。"_s, this);
        subtitle->setWordWrap(true);
        layout->addWidget(subtitle);
        m_form = new ui::FormBuilder(this);
        layout->addWidget(m_form);
        m_preview = new QLabel(this);
        m_preview->setObjectName(u"salaryPreview"_s);
        layout->addWidget(m_preview);
        auto* note = new QLabel(
            u"实发工资默认按薪资明细汇总；手工指定时以填写的金额为准。发放需另行确认。"_s, this);
        note->setWordWrap(true);
        layout->addWidget(note);
        layout->addStretch(1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(u"取消"_s, this);
        cancel->setAccessibleName(u"取消"_s);
        m_save = new QPushButton(m_record ? u"保存修改"_s : u"保存薪资"_s, this);
        m_save->setAccessibleName(m_save->text());
        m_save->setProperty("variant", u"primary"_s);
        buttons->addWidget(cancel);
        buttons->addWidget(m_save);
        layout->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, this, std::move(cancelled));
        QObject::connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        QObject::connect(m_form, &ui::FormBuilder::valueChanged, this,
                         [this](const QString&, const QVariant&) { updatePreview(); });
        buildFields();
        updatePreview();
    }

private:
    void buildFields() {
        using ui::FieldType;
        const SalaryRecord record = m_record.value_or(SalaryRecord{});
        QList<ui::FormFieldDescription> fields;
        ui::FormFieldDescription employee{u"employee_id"_s, u"员工"_s, FieldType::Select,
                                          u"请选择员工"_s};
        for (const auto& [value, label] : m_employees)
            employee.options.append({label, value});
        if (m_record && !record.employeeId.isEmpty() &&
            std::none_of(m_employees.cbegin(), m_employees.cend(),
                         [&record](const auto& item) { return item.first == record.employeeId; }))
            employee.options.append({record.employeeName, record.employeeId});
        employee.required = true;
        employee.disabled = m_record.has_value();
        employee.value = record.employeeId;
        fields.append(employee);
        ui::FormFieldDescription department{u"department_id"_s, u"部门"_s, FieldType::Select,
                                            u"请选择部门"_s};
        for (const auto& [value, label] : m_departments)
            department.options.append({label, value});
        department.value = record.departmentId;
        fields.append(department);
        ui::FormFieldDescription month{u"salary_month"_s, u"薪资月份"_s, FieldType::Text,
                                       u"YYYY-MM"_s};
        month.required = true;
        month.disabled = m_record.has_value();
        month.value = m_record ? record.month : currentMonth();
        fields.append(month);
        for (std::size_t i = 0; i < salaryComponents().size(); ++i) {
            ui::FormFieldDescription component{salaryComponents()[i].key,
                                               salaryComponents()[i].label, FieldType::Number};
            component.min = 0;
            component.max = 1e9;
            component.precision = 2;
            component.step = 0.01;
            component.value = record.components[i];
            fields.append(component);
        }
        ui::FormFieldDescription mode{u"mode"_s, u"实发方式"_s, FieldType::Select};
        mode.options = {{u"按明细汇总"_s, u"calculated"_s}, {u"手工指定"_s, u"manual"_s}};
        mode.value = m_record && hasManualNetPay(record) ? u"manual"_s : u"calculated"_s;
        fields.append(mode);
        ui::FormFieldDescription manual{u"manual_amount"_s, u"手工实发金额"_s, FieldType::Number};
        manual.min = 0;
        manual.max = 1e9;
        manual.precision = 2;
        manual.step = 0.01;
        manual.value = record.netPay;
        manual.visibleWhen = ui::VisibleWhen{u"mode"_s, u"manual"_s};
        fields.append(manual);
        fields.append(
            {u"remark"_s, u"备注"_s, FieldType::Textarea, u"请输入薪资备注"_s, record.remark});
        m_form->setFields(fields);
    }

    std::array<double, 6> components() const {
        std::array<double, 6> values{};
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = m_form->value(salaryComponents()[i].key).toDouble();
        return values;
    }

    void updatePreview() {
        m_preview->setText(u"预计实发工资："_s + money(computedNetPay(components())));
    }

    QString labelOf(const QList<std::pair<QString, QString>>& options, const QString& value) const {
        for (const auto& [key, label] : options) {
            if (key == value)
                return label;
        }
        return {};
    }

    QCoro::Task<void> save() {
        if (m_saving)
            co_return;
        const QPointer<SalaryForm> self(this);
        const std::array<double, 6> values = components();
        const bool manual = m_form->value(u"mode"_s).toString() == u"manual"_s;
        const double manualAmount = m_form->value(u"manual_amount"_s).toDouble();
        if (const auto refusal =
                salaryAmountRefusal(values, manual ? std::optional(manualAmount) : std::nullopt)) {
            ui::toastWarning(this, *refusal);
            co_return;
        }
        const double net = manual ? manualAmount : computedNetPay(values);
        const QString departmentId = m_form->value(u"department_id"_s).toString();
        QString departmentName = labelOf(m_departments, departmentId);
        if (departmentName.isEmpty() && m_record && departmentId == m_record->departmentId)
            departmentName = m_record->departmentName;
        QJsonObject body;
        for (std::size_t i = 0; i < values.size(); ++i)
            body.insert(salaryComponents()[i].key, core::roundYuan(values[i]));
        body.insert(u"actual_amount"_s, core::roundYuan(net));
        body.insert(u"department_id"_s, departmentId);
        body.insert(u"department_name"_s, departmentName);
        body.insert(u"remark"_s, m_form->value(u"remark"_s).toString().trimmed());
        const QString employeeId = m_form->value(u"employee_id"_s).toString();
        const QString month = m_form->value(u"salary_month"_s).toString().trimmed();
        if (!m_record) {
            if (employeeId.isEmpty()) {
                ui::toastWarning(this, u"请选择员工"_s);
                co_return;
            }
            if (!isSalaryMonth(month)) {
                ui::toastWarning(this, u"薪资月份格式应为 YYYY-MM"_s);
                co_return;
            }
            body.insert(u"employee_id"_s, employeeId);
            body.insert(u"employee_name"_s, labelOf(m_employees, employeeId));
            body.insert(u"salary_month"_s, month);
            body.insert(u"registered_amount"_s, core::roundYuan(net));
            body.insert(u"status"_s, u"pending"_s);
        }
        m_saving = true;
        m_save->setEnabled(false);
        FinanceStore& store = m_store;
        const std::optional<SalaryRecord> record = m_record;
        try {
            if (record)
                co_await store.updateSalary(record->id, body);
            else
                co_await store.createSalary(body);
        } catch (const core::ApiRequestError& error) {
            if (!self)
                co_return;
            m_saving = false;
            m_save->setEnabled(true);
            ui::toastWarning(this, failureText(error, u"薪资明细保存失败"_s));
            co_return;
        }
        if (!self)
            co_return;
        ui::toastSuccess(this, record ? u"薪资明细已更新"_s : u"薪资明细已保存"_s);
        m_saved();
    }

    core::WindowContext& m_context;
    FinanceStore& m_store;
    QList<std::pair<QString, QString>> m_employees;
    QList<std::pair<QString, QString>> m_departments;
    std::optional<SalaryRecord> m_record;
    std::function<void()> m_saved;
    ui::FormBuilder* m_form = nullptr;
    QLabel* m_preview = nullptr;
    QPushButton* m_save = nullptr;
    bool m_saving = false;
};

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
    m_frame->addStatisticCards(3);
    buildFilters();
    QList<ui::TableColumn> columns = {{u"month"_s, u"薪资月份"_s, Qt::AlignLeft, 120},
                                      {u"employee"_s, u"员工"_s, Qt::AlignLeft, 130},
                                      {u"department"_s, u"部门"_s, Qt::AlignLeft, 120}};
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
    m_frame->table()->setRowActions({{u"detail"_s, u"详情"_s},
                                     {u"edit"_s, u"编辑"_s},
                                     {u"pay"_s, u"确认发放"_s},
                                     {u"delete"_s, u"删除"_s, true}});
    m_frame->table()->setStateKey(u"finance-salaries"_s);
    m_frame->setEmptyText(u"暂无薪资记录"_s);
    m_frame->controller()->setPageSizes({20, 50, 100});
    m_frame->controller()->setInitialPageSize(20);
    connect(m_frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            &PayrollManagementPanel::onRowAction);
    loadOptions();
    reload();
}

bool PayrollManagementPanel::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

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
    const QHash<QString, QString> previous = bar->values();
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
    connect(bar, &ui::FilterBar::valueChanged, this,
            [this](const QString&, const QString&) { reload(); });
}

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
    m_frame->controller()->restart();
}

QCoro::Task<void> PayrollManagementPanel::loadOptions() {
    const QPointer<PayrollManagementPanel> self(this);
    FinanceStore& store = m_store;
    try {
        const QJsonObject options = co_await store.salaryScopeOptions();
        if (!self)
            co_return;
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
        if (self)
            ui::toastWarning(this, u"员工选项加载失败"_s);
    }
}

QCoro::Task<void> PayrollManagementPanel::load(int page, int pageSize, quint64 ticket) {
    const QPointer<PayrollManagementPanel> self(this);
    const quint64 sequence = ++m_loads;
    QueryList query;
    for (const auto& item : filterQuery(false))
        query.append({item.first, item.second});
    query.prepend({u"per_page"_s, QString::number(pageSize)});
    query.prepend({u"page"_s, QString::number(page)});
    FinanceStore& store = m_store;
    std::pair<QJsonArray, qint64> answer;
    try {
        auto loaded = co_await store.salaries(query);
        answer = std::move(loaded);
    } catch (const core::ApiRequestError&) {
        if (!self || sequence != m_loads)
            co_return;
        m_records.clear();
        m_total = 0;
        m_frame->controller()->finishLoad(ticket, 0);
        showRecords();
        ui::toastWarning(this, u"薪资列表加载失败"_s);
        co_return;
    }
    if (!self || sequence != m_loads || !m_frame->controller()->finishLoad(ticket, answer.second))
        co_return;
    m_records.clear();
    for (const QJsonValue& value : answer.first)
        m_records.append(salaryFromJson(value.toObject()));
    m_total = answer.second;
    showRecords();
}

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
        row.cells.append(ui::TableCell{});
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
    const QPointer<PayrollManagementPanel> self(this);
    auto dialog = std::make_shared<QPointer<ui::InWindowDialog>>();
    auto* form = new SalaryForm(
        m_context, m_store, m_employees, m_departments, record,
        [self, dialog] {
            if (*dialog)
                (*dialog)->accept();
            if (self)
                self->reload();
        },
        [dialog] {
            if (*dialog)
                (*dialog)->reject();
        });
    *dialog = ui::InWindowDialog::openWith(this, record ? u"编辑薪资明细"_s : u"新增薪资明细"_s,
                                           form, 820);
}

void PayrollManagementPanel::openDetail(const SalaryRecord& record) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* subtitle = new QLabel(record.fromRun() ? u"历史自动核算数据仅作只读留存。"_s
                                                 : u"此处展示已保存的薪资明细和实发金额。"_s);
    layout->addWidget(subtitle);
    const auto section = [layout](const QString& title,
                                  const QList<std::pair<QString, QString>>& items) {
        auto* heading = new QLabel(title);
        heading->setObjectName(u"sectionTitle"_s);
        layout->addWidget(heading);
        auto* grid = new QGridLayout;
        int index = 0;
        for (const auto& [label, value] : items) {
            grid->addWidget(new QLabel(label), index / 2, (index % 2) * 2);
            grid->addWidget(new QLabel(value.isEmpty() ? u"-"_s : value), index / 2,
                            (index % 2) * 2 + 1);
            ++index;
        }
        layout->addLayout(grid);
    };
    section(u"员工与发放信息"_s,
            {{u"员工"_s, record.employeeName},
             {u"部门"_s, record.departmentName.isEmpty() ? u"未设置"_s : record.departmentName},
             {u"薪资月份"_s, record.month},
             {u"实发工资"_s, money(record.netPay)},
             {u"发放状态"_s, record.isPaid() ? u"已发放"_s : u"待发放"_s},
             {u"记录来源"_s, record.fromRun() ? u"历史核算记录"_s : u"手工录入"_s}});
    QList<std::pair<QString, QString>> parts;
    for (std::size_t i = 0; i < record.components.size(); ++i)
        parts.append({salaryComponents()[i].label, money(record.components[i])});
    section(u"薪资构成"_s, parts);
    section(u"备注与时间"_s, {{u"备注"_s, record.remark.isEmpty() ? u"无"_s : record.remark},
                              {u"创建时间"_s, core::formatShanghaiDateTime(record.createdAt)},
                              {u"最后更新"_s, core::formatShanghaiDateTime(record.updatedAt)}});
    layout->addStretch(1);
    const QString title = (record.employeeName.isEmpty() ? u"员工"_s : record.employeeName) +
                          u" · "_s + (record.month.isEmpty() ? u"薪资明细"_s : record.month);
    auto* dialog = ui::InWindowDialog::openWith(this, title, content, 760);
    dialog->setClosesOnOutsideClick(true);
}

QCoro::Task<void> PayrollManagementPanel::pay(SalaryRecord record) {
    const QPointer<PayrollManagementPanel> self(this);
    if (!userMay(u"salary.pay"_s)) {
        ui::toastWarning(this, u"当前账号暂无确认发放权限"_s);
        co_return;
    }
    const QString employee = record.employeeName.isEmpty() ? u"该员工"_s : record.employeeName;
    ui::ConfirmOptions options;
    options.title = u"确认薪资已发放"_s;
    options.message =
        u"确认 %1 %2 的薪资 %3 已发放？确认后将同步一笔薪资支出记录，且不能再修改或删除。"_s.arg(
            employee, record.month, money(record.netPay));
    options.confirmText = u"确认已发放"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    FinanceStore& store = m_store;
    try {
        co_await store.paySalary(record.id);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, failureText(error, u"确认发放失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"薪资已标记为已发放，并同步至收支明细"_s);
    reload();
}

QCoro::Task<void> PayrollManagementPanel::remove(SalaryRecord record) {
    const QPointer<PayrollManagementPanel> self(this);
    if (!userMay(u"salary.delete"_s)) {
        ui::toastWarning(this, u"当前账号暂无删除薪资权限"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"删除薪资记录"_s;
    options.message = u"确定删除 %1 %2 的薪资记录吗？"_s.arg(
        record.employeeName.isEmpty() ? u"该员工"_s : record.employeeName, record.month);
    options.confirmText = u"确认删除"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    FinanceStore& store = m_store;
    try {
        co_await store.deleteSalary(record.id);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, failureText(error, u"删除薪资记录失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"薪资记录已删除"_s);
    reload();
}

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
