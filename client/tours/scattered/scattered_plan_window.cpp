/*
 * Shows one scattered-tour plan with an optional confirm or reject form, and carries the decision
 * to the service by one of two paths. openScatteredPlan loads the plan's detail, then tries the
 * separate plan window; if that cannot open, it shows the same view in an in-page dialog with
 * "inPage" set in the payload. In the plan window, submit sends the form through sendDecision as a
 * module action that the main window relays to decide. In the page, submit calls the store's
 * confirm or reject itself. decide rechecks the action, permission, order id and mode, runs the
 * decision and then force-reloads the list.
 */
#include "client/tours/scattered/scattered_plan_window.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/tours/scattered/scattered_order_detail.h"
#include "client/tours/scattered/scattered_plan_store.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::scattered {
namespace {

// How long the plan window waits for the main window's answer before the relay gives up with its
// timeout text.
constexpr std::chrono::milliseconds kDecisionLimit{30'000};
// Used whenever a decision fails without a message of its own, so the user is never shown an empty
// warning.
const QString kDecisionFallback = u"散拼团计划操作未完成，请检查团期、游客和费用信息"_s;

bool userMay(core::WindowContext& context, const QString& code) {
    return core::hasPermission(context.store<core::SessionStore>().user(), code);
}

QString planWindowTitle(const QString& mode, const ScatteredPlan& plan) {
    return planModeTitle(mode) + u" · "_s + plan.orderNo;
}

// Turns the days field into a number, or nothing when the text is blank or not numeric. For
// example " 5 " gives 5.0, while "5天" and "" give nothing. "3.5" and "400" still pass here, so the
// store is left to enforce the whole number from 1 to 365.
std::optional<double> daysOf(const QString& text) {
    bool ok = false;
    const double days = text.trimmed().toDouble(&ok);
    if (!ok || text.trimmed().isEmpty())
        return std::nullopt;
    return days;
}

// Sends the decision as a module action of the plan page and waits for the main window.
QCoro::Task<modules::ActionResult> sendDecision(core::WindowContext& context, QString title,
                                                QString orderId, QString mode, QString days,
                                                QString remark) {
    // The dialog fields describe the plan page's decide action, so the main window's submissions
    // handler for that page picks it up; recordId carries the order id that decide reads back.
    modules::ModuleActionSubmission submission;
    submission.dialog.pageKey = kScatteredPlansPageKey.toString();
    submission.dialog.actionLabel = kDecideAction.toString();
    submission.dialog.actionKind = u"edit"_s;
    submission.dialog.title = title;
    submission.dialog.recordId = orderId;
    submission.dialog.width = u"1040px"_s;
    submission.dialog.primaryText = mode == u"reject" ? u"确认驳回"_s : u"确认无误"_s;
    // An empty days field is sent as JSON null rather than 0, and decide turns any non-number into
    // no days at all.
    submission.values = {
        {u"mode"_s, mode},
        {u"travel_days"_s, days.trimmed().isEmpty() ? QJsonValue() : QJsonValue(days.toDouble())},
        {u"remark"_s, remark}};
    // A fresh id per submission; acceptsResult below compares results against it, so this window
    // takes only the answer to its own decision.
    submission.submissionId = modules::makeSubmissionId();
    submission.sourceWindowLabel = context.label();
    core::RelayRequest request;
    request.requestTopic = modules::kModuleActionSubmitTopic.toString();
    request.resultTopic = modules::kModuleActionResultTopic.toString();
    request.payload = submission.toJson();
    request.requestIdPrefix = u"module-action"_s;
    request.timeLimit = kDecisionLimit;
    // Results are matched by acceptsResult on the submission id instead of by request id or reply
    // address.
    request.requireRequestId = false;
    request.requireReplyTo = false;
    // Skips results for other submissions on the same result topic, and any reply without a
    // boolean success.
    request.acceptsResult = [id = submission.submissionId](const QJsonObject& result) {
        return result.value(u"submissionId").toString() == id && result.value(u"success").isBool();
    };
    request.timeoutMessage = modules::ModuleActionWindowView::timeoutText();
    request.connectionMessage = modules::ModuleActionWindowView::notSentText();
    modules::ActionResult outcome;
    // A request error leaves success false and keeps the error's message as the outcome.
    try {
        const QJsonObject result =
            co_await core::requestFromMainWindow(context, std::move(request));
        outcome.success = result.value(u"success"_s).toBool();
        outcome.message = result.value(u"message"_s).toString();
    } catch (const core::ApiRequestError& error) {
        outcome.message = error.message();
    }
    // A failure that arrives with a blank or whitespace-only message gets the fallback text
    // instead.
    if (!outcome.success && outcome.message.trimmed().isEmpty())
        outcome.message = kDecisionFallback;
    co_return outcome;
}

// The main window runs a window's decision.
QCoro::Task<modules::ActionResult> decide(QPointer<core::WindowContext> context,
                                          modules::ActionDialogPayload payload,
                                          QJsonObject values) {
    // The checks run in order: main window still alive, the right action, permission, then valid
    // parameters. Each failure returns a message without touching the store.
    if (!context)
        co_return modules::ActionResult{false, kDecisionFallback, {}};
    if (payload.actionLabel != kDecideAction)
        co_return modules::ActionResult{
            false, modules::ModuleActionSubmissions::wrongPageText(), {}};
    // The permission is checked again on the main window, because the plan window's form is built
    // without asking.
    if (!userMay(*context, u"scattered_tour_plan.confirm"_s))
        co_return modules::ActionResult{false, u"当前账号暂无确认散客计划权限"_s, {}};
    // A missing record id becomes empty and is rejected, as is any mode other than "confirm" or
    // "reject".
    const QString orderId = payload.recordId.value_or(QString()).trimmed();
    const QString mode = values.value(u"mode"_s).toString();
    if (orderId.isEmpty() || (mode != u"confirm" && mode != u"reject"))
        co_return modules::ActionResult{false, u"散客计划操作参数无效"_s, {}};
    const QString remark = values.value(u"remark"_s).toString().trimmed();
    ScatteredTourStore& store = context->store<ScatteredTourStore>();
    PlanDecision decision;
    try {
        if (mode == u"confirm") {
            // Only a JSON number counts as days; null from an empty field reaches the store as no
            // days.
            const QJsonValue sent = values.value(u"travel_days"_s);
            const std::optional<double> days =
                sent.isDouble() ? std::optional<double>(sent.toDouble()) : std::nullopt;
            auto done = co_await store.confirm(orderId, days, remark);
            decision = std::move(done);
        } else {
            auto done = co_await store.reject(orderId, remark);
            decision = std::move(done);
        }
    } catch (const core::ApiRequestError& error) {
        co_return modules::ActionResult{
            false, error.message().isEmpty() ? kDecisionFallback : error.message(), {}};
    }
    // The context may have closed while the decision was under way; the store belongs to it, so
    // nothing more is done.
    if (!context)
        co_return modules::ActionResult{false, kDecisionFallback, {}};
    if (!decision.success)
        co_return modules::ActionResult{false, decision.message, {}};
    // A forced reload, so the main window's list shows the plan's new status even when the query
    // has not changed.
    try {
        co_await store.load(std::nullopt, true);
    } catch (const core::ApiRequestError&) {
        // The decision stands; the list shows the merged plan until its next load.
    }
    co_return modules::ActionResult{true, decision.message, {}};
}

}  // namespace

// Any mode other than confirm or reject falls back to the view title.
QString planModeTitle(const QString& mode) {
    if (mode == u"confirm")
        return u"确认客户信息"_s;
    if (mode == u"reject")
        return u"驳回散客计划"_s;
    return u"散客订单信息"_s;
}

ScatteredTourPlanWindowView::ScatteredTourPlanWindowView(core::WindowContext& context,
                                                         const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"scatteredTourPlanWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    // The payload holds "plan" (the raw record), "mode", and "inPage" when the view is shown as a
    // dialog in the page.
    const QJsonObject object = payload.toObject();
    const QJsonObject record = object.value(u"plan"_s).toObject();
    m_inPage = object.value(u"inPage"_s).toBool();
    // Without a record, only a heading and an empty state are shown; the form and buttons are
    // never built.
    if (record.isEmpty()) {
        auto* heading = new QLabel(u"散客计划"_s, this);
        heading->setObjectName(u"sectionTitle"_s);
        layout->addWidget(heading);
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到订单数据"_s), 1);
        return;
    }
    m_plan = readScatteredPlan(record);
    m_mode = object.value(u"mode"_s).toString();
    // Unknown or missing modes become "view", which builds no form and no submit button.
    if (m_mode != u"confirm" && m_mode != u"reject")
        m_mode = u"view"_s;

    auto* header = new QHBoxLayout();
    auto* title = new QLabel(planModeTitle(m_mode), this);
    title->setObjectName(u"sectionTitle"_s);
    auto* subtitle = new QLabel(
        QStringList{m_plan.orderNo, m_plan.customerName, m_plan.productName}.join(u" · "_s), this);
    subtitle->setObjectName(u"hint"_s);
    header->addWidget(title);
    header->addWidget(subtitle, 1);
    layout->addLayout(header);

    m_detail = new ScatteredTourOrderDetail(m_plan, this);
    layout->addWidget(m_detail, 1);

    if (m_mode != u"view") {
        QVBoxLayout* form =
            views::addCard(layout, m_mode == u"confirm" ? u"确认信息"_s : u"驳回信息"_s);
        auto* fields = new QHBoxLayout();
        // The plan's travel days are pre-filled only when positive; otherwise the field starts
        // empty and shows the placeholder.
        m_days = new QLineEdit(
            m_plan.travelDays > 0 ? QString::number(m_plan.travelDays) : QString(), this);
        m_days->setPlaceholderText(u"1 至 365 天"_s);
        m_remark = new QPlainTextEdit(this);
        m_remark->setPlaceholderText(m_mode == u"confirm" ? u"请输入确认备注"_s
                                                          : u"请输入驳回备注"_s);
        // Three text lines high plus padding.
        m_remark->setFixedHeight(m_remark->fontMetrics().lineSpacing() * 3 + 16);
        fields->setAlignment(Qt::AlignTop);
        fields->addWidget(
            views::labelledField(this, u"行程天数"_s, m_days, m_mode == u"confirm").box, 0,
            Qt::AlignTop);
        fields->addWidget(views::labelledField(
                              this, m_mode == u"confirm" ? u"确认备注"_s : u"驳回备注"_s, m_remark)
                              .box,
                          1, Qt::AlignTop);
        form->addLayout(fields);
    }

    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    // The close button is labelled "关闭" in the page dialog and "取消" in the window. Either way it
    // emits done, which whoever opened the view turns into a close.
    m_close = views::makeButton(this, m_inPage ? u"关闭"_s : u"取消"_s);
    m_close->setAccessibleName(m_close->text());
    footer->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { Q_EMIT done(); });
    if (m_mode != u"view") {
        m_submit = views::makeButton(this, m_mode == u"confirm" ? u"确认无误"_s : u"确认驳回"_s,
                                     m_mode == u"confirm" ? u"primary"_s : u"danger"_s);
        m_submit->setAccessibleName(m_submit->text());
        footer->addWidget(m_submit);
        connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    }
    layout->addLayout(footer);
}

QCoro::Task<void> ScatteredTourPlanWindowView::submit() {
    // A second press while one decision is on its way is ignored.
    if (m_busy || m_mode == u"view")
        co_return;
    const QString days = m_days ? m_days->text() : QString();
    const QString remark = m_remark ? m_remark->toPlainText() : QString();
    if (m_mode == u"confirm") {
        const std::optional<double> typed = daysOf(days);
        // Blank, non-numeric, zero and negative days stop here with a warning. The upper limit and
        // whole-number rule are left to the store.
        if (!typed || *typed < 1) {
            ui::toastWarning(this, u"请填写有效的行程天数"_s);
            co_return;
        }
    }
    // The view can be destroyed while awaiting, for example when its window closes, so every use
    // after an await goes through this guard.
    QPointer<ScatteredTourPlanWindowView> self(this);
    m_busy = true;
    m_submit->setEnabled(false);
    bool success = false;
    QString message;
    // In the page, the decision goes straight to the store, and the merged plan is passed on
    // through decided.
    if (m_inPage) {
        ScatteredTourStore& store = m_context.store<ScatteredTourStore>();
        PlanDecision decision;
        try {
            if (m_mode == u"confirm") {
                auto done = co_await store.confirm(m_plan.orderId, daysOf(days), remark);
                decision = std::move(done);
            } else {
                auto done = co_await store.reject(m_plan.orderId, remark);
                decision = std::move(done);
            }
        } catch (const core::ApiRequestError& error) {
            decision.message = error.message().isEmpty() ? kDecisionFallback : error.message();
        }
        success = decision.success;
        message = decision.message;
        if (self && decision.plan)
            Q_EMIT decided(*decision.plan);
    } else {
        auto outcome = co_await sendDecision(m_context, planWindowTitle(m_mode, m_plan),
                                             m_plan.orderId, m_mode, days, remark);
        success = outcome.success;
        message = outcome.message;
    }
    // If the view is gone, there is nothing left to re-enable or report to.
    if (!self)
        co_return;
    m_busy = false;
    m_submit->setEnabled(true);
    if (!success) {
        ui::toastWarning(this, message);
        co_return;
    }
    // In the page, the success toast goes on the top-level window, which outlives the dialog that
    // done closes.
    QWidget* anchor = m_inPage ? window() : this;
    ui::toastSuccess(anchor, message);
    Q_EMIT done();
}

// The anchor can vanish during the detail load, and the guard catches that. A detail without an
// order id keeps the row's summary plan.
QCoro::Task<void> openScatteredPlan(QWidget* anchor, core::WindowContext& context,
                                    ScatteredPlan plan, QString mode) {
    QPointer<QWidget> guard(anchor);
    try {
        auto loaded = co_await context.store<ScatteredTourStore>().loadDetail(plan.orderId);
        if (!loaded.orderId.isEmpty())
            plan = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastWarning(anchor, error.message().isEmpty()
                                         ? u"加载订单详情失败，已显示订单摘要"_s
                                         : error.message());
    }
    if (!guard)
        co_return;
    // The window's payload always carries canCostClaimView as false.
    QJsonObject payload{{u"plan"_s, plan.raw}, {u"mode"_s, mode}, {u"canCostClaimView"_s, false}};
    core::DialogWindowRequest request;
    request.kind = kScatteredPlanWindowKind.toString();
    request.title = planWindowTitle(mode, plan);
    request.payload = payload;
    request.size = {1080, 760};
    request.minimumSize = {920, 620};
    // When the plan window opens, it takes over. Otherwise the view is built in the page with
    // "inPage", and its done accepts the dialog.
    if (core::openDialogWindow(context, request))
        co_return;
    payload.insert(u"inPage"_s, true);
    auto* view = new ScatteredTourPlanWindowView(context, payload);
    auto* dialog = ui::InWindowDialog::openWith(anchor, planWindowTitle(mode, plan), view, 1080);
    QObject::connect(view, &ScatteredTourPlanWindowView::done, dialog, &ui::InWindowDialog::accept);
}

// One controller per context, found as a direct child. A new one is parented to the context, so it
// is destroyed with it.
ScatteredPlanController& ScatteredPlanController::of(core::WindowContext& context) {
    auto* existing =
        context.findChild<ScatteredPlanController*>(QString(), Qt::FindDirectChildrenOnly);
    if (existing)
        return *existing;
    return *new ScatteredPlanController(context);
}

ScatteredPlanController::ScatteredPlanController(core::WindowContext& context)
    : QObject(&context), m_context(context) {}

// Only the main window answers decisions. Each attach deletes the previous page's handler and
// makes a new one for this page, parented to the controller.
void ScatteredPlanController::attachPage(QObject* page) {
    if (!m_context.isMainWindow() || !page)
        return;
    delete m_submissions;
    // Held as a QPointer so decide can tell when the window context is gone after an await.
    QPointer<core::WindowContext> context(&m_context);
    m_submissions = new modules::ModuleActionSubmissions(
        m_context, kScatteredPlansPageKey.toString(),
        [context](modules::ActionDialogPayload payload, QJsonObject values) {
            return decide(context, std::move(payload), std::move(values));
        },
        this);
    // The page's relay ends with the page: another page answers its own submissions then.
    connect(page, &QObject::destroyed, m_submissions.data(), &QObject::deleteLater);
}

// In the plan window, done closes the whole top-level window that holds the view.
void registerScatteredPlanWindow() {
    core::registerDialogWindowView(
        kScatteredPlanWindowKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new ScatteredTourPlanWindowView(context, payload);
            QObject::connect(view, &ScatteredTourPlanWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
}

}  // namespace xianyue::tours::scattered
