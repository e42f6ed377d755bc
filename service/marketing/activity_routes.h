#pragma once

namespace xianyue::service {

class ServiceContext;

// Marketing events: the events themselves, their routes with the event price, invitations
// (ordinary and walk-in, with check-in) and each event's figures.
void registerActivityRoutes(ServiceContext& context);

}  // namespace xianyue::service
