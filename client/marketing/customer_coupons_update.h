#pragma once

#include <QJsonObject>
#include <QList>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
struct RelayCall;
}  // namespace xianyue::core

// The one-way notice "quillmere:marketing:customer-coupons-update" that carries the benefit
// records a customer detail window reloaded after a redemption to the main window's store.
namespace xianyue::marketing {

inline constexpr QStringView kCustomerCouponsUpdateTopic = u"marketing:customer-coupons-update";

// True for a payload whose `records` is a list of objects that all carry a non-empty text `id`.
bool isCustomerCouponsUpdate(const QJsonObject& payload);

// Sends the records to the main window; only from a window inside the host and with at least
// one record. A failed send is ignored.
void publishCustomerCouponsUpdate(core::WindowContext& context, const QList<QJsonObject>& records);

// The main window's handling: each record is saved into its `marketing` store.
QCoro::Task<QJsonObject> receiveCustomerCouponsUpdate(core::RelayCall call);
void registerCustomerCouponsUpdateRelay();

}  // namespace xianyue::marketing
