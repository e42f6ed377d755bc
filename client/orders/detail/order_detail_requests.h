#pragma once

// Where the order detail and its settlement get their data. The main window (and any window
// outside the host) calls the service; a dialog window asks the main window over the
// `order-detail` and `order-settlement` relays, which the main window answers with the same
// calls after checking the user's settlement permissions again.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class ApiClient;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::orders::detail {

struct OrderDetailAnswer {
    QJsonObject detail;
    QJsonObject enterprise;  // empty when the enterprise information failed
};

// The settlement actions and what each answers: `history` and `commissions` (load), `precheck`
// (precheck), `settlement` (finalize, revise).
inline constexpr QStringView kSettlementLoad = u"load";
inline constexpr QStringView kSettlementPrecheck = u"precheck";
inline constexpr QStringView kSettlementFinalize = u"finalize";
inline constexpr QStringView kSettlementRevise = u"revise";

struct SettlementCall {
    QString action;
    QString orderId;
    QString settlementId;  // revise
    QJsonObject payload;   // finalize and revise bodies
};

// Throws ApiRequestError with the user-facing text.
QCoro::Task<OrderDetailAnswer> loadOrderDetail(core::WindowContext& context, QString orderId);
QCoro::Task<QJsonObject> runSettlement(core::WindowContext& context, SettlementCall call);

// The service calls themselves, as the main window makes them.
QCoro::Task<OrderDetailAnswer> fetchOrderDetail(core::ApiClient& api, QString orderId);
QCoro::Task<QJsonObject> callSettlementService(core::ApiClient& api, SettlementCall call);
// Every commission record of the order, page after page.
QCoro::Task<QList<QJsonObject>> fetchOrderCommissions(core::ApiClient& api, QString orderId);

// The permission each settlement action needs, and the refusal without it.
QString settlementPermission(const QString& action);
QString settlementRefusal(const QString& action);

// Registers the main window's answers to the two relays.
void registerOrderDetailRelays();

}  // namespace xianyue::orders::detail
