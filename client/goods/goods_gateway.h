#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace xianyue::core {
class ApiClient;
class WindowContext;
struct RelayCall;
}  // namespace xianyue::core

// The goods gateway: every goods call by action name, made straight in the main window or, from
// a goods window, by the main window on its behalf ("goods-dialog:request"/":result"). The
// payload carries `id` for record calls, the query members for lists (texts, numbers, booleans
// and null only) and `body` (an object) for writes.
namespace xianyue::goods {

inline constexpr std::chrono::milliseconds kGoodsRequestTimeLimit{30'000};

// One row of the gateway's table: the action, the permission the main window checks, and
// whether it writes (a body is required).
struct GatewayAction {
    QString action;
    QString permission;  // empty: no permission of its own (confirm-risk)
};
const QList<GatewayAction>& gatewayActions();
// Empty when the action is unknown.
std::optional<GatewayAction> gatewayAction(const QString& action);

// Calls the endpoint of a catalogue action; "业务对象ID缺失" and "商品请求数据不完整" are thrown
// (status 0) before anything is sent; unknown actions fail with "不支持的商品请求".
QCoro::Task<QJsonValue> callGoodsEndpoint(core::ApiClient& api, QString action,
                                          QJsonObject payload);

struct RiskConfirmation {
    QString title;
    QString message;
    QString confirmText;
    QString cancelText;
    bool danger = false;
};

class GoodsGateway {
public:
    virtual ~GoodsGateway() = default;
    // The action's data; throws core::ApiRequestError with the service's (or the relay's) text.
    virtual QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) = 0;
    // True, false, or nothing when no confirmation window could be shown (ask in the page).
    virtual QCoro::Task<std::optional<bool>> confirmRisk(RiskConfirmation confirmation) = 0;
};

// In the main window: the service straight, the desktop confirmation window.
std::unique_ptr<GoodsGateway> directGoodsGateway(core::WindowContext& context);
// In a goods window: everything through the main window.
std::unique_ptr<GoodsGateway> bridgeGoodsGateway(core::WindowContext& context);

// The scopes a goods window announces after it wrote.
inline constexpr QStringView kReloadTopic = u"goods-dialog:reload";
void announceGoodsReload(core::WindowContext& context, const QString& scope);

// The main window's answer to a goods window: shape, permission in the main window (never the
// window's flags), then the call; `success`, `message`, `data`.
QCoro::Task<QJsonObject> answerGoodsRequest(core::RelayCall call);
void registerGoodsRelay();

}  // namespace xianyue::goods
