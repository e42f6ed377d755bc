#pragma once

namespace xianyue::tours::ground_agents {

// The supplier register page, its form window and the main window's answer to it.
void installGroundAgents();

}  // namespace xianyue::tours::ground_agents
