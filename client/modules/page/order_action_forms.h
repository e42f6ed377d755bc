#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/detail_payload.h"

#include <QJsonObject>
#include <QString>

// The dialogs the order list opens for an order: its detail and the payment form.
namespace xianyue::modules {

// The detail of an order. "最终结算" opens it on the settlement tab with its own heading.
DetailPayload orderDetailPayload(const QJsonObject& order, const QString& actionLabel);

// "新增收款": amount (the order's total), date, method (the order's when it is one of the
// offered ones, else 微信), ticket number and remark (the order's).
ActionDialogPayload orderPaymentForm(const QJsonObject& order, const QString& pageKey,
                                     const QString& actionLabel);

}  // namespace xianyue::modules
