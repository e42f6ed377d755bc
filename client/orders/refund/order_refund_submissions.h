#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

namespace host {
class EventHub;
struct HostEvent;
}  // namespace host

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::refund {

struct RefundOutcome {
    bool success = false;
    QString message;
};

// The main window's side of refund requests, for the order list while it lives: it sends each
// refund submission through the order store, one at a time, and answers the refund window that
// sent it ("quillmere:order-refund:result" with `submissionId`, `success` and `message`). A
// submission whose `sourceWindowLabel` is not the window that sent it, that is malformed, or
// whose `submissionId` was seen before is ignored. The in-page dialog uses process() directly.
class OrderRefundSubmissions : public QObject {
    Q_OBJECT

public:
    explicit OrderRefundSubmissions(core::WindowContext& mainContext, QObject* parent = nullptr);
    ~OrderRefundSubmissions() override;

    bool isListening() const { return m_listener != 0; }
    bool isBusy() const { return m_busy; }

    // Checks the permission again, sends the submission and reports the outcome.
    QCoro::Task<RefundOutcome> process(QJsonObject submission);

Q_SIGNALS:
    // A refund was accepted by the service for this order; the list refreshes.
    void refunded(const QString& orderId);

private:
    void receive(const host::HostEvent& event);
    QCoro::Task<void> answer(QString submissionId, QString replyTo, QJsonObject submission);

    core::WindowContext& m_context;
    QPointer<host::EventHub> m_events;
    quint64 m_listener = 0;
    bool m_busy = false;
    QSet<QString> m_seen;
};

}  // namespace xianyue::orders::refund
