/*
 * Shows the leave-quota page: a paged table of quotas, filtered by year and type. For leave
 * administrators it adds form buttons, an all-quotas tab with an employee picker, and edit and
 * delete row actions. Every filter, tab or picker change restarts the PagedListController, whose
 * loadRequested calls load. load queries with currentQuery and stores m_quotas, which showQuotas
 * renders and row actions index. Saves go through runAction, reached from the in-page form via
 * saveInPage or, in a main window, from ModuleActionSubmissions. m_loads drops stale answers and
 * m_saving keeps saves from overlapping.
 */
#include "client/office/views/leave_quota_management_view.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/office/views/leave_quota_form.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/remote_select.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace json = core::json;

namespace {

// Rounded to one decimal before formatting, e.g. 2.25 → 22.5 → 23 → 2.3.
QString daysText(double days) {
    return core::plainNumberText(std::round(days * 10) / 10);
}

// A failed ActionResult carrying the message and no data.
modules::ActionResult refused(const QString& message) {
    return {false, message, {}};
}

}  // namespace

LeaveQuotaManagementView::LeaveQuotaManagementView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_store(context.store<LeaveQuotaStore>()),
      m_frame(new ui::ListPageFrame(u"请假配额"_s, u"查看年度假期额度、已用与审批预占情况"_s)),
      m_error(new QLabel) {
    setObjectName(u"LeaveQuotaManagementView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_error->setObjectName(u"errorLine"_s);
    m_error->hide();
    layout->addWidget(m_error);
    auto* note = new QLabel(u"预占为待审批请假占用的额度；已使用或已预占的配额不可删除。"_s, this);
    note->setWordWrap(true);
    layout->addWidget(note);

    // Admin status is read once to decide which buttons, tabs, columns and row actions are built;
    // later actions call isAdministrator again.
    const bool admin = isAdministrator();
    if (admin) {
        // Buttons are added in the order generate, batch, create, and only create gets the primary
        // variant. Each is kept by mode so formButton can return it.
        for (const auto& [mode, primary] :
             {std::pair{u"generate"_s, false}, std::pair{u"batch"_s, false},
              std::pair{u"create"_s, true}}) {
            QPushButton* button = m_frame->header()->addAction(leaveQuotaFormTitle(mode),
                                                               primary ? u"primary"_s : QString());
            button->setAccessibleName(button->text());
            m_formButtons.insert(mode, button);
            connect(button, &QPushButton::clicked, this, [this, mode] { openForm(mode); });
        }
    }
    QList<ui::SelectOption> tabs = {{u"我的配额"_s, u"my"_s}};
    if (admin)
        tabs.append({u"全部配额"_s, u"all"_s});
    m_frame->tabs()->setTabs(tabs);
    if (admin) {
        // Single-choice picker backed by searchUsers. It is hidden until the all tab is chosen,
        // and each new choice restarts the list.
        m_employee = makeQuotaUserPicker(
            [this](int page, QString keyword) { return searchUsers(page, std::move(keyword)); },
            false, this);
        m_employee->setMinimumWidth(240);
        m_employee->hide();
        m_frame->addTabRowWidget(m_employee);
        connect(m_employee, &ui::RemoteSelect::selectionChanged, this,
                [this](const QList<ui::SelectOption>&) { m_frame->controller()->restart(); });
        connect(m_employee, &ui::RemoteSelect::fetchFailed, this,
                [this](std::exception_ptr) { ui::toastError(this, u"加载员工失败"_s); });
    }
    // Refresh calls reload, while tab, filter and picker changes call restart.
    auto* refresh = new QPushButton(u"刷新"_s);
    refresh->setAccessibleName(u"刷新"_s);
    m_frame->addTabRowWidget(refresh);
    connect(refresh, &QPushButton::clicked, this, [this] { m_frame->controller()->reload(); });
    connect(m_frame->tabs(), &ui::ValueTabs::currentValueChanged, this, [this](const QString& tab) {
        if (m_employee)
            m_employee->setVisible(tab == u"all"_s);
        m_frame->controller()->restart();
    });
    buildFilters();

    QList<ui::TableColumn> columns = {
        {u"user"_s, u"员工"_s, Qt::AlignLeft, 140},
        {u"year"_s, u"年份"_s, Qt::AlignLeft, 90},
        {u"type"_s, u"假期类型"_s, Qt::AlignLeft, 110},
        {u"total"_s, u"总额度（天）"_s, Qt::AlignRight | Qt::AlignVCenter, 120},
        {u"used"_s, u"已用（天）"_s, Qt::AlignRight | Qt::AlignVCenter, 110},
        {u"reserved"_s, u"预占（天）"_s, Qt::AlignRight | Qt::AlignVCenter, 110},
        {u"remaining"_s, u"剩余（天）"_s, Qt::AlignRight | Qt::AlignVCenter, 110}};
    // The actions column exists only for administrators; showQuotas appends an empty cell per row
    // to fill it.
    if (admin)
        columns.append({u"actions"_s, u"操作"_s, Qt::AlignLeft, 130});
    m_frame->model()->setColumns(columns);
    ui::applyColumnLayout(*m_frame->table(), columns);
    if (admin)
        m_frame->table()->setRowActions({{u"edit"_s, u"编辑"_s}, {u"delete"_s, u"删除"_s, true}});
    m_frame->table()->setStateKey(u"office-leave-quotas"_s);
    m_frame->setEmptyText(u"当前条件下暂无请假配额"_s);
    m_frame->setListHeading(u"配额列表"_s, QString());
    m_frame->controller()->setPageSizes({10, 20, 50});
    m_frame->controller()->setInitialPageSize(20);
    connect(m_frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                // The row index is checked against m_quotas, which a newer load may have replaced.
                // The quota is copied before openForm or remove uses it.
                if (row < 0 || row >= m_quotas.size())
                    return;
                const LeaveQuota quota = m_quotas.at(row);
                if (key == u"edit"_s)
                    openForm(u"edit"_s, &quota);
                else if (key == u"delete"_s)
                    remove(quota);
            });

    // Only a main window whose context has events answers actions relayed from dialog windows;
    // each goes to runAction with its action label.
    if (m_context.isMainWindow() && m_context.events()) {
        m_submissions = new modules::ModuleActionSubmissions(
            m_context, kLeaveQuotasPageKey.toString(),
            [this](modules::ActionDialogPayload dialog, QJsonObject values) {
                return runAction(dialog.actionLabel, std::move(values));
            },
            this);
    }
    // First load, with the default tab, filters and page size.
    m_frame->controller()->restart();
}

bool LeaveQuotaManagementView::isAdministrator() const {
    return isLeaveAdministrator(m_context.store<core::SessionStore>().user());
}

QPushButton* LeaveQuotaManagementView::formButton(const QString& mode) const {
    return m_formButtons.value(mode);
}

// Null when no in-page form is held or the held object is not a LeaveQuotaForm.
LeaveQuotaForm* LeaveQuotaManagementView::inPageForm() const {
    return qobject_cast<LeaveQuotaForm*>(m_form.data());
}

void LeaveQuotaManagementView::buildFilters() {
    QList<ui::SelectOption> types = {{u"全部假期类型"_s, u"all"_s}};
    for (const QString& code : leaveTypeCodes())
        types.append({leaveTypeLabel(code), code});
    ui::FilterBar* bar = m_frame->filterBar();
    // Year is a keyword filter that defaults to today's year in Shanghai time; type is a select
    // that defaults to all.
    bar->setFilters({{u"year"_s,
                      u"年份"_s,
                      ui::FilterKind::Keyword,
                      u"年份"_s,
                      {},
                      true,
                      QString::number(core::todayInShanghai().year())},
                     {u"type"_s, u"假期类型"_s, ui::FilterKind::Select, u"全部假期类型"_s, types,
                      true, u"all"_s}});
    connect(bar, &ui::FilterBar::valueChanged, this, [this](const QString& key, const QString&) {
        // A year that is not a whole number in 1..9999 does not restart the list, e.g. "0" or
        // "20x" is ignored while "2025" restarts. Changes to other filters always restart.
        if (key == u"year"_s) {
            bool whole = false;
            const int year = m_frame->filterBar()->value(u"year"_s).trimmed().toInt(&whole);
            if (!whole || year < 1 || year > 9999)
                return;
        }
        m_frame->controller()->restart();
    });
}

LeaveQuotaQuery LeaveQuotaManagementView::currentQuery() const {
    LeaveQuotaQuery query;
    query.page = m_frame->controller()->page();
    query.perPage = m_frame->controller()->pageSize();
    bool whole = false;
    const int year = m_frame->filterBar()->value(u"year"_s).trimmed().toInt(&whole);
    // An invalid year filter falls back to the current year, so the query's year is always in
    // range, e.g. "abc" → this year.
    query.year = whole && year >= 1 && year <= 9999 ? year : core::todayInShanghai().year();
    query.type = m_frame->filterBar()->value(u"type"_s);
    const QString chosen = m_employee ? m_employee->value() : QString();
    // quotaListUserId picks the user from the tab, admin flag, signed-in user id and chosen
    // employee; the chosen value is empty when there is no picker.
    query.userId = quotaListUserId(m_frame->tabs()->currentValue(), isAdministrator(),
                                   m_context.store<core::SessionStore>().user().user_id, chosen);
    return query;
}

QCoro::Task<void> LeaveQuotaManagementView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<LeaveQuotaManagementView> self(this);
    // Each load takes a new sequence number. An answer whose number is no longer m_loads belongs
    // to a superseded load and is dropped, as is any answer that arrives after the view is gone.
    const quint64 sequence = ++m_loads;
    LeaveQuotaQuery query = currentQuery();
    // The page and size requested by the controller override those that currentQuery read.
    query.page = page;
    query.perPage = pageSize;
    LeaveQuotaStore& store = m_store;
    LeaveQuotaPage answer;
    try {
        auto loaded = co_await store.list(query);
        answer = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        if (!self || sequence != m_loads)
            co_return;
        // The controller is told this ticket failed; the error line shows the server's message or
        // a default.
        m_frame->controller()->failLoad(ticket);
        m_error->setText(error.message().isEmpty() ? u"加载请假配额失败"_s : error.message());
        m_error->show();
        co_return;
    }
    // finishLoad may also refuse the ticket, and then nothing from this answer is shown.
    if (!self || sequence != m_loads || !m_frame->controller()->finishLoad(ticket, answer.total))
        co_return;
    // A successful load hides any earlier error line.
    m_error->hide();
    m_quotas = std::move(answer.quotas);
    showQuotas();
}

void LeaveQuotaManagementView::showQuotas() {
    QList<ui::TableRow> rows;
    for (const LeaveQuota& quota : m_quotas) {
        ui::TableRow row;
        row.id = quota.id;
        row.cells = {{quota.userName},
                     {QString::number(quota.year)},
                     {leaveTypeLabel(quota.type)},
                     {daysText(quota.totalDays)},
                     {daysText(quota.usedDays)},
                     {daysText(quota.reservedDays)},
                     {daysText(quota.remainingDays), {}, {}, true}};
        // For administrators an empty cell fills the actions column, and delete is disabled for
        // quotas that isDeletable rejects.
        if (isAdministrator()) {
            row.cells.append(ui::TableCell{});
            if (!quota.isDeletable())
                row.disabledActions = {u"delete"_s};
        }
        rows.append(row);
    }
    m_frame->showRows(rows);
}

QCoro::Task<QuotaUserPage> LeaveQuotaManagementView::searchUsers(int page, QString keyword) {
    // The store reference lives in the frame, so the view itself is not read once the call is
    // awaited.
    LeaveQuotaStore& store = m_store;
    co_return co_await store.users(page, keyword);
}

void LeaveQuotaManagementView::openForm(const QString& mode, const LeaveQuota* quota) {
    // Checked again here because row actions and form buttons both reach openForm.
    if (!isAdministrator()) {
        ui::toastWarning(this, u"仅管理员可维护请假配额"_s);
        return;
    }
    const core::CurrentUser& user = m_context.store<core::SessionStore>().user();
    LeaveQuotaDraft draft;
    draft.mode = mode;
    // A new quota starts at the year the list is filtered by; an edit takes the quota's own values
    // and id.
    draft.year = currentQuery().year;
    if (quota) {
        draft.users = {{quota->userId, quota->userName}};
        draft.year = quota->year;
        draft.type = quota->type;
        draft.totalDays = quota->totalDays;
        draft.usedDays = quota->usedDays;
        draft.reservedDays = quota->reservedDays;
        draft.quotaId = quota->id;
    } else if (mode != u"batch"_s) {
        draft.users = {{user.user_id, user.name}};
    }
    core::DialogWindowRequest request;
    request.kind = kLeaveQuotaWindowKind.toString();
    request.title = leaveQuotaFormTitle(mode);
    request.payload = QJsonObject{{u"mode"_s, mode}, {u"draft"_s, draft.toJson()}};
    request.size = {620, 680};
    request.minimumSize = {520, 560};
    // A separate dialog window is tried first. Only when openDialogWindow returns false is the
    // form shown inside this window, where it saves through saveInPage.
    if (core::openDialogWindow(m_context, request))
        return;
    auto* form = new LeaveQuotaForm(
        draft, [this](int page, QString keyword) { return searchUsers(page, std::move(keyword)); },
        [this](LeaveQuotaDraft value) { return saveInPage(std::move(value)); });
    m_form = form;
    auto* dialog = ui::InWindowDialog::openWith(this, leaveQuotaFormTitle(mode), form, 600);
    const QPointer<ui::InWindowDialog> holder(dialog);
    connect(form, &LeaveQuotaForm::cancelled, this, [holder] {
        if (holder)
            holder->reject();
    });
    // holder guards a dialog that may already be closed; the success toast goes to the page either
    // way.
    connect(form, &LeaveQuotaForm::saved, this, [this, holder](const ActionOutcome& outcome) {
        if (holder)
            holder->accept();
        ui::toastSuccess(this, outcome.message);
    });
}

QCoro::Task<ActionOutcome> LeaveQuotaManagementView::saveInPage(LeaveQuotaDraft draft) {
    // The draft goes in as compact JSON text beside the mode and runs as the 保存配额 action; the
    // result's data is dropped when it is turned into an ActionOutcome.
    const QJsonObject values{
        {u"mode"_s, draft.mode},
        {u"draft"_s,
         QString::fromUtf8(QJsonDocument(draft.toJson()).toJson(QJsonDocument::Compact))}};
    const modules::ActionResult result = co_await runAction(u"保存配额"_s, values);
    co_return ActionOutcome{result.success, result.message, {}};
}

QCoro::Task<modules::ActionResult> LeaveQuotaManagementView::runAction(QString label,
                                                                       QJsonObject values) {
    const QPointer<LeaveQuotaManagementView> self(this);
    // Admin is checked before any label. The labels handled are 查询配额员工, which pages employees, and
    // 保存配额; any other is refused.
    if (!isAdministrator())
        co_return refused(u"仅管理员可维护请假配额"_s);
    LeaveQuotaStore& store = m_store;
    if (label == u"查询配额员工"_s) {
        // page defaults to 1 when it is missing or not an integer.
        const int page = int(json::toInteger(values.value(u"page"_s)).value_or(1));
        const QString keyword = values.value(u"keyword"_s).toString();
        QuotaUserPage users;
        try {
            auto found = co_await store.users(page, keyword);
            users = std::move(found);
        } catch (const core::ApiRequestError& error) {
            co_return refused(error.message().isEmpty() ? u"加载员工失败"_s : error.message());
        }
        QJsonArray list;
        for (const QuotaUser& user : users.users)
            list.append(QJsonObject{{u"user_id"_s, user.id}, {u"real_name"_s, user.name}});
        // Answers with the list under data.data and the count under data.total, where user_id and
        // real_name carry each user.
        co_return modules::ActionResult{
            true,
            {},
            {{u"data"_s, QJsonObject{{u"data"_s, list}, {u"total"_s, double(users.total)}}}}};
    }
    if (label != u"保存配额"_s)
        co_return refused(u"不支持的配额操作"_s);
    // m_saving refuses a second save while one is awaited, whichever path it came from.
    if (m_saving)
        co_return refused(u"配额正在保存，请稍候"_s);
    LeaveQuotaDraft draft = LeaveQuotaDraft::fromJson(json::toObject(values.value(u"draft"_s)));
    // A non-empty mode in the values overrides the mode stored inside the draft.
    if (const QString mode = values.value(u"mode"_s).toString(); !mode.isEmpty())
        draft.mode = mode;
    if (const auto refusal = leaveQuotaDraftRefusal(draft))
        co_return refused(*refusal);
    m_saving = true;
    QString message;
    try {
        // Batch saves every chosen id in one call; generate and plain saves use only the first
        // user.
        const QString first = draft.users.first().id;
        if (draft.mode == u"batch"_s) {
            QStringList ids;
            for (const QuotaUser& user : draft.users)
                ids.append(user.id);
            const BatchQuotaResult result =
                co_await store.saveBatch(ids, draft.year, draft.type, draft.totalDays);
            // Counts come from the batch result, e.g. 2 created and 1 updated gives 新增 2 项，更新 1 项.
            message =
                u"配额已保存：新增 %1 项，更新 %2 项"_s.arg(result.created).arg(result.updated);
        } else if (draft.mode == u"generate"_s) {
            co_await store.autoGenerate(first, draft.year, draft.totalDays);
            message = u"缺少的请假配额已生成"_s;
        } else {
            co_await store.save(first, draft.year, draft.type, draft.totalDays);
            message = u"配额已保存"_s;
        }
    } catch (const core::ApiRequestError& error) {
        // The flag lives in the view, so it is cleared only if the view still exists.
        if (self)
            m_saving = false;
        co_return refused(error.message().isEmpty() ? u"保存配额失败"_s : error.message());
    }
    // If the view closed during the save, success is still reported without touching its state.
    if (!self)
        co_return modules::ActionResult{true, message, {}};
    m_saving = false;
    // Reloads so the table shows the saved totals.
    m_frame->controller()->reload();
    co_return modules::ActionResult{true, message, {}};
}

QCoro::Task<void> LeaveQuotaManagementView::remove(LeaveQuota quota) {
    const QPointer<LeaveQuotaManagementView> self(this);
    if (!isAdministrator()) {
        ui::toastWarning(this, u"仅管理员可维护请假配额"_s);
        co_return;
    }
    // Same rule as the disabled delete action, checked again because remove can also be called
    // directly.
    if (!quota.isDeletable()) {
        ui::toastWarning(this, u"已使用或已预占的配额不可删除"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"删除配额"_s;
    options.message = u"确定删除 %1 %2 年的%3配额吗？"_s.arg(quota.userName)
                          .arg(quota.year)
                          .arg(leaveTypeLabel(quota.type));
    options.confirmText = u"删除"_s;
    options.danger = true;
    // The view may be deleted while the box is open, so self is checked once the answer comes
    // back.
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    LeaveQuotaStore& store = m_store;
    try {
        co_await store.remove(quota.id);
    } catch (const core::ApiRequestError& error) {
        // The error toast needs the view, so it is skipped if the view is gone.
        if (self)
            ui::toastError(this, error.message().isEmpty() ? u"删除配额失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"配额已删除"_s);
    // Reloads so the deleted quota leaves the table.
    m_frame->controller()->reload();
}

}  // namespace xianyue::office
