#pragma once

#include "client/modules/dialogs/detail_payload.h"

#include <QJsonObject>

namespace xianyue::marketing {

// The detail window's payload of a coupon batch row ("优惠券详情").
modules::DetailPayload batchDetailPayload(const QJsonObject& row);

}  // namespace xianyue::marketing
