/*
 * Approval list page: header actions gated by permissions, tabs and a filter bar driving a
 * PagedListController, a table of records with per-row actions, and four statistic cards. Every
 * change goes through runAction, keyed by an action label. The main-window submission path calls
 * it with fromWindow true; in-page dialogs reach it through runInPage with false. Each dialog is
 * first offered to openDialogWindow as a separate window, and only when that returns false is an
 * in-page dialog created. Coroutines hold a QPointer to the page and sequence counters, so results
 * arriving after destruction or a newer request are dropped.
 */
#include "client/office/views/approval_management_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/export/csv_builder.h"
#include "client/modules/export/export_saver.h"
#include "client/office/approval_store.h"
#include "client/office/views/approval_create_dialog.h"
#include "client/office/views/approval_detail_dialog.h"
#include "client/office/views/approval_type_setting_dialog.h"
#include "client/office/views/approval_window_view.h"
#include "client/office/views/decision_prompt.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QJsonArray>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace json = core::json;

namespace {

// Permission codes checked through userMay against the session's current user.
const QString kCreatePermission = u"approval.create"_s;
const QString kDecidePermission = u"approval.decide"_s;
const QString kTypePermission = u"approval.type_setting"_s;

// A failed result carrying only the message and no extra data.
modules::ActionResult refused(const QString& message) {
    return {false, message, {}};
}

QJsonArray typesJson(const QList<ApprovalType>& types) {
    QJsonArray list;
    for (const ApprovalType& type : types)
        list.append(type.toJson());
    return list;
}

// Blankness is judged on the trimmed message, but the untrimmed message is what gets returned.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// The returned pointer points into types; it is valid only while that list lives unchanged.
const ApprovalType* findType(const QList<ApprovalType>& types, const QString& id) {
    for (const ApprovalType& type : types) {
        if (type.id == id)
            return &type;
    }
    return nullptr;
}

// Turns a destroyed page into the same error type as a failed request, so it aborts runAction at
// that point and reaches the caller's ApiRequestError handling.
void ensurePage(const QPointer<ApprovalManagementView>& page) {
    if (!page)
        throw core::ApiRequestError(u"审批页面已关闭，请重新打开后再试"_s, 0);
}

}  // namespace

// Order matters: header actions, tabs and filters exist before the route query is applied, and
// start() runs last so the first load reads the final filter state.
ApprovalManagementView::ApprovalManagementView(core::WindowContext& context,
                                               QHash<QString, QString> routeQuery, QWidget* parent)
    : QWidget(parent), m_context(context), m_store(context.store<ApprovalStore>()) {
    setObjectName(u"ApprovalManagementView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new ui::ListPageFrame(u"审批管理"_s, u"发起、处理并追踪企业内部审批"_s, this);
    layout->addWidget(m_frame);
    m_exportButton = m_frame->header()->addAction(u"导出审批"_s);
    m_exportButton->setAccessibleName(u"导出审批"_s);
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportList(); });
    // The types and create buttons are created only with permission, so m_typesButton and
    // m_createButton may stay null.
    if (userMay(kTypePermission)) {
        m_typesButton = m_frame->header()->addAction(u"审批类型设置"_s);
        m_typesButton->setAccessibleName(u"审批类型设置"_s);
        connect(m_typesButton, &QPushButton::clicked, this, [this] { openTypeSettings(); });
    }
    if (userMay(kCreatePermission)) {
        m_createButton = m_frame->header()->addAction(u"新建审批"_s, u"primary"_s);
        m_createButton->setAccessibleName(u"新建审批"_s);
        connect(m_createButton, &QPushButton::clicked, this, [this] { openCreate(); });
    }
    // Four cards, matching the indices 0 to 3 that reloadStatistics fills.
    m_frame->addStatisticCards(4);
    m_frame->tabs()->setTabs(
        {{u"全部"_s, u"all"_s}, {u"待我审批"_s, u"pending"_s}, {u"已通过"_s, u"approved"_s}});
    m_resetButton = new QPushButton(u"重置筛选"_s);
    m_resetButton->setAccessibleName(u"重置筛选"_s);
    m_frame->addTabRowWidget(m_resetButton);
    connect(m_resetButton, &QPushButton::clicked, this, &ApprovalManagementView::resetFilters);
    // A tab change restarts paging rather than reloading the current page.
    connect(m_frame->tabs(), &ui::ValueTabs::currentValueChanged, this,
            [this](const QString&) { m_frame->controller()->restart(); });
    buildFilters();

    const QList<ui::TableColumn> columns = {
        {u"no"_s, u"审批编号"_s, Qt::AlignLeft, 96},
        {u"title"_s, u"审批标题"_s, Qt::AlignLeft, 165},
        {u"type"_s, u"审批类型"_s, Qt::AlignLeft, 96},
        {u"applicant"_s, u"申请人"_s, Qt::AlignLeft, 80},
        {u"amount"_s, u"申请金额"_s, Qt::AlignRight | Qt::AlignVCenter, 96},
        {u"status"_s, u"状态"_s, Qt::AlignLeft, 90},
        {u"approver"_s, u"当前审批人"_s, Qt::AlignLeft, 96},
        {u"actions"_s, u"操作"_s, Qt::AlignLeft, 150}};
    m_frame->model()->setColumns(columns);
    ui::applyColumnLayout(*m_frame->table(), columns);
    m_frame->table()->setSelectable(true);
    // Every possible action is declared once here; showRecords narrows each row through
    // actionKeys.
    m_frame->table()->setRowActions({{u"detail"_s, u"审批详情"_s},
                                     {u"approve"_s, u"通过"_s},
                                     {u"reject"_s, u"驳回"_s, true},
                                     {u"withdraw"_s, u"撤回"_s}});
    m_frame->table()->setStateKey(u"office-approvals"_s);
    m_frame->setEmptyText(u"暂无审批记录"_s);
    m_frame->setListHeading(u"审批列表"_s, QString());
    connect(m_frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            &ApprovalManagementView::onRowAction);
    // Opening a row is bounds-checked against m_records, since the table may be showing rows from
    // an earlier load.
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < m_records.size())
            openDetail(m_records.at(row).id);
    });
    // A change of types refreshes the type filter and any in-page create or type dialog that is
    // still open.
    connect(&m_store, &ApprovalStore::typesChanged, this, [this] {
        updateTypeChoices();
        if (m_createDialog)
            m_createDialog->setTypes(m_store.types());
        if (m_typeDialog)
            m_typeDialog->setTypes(m_store.types());
    });

    // Only a main window with an event channel gets the submission path; it calls runAction with
    // fromWindow true.
    if (m_context.isMainWindow() && m_context.events()) {
        m_submissions = new modules::ModuleActionSubmissions(
            m_context, kApprovalsPageKey.toString(),
            [this](modules::ActionDialogPayload dialog, QJsonObject values) {
                return runAction(dialog.actionLabel, std::move(values), true);
            },
            this);
    }
    // Applied before start() so the first list load already uses the route's status.
    applyRouteQuery(routeQuery);
    start();
}

ApprovalCreateDialog* ApprovalManagementView::inPageCreateDialog() const {
    return m_createDialog;
}

ApprovalDetailDialog* ApprovalManagementView::inPageDetailDialog() const {
    return m_detailDialog;
}

ApprovalTypeSettingDialog* ApprovalManagementView::inPageTypeDialog() const {
    return m_typeDialog;
}

bool ApprovalManagementView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

void ApprovalManagementView::buildFilters() {
    ui::FilterBar* bar = m_frame->filterBar();
    bar->setFilters({{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword,
                      u"请输入审批标题、申请人或审批编号"_s},
                     {u"type_id"_s,
                      u"审批类型"_s,
                      ui::FilterKind::Select,
                      u"全部类型"_s,
                      {{u"全部类型"_s, u"all"_s}},
                      true,
                      u"all"_s},
                     {u"status"_s,
                      u"状态"_s,
                      ui::FilterKind::Select,
                      u"全部状态"_s,
                      {{u"全部状态"_s, u"all"_s},
                       {u"待审批"_s, u"pending"_s},
                       {u"已通过"_s, u"approved"_s},
                       {u"已驳回"_s, u"rejected"_s},
                       {u"已撤回"_s, u"cancelled"_s}},
                      true,
                      u"all"_s}});
    connect(bar, &ui::FilterBar::valueChanged, this,
            [this](const QString&, const QString&) { m_frame->controller()->restart(); });
}

void ApprovalManagementView::updateTypeChoices() {
    QList<ui::SelectOption> options = {{u"全部类型"_s, u"all"_s}};
    for (const ApprovalType& type : m_store.types())
        options.append({type.name, type.id});
    m_frame->filterBar()->setChoices(u"type_id"_s, options, u"全部类型"_s, true);
}

// Acts only on a workbench link to approvals. The tab is reset to all with signals blocked so it
// does not trigger a restart, and the status filter defaults to pending when the query gives none.
void ApprovalManagementView::applyRouteQuery(const QHash<QString, QString>& query) {
    if (query.value(u"workbench_context"_s) != u"approvals"_s)
        return;
    const QString status = query.value(u"status"_s).trimmed();
    m_frame->tabs()->blockSignals(true);
    m_frame->tabs()->setCurrentValue(u"all"_s);
    m_frame->tabs()->blockSignals(false);
    m_frame->filterBar()->setValue(u"status"_s, status.isEmpty() ? u"pending"_s : status);
}

// Tab signals are blocked so the reset causes a single explicit restart.
void ApprovalManagementView::resetFilters() {
    m_frame->filterBar()->clearValues();
    m_frame->tabs()->blockSignals(true);
    m_frame->tabs()->setCurrentValue(u"all"_s);
    m_frame->tabs()->blockSignals(false);
    m_frame->controller()->restart();
}

// A filter value of "all" becomes an empty string, meaning no filter; an empty tab becomes "all".
ApprovalListQuery ApprovalManagementView::currentQuery() const {
    ApprovalListQuery query;
    query.page = m_frame->controller()->page();
    query.perPage = m_frame->controller()->pageSize();
    query.tab = m_frame->tabs()->currentValue();
    if (query.tab.isEmpty())
        query.tab = u"all"_s;
    const ui::FilterBar* bar = m_frame->filterBar();
    query.keyword = bar->value(u"keyword"_s);
    const auto chosen = [bar](const QString& key) {
        const QString value = bar->value(key);
        return value == u"all"_s ? QString() : value;
    };
    query.typeId = chosen(u"type_id"_s);
    query.status = chosen(u"status"_s);
    return query;
}

// A failure to load types only shows a toast; the list and statistics still load afterwards.
QCoro::Task<void> ApprovalManagementView::start() {
    const QPointer<ApprovalManagementView> self(this);
    ApprovalStore& store = m_store;
    try {
        co_await store.loadTypes();
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        ui::toastError(this, failureText(error, u"加载审批数据失败"_s));
    }
    if (!self)
        co_return;
    m_frame->controller()->restart();
    reloadStatistics();
}

// m_loads grows with each call, so only the latest load may apply its result. The controller's
// ticket is checked separately by finishLoad.
QCoro::Task<void> ApprovalManagementView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<ApprovalManagementView> self(this);
    const quint64 sequence = ++m_loads;
    ApprovalListQuery query = currentQuery();
    query.page = page;
    query.perPage = pageSize;
    ApprovalStore& store = m_store;
    ApprovalPage answer;
    try {
        auto loaded = co_await store.list(query);
        answer = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        // A failed latest load clears the table and reports a total of 0 so paging resets.
        if (!self || sequence != m_loads)
            co_return;
        m_records.clear();
        m_frame->controller()->finishLoad(ticket, 0);
        showRecords();
        ui::toastError(this, failureText(error, u"加载审批列表失败"_s));
        co_return;
    }
    // finishLoad returning false means the controller has moved to another ticket, so the answer
    // is discarded.
    if (!self || sequence != m_loads || !m_frame->controller()->finishLoad(ticket, answer.total))
        co_return;
    m_records = std::move(answer.records);
    showRecords();
}

// detail is offered on every row. A pending row adds approve and reject only with the decide
// permission, while withdraw is added without a permission check, as runAction also exempts it.
// The last, empty cell belongs to the actions column.
void ApprovalManagementView::showRecords() {
    // A reload starts with nothing selected.
    m_frame->controller()->clearSelection();
    const bool mayDecide = userMay(kDecidePermission);
    QList<ui::TableRow> rows;
    for (const ApprovalRecord& record : m_records) {
        ui::TableRow row;
        row.id = record.id;
        row.cells = {{record.requestNo},
                     {record.title, record.description, {}, true},
                     {record.typeName},
                     {record.applicant},
                     {approvalAmountCell(record)},
                     {approvalStatusLabel(record.status), {}, approvalStatusTone(record.status)},
                     {record.approver},
                     {}};
        row.offersAllActions = false;
        row.actionKeys = {u"detail"_s};
        if (record.isPending()) {
            if (mayDecide)
                row.actionKeys.append({u"approve"_s, u"reject"_s});
            row.actionKeys.append(u"withdraw"_s);
        }
        rows.append(row);
    }
    m_frame->showRows(rows);
}

// Two requests feed the cards; if either fails, no card is updated, and only the latest call shows
// the error.
QCoro::Task<void> ApprovalManagementView::reloadStatistics() {
    const QPointer<ApprovalManagementView> self(this);
    const quint64 sequence = ++m_statisticsLoads;
    ApprovalStore& store = m_store;
    ApprovalStatistics counts;
    double reimbursed = 0;
    try {
        auto statistics = co_await store.statistics();
        counts = statistics;
        // The reimbursement card sums the whole unfiltered list.
        const ApprovalListQuery everything;
        auto all = co_await store.exportList(everything);
        reimbursed = reimbursementSum(all);
    } catch (const core::ApiRequestError& error) {
        if (self && sequence == m_statisticsLoads)
            ui::toastError(this, failureText(error, u"加载审批统计失败"_s));
        co_return;
    }
    if (!self || sequence != m_statisticsLoads)
        co_return;
    // Indices follow the four cards created in the constructor.
    const QList<ui::StatCard*>& cards = m_frame->statisticCards();
    cards.at(0)->setContent(u"待审批"_s, QString::number(counts.pending), u"待处理审批"_s, {});
    cards.at(0)->setTone(ui::Tone::Warn);
    cards.at(1)->setContent(u"已通过"_s, QString::number(counts.approved), u"当前列表审批"_s, {});
    cards.at(1)->setTone(ui::Tone::Success);
    cards.at(2)->setContent(u"报销金额"_s, reimbursementCardText(reimbursed), u"待处理及已通过"_s,
                            {});
    cards.at(2)->setTone(ui::Tone::Info);
    cards.at(3)->setContent(u"已驳回"_s, QString::number(counts.rejected), u"需补充材料"_s, {});
    cards.at(3)->setTone(ui::Tone::Danger);
}

// reload keeps the current page, unlike the restart used for filter changes; the statistics are
// refetched alongside.
void ApprovalManagementView::afterChange() {
    m_frame->controller()->reload();
    reloadStatistics();
}

// The record is copied, so later changes to m_records do not affect the dispatched id.
void ApprovalManagementView::onRowAction(const QString& key, int row) {
    if (row < 0 || row >= m_records.size())
        return;
    const ApprovalRecord record = m_records.at(row);
    if (key == u"detail"_s)
        openDetail(record.id);
    else if (key == u"approve"_s)
        requestDecision(u"审批通过"_s, record.id);
    else if (key == u"reject"_s)
        requestDecision(u"审批驳回"_s, record.id);
    else if (key == u"withdraw"_s)
        requestDecision(u"审批撤回"_s, record.id);
}

QCoro::Task<QList<ApprovalType>> ApprovalManagementView::reloadTypes() {
    ApprovalStore& store = m_store;
    co_return co_await store.loadTypes();
}

// Handles every approval action by its label and returns success, a message and optional data.
// fromWindow only changes some success messages.
QCoro::Task<modules::ActionResult> ApprovalManagementView::runAction(QString label,
                                                                     QJsonObject values,
                                                                     bool fromWindow) {
    const QPointer<ApprovalManagementView> self(this);
    ApprovalStore& store = m_store;
    if (label == u"提交审批"_s) {
        if (!userMay(kCreatePermission))
            co_return refused(u"当前账号暂无发起审批权限"_s);
        // If the draft's type is not cached, the types are reloaded once before the draft is
        // judged.
        const ApprovalDraft draft = ApprovalDraft::fromValues(values);
        if (!store.typeById(draft.typeId))
            co_await store.loadTypes();
        // Checked after each await that is followed by member access, so a closed page aborts with
        // an error.
        ensurePage(self);
        const ApprovalType* type = store.typeById(draft.typeId);
        if (!type)
            co_return refused(u"未找到审批类型"_s);
        const bool leave = type->isLeave();
        if (const auto refusal = approvalDraftRefusal(draft, leave))
            co_return refused(*refusal);
        const QString userId = m_context.store<core::SessionStore>().user().user_id;
        const QJsonObject body = approvalCreateBody(draft, leave, userId);
        const auto created = co_await store.create(body);
        ensurePage(self);
        // The answer goes out at once; the list and the statistics follow.
        afterChange();
        co_return modules::ActionResult{
            true, u"审批发起成功"_s, {{u"data"_s, created ? created->raw : QJsonObject()}}};
    }
    if (label == u"保存审批类型"_s || label == u"切换审批类型状态"_s ||
        label == u"删除审批类型"_s) {
        if (!userMay(kTypePermission))
            co_return refused(u"当前账号暂无审批类型设置权限"_s);
        if (label == u"保存审批类型"_s) {
            // The id may arrive as type_id or id; sort defaults to 0 and enabled to true when
            // missing.
            const QJsonObject raw = json::toObject(values.value(u"type"_s));
            ApprovalType type;
            type.id = json::firstText(raw, {u"type_id", u"id"});
            type.name = json::firstText(raw, {u"name"});
            type.code = normalisedApprovalTypeCode(json::firstText(raw, {u"code"}));
            type.sort = json::firstNumber(raw, {u"sort"}).value_or(0);
            type.enabled = json::toFlag(raw.value(u"is_enabled"_s)).value_or(true);
            if (const auto refusal = approvalTypeRefusal(type.name, type.code))
                co_return refused(*refusal);
            // A non-empty id must name a known type, so an edit cannot silently create a new one.
            if (!type.id.isEmpty() && !store.typeById(type.id))
                co_return refused(u"未找到审批类型"_s);
            co_await store.saveType(type);
            const QList<ApprovalType> types = co_await store.loadTypes();
            ensurePage(self);
            const ApprovalType* saved = findType(types, type.id);
            // A new type has no id before saving, so after the reload it is matched by identical
            // code and name; the loop stops at the first match.
            for (qsizetype i = 0; !saved && i < types.size(); ++i) {
                if (types.at(i).code == type.code && types.at(i).name == type.name)
                    saved = &types.at(i);
            }
            const QString message = fromWindow          ? u"审批类型已保存"_s
                                    : type.id.isEmpty() ? u"审批类型已新建"_s
                                                        : u"审批类型已更新"_s;
            co_return modules::ActionResult{
                true, message, {{u"data"_s, saved ? saved->toJson() : QJsonObject()}}};
        }
        // Toggle and delete share this lookup, reloading the types once if the id is not cached.
        const QString typeId = values.value(u"typeID"_s).toString();
        if (!store.typeById(typeId))
            co_await store.loadTypes();
        ensurePage(self);
        const ApprovalType* type = store.typeById(typeId);
        if (!type)
            co_return refused(u"未找到审批类型"_s);
        if (label == u"切换审批类型状态"_s) {
            // The new state is the opposite of the cached enabled flag.
            co_await store.setTypeEnabled(typeId, !type->enabled);
            const QList<ApprovalType> types = co_await store.loadTypes();
            ensurePage(self);
            const ApprovalType* updated = findType(types, typeId);
            co_return modules::ActionResult{
                true,
                u"审批类型状态已更新"_s,
                {{u"data"_s, updated ? updated->toJson() : QJsonObject()}}};
        }
        // System types are refused before any request is sent.
        if (type->system)
            co_return refused(u"系统审批类型不能删除"_s);
        co_await store.removeType(typeId);
        co_await store.loadTypes();
        ensurePage(self);
        co_return modules::ActionResult{true, u"审批类型已删除"_s, {}};
    }
    if (label == u"审批通过"_s || label == u"审批驳回"_s || label == u"审批撤回"_s) {
        // Withdrawing needs no decide permission; approving and rejecting do.
        if (label != u"审批撤回"_s && !userMay(kDecidePermission))
            co_return refused(u"当前账号暂无审批处理权限"_s);
        const QString id = values.value(u"recordID"_s).toString().trimmed();
        if (id.isEmpty())
            co_return refused(u"未找到审批记录"_s);
        const QString remark = values.value(u"remark"_s).toString().trimmed();
        if (label == u"审批通过"_s) {
            co_await store.approve(id, remark);
        } else if (label == u"审批驳回"_s) {
            // Rejection requires a reason; an approval remark may be empty, and a withdrawal
            // ignores it.
            if (remark.isEmpty())
                co_return refused(u"请填写驳回原因"_s);
            co_await store.reject(id, remark);
        } else {
            co_await store.withdraw(id);
        }
        ensurePage(self);
        // The list and statistics refresh starts before the record is fetched again for the
        // returned data.
        afterChange();
        const ApprovalRecord fresh = co_await store.detail(id);
        ensurePage(self);
        // E.g. label 审批通过 gives 审批通过成功; only an in-page withdrawal reads 审批已撤回.
        const QString message =
            !fromWindow && label == u"审批撤回"_s ? u"审批已撤回"_s : label + u"成功"_s;
        co_return modules::ActionResult{true, message, {{u"data"_s, fresh.raw}}};
    }
    co_return refused(u"不支持的审批操作"_s);
}

// Routes an in-page action through runActionHandler and converts the result into an ActionOutcome,
// taking its data from extra["data"].
QCoro::Task<ActionOutcome> ApprovalManagementView::runInPage(QString label, QJsonObject values) {
    const modules::ActionHandler handler = [this](modules::ActionDialogPayload payload,
                                                  QJsonObject data) {
        return runAction(payload.actionLabel, std::move(data), false);
    };
    modules::ActionDialogPayload payload;
    payload.actionLabel = label;
    const modules::ActionResult result =
        co_await modules::runActionHandler(handler, payload, values);
    co_return ActionOutcome{result.success, result.message,
                            result.extra.value(u"data"_s).toObject()};
}

// The create dialog's Sender: the draft is turned into values and handled like a window
// submission, but with fromWindow false.
QCoro::Task<ActionOutcome> ApprovalManagementView::submitInPage(ApprovalDraft draft) {
    co_return co_await runInPage(u"提交审批"_s, draft.toValues());
}

QCoro::Task<void> ApprovalManagementView::openCreate() {
    const QPointer<ApprovalManagementView> self(this);
    if (!userMay(kCreatePermission)) {
        ui::toastWarning(this, u"当前账号暂无发起审批权限"_s);
        co_return;
    }
    // Types are loaded only when none are cached; a failure stops here with a toast.
    if (m_store.types().isEmpty()) {
        try {
            co_await reloadTypes();
        } catch (const core::ApiRequestError& error) {
            if (self)
                ui::toastError(this, failureText(error, u"加载审批数据失败"_s));
            co_return;
        }
        if (!self)
            co_return;
    }
    const core::CurrentUser& user = m_context.store<core::SessionStore>().user();
    core::DialogWindowRequest request;
    request.kind = kApprovalWindowKind.toString();
    request.title = u"发起审批"_s;
    request.payload =
        QJsonObject{{u"mode"_s, u"create"_s},
                    {u"approvalTypes"_s, typesJson(offeredApprovalTypes(m_store.types()))},
                    {u"applicant"_s, user.name},
                    {u"contactPhone"_s, user.phone}};
    request.size = {900, 800};
    request.minimumSize = {720, 620};
    // true means a separate window took the request, so no in-page dialog is made.
    if (core::openDialogWindow(m_context, request))
        co_return;
    // The in-page dialog submits through submitInPage and so through runAction.
    auto* dialog = new ApprovalCreateDialog(
        m_store, m_store.types(), user.name, user.phone,
        [this](ApprovalDraft draft) { return submitInPage(std::move(draft)); });
    m_createDialog = dialog;
    m_inPageDialog = ui::InWindowDialog::openWith(this, u"发起审批"_s, dialog, 860);
    // The holder is guarded because the dialog's signals may fire after it is closed.
    const QPointer<ui::InWindowDialog> holder = m_inPageDialog;
    connect(dialog, &ApprovalCreateDialog::cancelled, this, [holder] {
        if (holder)
            holder->reject();
    });
    // Success closes the holder and shows the outcome's message; failures stay inside the dialog.
    connect(dialog, &ApprovalCreateDialog::created, this,
            [this, holder](const ActionOutcome& outcome) {
                if (holder)
                    holder->accept();
                ui::toastSuccess(this, outcome.message);
            });
}

// The record is fetched first, so the window or dialog always opens with current data.
QCoro::Task<void> ApprovalManagementView::openDetail(QString id) {
    const QPointer<ApprovalManagementView> self(this);
    ApprovalStore& store = m_store;
    ApprovalRecord record;
    try {
        auto fetched = co_await store.detail(id);
        record = std::move(fetched);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"加载审批详情失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    core::DialogWindowRequest request;
    request.kind = kApprovalWindowKind.toString();
    request.title = u"审批详情 - "_s + record.requestNo;
    request.payload = QJsonObject{{u"mode"_s, u"detail"_s}, {u"record"_s, record.raw}};
    request.size = {900, 800};
    request.minimumSize = {720, 620};
    if (core::openDialogWindow(m_context, request))
        co_return;
    // Attachment addresses are resolved through the store.
    auto* dialog = new ApprovalDetailDialog(
        record, [&store](const QString& address) { return store.resolveAttachment(address); });
    m_detailDialog = dialog;
    auto* holder =
        ui::InWindowDialog::openWith(this, ApprovalDetailDialog::titleFor(record), dialog, 860);
    const QPointer<ui::InWindowDialog> guard(holder);
    connect(dialog, &ApprovalDetailDialog::closeRequested, this, [guard] {
        if (guard)
            guard->reject();
    });
    // Decisions use the dialog's current record id, which setRecord may have replaced.
    connect(dialog, &ApprovalDetailDialog::decisionRequested, this,
            [this, dialog](const QString& label) { requestDecision(label, dialog->record().id); });
}

void ApprovalManagementView::openTypeSettings() {
    if (!userMay(kTypePermission)) {
        ui::toastWarning(this, u"当前账号暂无审批类型设置权限"_s);
        return;
    }
    core::DialogWindowRequest request;
    request.kind = kApprovalWindowKind.toString();
    request.title = u"审批类型设置"_s;
    request.payload = QJsonObject{{u"mode"_s, u"type-settings"_s},
                                  {u"approvalTypes"_s, typesJson(m_store.types())}};
    request.size = {980, 760};
    request.minimumSize = {760, 580};
    if (core::openDialogWindow(m_context, request))
        return;
    // The dialog runs its actions through runInPage and refreshes through reloadTypes.
    auto* dialog = new ApprovalTypeSettingDialog(
        m_store.types(),
        [this](QString label, QJsonObject values) {
            return runInPage(std::move(label), std::move(values));
        },
        [this] { return reloadTypes(); });
    m_typeDialog = dialog;
    ui::InWindowDialog::openWith(this, u"审批类型设置"_s, dialog, 940);
}

// Checks permission, ignores requests while a decision runs, then asks for a remark. The callback
// checks self because the prompt may be answered after the page is gone.
void ApprovalManagementView::requestDecision(const QString& label, const QString& id) {
    if (label != u"审批撤回"_s && !userMay(kDecidePermission)) {
        ui::toastWarning(this, u"当前账号暂无审批处理权限"_s);
        return;
    }
    if (m_deciding)
        return;
    const QPointer<ApprovalManagementView> self(this);
    askDecision(this, label, [self, label, id](const QString& remark) {
        if (self)
            self->decide(label, id, remark);
    });
}

// m_deciding is checked again because several prompts may be answered before one decision
// finishes.
QCoro::Task<void> ApprovalManagementView::decide(QString label, QString id, QString remark) {
    if (m_deciding)
        co_return;
    const QPointer<ApprovalManagementView> self(this);
    m_deciding = true;
    if (m_detailDialog)
        m_detailDialog->setBusy(true);
    const QJsonObject values{{u"recordID"_s, id}, {u"remark"_s, remark}};
    const ActionOutcome outcome = co_await runInPage(label, values);
    if (!self)
        co_return;
    m_deciding = false;
    // Busy is cleared before the outcome is judged, so the buttons come back on failure as well.
    if (m_detailDialog)
        m_detailDialog->setBusy(false);
    if (!outcome.ok) {
        const QString fallback = label == u"审批撤回"_s ? u"撤回审批失败"_s : label + u"失败"_s;
        ui::toastError(this, outcome.message.isEmpty() ? fallback : outcome.message);
        co_return;
    }
    // Only a detail dialog still showing this record is refreshed, and only when the returned data
    // parses as a record.
    if (m_detailDialog && m_detailDialog->record().id == id) {
        if (auto fresh = approvalFromService(outcome.data))
            m_detailDialog->setRecord(std::move(*fresh));
    }
    ui::toastSuccess(this, outcome.message);
}

// Exports with the current filters and tab into a file named after the local date; a cancelled
// save shows no toast.
QCoro::Task<void> ApprovalManagementView::exportList() {
    const QPointer<ApprovalManagementView> self(this);
    ApprovalStore& store = m_store;
    core::WindowContext& context = m_context;
    const ApprovalListQuery query = currentQuery();
    const QString fileName =
        u"审批列表-"_s + core::currentDateTime().toLocalTime().date().toString(u"yyyy-MM-dd"_s) +
        u".csv"_s;
    try {
        const QList<ApprovalRecord> records = co_await store.exportList(query);
        if (!self)
            co_return;
        const modules::CsvFile file =
            modules::buildCsv(modules::CsvVariant::Approval, approvalExportRows(records));
        const bool saved = co_await modules::saveExport(context, file.content, fileName);
        if (self && saved)
            ui::toastSuccess(this, u"审批列表已导出"_s);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"导出审批列表失败"_s));
    }
}

}  // namespace xianyue::office
