#pragma once

#include "client/core/window/window_context.h"
#include "client/customers/customer_associations.h"
#include "client/customers/customer_record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

// What the customer detail asks of the service. In the main window the work is done here; a
// detail window asks the main window over the customer relays, which answer by the same direct
// functions. Failures are thrown as ApiRequestError carrying the text to show.
namespace xianyue::customers {

inline constexpr std::chrono::milliseconds kCustomerRelayTimeLimit{30'000};

struct CustomerMutation {
    QString action;  // save, claim, assign-owner, merge
    CustomerRecord customer;
    QString ownerId;
    QString sourceCustomerId;
};

struct RelativeChange {
    QString action;  // create, update, delete
    QString customerId;
    QJsonObject relative;
    QString relativeId;
};

// --- the direct work, in the window that holds the session's stores
// The four reads (profile, orders, follow-ups, relatives) and, with `withCouponRecords`, both
// coupon record lists, all at once. A failed read gives empty data and is logged; when every read
// fails the first failure is thrown.
QCoro::Task<CustomerAssociations> readCustomerAssociations(core::WindowContext& context,
                                                           QString customerId,
                                                           bool withCouponRecords);
QCoro::Task<CustomerRecord> runCustomerMutation(core::WindowContext& context,
                                                CustomerMutation mutation);
QCoro::Task<CustomerRecord> createCustomerFollowUp(core::WindowContext& context, QString customerId,
                                                   QJsonObject submission);
// Writes the change and gives the customer's relatives read again.
QCoro::Task<QJsonArray> runRelativeChange(core::WindowContext& context, RelativeChange change);
QCoro::Task<QJsonArray> readRelatives(core::WindowContext& context, QString customerId);
QCoro::Task<QJsonObject> readRecordingPlayback(core::WindowContext& context, QString customerId,
                                               QString recordingId);

// --- what the detail calls, in either mode
class CustomerDetailBackend : public QObject {
    Q_OBJECT

public:
    explicit CustomerDetailBackend(core::WindowContext& context, QObject* parent = nullptr);

    bool windowMode() const;
    core::WindowContext& context() const { return *context_; }

    QCoro::Task<CustomerAssociations> loadAssociations(QString customerId);
    QCoro::Task<CustomerRecord> mutate(CustomerMutation mutation);
    QCoro::Task<CustomerRecord> followUp(QString customerId, QJsonObject submission);
    QCoro::Task<QJsonArray> changeRelative(RelativeChange change);
    QCoro::Task<QJsonObject> playback(QString customerId, QString recordingId);

    // Whether a request of this kind waits for its answer (window mode allows one per kind).
    bool isPending(const QString& kind) const { return pending_.contains(kind); }
    // How long a relayed request waits (30 s unless a test shortens it).
    void setRelayTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

private:
    QCoro::Task<QJsonObject> relay(QString kind, QString topic, QJsonObject payload,
                                   QString notSentText, QString busyText);

    QPointer<core::WindowContext> context_;
    QSet<QString> pending_;
    std::chrono::milliseconds timeLimit_ = kCustomerRelayTimeLimit;
};

}  // namespace xianyue::customers
