#pragma once

namespace xianyue::tours::views {

// Plugs the tour area into every window: the product list and the departure plan as the shell's
// pages of their routes, the product and departure window views, and the main
// window's relays that answer them (which work whether or not a tour page is open). Call once at
// start-up, before the first window opens.
void installTours();

}  // namespace xianyue::tours::views
