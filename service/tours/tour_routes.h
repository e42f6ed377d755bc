#pragma once

namespace xianyue::service {

class ServiceContext;

// Tour products (`GET products`) and departures (`GET tour-departures`), read-only lists for
// the order pages and forms. A departure's seat counts come from the orders booked on it.
void registerTourRoutes(ServiceContext& context);

}  // namespace xianyue::service
