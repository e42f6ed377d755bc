#pragma once

namespace xianyue::service {

class ServiceContext;
class SeedRegistry;

// The supplier register: suppliers with their contact, contract and settlement terms, and their
// bank accounts (full numbers are kept on the service and only answered masked).
void registerGroundAgentRoutes(ServiceContext& ctx);

// Forty demo suppliers of every type, most with two bank accounts.
void addGroundAgentSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
