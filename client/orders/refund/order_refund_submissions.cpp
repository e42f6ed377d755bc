/*
 * Takes refund submissions relayed from refund windows into the main window, sends each through
 * the order store and replies to the sending window with the outcome. The constructor subscribes
 * to "order-refund:submit" only when its context is the main window. receive() filters and
 * deduplicates by `submissionId`, then answer() awaits process() and emits the result back to the
 * source label. process() also serves the in-page dialog directly, and while m_busy is set any
 * further call is refused at once rather than queued.
 */
#include "client/orders/refund/order_refund_submissions.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/orders/order_store.h"
#include "client/orders/refund/refund_rules.h"
#include "host/event_hub.h"

using namespace Qt::StringLiterals;

namespace xianyue::orders::refund {

OrderRefundSubmissions::OrderRefundSubmissions(core::WindowContext& mainContext, QObject* parent)
    : QObject(parent),
      m_context(mainContext),
      m_events(mainContext.isMainWindow() ? mainContext.events() : nullptr) {
    if (!m_events)
        return;
    m_listener =
        m_events->listen(mainContext.label(), core::windowEventName(u"order-refund:submit"), this,
                         [this](const host::HostEvent& event) { receive(event); });
}

OrderRefundSubmissions::~OrderRefundSubmissions() {
    if (m_events && m_listener)
        m_events->unlisten(m_listener);
}

void OrderRefundSubmissions::receive(const host::HostEvent& event) {
    const QJsonObject payload = event.payload.toObject();
    const QString submissionId = payload.value(u"submissionId"_s).toString();
    const QString source = payload.value(u"sourceWindowLabel"_s).toString();
    const QJsonObject submission = payload.value(u"submission"_s).toObject();
    // The claimed source must equal the label the event really came from, so a payload cannot
    // direct the reply to some other window.
    if (submissionId.isEmpty() || source.isEmpty() || source != event.sourceLabel ||
        !isRefundSubmission(submission))
        return;
    // The same submission delivered twice is sent to the service once.
    if (m_seen.contains(submissionId))
        return;
    // The id is recorded before the answer runs, so a duplicate arriving while the first is still
    // in flight is also dropped; ids are never removed.
    m_seen.insert(submissionId);
    answer(submissionId, source, submission);
}

QCoro::Task<void> OrderRefundSubmissions::answer(QString submissionId, QString replyTo,
                                                 QJsonObject submission) {
    // Copies are taken before suspending: the hub may be destroyed during the request, and then no
    // reply is emitted.
    QPointer<host::EventHub> events = m_events;
    const QString ownLabel = m_context.label();
    const RefundOutcome outcome = co_await process(std::move(submission));
    if (!events)
        co_return;
    events->emitTo(replyTo, core::windowEventName(u"order-refund:result"),
                   QJsonObject{{u"submissionId"_s, submissionId},
                               {u"success"_s, outcome.success},
                               {u"message"_s, outcome.message}},
                   ownLabel);
}

QCoro::Task<RefundOutcome> OrderRefundSubmissions::process(QJsonObject submission) {
    if (m_busy)
        co_return RefundOutcome{false, u"退款申请正在提交，请稍候"_s};
    const auto& session = m_context.store<core::SessionStore>();
    if (!core::hasPermission(session.user(), u"order.refund.create"_s))
        co_return RefundOutcome{false, u"当前账号暂无新增退款权限"_s};
    // Checked after the await: if this object was destroyed meanwhile, m_busy and the signal are
    // left alone and only the outcome is returned.
    QPointer<OrderRefundSubmissions> self(this);
    QPointer<OrderStore> store(&m_context.store<OrderStore>());
    m_busy = true;
    const QString orderId = submission.value(u"orderId"_s).toString();
    RefundOutcome outcome;
    try {
        co_await store->requestRefund(std::move(submission));
        outcome = RefundOutcome{true, u"退款已提交，待财务确认"_s};
    } catch (const core::ApiRequestError& error) {
        // An error without text falls back to the generic failure message.
        outcome =
            RefundOutcome{false, error.message().isEmpty() ? u"退款提交失败"_s : error.message()};
    }
    if (!self)
        co_return outcome;
    m_busy = false;
    if (outcome.success)
        Q_EMIT refunded(orderId);
    co_return outcome;
}

}  // namespace xianyue::orders::refund
