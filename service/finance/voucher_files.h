#pragma once

#include <QJsonArray>

namespace xianyue::service {

class ServiceContext;

// Refuses a payment whose voucher list is empty or names a file that is not a controlled upload
// with a passed scan.
void requireScannedVouchers(ServiceContext& ctx, const QJsonArray& attachments);

}  // namespace xianyue::service
