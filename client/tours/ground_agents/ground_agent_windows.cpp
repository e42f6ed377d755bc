/*
 * Opens the supplier form and the supplier detail, each in its own window where one opens and
 * otherwise inside the page. The form window never saves by itself. It relays the edited supplier
 * to the main window, whose answerSubmission runs saveGroundAgent and sends back a success flag
 * and a message. The in-page form calls saveGroundAgent directly through InPageFormHost. Both
 * paths therefore share the same permission checks, form checks and store save.
 * registerGroundAgentWindows must run before any form window is opened, because it installs both
 * the view factory and the main window's relay handler.
 */
#include "client/tours/ground_agents/ground_agent_windows.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/detail_payload.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/tours/ground_agents/ground_agent_store.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"

#include <QJsonObject>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::ground_agents {
namespace {

// How long the form window waits for the main window's answer to a submission before showing the
// request's timeout message.
constexpr std::chrono::milliseconds kFormRelayLimit{30'000};

bool userMay(core::WindowContext& context, const QString& code) {
    return core::hasPermission(context.store<core::SessionStore>().user(), code);
}

QString titleOf(const GroundAgent& agent) {
    return agent.isNew() ? u"添加供应商"_s : u"编辑供应商"_s;
}

// The main window's answer to a form window's submission.
QCoro::Task<QJsonObject> answerSubmission(core::RelayCall call) {
    // A relayed call without a window context cannot reach the stores, so it fails with the
    // generic save-failed message and status 0.
    if (!call.context)
        throw core::ApiRequestError(u"供应商保存失败"_s, 0);
    // Runs with inPage false. This is the main window saving on behalf of a form window, so
    // checkGroundAgent applies its window-side rules.
    const GroundAgent agent = groundAgentFromJson(call.payload.value(u"agent"_s).toObject());
    // Any ApiRequestError from the save propagates out of the handler rather than becoming a
    // failure answer.
    auto message = co_await saveGroundAgent(*call.context, agent, false);
    co_return QJsonObject{{u"success"_s, true}, {u"message"_s, message}};
}

// The relay accepts a request only when it carries an agent object whose name is a JSON string,
// even an empty one. Anything else is refused before answerSubmission runs.
bool acceptsSubmission(const QJsonObject& request) {
    return request.value(u"agent"_s).toObject().value(u"name"_s).isString();
}

// The in-page form: the same form, saved by this window's store.
class InPageFormHost : public QObject {
public:
    // Fallback used when no separate form window could be opened. The form is built with the
    // current session's rights and inPage true, inside a 900-wide in-window dialog.
    static void open(QWidget* anchor, core::WindowContext& context, const GroundAgent& agent) {
        auto* form = new GroundAgentForm(agent, accountRightsOf(context), true);
        auto* dialog = ui::InWindowDialog::openWith(anchor, titleOf(agent), form, 900);
        QObject::connect(form, &GroundAgentForm::cancelRequested, dialog,
                         &ui::InWindowDialog::reject);
        // A raw pointer to the context is stored, because the lambda outlives this call and a
        // reference member cannot be captured by value.
        core::WindowContext* owner = &context;
        // Each submit starts a new run task that is not awaited. Its busy state keeps the user
        // from submitting again while a save is pending.
        QObject::connect(form, &GroundAgentForm::submitRequested, form,
                         [form, owner, dialog](const GroundAgent& edited) {
                             run(QPointer<GroundAgentForm>(form), owner, dialog, edited);
                         });
    }

private:
    // The form and dialog are held as QPointers so that a dialog closed during the save is
    // detected after the await, instead of being used after deletion.
    static QCoro::Task<void> run(QPointer<GroundAgentForm> form, core::WindowContext* context,
                                 QPointer<ui::InWindowDialog> dialog, GroundAgent agent) {
        form->setBusy(true);
        QString message;
        try {
            auto saved = co_await saveGroundAgent(*context, agent, true);
            message = std::move(saved);
        } catch (const core::ApiRequestError& error) {
            if (form) {
                form->setBusy(false);
                ui::toastError(form,
                               error.message().isEmpty() ? u"供应商保存失败"_s : error.message());
            }
            co_return;
        }
        // If the form or dialog went away while saving, there is nothing left to close or report
        // on.
        if (!form || !dialog)
            co_return;
        // The parent is read before accept(), so the success toast can still be shown on the page
        // after the dialog closes.
        QWidget* anchor = dialog->parentWidget();
        dialog->accept();
        if (anchor)
            ui::toastSuccess(anchor, message);
    }
};

}  // namespace

// The first flag permits seeing bank accounts, the second permits managing them. Each comes from
// its own permission code on the session's user.
AccountRights accountRightsOf(core::WindowContext& context) {
    return {userMay(context, u"ground_agent.bank_account.view"_s),
            userMay(context, u"ground_agent.bank_account.manage"_s)};
}

// Checks run in order: create or update permission, then the form problems from checkGroundAgent,
// then the store save. The first failure throws with status 0 and the message the user should see.
QCoro::Task<QString> saveGroundAgent(core::WindowContext& context, GroundAgent agent, bool inPage) {
    if (agent.isNew() && !userMay(context, u"ground_agent.create"_s))
        throw core::ApiRequestError(u"暂无添加供应商权限"_s, 0);
    if (!agent.isNew() && !userMay(context, u"ground_agent.update"_s))
        throw core::ApiRequestError(u"暂无编辑供应商权限"_s, 0);
    if (const auto problem = checkGroundAgent(agent, inPage))
        throw core::ApiRequestError(*problem, 0);
    // Accounts are sent with the save only when the user may both view and manage them. A user
    // with view alone saves the supplier without touching its accounts.
    const AccountRights rights = accountRightsOf(context);
    // Read before the save so the success message matches whether the record was new when it was
    // submitted.
    const bool created = agent.isNew();
    try {
        co_await context.store<GroundAgentStore>().save(agent, rights.view && rights.manage);
    } catch (const core::ApiRequestError& error) {
        // The store's error is rethrown with the same status. An empty message is replaced by the
        // generic save-failed text, so callers can always toast it as is.
        throw core::ApiRequestError(
            error.message().isEmpty() ? u"供应商保存失败"_s : error.message(), error.status());
    }
    // Returns the "added" message for a new supplier and the "updated" message otherwise.
    co_return created ? u"供应商添加成功"_s : u"供应商更新成功"_s;
}

// Builds the form from the window payload that openGroundAgentForm produced: the agent JSON and
// the two account-rights flags.
GroundAgentFormWindowView::GroundAgentFormWindowView(core::WindowContext& context,
                                                     const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"groundAgentFormWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    const GroundAgent agent = groundAgentFromJson(object.value(u"agent"_s).toObject());
    // The main window's rights travel with the payload: this window's session may still be
    // loading when the form is built, and the main window checks them again on saving.
    const AccountRights rights{object.value(u"canViewAccounts"_s).toBool(),
                               object.value(u"canManageAccounts"_s).toBool()};
    // The third argument is false, marking this as the separate-window form, unlike the in-page
    // form built with true.
    m_form = new GroundAgentForm(agent, rights, false, this);
    layout->addWidget(m_form);
    // Cancel closes the window through done(), which registerGroundAgentWindows connects to
    // window()->close().
    connect(m_form, &GroundAgentForm::cancelRequested, this, [this] { Q_EMIT done(); });
    connect(m_form, &GroundAgentForm::submitRequested, this,
            [this](const GroundAgent& edited) { submit(edited); });
}

// Only the three basic fields are checked here, so an obviously incomplete form is refused without
// a relay round trip. The main window still runs the full checks in saveGroundAgent.
QCoro::Task<void> GroundAgentFormWindowView::submit(GroundAgent agent) {
    if (agent.name.trimmed().isEmpty() || agent.contactPerson.trimmed().isEmpty() ||
        agent.contactPhone.trimmed().isEmpty()) {
        ui::toastError(this, u"请完整填写供应商基本信息"_s);
        co_return;
    }
    // Guards every use of this after an await, because the window may be closed and this view
    // destroyed while waiting for the main window.
    QPointer<GroundAgentFormWindowView> self(this);
    m_form->setBusy(true);
    core::RelayRequest request;
    request.requestTopic = kGroundAgentSubmitTopic.toString();
    request.resultTopic = kGroundAgentResultTopic.toString();
    request.requestIdPrefix = u"ground-agent-form"_s;
    // Only the agent's JSON is sent. The main window saves it with its own session's rights, not
    // with the flags this window was opened with.
    request.payload = {{u"agent"_s, agent.toJson()}};
    // The answer is matched by the window's own label.
    request.requireRequestId = false;
    request.timeLimit = kFormRelayLimit;
    // Any answer carrying a relay outcome is accepted. Whether it succeeded is decided below by
    // relayFailure.
    request.acceptsResult = [](const QJsonObject& result) { return core::hasRelayOutcome(result); };
    request.timeoutMessage = u"主窗口未完成供应商保存，请关闭后重新打开核对供应商资料"_s;
    request.connectionMessage = u"无法提交供应商资料，请检查桌面端连接后重试"_s;
    QJsonObject result;
    try {
        // Throws ApiRequestError on timeout or connection failure, using the two messages set
        // above.
        auto answered = co_await core::requestFromMainWindow(m_context, std::move(request));
        result = std::move(answered);
    } catch (const core::ApiRequestError& error) {
        // The form is unlocked only if the view still exists, so the error toast is never shown on
        // a destroyed widget.
        if (self) {
            m_form->setBusy(false);
            ui::toastError(this, error.message());
        }
        co_return;
    }
    if (!self)
        co_return;
    m_form->setBusy(false);
    // A failed answer shows its message, or the generic save-failed text, and keeps the form open
    // for correction.
    if (const auto failure = core::relayFailure(result, u"供应商保存失败"_s)) {
        ui::toastError(this, *failure);
        co_return;
    }
    ui::toastSuccess(this, result.value(u"message"_s).toString());
    // done() closes the window only after a successful save.
    Q_EMIT done();
}

// An empty agentId opens a blank form for a new supplier. Otherwise the supplier is read again
// from the store first, with its accounts when the user may view them.
QCoro::Task<void> openGroundAgentForm(QWidget* anchor, core::WindowContext& context,
                                      QString agentId) {
    // Tracks whether the anchor widget survives the detail load, since the page may close during
    // the await.
    QPointer<QWidget> guard(anchor);
    GroundAgent agent;
    if (!agentId.isEmpty()) {
        try {
            auto loaded = co_await context.store<GroundAgentStore>().loadDetail(
                agentId, accountRightsOf(context).view);
            agent = std::move(loaded);
        } catch (const core::ApiRequestError& error) {
            if (guard)
                ui::toastError(
                    anchor, error.message().isEmpty() ? u"加载供应商详情失败"_s : error.message());
            co_return;
        }
        // The anchor was destroyed during the load, so neither the window nor the in-page form is
        // opened.
        if (!guard)
            co_return;
    } else {
        // A new supplier has no stored accounts, so they count as loaded and the form does not
        // wait for them.
        agent.accountsLoaded = true;
    }
    core::DialogWindowRequest request;
    request.kind = kGroundAgentFormKind.toString();
    request.title = titleOf(agent);
    const AccountRights rights = accountRightsOf(context);
    // The current rights travel in the payload, where GroundAgentFormWindowView reads them as
    // canViewAccounts and canManageAccounts.
    request.payload = QJsonObject{{u"agent"_s, agent.toJson()},
                                  {u"canViewAccounts"_s, rights.view},
                                  {u"canManageAccounts"_s, rights.manage}};
    request.size = {900, 720};
    request.minimumSize = {760, 580};
    // When openDialogWindow reports that no window was opened, the same agent is edited in the
    // page instead, and saved there with inPage true.
    if (!core::openDialogWindow(context, request))
        InPageFormHost::open(anchor, context, agent);
}

// Builds the read-only detail: the title falls back to a generic label when the name is empty, and
// a section of basic fields follows. A second section with bank accounts is added only when
// showAccounts is true.
modules::DetailPayload groundAgentDetail(const GroundAgent& agent, bool showAccounts) {
    modules::DetailPayload payload;
    payload.pageKey = u"tour-ground-agents"_s;
    payload.title = (agent.name.isEmpty() ? u"供应商"_s : agent.name) + u" · 供应商详情"_s;
    payload.subtitle =
        supplierTypeLabel(agent.supplierType) + u" · "_s + cooperationLabel(agent.cooperationType);
    payload.pageTitle = u"供应商管理"_s;
    payload.actionLabel = u"查看详情"_s;
    payload.recordId = agent.agentId;
    payload.tone = agentStatusTone(agent.status);
    payload.tags = {agentStatusLabel(agent.status)};
    payload.primaryText = u"关闭"_s;
    payload.readOnly = true;
    // Shows "-" for empty free-text fields. Typed fields such as type, period and rating go
    // through their own label functions instead.
    const auto dash = [](const QString& text) { return text.isEmpty() ? u"-"_s : text; };
    modules::DetailSection basics{u"供应商资料"_s, {}, {}};
    basics.fields = {
        {u"name"_s, u"供应商名称"_s, dash(agent.name), {}},
        {u"supplier_type"_s, u"供应商类型"_s, supplierTypeLabel(agent.supplierType), {}},
        {u"contact_person"_s, u"联系人"_s, dash(agent.contactPerson), {}},
        {u"contact_phone"_s, u"联系电话"_s, dash(agent.contactPhone), {}},
        {u"region"_s, u"地区"_s, dash(agent.region), {}},
        {u"cooperation_type"_s, u"合作类型"_s, cooperationLabel(agent.cooperationType), {}},
        {u"contract_period"_s, u"合同期"_s, contractPeriod(agent), {}},
        {u"settlement_cycle"_s, u"结算周期"_s, settlementCycleLabel(agent.settlementCycle), {}},
        {u"rating"_s, u"服务评分"_s, ratingText(agent.rating), {}},
        {u"status"_s, u"状态"_s, agentStatusLabel(agent.status), agentStatusTone(agent.status)},
        {u"remark"_s, u"备注"_s, dash(agent.remark), {}}};
    payload.sections.append(basics);
    // Without the account view right, the accounts section is left out entirely, not shown empty.
    if (!showAccounts)
        return payload;
    modules::DetailSection accounts{u"收款账户"_s, {}, {}};
    // An account without an id is keyed by its index and labelled by its 1-based position. For
    // example, the second account with no id and no alias gets key "1" and the label with 2.
    for (int i = 0; i < agent.accounts.size(); ++i) {
        const BankAccount& account = agent.accounts.at(i);
        QString value =
            QStringList{account.holder, account.bankName, account.maskedText()}.join(u" · "_s);
        if (account.isDefault)
            value += u" · 默认账户"_s;
        // Each value joins holder, bank and the masked number with " · ", and the default account
        // gets an extra marker at the end.
        accounts.fields.append(
            {account.accountId.isEmpty() ? QString::number(i) : account.accountId,
             account.alias.isEmpty() ? u"账户 %1"_s.arg(i + 1) : account.alias,
             value,
             {}});
    }
    // A single placeholder field stands in when there are no accounts, so the section never
    // renders empty.
    if (accounts.fields.isEmpty())
        accounts.fields.append({u"empty"_s, u"账户"_s, u"暂无收款账户"_s, {}});
    payload.sections.append(accounts);
    return payload;
}

// Reads the supplier again and shows its detail in the module-detail window, falling back to the
// page like the form does.
QCoro::Task<void> openGroundAgentDetail(QWidget* anchor, core::WindowContext& context,
                                        QString agentId) {
    QPointer<QWidget> guard(anchor);
    // The same view right decides both whether accounts are loaded and whether they are shown.
    const bool showAccounts = accountRightsOf(context).view;
    GroundAgent agent;
    try {
        // A load error shows the store's message, or the generic load-failed text when it is
        // empty, and nothing opens.
        auto loaded = co_await context.store<GroundAgentStore>().loadDetail(agentId, showAccounts);
        agent = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastError(anchor,
                           error.message().isEmpty() ? u"加载供应商详情失败"_s : error.message());
        co_return;
    }
    if (!guard)
        co_return;
    // Built only after confirming that the anchor survived the load.
    const modules::DetailPayload payload = groundAgentDetail(agent, showAccounts);
    // The in-page detail gets a callback that does nothing, since the payload is read-only and has
    // no action to handle.
    if (!modules::openModuleDetailWindow(context, payload))
        modules::openModuleDetailInPage(context, anchor, payload, [](QString) {});
}

// Registers the two sides together, so the form window's submissions always have a main-window
// handler to reach.
void registerGroundAgentWindows() {
    core::registerDialogWindowView(
        kGroundAgentFormKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            // The view is created without a parent and is placed in its window by the
            // dialog-window code. Its done() closes that window.
            auto* view = new GroundAgentFormWindowView(context, payload);
            QObject::connect(view, &GroundAgentFormWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
    // The request id is not required, matching the form window's request. The acceptsSubmission
    // check runs before the handler.
    core::registerShellRelay({.requestTopic = kGroundAgentSubmitTopic.toString(),
                              .resultTopic = kGroundAgentResultTopic.toString(),
                              .requireRequestId = false,
                              .acceptsRequest = &acceptsSubmission,
                              .failureMessage = u"供应商保存失败"_s,
                              .handler = &answerSubmission});
}

}  // namespace xianyue::tours::ground_agents
