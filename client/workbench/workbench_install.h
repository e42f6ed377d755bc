#pragma once

namespace xianyue::workbench {

// Plugs the workbench into every window as the page of the four workbench routes. Call once at
// start-up, before the first window opens.
void installWorkbench();

}  // namespace xianyue::workbench
