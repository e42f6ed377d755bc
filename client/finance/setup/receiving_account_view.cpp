/*
 * A paged list page for receiving accounts built on ListPageFrame. The frame's controller asks for
 * pages through loadRequested. load reads the filter bar, fetches a page through
 * ReceivingAccountRequests and renders it with showAccounts. Row actions open a balance notice,
 * the account form, or a status change after a reason prompt. The form opens in its own window
 * from the main window, otherwise inside the page; both routes end in save, which builds the body,
 * sends create or update and reloads the list. Every coroutine keeps a QPointer to the view and
 * checks it after each await, because the page can close while a request is pending.
 */
#include "client/finance/setup/receiving_account_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/finance/setup/receiving_account_requests.h"
#include "client/finance/setup/setup_prompts.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/table_model.h"
#include "client/ui/table_roles.h"
#include "client/ui/toast.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

// The right checked by mayManage for the create button, each row's actions, the form, status
// changes and save.
const QString kManage = u"finance.receiving_account.manage"_s;
const QString kCreateTitle = u"新增收款账户"_s;
const QString kEditTitle = u"编辑收款账户"_s;

// Uses the server's message unless it is blank after trimming; a used message is returned
// untrimmed.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Whitespace-only text also becomes "-"; any other text is returned unchanged, including
// surrounding spaces.
QString orDash(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

modules::FormField textField(const QString& key, const QString& label, const QString& placeholder,
                             const QString& value, bool required) {
    modules::FormField field{key, label, modules::FieldType::Text, placeholder};
    field.required = required;
    field.value = value;
    return field;
}

// The account form: the profile, and only for a new account its number (a password input) and
// opening balance. An edited account's number is neither shown nor sent.
modules::ActionDialogPayload accountFormPayload(const std::optional<ReceivingAccount>& existing) {
    using modules::FieldType;
    // For a new account this is a default ReceivingAccount, so the profile fields start empty.
    const ReceivingAccount account = existing.value_or(ReceivingAccount{});
    modules::ActionDialogPayload payload;
    payload.title = existing ? kEditTitle : kCreateTitle;
    payload.subtitle = existing ? u"账号本身已加密保存，本次仅维护账户资料。"_s
                                : u"期初余额将作为账户账本的起始记录。"_s;
    payload.width = u"640px"_s;
    payload.primaryText = u"保存"_s;
    // The page key and action label tie a submission back to this page; save refuses any payload
    // whose actionLabel differs.
    payload.pageKey = ReceivingAccountManagementView::pageKey();
    payload.actionLabel = ReceivingAccountManagementView::actionLabel();
    payload.actionKind = u"form"_s;
    // Only an edit carries recordId, and save uses its presence and non-emptiness to choose update
    // over create.
    if (existing)
        payload.recordId = account.id;
    payload.fields.append(
        textField(u"account_alias"_s, u"账户名称"_s, u"例如：企业基本户"_s, account.alias, true));
    payload.fields.append(textField(u"bank_name"_s, u"开户行/渠道"_s, u"请输入开户行或支付渠道"_s,
                                    account.bankName, true));
    payload.fields.append(textField(u"account_holder"_s, u"开户名称"_s, u"请输入账户主体名称"_s,
                                    account.holder, true));
    if (!existing) {
        modules::FormField number{u"account_no"_s, u"收款账号"_s, FieldType::Password,
                                  u"请输入账号"_s};
        number.required = true;
        payload.fields.append(number);
        modules::FormField opening{u"opening_balance"_s, u"期初余额"_s, FieldType::Number};
        opening.required = true;
        // Opening balance starts at 0, cannot go below 0 and keeps two decimals.
        opening.min = 0;
        opening.step = 100;
        opening.precision = 2;
        opening.value = 0;
        payload.fields.append(opening);
        modules::FormField day{u"opening_balance_date"_s, u"期初日期"_s, FieldType::Date};
        day.required = true;
        // Defaults the opening date to today's date as formatted by core::todayInShanghaiText.
        day.value = core::todayInShanghaiText();
        payload.fields.append(day);
        payload.fields.append(
            textField(u"opening_balance_remark"_s, u"期初余额说明"_s, u"可选"_s, QString(), false));
    }
    modules::FormField remark{u"remark"_s, u"备注"_s, FieldType::Textarea, u"可选"_s};
    remark.value = account.remark;
    remark.rows = 3;
    payload.fields.append(remark);
    return payload;
}

// Answers a form submission in place of save once the view is gone, so the form gets a failed
// result instead of a call into a destroyed page.
QCoro::Task<modules::ActionResult> pageClosed() {
    co_return modules::ActionResult{false, u"收款账户页面已关闭，请重新打开后再试"_s, {}};
}

}  // namespace

ReceivingAccountManagementView::ReceivingAccountManagementView(core::WindowContext& context,
                                                               QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"ReceivingAccountManagementView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame =
        new ui::ListPageFrame(u"收款账户"_s, u"维护企业收款账户、账面余额与账户状态。"_s, this);
    layout->addWidget(m_frame);
    QPushButton* refresh = m_frame->header()->addAction(u"刷新"_s);
    refresh->setAccessibleName(u"刷新"_s);
    connect(refresh, &QPushButton::clicked, this, [this] { m_frame->controller()->reload(); });
    m_create = m_frame->header()->addAction(u"新增账户"_s, u"primary"_s);
    m_create->setAccessibleName(u"新增账户"_s);
    // Hidden without the manage right; showAccounts sets this again on every render, so a changed
    // right shows after the next load.
    m_create->setVisible(mayManage());
    connect(m_create, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    // The guarded pointer lets the submission handler below tell whether the page still exists
    // when a form window answers.
    const QPointer<ReceivingAccountManagementView> self(this);
    // Registers under pageKey() so that values submitted from the form's own window are routed to
    // save, the same as the in-page dialog.
    new modules::ModuleActionSubmissions(
        m_context, pageKey(),
        [self](modules::ActionDialogPayload dialog, QJsonObject values) {
            return self ? self->save(std::move(dialog), std::move(values)) : pageClosed();
        },
        this);
    buildFilters();
    // The nine column keys must stay in the same order as the nine cells built in showAccounts,
    // the last being the empty actions cell.
    const QList<ui::TableColumn> columns = {
        {u"alias"_s, u"账户名称"_s, Qt::AlignLeft, 160},
        {u"bank"_s, u"开户行/渠道"_s, Qt::AlignLeft, 150},
        {u"holder"_s, u"开户名称"_s, Qt::AlignLeft, 145},
        {u"number"_s, u"账号"_s, Qt::AlignLeft, 170},
        {u"balance"_s, u"账面余额"_s, Qt::AlignRight | Qt::AlignVCenter, 138},
        {u"difference"_s, u"最近差异"_s, Qt::AlignRight | Qt::AlignVCenter, 122},
        {u"status"_s, u"状态"_s, Qt::AlignLeft, 100},
        {u"updated"_s, u"更新时间"_s, Qt::AlignLeft, 176},
        {u"actions"_s, u"操作"_s, Qt::AlignLeft, 278}};
    m_frame->model()->setColumns(columns);
    ui::applyColumnLayout(*m_frame->table(), columns);
    // These keys are the ones onRowAction matches; which of them a given row shows is decided by
    // accountRowActions.
    m_frame->table()->setRowActions({{u"balance"_s, u"余额"_s},
                                     {u"edit"_s, u"编辑"_s},
                                     {u"activate"_s, u"启用"_s},
                                     {u"suspend"_s, u"停用"_s},
                                     {u"archive"_s, u"归档"_s, true}});
    m_frame->table()->setStateKey(pageKey());
    m_frame->setEmptyText(u"暂无收款账户数据"_s);
    m_frame->setListHeading(u"账户列表"_s, u"共 0 个账户"_s);
    m_frame->controller()->setPageSizes({10, 20, 50});
    m_frame->controller()->setInitialPageSize(20);
    // The ticket handed out by the controller goes back through finishLoad or failLoad so the
    // controller can match the answer to its request.
    connect(m_frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            &ReceivingAccountManagementView::onRowAction);
    // Triggers the first load once the table, filters and signal connections are all in place.
    m_frame->controller()->restart();
}

bool ReceivingAccountManagementView::mayManage() const {
    // Reads the current session user on each call, so a right granted or revoked later is seen by
    // the next check.
    return core::hasPermission(m_context.store<core::SessionStore>().user(), kManage);
}

void ReceivingAccountManagementView::buildFilters() {
    ui::FilterBar* bar = m_frame->filterBar();
    bar->setFilters(
        {{u"keyword"_s, u"关键词"_s, ui::FilterKind::Keyword, u"账户名称、开户行或开户名"_s},
         {u"status"_s,
          u"状态"_s,
          ui::FilterKind::Select,
          u"全部"_s,
          {{u"全部"_s, u"all"_s},
           {u"启用"_s, u"active"_s},
           {u"已停用"_s, u"suspended"_s},
           {u"已归档"_s, u"archived"_s}},
          true,
          u"all"_s}});
    auto* search = new QPushButton(u"查询"_s, this);
    search->setAccessibleName(u"查询"_s);
    search->setProperty("variant", u"primary"_s);
    connect(search, &QPushButton::clicked, this, &ReceivingAccountManagementView::applyFilters);
    auto* reset = new QPushButton(u"重置"_s, this);
    reset->setAccessibleName(u"重置"_s);
    connect(reset, &QPushButton::clicked, this, &ReceivingAccountManagementView::resetFilters);
    m_frame->addTabRowWidget(search);
    m_frame->addTabRowWidget(reset);
}

void ReceivingAccountManagementView::applyFilters() {
    // load reads the filter bar when it runs, so restarting the controller is enough to apply the
    // new values.
    m_frame->controller()->restart();
}

void ReceivingAccountManagementView::resetFilters() {
    // The values are cleared before the restart so that the load it triggers reads the cleared
    // bar.
    m_frame->filterBar()->clearValues();
    m_frame->controller()->restart();
}

QCoro::Task<void> ReceivingAccountManagementView::load(int page, int pageSize, quint64 ticket) {
    const QPointer<ReceivingAccountManagementView> self(this);
    // Each load takes a new number. When an answer arrives and m_loads has moved on, a later load
    // has started and this answer is dropped. For example, load A gets 1 and load B gets 2; if A
    // answers after B began, 1 != 2 and A is ignored.
    const quint64 sequence = ++m_loads;
    AccountListQuery query;
    query.page = page;
    query.perPage = pageSize;
    query.keyword = m_frame->filterBar()->value(u"keyword"_s);
    const QString status = m_frame->filterBar()->value(u"status"_s);
    // The "all" choice becomes an empty status, which list leaves out of the query.
    query.status = status == u"all"_s ? QString() : status;
    ReceivingAccountRequests requests(m_context);
    AccountPage answer;
    try {
        auto loaded = co_await requests.list(query);
        answer = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        // A failed load that was overtaken, or whose page has closed, is dropped silently.
        if (!self || sequence != m_loads)
            co_return;
        m_frame->controller()->failLoad(ticket);
        ui::toastError(this, failureText(error, u"加载收款账户失败"_s));
        co_return;
    }
    if (!self || sequence != m_loads)
        co_return;
    // An empty page beyond the first while accounts remain: the controller asks for the last
    // page that has rows instead.
    if (!m_frame->controller()->finishLoad(ticket, answer.total))
        co_return;
    // For example, with 20 per page and a total of 25, an empty page 3 leads to goToPage(2).
    if (answer.rows.isEmpty() && answer.total > 0 && page > 1) {
        m_frame->controller()->goToPage(page - 1);
        co_return;
    }
    // onRowAction indexes into m_accounts, so it must hold exactly the rows shown in the table.
    m_accounts = answer.rows;
    m_total = answer.total;
    showAccounts();
}

void ReceivingAccountManagementView::showAccounts() {
    // Read once per render, so the create button and every row's actions agree with each other.
    const bool manage = mayManage();
    m_create->setVisible(manage);
    QList<ui::TableRow> rows;
    for (const ReceivingAccount& account : m_accounts) {
        ui::TableRow row;
        row.id = account.id;
        row.selectable = false;
        row.cells = {{orDash(account.alias), {}, {}, true},
                     {orDash(account.bankName)},
                     {orDash(account.holder)},
                     {orDash(account.maskedNumber)},
                     {accountMoneyText(account.bookBalance)},
                     {accountMoneyText(account.lastDifference)},
                     {accountStatusLabel(account.status), {}, accountStatusTone(account.status)},
                     {core::formatShanghaiDateTime(account.updatedAt)},
                     ui::TableCell{}};
        // Only the keys listed in actionKeys are offered for this row.
        row.offersAllActions = false;
        row.actionKeys = accountRowActions(account, manage);
        rows.append(row);
    }
    m_frame->showRows(rows);
    m_frame->setListHeading(u"账户列表"_s, u"共 %1 个账户"_s.arg(m_total));
}

void ReceivingAccountManagementView::onRowAction(const QString& key, int index) {
    // Guards against an index that no longer matches m_accounts, for example after a reload
    // replaced the list.
    if (index < 0 || index >= m_accounts.size())
        return;
    // Copied by value, because the coroutines below keep the account across awaits while a reload
    // may replace m_accounts.
    const ReceivingAccount account = m_accounts.at(index);
    if (key == u"balance"_s)
        showBalance(account);
    else if (key == u"edit"_s)
        openForm(account.id);
    else if (key == u"activate"_s)
        changeStatus(account, AccountStatusAction::Activate);
    else if (key == u"suspend"_s)
        changeStatus(account, AccountStatusAction::Suspend);
    else if (key == u"archive"_s)
        changeStatus(account, AccountStatusAction::Archive);
}

QCoro::Task<void> ReceivingAccountManagementView::openForm(std::optional<QString> accountId) {
    const QPointer<ReceivingAccountManagementView> self(this);
    // Checked before any request, so a user without the right gets only the warning.
    if (!mayManage()) {
        ui::toastWarning(this, u"当前账号暂无维护收款账户权限"_s);
        co_return;
    }
    std::optional<ReceivingAccount> existing;
    if (accountId) {
        ReceivingAccountRequests requests(m_context);
        try {
            auto account = co_await requests.one(*accountId);
            existing = std::move(account);
        } catch (const core::ApiRequestError& error) {
            if (self)
                ui::toastError(this, failureText(error, u"加载收款账户详情失败"_s));
            co_return;
        }
        if (!self)
            co_return;
        // When the fetched record has no id, the requested one is kept, so that recordId is set
        // and save treats the form as an edit.
        if (existing->id.isEmpty())
            existing->id = *accountId;
    }
    const modules::ActionDialogPayload payload = accountFormPayload(existing);
    // The create form has four more fields than the edit form, so its window is taller: 720
    // instead of 640 preferred, and 600 instead of 520 minimum.
    const modules::ActionWindowSize size = existing
                                               ? modules::ActionWindowSize{{720, 640}, {620, 520}}
                                               : modules::ActionWindowSize{{720, 720}, {620, 600}};
    // Creating waits 30 s for the main window: past that, the result is unknown rather than failed.
    if (m_context.isMainWindow() &&
        modules::openModuleActionWindow(m_context, payload, std::chrono::milliseconds(30'000),
                                        size))
        co_return;
    modules::openModuleActionDialogInPage(
        this, payload,
        [self](modules::ActionDialogPayload dialog, QJsonObject values) {
            return self ? self->save(std::move(dialog), std::move(values)) : pageClosed();
        },
        &m_context);
}

QCoro::Task<modules::ActionResult> ReceivingAccountManagementView::save(
    modules::ActionDialogPayload dialog, QJsonObject values) {
    const QPointer<ReceivingAccountManagementView> self(this);
    // Refuses payloads from any other action that reaches this handler.
    if (dialog.actionLabel != actionLabel())
        co_return modules::ActionResult{false, u"不支持的收款账户操作"_s, {}};
    // The form's window may have been opened before the right was taken away.
    if (!mayManage())
        co_return modules::ActionResult{false, u"当前账号暂无维护收款账户权限"_s, {}};
    const bool editing = dialog.recordId.has_value() && !dialog.recordId->isEmpty();
    // The create and update builders read the form values and may return a refusal instead of a
    // body.
    const AccountSaveRequest request =
        editing ? accountUpdateRequest(values) : accountCreateRequest(values);
    // A refusal goes back to the form as a failed result without any request being sent.
    if (request.refusal)
        co_return modules::ActionResult{false, *request.refusal, {}};
    ReceivingAccountRequests requests(m_context);
    try {
        if (editing)
            co_await requests.update(*dialog.recordId, request.body);
        else
            co_await requests.create(request.body);
    } catch (const core::ApiRequestError& error) {
        // An API failure is returned to the form as its result rather than shown as a toast.
        co_return modules::ActionResult{false, failureText(error, u"保存收款账户失败"_s), {}};
    }
    // The list is reloaded only while the page exists, but the success result is returned in
    // either case.
    if (self)
        m_frame->controller()->reload();
    co_return modules::ActionResult{true, editing ? u"收款账户已更新"_s : u"收款账户已创建"_s, {}};
}

QCoro::Task<void> ReceivingAccountManagementView::changeStatus(ReceivingAccount account,
                                                               AccountStatusAction action) {
    const QPointer<ReceivingAccountManagementView> self(this);
    const QString label = statusActionLabel(action);
    if (!mayManage()) {
        ui::toastWarning(this, u"当前账号暂无维护收款账户权限"_s);
        co_return;
    }
    // Nothing comes back when the prompt is cancelled; an empty string is a confirmed empty reason
    // and is sent.
    const std::optional<QString> reason = co_await StatusReasonPrompt::ask(this, label);
    if (!self || !reason)
        co_return;
    ReceivingAccountRequests requests(m_context);
    try {
        co_await requests.changeStatus(account.id, action, *reason);
    } catch (const core::ApiRequestError& error) {
        // The failure message starts with the action label, e.g. the suspend label followed by the
        // fixed suffix.
        if (self)
            ui::toastError(this, failureText(error, label + u"收款账户失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"账户已"_s + label);
    // Reloads the current page so the row shows its new status and the actions that go with it.
    m_frame->controller()->reload();
}

QCoro::Task<void> ReceivingAccountManagementView::showBalance(ReceivingAccount account) {
    const QPointer<ReceivingAccountManagementView> self(this);
    ReceivingAccountRequests requests(m_context);
    BalanceOverview overview;
    try {
        auto loaded = co_await requests.balance(account.id);
        overview = loaded;
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"加载账户余额失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    // The notice title uses the alias from the row, or "-" when it is blank.
    NoticeBox::open(this, orDash(account.alias) + u" · 余额概览"_s, balanceOverviewText(overview));
}

}  // namespace xianyue::finance::setup
