#pragma once

namespace xianyue::service {

class SeedRegistry;

// Demo marketing events: eight events around the service's day (upcoming, ongoing and ended)
// on demo routes, with invitations over three days and both half-days, check-ins, walk-ins and
// a few signed orders linked to the events. Beyond the ordinary scale one more event holds
// 20,000 invitations.
void addActivitySeeders(SeedRegistry& seeds);

inline constexpr int kLargeEventInvitations = 20000;

}  // namespace xianyue::service
