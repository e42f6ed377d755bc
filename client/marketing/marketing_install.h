#pragma once

namespace xianyue::marketing {

// Registers the marketing events page with its detail panel and invitation windows, the coupon page, the catalogue lookup relay, the benefit-record update relay and
// the route picker of generic forms. Call once at start-up.
void installMarketing();

}  // namespace xianyue::marketing
