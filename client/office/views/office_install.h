#pragma once

namespace xianyue::office {

// Plugs the office pages into every window: approvals, leave quotas and work reports as the
// shell's pages of their routes, and the approval and leave-quota window views. Call once at
// start-up, before the first window opens.
void installOffice();

}  // namespace xianyue::office
