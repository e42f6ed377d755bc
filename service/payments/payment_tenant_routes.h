#pragma once

namespace xianyue::service {

class SeedRegistry;
class ServiceContext;

// The enterprise's payment configuration: the platform's status, the platforms offered, merchant
// connections with their credentials sealed at rest (never returned), callback addresses,
// payment transactions and callback events.
void registerPaymentTenantRoutes(ServiceContext& context);

// A demo merchant with a few transactions and callback events.
void addPaymentTenantSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
