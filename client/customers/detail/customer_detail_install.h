#pragma once

namespace xianyue::customers {

// The customer detail's window views, the main window's relays for them and the opener the
// customer pages call. Once at start-up.
void installCustomerDetail();

}  // namespace xianyue::customers
