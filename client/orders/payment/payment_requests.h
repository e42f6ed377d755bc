#pragma once

// Where the collection dialog gets its data and creates its intents. The main window (and any
// window outside the host) calls the service; a dialog window asks the main window over the
// `order-online-payment` relay, which the main window answers with the same calls after checking
// the user's right to collect again.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class ApiClient;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::orders::payment {

struct CollectionSetup {
    QJsonObject order;
    QJsonArray channels;
    QJsonArray receivableNodes;
};

// Each throws ApiRequestError with the user-facing text.
QCoro::Task<CollectionSetup> loadCollectionSetup(core::WindowContext& context, QString orderId);
// The body: callback_binding_id, receivable_node_id (optional), amount, idempotency_key.
QCoro::Task<QJsonObject> createPaymentIntent(core::WindowContext& context, QString orderId,
                                             QJsonObject body);
QCoro::Task<void> replacePaymentIntent(core::WindowContext& context, QString orderId);
// Reads the intent; with `queryProvider` the service first asks the provider (its failure is
// ignored).
QCoro::Task<QJsonObject> readPaymentIntent(core::WindowContext& context, QString orderId,
                                           QString paymentOrderId, bool queryProvider);

// The service calls themselves, as the main window makes them.
QCoro::Task<CollectionSetup> fetchCollectionSetup(core::ApiClient& api, QString orderId);
QCoro::Task<QJsonObject> postPaymentIntent(core::ApiClient& api, QString orderId, QJsonObject body);
QCoro::Task<void> postIntentReplace(core::ApiClient& api, QString orderId);
QCoro::Task<QJsonObject> fetchPaymentIntent(core::ApiClient& api, QString paymentOrderId,
                                            bool queryProvider);

// Registers the main window's answers to the relay. Once, at start-up.
void registerOnlinePaymentRelay();

}  // namespace xianyue::orders::payment
