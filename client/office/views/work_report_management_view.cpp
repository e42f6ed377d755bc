/*
 * Work report page: a submission card sits above a paged, filterable list whose rows offer detail
 * and delete. The ListPageFrame's PagedListController drives the list: a restart or page change
 * emits loadRequested, load queries WorkReportStore with the filter bar's values, and the result
 * is handed back to the controller by ticket before showReports fills the table. submit,
 * openDetail and remove are coroutines that keep a QPointer to the view and stop after each await
 * if the view is gone. The create and delete permissions are read from the session user at the
 * moment of each action.
 */
#include "client/office/views/work_report_management_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/office/leave_quota.h"
#include "client/office/work_report_store.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/inputs.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace {

// Blank or whitespace-only text shows as "-"; any other text is kept untrimmed.
QString dashed(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

// Builds a read-only payload for the shared module detail view. The record id is carried but
// hidden, and the report type supplies both the tone and the single tag.
modules::DetailPayload detailOf(const WorkReport& report) {
    modules::DetailPayload payload;
    payload.pageKey = u"office-reports"_s;
    payload.title = u"工作报表详情"_s;
    payload.pageTitle = u"工作报表"_s;
    payload.subtitle = dashed(report.title);
    payload.recordId = report.id;
    payload.showRecordId = false;
    payload.readOnly = true;
    payload.tone = workReportTypeTone(report.type);
    payload.tags = {workReportTypeLabel(report.type)};
    modules::DetailSection section;
    section.title = u"报表内容"_s;
    section.fields = {{u"type"_s, u"报表类型"_s, workReportTypeLabel(report.type), {}},
                      {u"date"_s, u"报表日期"_s, dashed(report.reportDate), {}},
                      {u"submitter"_s, u"提交人"_s, dashed(report.submitter), {}},
                      {u"created"_s, u"提交时间"_s, dashed(report.createdAt), {}},
                      {u"title"_s, u"标题"_s, dashed(report.title), {}},
                      {u"summary"_s, u"工作内容"_s, dashed(report.workSummary), {}},
                      {u"plan"_s, u"后续计划"_s, dashed(report.plan), {}},
                      {u"issues"_s, u"问题与建议"_s, dashed(report.issues), {}}};
    payload.sections = {section};
    return payload;
}

}  // namespace

WorkReportManagementView::WorkReportManagementView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_store(context.store<WorkReportStore>()) {
    setObjectName(u"WorkReportManagementView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new ui::ListPageFrame(u"工作报表"_s, u"提交并查看日报、周报、月报和年报"_s, this);
    layout->addWidget(m_frame);
    m_frame->addSectionAboveList(buildForm());

    // Administrator status is read once, here, and only chooses the list heading.
    const bool admin = isLeaveAdministrator(m_context.store<core::SessionStore>().user());
    m_frame->setListHeading(admin ? u"员工工作报表列表"_s : u"我的工作报表"_s,
                            u"按报表类型及日期范围核对提交记录。"_s);
    // "all" comes first and is the select's default and cleared value; the other types follow the
    // order of workReportTypeCodes.
    QList<ui::SelectOption> types = {{u"全部类型"_s, u"all"_s}};
    for (const QString& code : workReportTypeCodes())
        types.append({workReportTypeLabel(code), code});
    m_frame->filterBar()->setFilters(
        {{u"type"_s, u"类型"_s, ui::FilterKind::Select, u"全部类型"_s, types, true, u"all"_s},
         {u"range"_s, u"日期"_s, ui::FilterKind::DateRange, u"开始日期"_s}});
    m_search = new QPushButton(u"搜索"_s);
    m_search->setAccessibleName(u"搜索"_s);
    m_search->setProperty("variant", u"primary"_s);
    m_refresh = new QPushButton(u"刷新"_s);
    m_refresh->setAccessibleName(u"刷新"_s);
    m_frame->addTabRowWidget(m_search);
    m_frame->addTabRowWidget(m_refresh);
    // Search restarts the controller, which requests again with the current filter values. Refresh
    // clears the filters first.
    connect(m_search, &QPushButton::clicked, this, [this] { m_frame->controller()->restart(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        m_frame->filterBar()->clearValues();
        m_frame->controller()->restart();
    });

    const QList<ui::TableColumn> columns = {{u"index"_s, u"序号"_s, Qt::AlignLeft, 72},
                                            {u"type"_s, u"类型"_s, Qt::AlignLeft, 96},
                                            {u"date"_s, u"日期"_s, Qt::AlignLeft, 116},
                                            {u"submitter"_s, u"提交人"_s, Qt::AlignLeft, 112},
                                            {u"title"_s, u"标题"_s, Qt::AlignLeft, 160},
                                            {u"summary"_s, u"工作内容"_s, Qt::AlignLeft, 240},
                                            {u"created"_s, u"提交时间"_s, Qt::AlignLeft, 166},
                                            {u"actions"_s, u"操作"_s, Qt::AlignLeft, 120}};
    m_frame->model()->setColumns(columns);
    ui::applyColumnLayout(*m_frame->table(), columns);
    // The keys "detail" and "delete" are what the rowActionTriggered handler below dispatches on.
    m_frame->table()->setRowActions({{u"detail"_s, u"详情"_s}, {u"delete"_s, u"删除"_s, true}});
    m_frame->table()->setStateKey(u"office-reports"_s);
    m_frame->setEmptyText(u"暂无工作报表"_s);
    connect(m_frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                // The row index comes from the table and is checked against m_reports, because a
                // newer load can replace the list.
                if (row < 0 || row >= m_reports.size())
                    return;
                // A copy is taken, so the coroutine that is started gets a report that stays valid
                // even if m_reports is reassigned while it waits.
                const WorkReport report = m_reports.at(row);
                if (key == u"detail"_s)
                    openDetail(report.id);
                else if (key == u"delete"_s)
                    remove(report);
            });
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < m_reports.size())
            openDetail(m_reports.at(row).id);
    });
    // The first load is requested during construction.
    m_frame->controller()->restart();
}

QWidget* WorkReportManagementView::buildForm() {
    auto* card = new QFrame;
    card->setObjectName(u"sectionCard"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* heading = new QLabel(u"提交工作报表"_s, card);
    heading->setObjectName(u"sectionTitle"_s);
    layout->addWidget(heading);
    auto* intro = new QLabel(u"工作内容、后续计划和问题建议会保存至企业工作记录。"_s, card);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    auto* typeRow = new QHBoxLayout;
    // The group is exclusive, so once resetForm checks "daily" exactly one type stays selected.
    // Each button's code is stored in its "reportType" property, which draft() reads back.
    m_types = new QButtonGroup(card);
    m_types->setExclusive(true);
    for (const QString& code : workReportTypeCodes()) {
        auto* button = new QPushButton(workReportTypeLabel(code), card);
        button->setCheckable(true);
        button->setAccessibleName(u"报表类型 "_s + workReportTypeLabel(code));
        button->setProperty("reportType", code);
        m_types->addButton(button);
        m_typeButtons.insert(code, button);
        typeRow->addWidget(button);
    }
    typeRow->addStretch(1);
    form->addRow(u"报表类型"_s, typeRow);
    m_date = new ui::DateInput(card);
    m_date->setAccessibleName(u"报表日期"_s);
    form->addRow(u"报表日期"_s, m_date);
    m_title = new ui::TextInput(card);
    m_title->setPlaceholderText(u"请输入标题"_s);
    m_title->setAccessibleName(u"标题"_s);
    form->addRow(u"标题"_s, m_title);
    m_summary = new ui::TextArea(card);
    m_summary->setRows(4);
    m_summary->setPlaceholderText(u"请输入工作内容"_s);
    m_summary->setAccessibleName(u"工作内容"_s);
    form->addRow(u"工作内容"_s, m_summary);
    m_plan = new ui::TextArea(card);
    m_plan->setRows(3);
    m_plan->setAccessibleName(u"后续计划"_s);
    form->addRow(u"后续计划"_s, m_plan);
    m_issues = new ui::TextArea(card);
    m_issues->setRows(3);
    m_issues->setAccessibleName(u"问题与建议"_s);
    form->addRow(u"问题与建议"_s, m_issues);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_reset = new QPushButton(u"重置"_s, card);
    m_reset->setAccessibleName(u"重置"_s);
    m_submit = new QPushButton(u"提交"_s, card);
    m_submit->setAccessibleName(u"提交"_s);
    m_submit->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_reset);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);
    connect(m_reset, &QPushButton::clicked, this, &WorkReportManagementView::resetForm);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    // resetForm touches the type buttons, the date and the text fields, so it can only run after
    // all of them have been created.
    resetForm();
    return card;
}

bool WorkReportManagementView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

void WorkReportManagementView::resetForm() {
    m_typeButtons.value(u"daily"_s)->setChecked(true);
    // The date defaults to today as core::todayInShanghaiText gives it.
    m_date->setValue(core::todayInShanghaiText());
    m_title->clear();
    m_summary->clear();
    m_plan->clear();
    m_issues->clear();
}

WorkReportDraft WorkReportManagementView::draft() const {
    WorkReportDraft draft;
    QAbstractButton* checked = m_types->checkedButton();
    // When no button is checked the draft's type is empty.
    draft.type = checked ? checked->property("reportType").toString() : QString();
    draft.reportDate = m_date->value();
    draft.title = m_title->text();
    draft.workSummary = m_summary->toPlainText();
    draft.plan = m_plan->toPlainText();
    draft.issues = m_issues->toPlainText();
    return draft;
}

WorkReportQuery WorkReportManagementView::currentQuery() const {
    WorkReportQuery query;
    // Page and size come from the controller, and type and date range from the filter bar. load
    // overwrites page and size with the values the controller passed in.
    query.page = m_frame->controller()->page();
    query.perPage = m_frame->controller()->pageSize();
    query.type = m_frame->filterBar()->value(u"type"_s);
    const auto [start, end] = m_frame->filterBar()->range(u"range"_s);
    query.startDate = start;
    query.endDate = end;
    return query;
}

QCoro::Task<void> WorkReportManagementView::submit() {
    // m_submitting, together with the disabled button, ignores repeated clicks while a submission
    // is awaiting the store.
    if (m_submitting)
        co_return;
    // After each await the view may have been deleted, so members are touched only while this
    // pointer is still set.
    const QPointer<WorkReportManagementView> self(this);
    if (!userMay(u"work_report.create"_s)) {
        ui::toastWarning(this, u"当前账号暂无提交工作报表权限"_s);
        co_return;
    }
    const WorkReportDraft current = draft();
    if (const auto refusal = workReportDraftRefusal(current)) {
        ui::toastWarning(this, *refusal);
        co_return;
    }
    // The body is built from the validated draft and the session user's name.
    const QJsonObject body =
        workReportBody(current, m_context.store<core::SessionStore>().user().name);
    m_submitting = true;
    m_submit->setEnabled(false);
    WorkReportStore& store = m_store;
    try {
        co_await store.submit(body);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        // On failure the button is re-enabled and the form keeps its contents, so the user can
        // retry.
        m_submitting = false;
        m_submit->setEnabled(true);
        ui::toastError(this, error.message().isEmpty() ? u"提交工作报表失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    m_submitting = false;
    m_submit->setEnabled(true);
    // Only a successful submission clears the form and restarts the list so the new report can
    // appear.
    resetForm();
    m_frame->controller()->restart();
    ui::toastSuccess(this, u"工作报表已提交"_s);
}

// Each call takes a new sequence number, and after the await only the newest call may touch the
// view. An earlier request that answers late is therefore dropped, whether it succeeded or failed.
QCoro::Task<void> WorkReportManagementView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<WorkReportManagementView> self(this);
    const quint64 sequence = ++m_loads;
    WorkReportQuery query = currentQuery();
    query.page = page;
    query.perPage = pageSize;
    WorkReportStore& store = m_store;
    WorkReportPage answer;
    try {
        auto loaded = co_await store.list(query);
        answer = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        if (!self || sequence != m_loads)
            co_return;
        m_frame->controller()->failLoad(ticket);
        ui::toastError(this, error.message().isEmpty() ? u"加载工作报表失败"_s : error.message());
        co_return;
    }
    // finishLoad receives the total for paging. m_reports is replaced only when the controller
    // also accepts this ticket.
    if (!self || sequence != m_loads || !m_frame->controller()->finishLoad(ticket, answer.total))
        co_return;
    m_reports = std::move(answer.reports);
    showReports();
}

void WorkReportManagementView::showReports() {
    // Row numbers continue across pages: on page 3 with a page size of 20, first is 40, so the
    // first row shows 41.
    const int first = (m_frame->controller()->page() - 1) * m_frame->controller()->pageSize();
    QList<ui::TableRow> rows;
    for (qsizetype i = 0; i < m_reports.size(); ++i) {
        const WorkReport& report = m_reports.at(i);
        ui::TableRow row;
        row.id = report.id;
        row.cells = {{QString::number(first + i + 1)},
                     {workReportTypeLabel(report.type), {}, workReportTypeTone(report.type)},
                     {dashed(report.reportDate)},
                     {dashed(report.submitter)},
                     {dashed(report.title), {}, {}, true},
                     {dashed(report.workSummary)},
                     {dashed(report.createdAt)},
                     {}};
        rows.append(row);
    }
    m_frame->showRows(rows);
}

// Fetches the full report by id instead of reusing the list row. It then tries to open a separate
// detail window and falls back to an in-page detail when openDialogWindow returns false.
QCoro::Task<void> WorkReportManagementView::openDetail(QString id) {
    const QPointer<WorkReportManagementView> self(this);
    WorkReportStore& store = m_store;
    WorkReport report;
    try {
        auto fetched = co_await store.get(id);
        report = std::move(fetched);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this,
                           error.message().isEmpty() ? u"加载工作报表详情失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    const modules::DetailPayload payload = detailOf(report);
    core::DialogWindowRequest request;
    request.kind = modules::kModuleDetailDialogKind.toString();
    request.title = payload.title;
    request.payload = payload.toJson();
    request.size = {860, 760};
    request.minimumSize = {700, 580};
    if (core::openDialogWindow(m_context, request))
        co_return;
    // The callback given to the in-page detail ignores its argument.
    modules::openModuleDetailInPage(m_context, this, payload, [](QString) {});
}

QCoro::Task<void> WorkReportManagementView::remove(WorkReport report) {
    const QPointer<WorkReportManagementView> self(this);
    // Permission is checked before the confirmation box. After the box closes, both the view's
    // survival and the user's answer are checked before anything is deleted.
    if (!userMay(u"work_report.delete"_s)) {
        ui::toastWarning(this, u"当前账号暂无删除工作报表权限"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"确认删除"_s;
    options.message = u"确定删除工作报表“%1”吗？"_s.arg(report.title);
    options.confirmText = u"删除"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    WorkReportStore& store = m_store;
    try {
        co_await store.remove(report.id);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this,
                           error.message().isEmpty() ? u"删除工作报表失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"工作报表已删除"_s);
    ui::PagedListController* controller = m_frame->controller();
    // pageAfterDeletion receives the current page and the number of rows now listed on it. When it
    // returns a different page the controller moves there; otherwise the same page is reloaded.
    const int target = pageAfterDeletion(controller->page(), int(m_reports.size()));
    if (target != controller->page())
        controller->goToPage(target);
    else
        controller->reload();
}

}  // namespace xianyue::office
