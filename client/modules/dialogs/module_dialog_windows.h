#pragma once

namespace xianyue::modules {

// Registers the window views of the generic action form (kind "action") and of the generic
// detail (kind "module-detail"). Call once at start-up; calling again changes nothing.
void registerModuleDialogWindows();

}  // namespace xianyue::modules
