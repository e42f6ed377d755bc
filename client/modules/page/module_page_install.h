#pragma once

namespace xianyue::modules {

// Plugs the generic module page into every window: its page view, the action and detail dialog
// windows, and the order list's load before the order page opens. Call once at start-up.
void installModulePage();

}  // namespace xianyue::modules
