#pragma once

namespace xianyue::service {

class ServiceContext;

// Online collection of orders: the tenant's payment channels, an order's receivable nodes, and
// payment intents with their QR code links. An intent is paid by the simulated customer a short
// while after it was created (XIANYUE_DEMO_PAYMENT_DELAY_MS, 8 s unless set), which books a
// confirmed online payment on the order; an intent left unpaid closes when it expires.
void registerPaymentIntentRoutes(ServiceContext& ctx);

}  // namespace xianyue::service
