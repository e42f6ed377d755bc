#pragma once

// The main window's answers to customer detail windows: associations, customer changes,
// follow-ups, relatives and recording playback. Once at start-up.
namespace xianyue::customers {

void registerCustomerDetailRelays();

}  // namespace xianyue::customers
