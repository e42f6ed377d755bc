#pragma once

namespace xianyue::app {

// Plugs every area's pages, dialog windows and relays into the client, and the shell's opening
// loads. The program calls it once before its first window; tests that run the whole program
// call it too, so they see what users see.
void installAreas();

}  // namespace xianyue::app
