#pragma once

#include "client/finance/setup/payment_integration_rules.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::finance::setup {

struct ConfigurationStatus {
    bool enabled = false;
    QString reason;
    QString operatorHint;
};
// What a failed status read counts as.
ConfigurationStatus uninitialisedStatus();

struct PaymentRowsPage {
    QList<QJsonObject> rows;
    qint64 total = 0;
};

struct CallbackAddress {
    QString url;
    QString status;
    QString versionId;
};

// The `payments/tenant/` endpoints of one window's request layer. Changes carry their
// idempotency key in `X-Idempotency-Key`.
class PaymentRequests {
public:
    explicit PaymentRequests(core::WindowContext& context) : m_context(context) {}

    // Never throws: a failed read is the uninitialised status.
    QCoro::Task<ConfigurationStatus> status();
    QCoro::Task<QList<PlatformCapability>> platforms();
    QCoro::Task<PaymentRowsPage> applications(int page, int pageSize);
    // Update when `id` is not empty, else create.
    QCoro::Task<void> saveApplication(QString id, QJsonObject body, QString idempotencyKey);
    // `DELETE …/{id}`: the merchant stops taking new orders and stays listed.
    QCoro::Task<void> disableApplication(QString id, QString idempotencyKey);
    // `POST …/{id}/delete`: the merchant leaves the list (refused once it has records).
    QCoro::Task<void> deleteApplication(QString id, QString idempotencyKey);
    QCoro::Task<CallbackAddress> callbackAddress(QString id);
    // Empty filters are left out.
    QCoro::Task<PaymentRowsPage> transactions(int page, int pageSize, QString businessNo,
                                              QString platform, QString status);
    QCoro::Task<PaymentRowsPage> callbackEvents(int page, int pageSize);

private:
    core::WindowContext& m_context;
};

}  // namespace xianyue::finance::setup
