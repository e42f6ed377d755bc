#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

class QTimer;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::payment {

// Watches a shown payment intent until nothing will change any more: a tick at once and then
// every 3000 ms, never two at a time, asking the provider first when the intent says the
// service can. Polling ends when the intent is paid, closed or failed, when it has expired, or
// on stop(); failed reads are ignored and polling goes on.
class OnlinePaymentPoller : public QObject {
    Q_OBJECT

public:
    enum class End { Paid, Closed, Failed, Expired, Stopped };
    Q_ENUM(End)

    static constexpr std::chrono::milliseconds kInterval{3000};

    OnlinePaymentPoller(core::WindowContext& context, QObject* parent = nullptr);
    ~OnlinePaymentPoller() override;

    void setInterval(std::chrono::milliseconds interval);
    // Starts watching `intent` of the order; nothing happens for an intent without id or one
    // already paid.
    void start(const QString& orderId, const QJsonObject& intent);
    void stop();
    bool isPolling() const;
    const QJsonObject& intent() const { return m_intent; }

Q_SIGNALS:
    // A read intent replaced the shown one (its code link kept when the read one has none).
    void intentUpdated(const QJsonObject& intent);
    // The intent became paid; once per intent.
    void paid(const QJsonObject& intent);
    void ended(OnlinePaymentPoller::End end);

private:
    QCoro::Task<void> tick();
    void finish(End end);

    core::WindowContext& m_context;
    QTimer* m_timer;
    QString m_orderId;
    QJsonObject m_intent;
    bool m_ticking = false;
    bool m_paidNotified = false;
    quint64 m_generation = 0;
};

}  // namespace xianyue::orders::payment
