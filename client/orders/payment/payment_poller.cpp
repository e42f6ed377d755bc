/*
 * Watches one payment intent on a timer until it is paid, closed, failed or expired, or until
 * stopped. start replaces the intent and ticks at once. Each tick reads the intent, merges the
 * answer and emits intentUpdated, then paid and ended as they apply. A generation counter, bumped
 * by start, stop and finish, makes a tick resuming after a newer start or a stop drop its answer.
 * m_ticking keeps one read in flight at a time.
 */
#include "client/orders/payment/payment_poller.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/orders/payment/payment_requests.h"
#include "client/orders/payment/payment_rules.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace xianyue::orders::payment {

namespace json = core::json;

OnlinePaymentPoller::OnlinePaymentPoller(core::WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_timer(new QTimer(this)) {
    m_timer->setInterval(kInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
}

OnlinePaymentPoller::~OnlinePaymentPoller() = default;

void OnlinePaymentPoller::setInterval(std::chrono::milliseconds interval) {
    m_timer->setInterval(interval);
}

void OnlinePaymentPoller::start(const QString& orderId, const QJsonObject& intent) {
    m_timer->stop();
    ++m_generation;  // answers for an earlier intent change nothing
    // Lets the new intent's first tick run even while an old read is pending; that read is dropped
    // by generation.
    m_ticking = false;
    m_orderId = orderId;
    m_intent = intent;
    m_paidNotified = false;
    // An intent without a payment order id, or already paid, is not polled and emits nothing.
    if (json::firstText(intent, {u"payment_order_id"}).isEmpty() || isIntentPaid(intent))
        return;
    m_timer->start();
    tick();
}

void OnlinePaymentPoller::stop() {
    // Idle poller: no ended(Stopped), so stop never signals twice.
    if (!m_timer->isActive())
        return;
    ++m_generation;
    m_ticking = false;
    m_timer->stop();
    Q_EMIT ended(End::Stopped);
}

bool OnlinePaymentPoller::isPolling() const {
    return m_timer->isActive();
}

// Unlike stop, it emits ended even when the timer is already stopped.
void OnlinePaymentPoller::finish(End end) {
    ++m_generation;
    m_ticking = false;
    m_timer->stop();
    Q_EMIT ended(end);
}

QCoro::Task<void> OnlinePaymentPoller::tick() {
    // Skips overlapping ticks and timeouts queued after a stop.
    if (m_ticking || !m_timer->isActive())
        co_return;
    const QString paymentOrderId = json::firstText(m_intent, {u"payment_order_id"});
    if (paymentOrderId.isEmpty()) {
        finish(End::Stopped);
        co_return;
    }
    m_ticking = true;
    const quint64 generation = m_generation;
    // Detects the poller being deleted during the await.
    QPointer<OnlinePaymentPoller> self(this);
    const bool queryFirst = json::isSet(m_intent.value(u"query_supported"_s));
    std::optional<QJsonObject> read;
    try {
        auto answer = co_await readPaymentIntent(m_context, m_orderId, paymentOrderId, queryFirst);
        read = std::move(answer);
    } catch (const core::ApiRequestError&) {
        // A failed read changes nothing; the next tick tries again.
    }
    if (!self || generation != m_generation)
        co_return;
    m_ticking = false;
    if (read && !read->isEmpty()) {
        m_intent = mergedIntent(m_intent, *read);
        Q_EMIT intentUpdated(m_intent);
    }
    if (isIntentPaid(m_intent)) {
        const bool first = !m_paidNotified;
        m_paidNotified = true;
        finish(End::Paid);
        // Comes after ended(Paid), and only once per started intent, because m_paidNotified resets
        // only in start.
        if (first)
            Q_EMIT paid(m_intent);
        co_return;
    }
    // Any other status keeps polling on the next timeout.
    const QString status = intentStatus(m_intent);
    if (status == u"closed") {
        finish(End::Closed);
    } else if (status == u"failed") {
        finish(End::Failed);
    } else if (isIntentExpired(m_intent, core::currentDateTime())) {
        // Nobody can pay an expired code; asking on would never end.
        finish(End::Expired);
    }
}

}  // namespace xianyue::orders::payment
