#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace xianyue::core {
class ApiClient;
class WindowContext;
struct RelayCall;
}  // namespace xianyue::core

// The base-cost sheets' twelve service actions, reached straight (the main window, a page) or
// through the main window's relay (a dialog window). Both take the relay's payload shape:
// `productID`, `poolID`, `previewToken`, `query`, `draft`, `confirm`, `void`.
namespace xianyue::tours {

const QStringList& baseCostActions();

// Calls the endpoint of `action`. A missing identifier or body fails (status 0) with "缺少…"
// before anything is sent; service failures come as they are.
QCoro::Task<QJsonValue> callBaseCostEndpoint(core::ApiClient& api, QString action,
                                             QJsonObject payload);

// The permission code an action needs on the main window's side.
QString baseCostPermissionOf(const QString& action);

class BaseCostGateway {
public:
    virtual ~BaseCostGateway() = default;
    // The action's `data`; throws core::ApiRequestError (message and status) on failure.
    virtual QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) = 0;
};

std::unique_ptr<BaseCostGateway> directBaseCostGateway(core::WindowContext& context);
std::unique_ptr<BaseCostGateway> bridgeBaseCostGateway(core::WindowContext& context);

// The main window's answer to "product-base-cost:request": the permission of the action, then
// the endpoint; `success`, `message`, `status` (a service failure's) and `data`.
QCoro::Task<QJsonObject> answerBaseCostRequest(core::RelayCall call);

// Registers that answer with the shell once at start-up: requests need `requestID`, `replyTo`,
// one of the twelve actions and a `payload` object.
void registerBaseCostRelay();

}  // namespace xianyue::tours
