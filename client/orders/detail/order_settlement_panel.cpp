/*
 * Shows one order's financial settlement and drives its actions: precheck, finance exceptions,
 * final settlement and revisions. reload pulls the version history and commission records through
 * runSettlement, and runPrecheck keeps the latest precheck result only in memory. Exception
 * reasons are kept locally per item code until they are sent with the finalize call. After a state
 * change the code calls render, which recomputes the buttons and rebuilds every section from the
 * cached precheck, exceptions, history, commissions and no-permission flag. Revisions go through a
 * separate dialog window when one opens, otherwise through an in-page form. In both cases
 * submitRevision makes the call, and this panel answers revision requests that dialog windows send
 * over the event hub.
 */
#include "client/orders/detail/order_settlement_panel.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/orders/detail/detail_widgets.h"
#include "client/orders/detail/order_detail_format.h"
#include "client/orders/detail/order_detail_requests.h"
#include "client/orders/detail/settlement_forms.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/inputs.h"
#include "client/ui/toast.h"
#include "host/event_hub.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace json = core::json;

namespace {

// Permission codes passed to userMay; the view code gates reload, and the finalize code also gates
// the per-row exception actions.
const QString kViewCode = u"finance.order_settlement.view"_s;
const QString kPrecheckCode = u"finance.order_settlement.precheck"_s;
const QString kFinalizeCode = u"finance.order_settlement.finalize"_s;
const QString kReviseCode = u"finance.order_settlement.revise"_s;
// Row action keys. The row-action handler compares against these to pick between prompting for a
// reason and revoking one.
const QString kExceptionAction = u"exception"_s;
const QString kRevokeAction = u"revoke"_s;
// Dialog window kind used by openRevision; a dialog window of this kind sends its request back on
// the revision relay.
const QString kRevisionKind = u"settlement-revision"_s;

// The accessible name mirrors the visible text. The primary variant is only a property, which the
// stylesheet picks up.
QPushButton* headerButton(const QString& text, QWidget* parent, bool primary = false) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    if (primary) {
        button->setProperty("variant", u"primary"_s);
    }
    return button;
}

// Returns the frame and hands back its two labels through the out-parameters, so callers fill in
// or change the text later. The "tone" property selects the stylesheet look.
QFrame* banner(QWidget* parent, QLabel** title, QLabel** text, const QString& tone) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"settlementBanner"_s);
    frame->setProperty("tone", tone);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    *title = plainLabel(QString(), u"settlementBannerTitle"_s, frame);
    *text = plainLabel(QString(), u"orderDetailHint"_s, frame);
    (*text)->setWordWrap(true);
    layout->addWidget(*title);
    layout->addWidget(*text);
    return frame;
}

// Compared case-insensitively: "passed" maps to success and "failed" to danger. Anything else,
// empty included, maps to warn.
QString tagTone(const QString& status) {
    const QString lower = status.toLower();
    if (lower == u"passed") {
        return u"success"_s;
    }
    return lower == u"failed" ? u"danger"_s : u"warn"_s;
}

// For example, settlement_version 3 gives "V3". When neither key has a value the result is "-".
QString versionText(const QJsonObject& version) {
    const QString number = json::firstText(version, {u"settlement_version", u"version"});
    return number.isEmpty() ? u"-"_s : u"V"_s + number;
}

// Kept out of the coroutines: GCC 12 cannot put a braced list of literals into their frames.
QString settlementIdOf(const QJsonObject& version) {
    return json::firstText(version, {u"settlement_id"});
}

// Non-object entries of the array are dropped, so the callers only ever iterate JSON objects.
QList<QJsonObject> objects(const QJsonValue& value) {
    QList<QJsonObject> list;
    for (const QJsonValue& entry : json::toArray(value)) {
        if (entry.isObject()) {
            list.append(entry.toObject());
        }
    }
    return list;
}

}  // namespace

// Builds the sections from top to bottom. It then starts the relay listener and renders the empty
// state before the first reload, so the panel is consistent while data is loading.
OrderFinancialSettlementPanel::OrderFinancialSettlementPanel(core::WindowContext& context,
                                                             QString orderId, QWidget* parent)
    : QWidget(parent), m_context(context), m_orderId(std::move(orderId)) {
    setObjectName(u"orderSettlementPanel"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->addWidget(plainLabel(u"经营结算"_s, u"orderDetailCardTitle"_s, this));
    QLabel* hint = plainLabel(
        u"收入仅在财务确认后计入；订单完成并通过预检后，由财务执行最终结算。员工薪资、提成和公司社保公积金不计入订单净利。"_s,
        u"orderDetailHint"_s, this);
    hint->setWordWrap(true);
    titles->addWidget(hint);
    header->addLayout(titles, 1);
    m_refresh = headerButton(u"刷新"_s, this);
    m_precheckButton = headerButton(u"执行预检"_s, this);
    m_revise = headerButton(u"创建修订"_s, this);
    m_finalize = headerButton(u"确认最终结算"_s, this, true);
    for (QPushButton* button : {m_refresh, m_precheckButton, m_revise, m_finalize}) {
        header->addWidget(button, 0, Qt::AlignTop);
    }
    layout->addLayout(header);

    m_banner = banner(this, &m_bannerTitle, &m_bannerText, u"info"_s);
    layout->addWidget(m_banner);
    QLabel* baseTitle = nullptr;
    QLabel* baseText = nullptr;
    // Fixed-text danger banner. render shows it only when the current precheck reports that the
    // route base cost needs reallocating.
    m_baseCostBanner = banner(this, &baseTitle, &baseText, u"danger"_s);
    baseTitle->setText(u"线路基础成本待重新分摊，不能豁免最终结算"_s);
    baseText->setText(u"请返回对应旅游线路完成重新分摊，再重新执行订单经营结算预检。"_s);
    layout->addWidget(m_baseCostBanner);
    m_overviewHost = contentHost(this);
    layout->addWidget(m_overviewHost);

    m_items =
        new RowsTable(u"预检项目"_s,
                      {{u"name"_s, u"预检项"_s, Qt::AlignLeft, 150},
                       {u"status"_s, u"状态"_s, Qt::AlignLeft, 90},
                       {u"message"_s, u"说明"_s, Qt::AlignLeft, 200},
                       {u"required"_s, u"必填"_s, Qt::AlignLeft, 60},
                       {u"exception"_s, u"财务例外"_s, Qt::AlignLeft, 160},
                       {u"__actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 120}},
                      u"暂无预检结果"_s, this);
    m_items->table()->setRowActions(
        {{kExceptionAction, u"填写说明"_s}, {kRevokeAction, u"撤销"_s, true}});
    // The row index is the position in m_precheck->items, because renderItems numbers rows in item
    // order. The bounds check drops a signal that arrives after the precheck was cleared or
    // replaced.
    connect(m_items->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                if (!m_precheck || row < 0 || row >= m_precheck->items.size()) {
                    return;
                }
                const QString code = m_precheck->items.at(row).code;
                if (key == kExceptionAction) {
                    promptException(code);
                } else if (key == kRevokeAction) {
                    removeException(code);
                }
            });
    layout->addWidget(m_items);

    QVBoxLayout* settledBody = nullptr;
    m_settledCard = sectionCard(u"当前有效结算版本"_s, this, &settledBody);
    m_settledHost = contentHost(m_settledCard);
    settledBody->addWidget(m_settledHost);
    settledBody->addWidget(plainLabel(u"线路基础成本"_s, u"orderDetailCardTitle"_s, m_settledCard));
    QLabel* baseCaption = plainLabel(
        u"线路基础成本已计入确认直接成本和订单净利，仅用于经营结算，不代表实际付款或收支流水。"_s,
        u"orderDetailHint"_s, m_settledCard);
    baseCaption->setWordWrap(true);
    settledBody->addWidget(baseCaption);
    m_baseLines = new RowsTable(u"线路基础成本"_s,
                                {{u"name"_s, u"成本项"_s, Qt::AlignLeft, 180},
                                 {u"amount"_s, u"本订单分摊"_s, Qt::AlignRight},
                                 {u"source"_s, u"线路 / 成本单 / 版本"_s, Qt::AlignLeft, 220},
                                 {u"confirmed"_s, u"确认时间"_s, Qt::AlignLeft, 150},
                                 {u"remark"_s, u"计算说明"_s, Qt::AlignLeft, 160}},
                                u"暂无线路基础成本"_s, m_settledCard);
    settledBody->addWidget(m_baseLines);
    settledBody->addWidget(plainLabel(u"其它结算来源"_s, u"orderDetailCardTitle"_s, m_settledCard));
    m_otherLines = new RowsTable(u"其它结算来源"_s,
                                 {{u"type"_s, u"分类"_s},
                                  {u"subject"_s, u"科目/来源"_s, Qt::AlignLeft, 160},
                                  {u"amount"_s, u"金额"_s, Qt::AlignRight},
                                  {u"source_type"_s, u"来源类型"_s},
                                  {u"source_id"_s, u"来源单据"_s, Qt::AlignLeft, 160},
                                  {u"remark"_s, u"说明"_s, Qt::AlignLeft, 160}},
                                 u"暂无其它结算来源明细"_s, m_settledCard);
    settledBody->addWidget(m_otherLines);
    layout->addWidget(m_settledCard);

    QVBoxLayout* historyBody = nullptr;
    layout->addWidget(sectionCard(u"结算历史"_s, this, &historyBody));
    m_historyTable = new RowsTable(u"结算历史"_s,
                                   {{u"version"_s, u"版本"_s, Qt::AlignLeft, 80},
                                    {u"status"_s, u"状态"_s},
                                    {u"profit"_s, u"订单净利"_s, Qt::AlignRight},
                                    {u"reason"_s, u"修订原因"_s, Qt::AlignLeft, 180},
                                    {u"by"_s, u"确认人"_s},
                                    {u"at"_s, u"确认时间"_s, Qt::AlignLeft, 150}},
                                   u"暂无历史结算版本"_s, this);
    historyBody->addWidget(m_historyTable);

    QVBoxLayout* commissionBody = nullptr;
    layout->addWidget(sectionCard(u"提成来源"_s, this, &commissionBody));
    QLabel* commissionCaption =
        plainLabel(u"提成以最终结算版本为来源，不影响订单净利；发放与冲减在薪资管理中完成。"_s,
                   u"orderDetailHint"_s, this);
    commissionCaption->setWordWrap(true);
    commissionBody->addWidget(commissionCaption);
    m_commissionTable = new RowsTable(u"提成来源"_s,
                                      {{u"employee"_s, u"员工"_s},
                                       {u"rule"_s, u"提成规则"_s, Qt::AlignLeft, 180},
                                       {u"method"_s, u"计算方式"_s},
                                       {u"amount"_s, u"提成金额"_s, Qt::AlignRight},
                                       {u"status"_s, u"状态"_s}},
                                      u"当前订单尚无提成记录"_s, this);
    commissionBody->addWidget(m_commissionTable);

    connect(m_refresh, &QPushButton::clicked, this, [this] { reload(); });
    connect(m_precheckButton, &QPushButton::clicked, this, [this] { runPrecheck(); });
    connect(m_finalize, &QPushButton::clicked, this, [this] { confirmFinalize(); });
    connect(m_revise, &QPushButton::clicked, this, &OrderFinancialSettlementPanel::openRevision);

    // Registered once, before the first load, so a revision dialog window opened from this panel
    // always finds a listener.
    listenForRevisionWindows();
    render();
    reload();
}

OrderFinancialSettlementPanel::~OrderFinancialSettlementPanel() = default;

// Inside a dialog window every action looks permitted. Refusals then come back as errors from the
// relay, where the main window checks the permissions again.
bool OrderFinancialSettlementPanel::userMay(const QString& code) const {
    // A dialog window leaves the checks to the main window and the service.
    if (m_context.isDialogWindow()) {
        return true;
    }
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

// Resetting to the same id does nothing. Otherwise the cached precheck, exceptions and history are
// cleared before rendering, so nothing from the previous order can be shown or finalized.
void OrderFinancialSettlementPanel::setOrderId(const QString& orderId) {
    if (orderId == m_orderId) {
        return;
    }
    m_orderId = orderId;
    clearState();
    render();
    reload();
}

void OrderFinancialSettlementPanel::clearState() {
    m_precheck.reset();
    m_exceptions.clear();
    m_history.clear();
    m_commissions.clear();
}

// Needs the finalize permission, a current precheck and the local exception reasons; mayFinalize
// weighs them.
bool OrderFinancialSettlementPanel::finalizeAllowed() const {
    return mayFinalize(userMay(kFinalizeCode), m_precheck, m_exceptions);
}

// self detects that the panel was destroyed while a call was awaited. Without the view permission
// no request is sent, and the panel shows the no-permission banner.
QCoro::Task<void> OrderFinancialSettlementPanel::reload() {
    QPointer<OrderFinancialSettlementPanel> self(this);
    if (!userMay(kViewCode)) {
        m_noPermission = true;
        render();
        co_return;
    }
    // Each reload takes a new ticket, and only the latest one may apply its answer. For example, a
    // load for order A (ticket 1) still pending when order B's load starts (ticket 2) is thrown
    // away on return.
    const quint64 ticket = ++m_loadTicket;
    const QString orderId = m_orderId;
    try {
        // Calls are named before they are awaited: GCC 12 destroys a braced temporary inside a
        // co_await expression twice.
        SettlementCall call{.action = kSettlementLoad.toString(), .orderId = orderId};
        const QJsonObject result = co_await runSettlement(m_context, std::move(call));
        if (!self || ticket != m_loadTicket) {
            co_return;
        }
        m_noPermission = false;
        m_history = objects(result.value(u"history"_s));
        m_commissions = objects(result.value(u"commissions"_s));
    } catch (const core::ApiRequestError& error) {
        if (!self || ticket != m_loadTicket) {
            co_return;
        }
        // A 403 status or either of the two known refusal texts switches to the no-permission
        // banner instead of a toast.
        if (error.status() == 403 || error.message() == u"权限不足" ||
            error.message() == u"无订单最终结算查看权限") {
            m_noPermission = true;
        } else {
            ui::toastWarning(
                this, error.message().isEmpty() ? u"经营结算数据加载失败"_s : error.message());
        }
    }
    // Also reached after an ordinary load error. The previous history and commissions stay in
    // place, and reloaded is still emitted.
    render();
    Q_EMIT reloaded();
}

QCoro::Task<void> OrderFinancialSettlementPanel::runPrecheck() {
    QPointer<OrderFinancialSettlementPanel> self(this);
    if (!userMay(kPrecheckCode)) {
        ui::toastWarning(this, u"当前账号没有执行结算预检的权限"_s);
        co_return;
    }
    // Stops double submission while the call runs. The render at the end re-enables the button
    // according to permission.
    m_precheckButton->setEnabled(false);
    try {
        SettlementCall call{.action = kSettlementPrecheck.toString(), .orderId = m_orderId};
        const QJsonObject result = co_await runSettlement(m_context, std::move(call));
        if (!self) {
            co_return;
        }
        std::optional<PrecheckResult> precheck = readPrecheckResult(result.value(u"precheck"_s));
        if (!precheck) {
            // An answer without a readable precheck goes down the same error path, so the user
            // sees this message as a warning.
            throw core::ApiRequestError(u"未获取到结算预检结果"_s, 0);
        }
        m_precheck = std::move(precheck);
        // Exception reasons belong to the previous precheck's items, so a new precheck starts with
        // none.
        m_exceptions.clear();
        if (m_precheck->canFinalize) {
            ui::toastSuccess(this, u"结算预检已通过"_s);
        } else {
            ui::toastWarning(this, u"预检已完成，请处理未通过项目"_s);
        }
        // Reloads so the history includes the precheck version the service just recorded. The
        // render that follows shows the new result.
        co_await reload();
        if (!self) {
            co_return;
        }
    } catch (const core::ApiRequestError& error) {
        if (!self) {
            co_return;
        }
        ui::toastWarning(this, error.message().isEmpty() ? u"结算预检失败"_s : error.message());
    }
    render();
}

QCoro::Task<void> OrderFinancialSettlementPanel::confirmFinalize() {
    QPointer<OrderFinancialSettlementPanel> self(this);
    if (!userMay(kFinalizeCode)) {
        ui::toastWarning(this, u"当前账号没有确认最终结算的权限"_s);
        co_return;
    }
    // Checked again here as well as in the button state, because the button may have been enabled
    // before the exceptions or the precheck changed.
    if (!finalizeAllowed()) {
        ui::toastWarning(this, u"请先执行预检，并处理全部必填项或填写允许豁免项的财务说明"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"确认最终结算"_s;
    options.message =
        u"最终确认后将锁定本版本的收入、优惠券、直接成本与订单净利，并生成可结算提成记录。后续更正只能创建新修订版本。"_s;
    options.confirmText = u"确认结算"_s;
    options.cancelText = u"取消"_s;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed) {
        co_return;
    }
    // The expected version comes from the loaded history, and the exceptions pair each waived item
    // code with its reason from the current precheck.
    const QJsonObject body{{u"expected_version"_s, expectedVersion(m_history)},
                           {u"remark"_s, u"桌面端财务最终确认"_s},
                           {u"exceptions"_s, exceptionList(m_precheck, m_exceptions)}};
    try {
        SettlementCall call{
            .action = kSettlementFinalize.toString(), .orderId = m_orderId, .payload = body};
        co_await runSettlement(m_context, std::move(call));
        if (!self) {
            co_return;
        }
        // A settled version now exists, so the precheck is cleared. The reload then brings the new
        // version into history, and render keeps finalize disabled.
        m_precheck.reset();
        m_exceptions.clear();
        ui::toastSuccess(this, u"订单已完成最终结算"_s);
        co_await reload();
    } catch (const core::ApiRequestError& error) {
        if (self) {
            ui::toastWarning(this, error.message().isEmpty() ? u"最终结算失败"_s : error.message());
        }
    }
}

// Reports success or failure with a message instead of throwing, so the in-page form and the
// dialog-window relay share one result. It checks, in order, the revise permission, that a settled
// version exists, and a non-blank reason.
QCoro::Task<std::pair<bool, QString>> OrderFinancialSettlementPanel::submitRevision(
    QString reason, QString remark) {
    QPointer<OrderFinancialSettlementPanel> self(this);
    if (!userMay(kReviseCode)) {
        co_return std::pair<bool, QString>(false, u"当前账号没有创建结算修订的权限"_s);
    }
    const std::optional<QJsonObject> settled = settledVersion(m_history);
    if (!settled) {
        co_return std::pair<bool, QString>(false, u"未找到可修订的结算版本"_s);
    }
    if (reason.trimmed().isEmpty()) {
        co_return std::pair<bool, QString>(false, u"请填写结算修订原因"_s);
    }
    const QJsonObject body{
        {u"expected_version"_s, json::toInteger(settled->value(u"version"_s)).value_or(0)},
        {u"reason"_s, reason.trimmed()},
        {u"remark"_s, remark.trimmed()}};
    try {
        SettlementCall call{.action = kSettlementRevise.toString(),
                            .orderId = m_orderId,
                            .settlementId = settlementIdOf(*settled),
                            .payload = body};
        co_await runSettlement(m_context, std::move(call));
        // The call already succeeded on the service, so success is reported even if the panel is
        // gone.
        if (!self) {
            co_return std::pair<bool, QString>(true, u"已创建新的结算修订版本"_s);
        }
        m_precheck.reset();
        co_await reload();
        co_return std::pair<bool, QString>(true, u"已创建新的结算修订版本"_s);
    } catch (const core::ApiRequestError& error) {
        co_return std::pair<bool, QString>(
            false, error.message().isEmpty() ? u"结算修订失败"_s : error.message());
    }
}

// Prefers a separate dialog window. The payload carries this window's label so the request comes
// back to this panel. With no event hub, or when the window cannot be opened, it falls back to the
// in-page form.
void OrderFinancialSettlementPanel::openRevision() {
    if (!userMay(kReviseCode)) {
        ui::toastWarning(this, u"当前账号没有创建结算修订的权限"_s);
        return;
    }
    core::DialogWindowRequest request;
    request.kind = kRevisionKind;
    request.title = u"创建结算修订"_s;
    request.payload =
        QJsonObject{{u"orderID"_s, m_orderId}, {u"originWindowLabel"_s, m_context.label()}};
    request.size = QSize(620, 500);
    request.minimumSize = QSize(480, 400);
    if (m_context.events() && core::openDialogWindow(m_context, request)) {
        return;
    }
    openInPageRevision();
}

// guard follows the dialog because the user may close it while the submission is still running.
// The form stays busy until the outcome arrives. On success the inputs are cleared and the dialog
// accepted, and on failure the form is re-enabled.
void OrderFinancialSettlementPanel::openInPageRevision() {
    auto* form = new SettlementRevisionForm(3);
    ui::InWindowDialog* dialog = ui::InWindowDialog::openWith(this, u"创建结算修订"_s, form, 520);
    QPointer<ui::InWindowDialog> guard(dialog);
    connect(form, &SettlementRevisionForm::cancelled, dialog, &ui::ModalOverlay::reject);
    connect(form, &SettlementRevisionForm::refused, this,
            [this](const QString& message) { ui::toastWarning(this, message); });
    connect(form, &SettlementRevisionForm::submitted, this,
            [this, guard, form](const QString& reason, const QString& remark) {
                form->setBusy(true);
                QPointer<OrderFinancialSettlementPanel> self(this);
                auto task = submitRevision(reason, remark);
                // The callback runs when the submission finishes and is tied to this panel as its
                // context. It still checks self and guard, because either may have gone away.
                QCoro::connect(std::move(task), this,
                               [self, guard, form](std::pair<bool, QString> outcome) {
                                   if (!self) {
                                       return;
                                   }
                                   if (outcome.first) {
                                       ui::toastSuccess(self, outcome.second);
                                       if (guard) {
                                           form->clearInputs();
                                           guard->accept();
                                       }
                                   } else {
                                       ui::toastWarning(self, outcome.second);
                                       if (guard) {
                                           form->setBusy(false);
                                       }
                                   }
                               });
            });
}

// Without an event hub there is no relay, and the panel only supports the in-page form.
void OrderFinancialSettlementPanel::listenForRevisionWindows() {
    host::EventHub* events = m_context.events();
    if (!events) {
        return;
    }
    QPointer<OrderFinancialSettlementPanel> self(this);
    events->listen(m_context.label(), core::windowEventName(u"order-settlement:revision:request"),
                   this, [self](const host::HostEvent& event) {
                       if (!self) {
                           return;
                       }
                       const QJsonObject request = event.payload.toObject();
                       // Only the window that asks gets the answer, and only for this order.
                       if (request.value(u"orderID"_s).toString() != self->m_orderId ||
                           request.value(u"replyTo"_s).toString() != event.sourceLabel ||
                           event.sourceLabel.isEmpty()) {
                           return;
                       }
                       self->answerRevisionWindow(request);
                   });
}

// Runs the same submission as the in-page form. It replies only to the requesting window and
// echoes orderID and replyTo so that window can match the answer to its request.
QCoro::Task<void> OrderFinancialSettlementPanel::answerRevisionWindow(QJsonObject request) {
    QPointer<OrderFinancialSettlementPanel> self(this);
    const QString replyTo = request.value(u"replyTo"_s).toString();
    const std::pair<bool, QString> outcome = co_await submitRevision(
        request.value(u"reason"_s).toString(), request.value(u"remark"_s).toString());
    if (!self) {
        co_return;
    }
    if (host::EventHub* events = m_context.events()) {
        events->emitTo(replyTo, core::windowEventName(u"order-settlement:revision:result"),
                       QJsonObject{{u"orderID"_s, m_orderId},
                                   {u"success"_s, outcome.first},
                                   {u"message"_s, outcome.second},
                                   {u"replyTo"_s, replyTo}},
                       m_context.label());
    }
}

// Blank reasons are ignored. The reason is stored trimmed and replaces any earlier reason for the
// same item code.
void OrderFinancialSettlementPanel::setException(const QString& code, const QString& reason) {
    if (reason.trimmed().isEmpty()) {
        return;
    }
    m_exceptions.insert(code, reason.trimmed());
    render();
}

void OrderFinancialSettlementPanel::removeException(const QString& code) {
    m_exceptions.remove(code);
    render();
}

// Finds the item's display name by code and pre-fills any reason already entered, so editing an
// exception starts from its current text.
void OrderFinancialSettlementPanel::promptException(const QString& code) {
    if (!m_precheck) {
        return;
    }
    QString name;
    for (const PrecheckItem& item : m_precheck->items) {
        if (item.code == code) {
            name = item.name;
        }
    }
    auto* form = new SettlementExceptionForm(name, m_exceptions.value(code));
    ui::InWindowDialog* dialog = ui::InWindowDialog::openWith(this, u"结算例外说明"_s, form, 480);
    connect(form, &SettlementExceptionForm::cancelled, dialog, &ui::ModalOverlay::reject);
    connect(form, &SettlementExceptionForm::confirmed, this,
            [this, dialog, code](const QString& reason) {
                // The reason is stored and rendered before the dialog closes. A blank reason
                // closes the dialog without recording anything.
                setException(code, reason);
                dialog->accept();
            });
}

// Finalize needs finalizeAllowed and no existing settled version. Revise appears only once a
// settled version exists. Visibility is set first, and then each section rebuilds from the cached
// state.
void OrderFinancialSettlementPanel::render() {
    const std::optional<QJsonObject> settled = settledVersion(m_history);
    m_precheckButton->setEnabled(userMay(kPrecheckCode) && !m_noPermission);
    m_revise->setVisible(settled.has_value());
    m_revise->setEnabled(userMay(kReviseCode));
    m_finalize->setEnabled(finalizeAllowed() && !settled);
    renderBanner();
    const bool content = !m_noPermission;
    m_overviewHost->setVisible(content);
    m_items->setVisible(content && m_precheck.has_value());
    m_baseCostBanner->setVisible(content && m_precheck && baseCostNeedsReallocation(*m_precheck));
    renderOverview();
    renderItems();
    renderSettled();
    renderLists();
}

// Shows one of three messages: no permission, an older precheck but no settled version, or no
// precheck at all. Every other case leaves the title empty, which hides the banner.
void OrderFinancialSettlementPanel::renderBanner() {
    QString tone = u"info"_s;
    QString title;
    QString text;
    if (m_noPermission) {
        tone = u"warning"_s;
        title = u"当前账号没有订单经营结算权限"_s;
        text =
            u"企业管理员也只拥有套餐内的财务权限。若已开通财务功能，请退出后重新登录；仍不可用时请联系平台开通订单经营结算。"_s;
    } else if (!m_precheck) {
        const bool precheckVersion = currentPrecheckVersion(m_history).has_value();
        const bool settled = settledVersion(m_history).has_value();
        if (precheckVersion && !settled) {
            title = u"已有历史结算预检"_s;
            text = u"请重新执行预检，系统会基于最新订单、收入和成本状态生成可确认的预检结果。"_s;
        } else if (!precheckVersion && !settled) {
            title = u"尚未执行结算预检"_s;
            text =
                u"先执行预检，系统会核对订单完成状态、财务确认收入、优惠券、退款与已确认直接成本。"_s;
        }
    }
    m_banner->setVisible(!title.isEmpty());
    m_banner->setProperty("tone", tone);
    // Unpolish and polish make the stylesheet reapply its rules for the changed "tone" property.
    m_banner->style()->unpolish(m_banner);
    m_banner->style()->polish(m_banner);
    m_bannerTitle->setText(title);
    m_bannerText->setText(text);
}

// Rebuilt as a new card on every render from the precheck amounts. Without a precheck, the content
// is replaced with nothing.
void OrderFinancialSettlementPanel::renderOverview() {
    if (!m_precheck) {
        replaceContent(m_overviewHost, nullptr);
        return;
    }
    const QJsonObject& amounts = m_precheck->amounts;
    QVBoxLayout* body = nullptr;
    QFrame* frame = sectionCard(QString(), m_overviewHost, &body);
    body->addWidget(
        valueGrid({{u"成交收入"_s, shownMoney(amounts.value(u"gross_revenue"_s))},
                   {u"优惠券成本"_s, shownMoney(amounts.value(u"coupon_cost"_s))},
                   {u"确认直接成本"_s, shownMoney(amounts.value(u"direct_cost_total"_s))},
                   {u"已确认退款"_s, shownMoney(amounts.value(u"refund_amount"_s))},
                   {u"预检订单净利"_s, shownMoney(amounts.value(u"net_profit"_s))},
                   {u"预检结果"_s, m_precheck->canFinalize ? u"可最终结算"_s : u"暂不可结算"_s}},
                  frame));
    replaceContent(m_overviewHost, frame);
}

// The row id is the item's position, which the row-action handler maps back to the item code. The
// exception action is offered only for waivable items that have not passed and have no reason yet,
// and revoke only for excepted items. Both need the finalize permission.
void OrderFinancialSettlementPanel::renderItems() {
    QList<ui::TableRow> rows;
    if (m_precheck) {
        const bool mayFinalizeNow = userMay(kFinalizeCode);
        int index = 0;
        for (const PrecheckItem& item : m_precheck->items) {
            const bool passed = item.status.compare(u"passed"_s, Qt::CaseInsensitive) == 0;
            const bool excepted = m_exceptions.contains(item.code);
            ui::TableRow row;
            row.id = QString::number(index++);
            row.cells = {
                {item.name.isEmpty() ? u"预检项"_s : item.name},
                {vocabularyLabel(Vocabulary::PrecheckItemStatus, item.status),
                 {},
                 tagTone(item.status)},
                {item.message.isEmpty() ? u"-"_s : item.message},
                {item.required ? u"是"_s : u"否"_s},
                excepted ? ui::TableCell{u"已豁免"_s, m_exceptions.value(item.code), u"success"_s}
                         : ui::TableCell{isWaivable(item) && !passed ? u"可豁免"_s : u"-"_s},
                {},
            };
            row.offersAllActions = false;
            if (mayFinalizeNow && isWaivable(item) && !passed && !excepted) {
                row.actionKeys.append(kExceptionAction);
            }
            if (mayFinalizeNow && excepted) {
                row.actionKeys.append(kRevokeAction);
            }
            rows.append(row);
        }
    }
    m_items->setRows(rows);
}

// Splits the settled version's lines into route base cost and other sources. Row ids count
// positions across all lines, so each table's ids can skip numbers; for example, lines base,
// other, base give ids 0 and 2 to the base-cost table.
void OrderFinancialSettlementPanel::renderSettled() {
    const std::optional<QJsonObject> settled = settledVersion(m_history);
    m_settledCard->setVisible(settled.has_value() && !m_noPermission);
    if (!settled) {
        replaceContent(m_settledHost, nullptr);
        return;
    }
    const QJsonObject& version = *settled;
    replaceContent(
        m_settledHost,
        valueGrid({{u"结算状态"_s, vocabularyLabel(Vocabulary::SettlementStatus,
                                                   json::firstText(version, {u"status"}))},
                   {u"结算版本"_s, versionText(version)},
                   {u"最终确认时间"_s, shownDateTime(json::firstText(version, {u"settled_at"}))},
                   {u"成交收入"_s, shownMoney(version.value(u"gross_revenue"_s))},
                   {u"优惠券成本"_s, shownMoney(version.value(u"coupon_cost"_s))},
                   {u"确认直接成本"_s, shownMoney(version.value(u"direct_cost_total"_s))},
                   {u"已确认退款"_s, shownMoney(version.value(u"refund_amount"_s))},
                   {u"订单净利"_s, shownMoney(version.value(u"net_profit"_s))},
                   {u"确认人"_s, shownText(version, {u"settled_by_name"})}},
                  m_settledHost));
    QList<ui::TableRow> baseRows;
    QList<ui::TableRow> otherRows;
    int index = 0;
    for (const QJsonObject& line : objects(version.value(u"lines"_s))) {
        const QString id = QString::number(index++);
        if (isBaseCostLine(line)) {
            baseRows.append(
                textRow(id, {baseCostLineName(line), shownMoney(line.value(u"amount"_s)),
                             baseCostLineSource(line),
                             shownDateTime(json::firstText(line, {u"confirmed_at", u"created_at"})),
                             shownText(line, {u"remark"})}));
        } else {
            otherRows.append(
                textRow(id, {vocabularyLabel(Vocabulary::SettlementLineType,
                                             json::firstText(line, {u"line_type"})),
                             shownText(line, {u"subject_name"}),
                             shownMoney(line.value(u"amount"_s)), shownText(line, {u"source_type"}),
                             shownText(line, {u"source_id"}), shownText(line, {u"remark"})}));
        }
    }
    m_baseLines->setRows(baseRows);
    m_otherLines->setRows(otherRows);
}

// Rebuilds the history and commission tables from the cached lists. The row list and counter are
// reset between the two tables, so each table's ids start at 0.
void OrderFinancialSettlementPanel::renderLists() {
    QList<ui::TableRow> rows;
    int index = 0;
    for (const QJsonObject& version : m_history) {
        rows.append(textRow(
            QString::number(index++),
            {versionText(version),
             vocabularyLabel(Vocabulary::SettlementStatus, json::firstText(version, {u"status"})),
             shownMoney(version.value(u"net_profit"_s)), shownText(version, {u"revision_reason"}),
             shownText(version, {u"settled_by_name"}),
             shownDateTime(json::firstText(version, {u"settled_at"}))}));
    }
    m_historyTable->setRows(rows);
    rows.clear();
    index = 0;
    for (const QJsonObject& record : m_commissions) {
        rows.append(textRow(
            QString::number(index++),
            {shownText(record, {u"employee_name_snapshot"}),
             shownText(record, {u"rule_name_snapshot"}),
             vocabularyLabel(Vocabulary::CalculationMethod,
                             json::firstText(record, {u"calculation_method"})),
             shownMoney(record.value(u"amount"_s)),
             vocabularyLabel(Vocabulary::CommissionStatus, json::firstText(record, {u"status"}))}));
    }
    m_commissionTable->setRows(rows);
}

}  // namespace xianyue::orders::detail
