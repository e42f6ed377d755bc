/*
 * Builds the refund form either as a separate window or as an in-page dialog, and routes its
 * submission to the main window's OrderRefundSubmissions. openOrderRefund() loads the order and
 * its refund eligibility into a RefundPayload. From the main window it asks for a dialog window,
 * and otherwise it shows an InWindowDialog over the anchor. In a separate window, submit() emits
 * "order-refund:submit" to "main" and waits for the matching "order-refund:result", while the
 * in-page dialog goes through submitInPage() and process(). installOrderRefund() registers the
 * view factory under kKind, the kind the window request uses.
 */
#include "client/orders/refund/order_refund_window.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/dialogs/window_event_wait.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/orders/refund/order_refund_dialog.h"
#include "client/orders/refund/order_refund_submissions.h"
#include "client/orders/refund/refund_rules.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"
#include "host/event_hub.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::refund {

namespace json = core::json;

namespace {

const QString kKind = u"order-refund"_s;
const QString kTitle = u"发起退款申请"_s;
// The main window reads fresh eligibility, sends the refund and reloads the order's refunds and
// the order before it answers: that can take far longer than a plain form submission.
constexpr std::chrono::milliseconds kRefundRelayLimit{60'000};

// Uses the live session's user when authenticated; otherwise the user in the persisted session
// record. With no record or no user, the balance option is not offered.
bool mayRefundToBalance(core::WindowContext& context) {
    const auto& session = context.store<core::SessionStore>();
    if (session.authenticated())
        return core::hasPermission(session.user(), u"order.refund.to_balance"_s);
    const std::optional<core::PersistedSession> persisted =
        core::readPersistedSession(context.storage(), context.keepsSessionRecord());
    return persisted && persisted->user &&
           core::hasPermission(*persisted->user, u"order.refund.to_balance"_s);
}

// Runs the in-page dialog's submission and closes the dialog on success.
QCoro::Task<void> submitInPage(QPointer<OrderRefundDialog> dialog,
                               QPointer<ui::InWindowDialog> host,
                               QPointer<OrderRefundSubmissions> submissions,
                               QJsonObject submission) {
    // Without a submitter the dialog is never locked; it only warns.
    if (!submissions) {
        if (dialog)
            ui::toastWarning(dialog, u"退款提交失败"_s);
        co_return;
    }
    // Both buttons stay locked for the whole await, so a second click cannot start a second
    // request.
    dialog->setSubmitting(true);
    const RefundOutcome outcome = co_await submissions->process(std::move(submission));
    // The dialog may be closed during the request; then nothing more is shown, even on success.
    if (!dialog)
        co_return;
    dialog->setSubmitting(false);
    if (!outcome.success) {
        ui::toastWarning(dialog, outcome.message);
        co_return;
    }
    // The success toast goes to the host's parent because the host closes right after, via
    // accept().
    QWidget* anchor = host ? host->parentWidget() : nullptr;
    if (anchor)
        ui::toastSuccess(anchor, outcome.message);
    if (host)
        host->accept();
}

}  // namespace

OrderRefundWindowView::OrderRefundWindowView(core::WindowContext& context,
                                             const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"orderRefundWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const RefundPayload refund = RefundPayload::fromJson(payload.toObject());
    // Without an order id only the empty state is shown and m_dialog stays null.
    if (refund.orderId.isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到退款订单数据"_s));
        return;
    }
    m_dialog = new OrderRefundDialog(refund, core::todayInShanghaiText(),
                                     mayRefundToBalance(context), this);
    layout->addWidget(m_dialog);
    connect(m_dialog, &OrderRefundDialog::refused, this,
            [this](const QString& message) { ui::toastWarning(this, message); });
    connect(m_dialog, &OrderRefundDialog::cancelled, this, [this] { window()->close(); });
    connect(m_dialog, &OrderRefundDialog::submitted, this,
            [this](const QJsonObject& submission) { submit(submission); });
}

QWidget* OrderRefundWindowView::create(core::WindowContext& context, const QJsonValue& payload) {
    return new OrderRefundWindowView(context, payload);
}

QCoro::Task<void> OrderRefundWindowView::submit(QJsonObject submission) {
    QPointer<OrderRefundWindowView> self(this);
    host::EventHub* events = m_context.events();
    // Without a hub or a label of its own, this window has no way to receive a reply addressed to
    // it.
    if (!events || m_context.label().isEmpty()) {
        const QString message = u"当前窗口不支持独立提交"_s;
        ui::toastWarning(this, message);
        Q_EMIT answered(false, message);
        co_return;
    }
    // A fresh id per submit. The filter matches only this submission's result, so results meant
    // for other submissions are ignored.
    const QString submissionId = core::makeRequestId(u"order-refund");
    core::WindowEventWait wait(m_context, core::windowEventName(u"order-refund:result"),
                               [submissionId](const QJsonObject& result) {
                                   return result.value(u"submissionId"_s).toString() ==
                                          submissionId;
                               });
    // The wait is armed before the event goes out, so even an immediate reply finds a listener. It
    // also ends early if the main window closes.
    wait.startTimeLimit(kRefundRelayLimit);
    wait.endWhenPeerCloses(u"main"_s);
    m_dialog->setSubmitting(true);
    events->emitTo(u"main"_s, core::windowEventName(u"order-refund:submit"),
                   QJsonObject{{u"submission"_s, submission},
                               {u"submissionId"_s, submissionId},
                               {u"sourceWindowLabel"_s, m_context.label()}},
                   m_context.label());
    co_await wait.settled();
    if (!self)
        co_return;
    m_dialog->setSubmitting(false);
    QString message;
    bool success = false;
    // Received takes the main window's answer, with default texts when its message is empty.
    // TimedOut comes after kRefundRelayLimit, and any other outcome ends up in the default branch.
    switch (wait.outcome()) {
        case core::WindowEventWait::Outcome::Received:
            success = wait.payload().value(u"success"_s).toBool();
            message = wait.payload().value(u"message"_s).toString();
            if (message.isEmpty())
                message = success ? u"退款已提交，待财务确认"_s : u"退款提交失败"_s;
            break;
        case core::WindowEventWait::Outcome::TimedOut:
            message = u"主窗口未完成退款提交，请关闭后重新打开页面核对数据"_s;
            break;
        default:
            message = u"退款申请未能同步到主窗口，请关闭后重新打开页面"_s;
            break;
    }
    Q_EMIT answered(success, message);
    // On failure the window stays open with the entries kept, so the user can retry.
    if (!success) {
        ui::toastWarning(this, message);
        co_return;
    }
    ui::toastSuccess(this, message);
    window()->close();
}

QCoro::Task<void> openOrderRefund(QWidget* anchor, core::WindowContext& context, QJsonObject record,
                                  OrderRefundSubmissions* submissions) {
    // Guards for everything the awaits below may outlive.
    QPointer<QWidget> guard(anchor);
    QPointer<core::WindowContext> window(&context);
    QPointer<OrderRefundSubmissions> submitter(submissions);
    // Prefers `order_id` and falls back to `id` from the list record.
    const QString orderId = json::firstText(record, {u"order_id", u"id"});
    if (orderId.isEmpty()) {
        ui::toastWarning(anchor, u"订单编号无效，无法发起退款"_s);
        co_return;
    }
    RefundPayload payload;
    try {
        const QString orderPath = core::apiPath({u"orders", orderId});
        const QJsonValue order = co_await context.api().json(orderPath);
        // Stops silently if the anchor or the context was destroyed during the fetch.
        if (!window || !guard)
            co_return;
        const QString eligibilityPath = core::apiPath({u"orders", orderId, u"refund-eligibility"});
        const QJsonValue eligibility = co_await context.api().json(eligibilityPath);
        if (!window || !guard)
            co_return;
        const QJsonObject detail = json::toObject(order);
        payload.orderId = orderId;
        payload.orderNo = json::firstText(detail, {u"order_no"});
        // The list record's `order_no`, then its `title`, fill in when the detail has no number.
        if (payload.orderNo.isEmpty())
            payload.orderNo = json::firstText(record, {u"order_no", u"title"});
        payload.eligibility = json::toObject(eligibility);
        payload.packages = refundPackages(detail);
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastWarning(guard,
                             error.message().isEmpty() ? u"加载退款额度失败"_s : error.message());
        co_return;
    }

    core::DialogWindowRequest request;
    request.kind = kKind;
    request.title = kTitle;
    request.payload = payload.toJson();
    request.size = {900, 760};
    request.minimumSize = {720, 620};
    // Only the main window tries a separate window; if that fails or the context is not the main
    // window, the in-page dialog is used.
    if (context.isMainWindow() && core::openDialogWindow(context, request))
        co_return;
    auto* dialog =
        new OrderRefundDialog(payload, core::todayInShanghaiText(), mayRefundToBalance(context));
    QPointer<ui::InWindowDialog> host = ui::InWindowDialog::openWith(guard, kTitle, dialog, 780);
    QPointer<OrderRefundDialog> shown(dialog);
    // The dialog is the connection context, so the lambda goes away with the dialog.
    QObject::connect(dialog, &OrderRefundDialog::refused, dialog, [shown](const QString& message) {
        if (shown)
            ui::toastWarning(shown, message);
    });
    QObject::connect(dialog, &OrderRefundDialog::cancelled, host, &ui::InWindowDialog::reject);
    QObject::connect(dialog, &OrderRefundDialog::submitted, dialog,
                     [shown, host, submitter](const QJsonObject& submission) {
                         // A null submitter is passed on as is; submitInPage() then warns instead
                         // of sending.
                         submitInPage(shown, host, submitter, submission);
                     });
}

void installOrderRefund() {
    // The view is created by kind whenever a dialog window with kKind opens.
    core::registerDialogWindowView(kKind, &OrderRefundWindowView::create);
}

}  // namespace xianyue::orders::refund
