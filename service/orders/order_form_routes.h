#pragma once

namespace xianyue::service {

class ServiceContext;

// What the order forms read and write besides the order itself: a customer's available balance,
// the coupons a customer may use, the enterprise's online collection channels, and the batch
// creation of orders (each row created on its own, with its idempotency key honoured).
void registerOrderFormRoutes(ServiceContext& context);

}  // namespace xianyue::service
